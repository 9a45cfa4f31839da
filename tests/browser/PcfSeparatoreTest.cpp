// A preconfigured-part file written while the process's decimal separator is
// ",": every number in the file, and in the size dialog, still uses ".".
// Compared byte for byte with the file as the host reads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/IngombsLogica.h"
#include "browser/ScriptComposti.h"
#include "foundation/Utility.h"
#include "platform/DialoghiScriptati.h"
#include "tests/support/HostFixture.h"

namespace sorvi::prova {
namespace {

// Reads in binary so that the CRLF line ends and the 8-bit byte reach the comparison unchanged.
std::string LeggiFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The template: a head with an 8-bit character, one line of section 1 and
// three of section 2.
const char* const Modello =
    "// testa del modello\r\n"
    "Testa \xE8\r\n"
    "//Preconfigurati\r\n"
    "ignorata\r\n"
    "//Pcf1\r\n"
    "      @sez = 1\r\n"
    "//Pcf2\r\n"
    "Larg = X_pcf\r\n"
    "senza segnaposto\r\n"
    "Alt = Y_pcf\r\n"
    "Prof = Z_pcf\r\n";

// Every number uses "." with two decimals. The "1,5" in "rel 1,5" is the relative line set on the
// base, copied as it stands, not a separator. Y in PuntiNotevoli is "800" because it is written
// after Nom2Real.
const char* const Atteso =
    "Elemento \"PCF9\"\r\n"
    "{\r\n"
    "// testa del modello\r\n"
    "Testa \xE8\r\n"
    "   Posiziona \"Base \xE8\" el0\r\n"
    "   {\r\n"
    "      @base_0.x = base_0.x + 10.50\r\n"
    "      @base_0.y = base_0.y + 0.00\r\n"
    "      @base_0.z = base_0.z + -2.25\r\n"
    "      @ang_y = -0.75\r\n"
    "      @X_pcfW = 600.50\r\n"
    "      @Y_pcfW = 720.00\r\n"
    "      @Z_pcfW = 580.25\r\n"
    "      @pcf_str = \"-1\"\r\n"
    "      @H = 1.50\r\n"
    "      @Col = \"rosso\"\r\n"
    "      @P = [1.50,-2.00,3.25]\r\n"
    "      @sez = 1\r\n"
    "   rel 1,5\r\n"
    "   }\r\n"
    "   Posiziona \"Anta\" el1\r\n"
    "   {\r\n"
    "      @X_pcfW = 400.25\r\n"
    "      @Y_pcfW = 800.00\r\n"
    "      @Z_pcfW = 20.00\r\n"
    "      @pcf_str = \"2;0;CERNIERA\"\r\n"
    "      @sez = 1\r\n"
    "   }\r\n"
    "   Posiziona \"Zoccolo\" el2\r\n"
    "   {\r\n"
    "      @X_pcfW = 1000.75\r\n"
    "      @Y_pcfW = 100.00\r\n"
    "      @Z_pcfW = 0.00\r\n"
    "      @pcf_str = \"1\"\r\n"
    "      @sez = 1\r\n"
    "   }\r\n"
    "   PuntiNotevoli\r\n"
    "   {\r\n"
    "       X = 1000.75\r\n"
    "       Y = 800\r\n"
    "       Z = 580.25\r\n"
    "       base_0 = [0, 0, 0]    alto_0 = [0, Y, 0]\r\n"
    "       base_1 = [0, 0, Z]    alto_1 = [0, Y, Z]\r\n"
    "       base_2 = [X, 0, Z]    alto_2 = [X, Y, Z]\r\n"
    "       base_3 = [X, 0, 0]    alto_3 = [X, Y, 0]\r\n"
    "   }\r\n"
    "}\r\n";

class PcfSeparatore : public HostTest {
protected:
    // The separator goes back to "." before the checks, so a failing check cannot leave "," for
    // later tests. The checks then require that the host freed every list and object and that no
    // unexpected dialog appeared.
    void TearDown() override {
        ImpostaSeparatoreDecimale('.');
        EXPECT_EQ(ctl->ListeVive(), 0);
        EXPECT_EQ(ctl->OggettiVivi(), 0);
        EXPECT_TRUE(dialoghi.Inattese().empty());
        HostTest::TearDown();
    }
    // Messages are queued with AttendiMessaggio, and Completo tells whether each queued one was
    // shown.
    DialoghiScriptati dialoghi;
};

TEST_F(PcfSeparatore, GoldenFileWithTheCommaSeparator) {
    // The current element, fixed in place, with a second one hanging from it;
    // a further fixed element that does not count for the size.
    Struttura* base = ctl->NuovoElemento("Base");
    // The fixed, current element gives the first Posiziona block. Its base_0 becomes the offsets,
    // and its "angolo" becomes @ang_y.
    ctl->Ancora(base, AnelloFisso);
    ctl->ImpostaCorrente(base);
    ctl->AggiungiTesto(base, "cmp_name", "Base \xE8");
    ctl->AggiungiPunto(base, "base_0", {10.5f, 0.f, -2.25f});
    ctl->AggiungiNumero(base, "angolo", -0.75f);
    ctl->AggiungiNumero(base, "X", 600.5f);
    ctl->AggiungiNumero(base, "Y", 720.f);
    ctl->AggiungiNumero(base, "Z", 580.25f);
    // Entries added with the trailing true come back as @H, @Col and @P, with "." in every number.
    ctl->AggiungiNumero(base, "H", 1.5f, true);
    ctl->AggiungiTesto(base, "Col", "rosso", true);
    ctl->AggiungiPunto(base, "P", {1.5f, -2.f, 3.25f}, true);
    ctl->ImpostaRigheRelative(base, {"   rel 1,5"});

    Struttura* anta = ctl->NuovoElemento("Anta");
    // The connection name reappears in @pcf_str as "2;0;CERNIERA".
    ctl->AggiungiCnt("CERNIERA");
    ctl->Ancora(anta, AnelloConnesso, 1);
    // X_pcfR takes the place of X for the written width, so the file has 400.25, not 1.
    ctl->AggiungiNumero(anta, "X_pcfR", 400.25f);
    ctl->AggiungiNumero(anta, "X", 1.f);
    ctl->AggiungiNumero(anta, "Y", 800.f);
    ctl->AggiungiNumero(anta, "Z", 20.f);
    ctl->AggiungiFiglio(base, anta);

    // XN is built from the base and the hanging element only: 600.50+400.25.
    Struttura* zoccolo = ctl->NuovoElemento("Zoccolo");
    ctl->Ancora(zoccolo, AnelloFisso);
    ctl->AggiungiNumero(zoccolo, "angolo", 0.5f);
    ctl->AggiungiNumero(zoccolo, "X", 1000.75f);
    ctl->AggiungiNumero(zoccolo, "Y_pcfR", 100.f);

    // Each menu maps a value to a name. FormShow turns X, Y and Z into L100, H80 and P58, and
    // these names replace X_pcf, Y_pcf and Z_pcf in the section-2 lines.
    ctl->AggiungiMenu("MenuX_pcf", {{1000.75f, "L100"}});
    ctl->AggiungiMenu("MenuY_pcf", {{800.f, "H80"}});
    ctl->AggiungiMenu("MenuZ_pcf", {{580.25f, "P58"}});
    Collega();

    const std::string modello = Cartella() + "modello.txt", out = Cartella() + "out.pcf";
    std::ofstream(modello, std::ios::binary) << Modello;
    // The separator is switched only after the template is written. The assert proves "," is in
    // force, so each "." in the file comes from the writer itself.
    ImpostaSeparatoreDecimale(',');
    ASSERT_EQ(Formatta("%f", {1.5}), "1,50") << "the process setting is in force";

    std::vector<std::string> pcf2;
    // The callback drives the size dialog while ScriviPcf runs.
    ASSERT_TRUE(ScriviPcf("PCF9", modello, out, pcf2, [&](TIngombLogica& l) {
        EXPECT_EQ(l.X, "1000.75");
        EXPECT_EQ(l.Y, "800.00");
        EXPECT_EQ(l.Z, "580.25");
        EXPECT_EQ(l.XN, "600.50+400.25");
        l.FormShow();
        EXPECT_EQ(l.XN, "L100");
        EXPECT_EQ(l.YN, "H80");
        EXPECT_EQ(l.ZN, "P58");
        // Y = 800.00 against the table's 800: not aligned until Nom2Real.
        dialoghi.AttendiMessaggio("Situazione non Allineata");
        // "800.00" does not equal the table's 800, so OK is refused and the queued message is
        // consumed.
        EXPECT_FALSE(l.OKBtnClick());
        // Nom2Real rewrites Y as "800", and the second OK then succeeds.
        l.Nom2RealClick();
        EXPECT_EQ(l.X, "1000.75");
        EXPECT_EQ(l.Y, "800");
        EXPECT_EQ(l.Z, "580.25");
        EXPECT_TRUE(l.OKBtnClick());
    }));
    EXPECT_TRUE(dialoghi.Completo());
    // ScriviPcf restores the process setting it found, not ".".
    EXPECT_EQ(SeparatoreDecimale(), ',') << "restored after the write";
    EXPECT_EQ(LeggiFile(out), Atteso);
    // Only section-2 lines that hold a placeholder are returned, with names substituted. "senza
    // segnaposto" is absent.
    EXPECT_EQ(pcf2, (std::vector<std::string>{"Larg = L100", "Alt = H80", "Prof = P58"}));
}

}  // namespace
}  // namespace sorvi::prova
