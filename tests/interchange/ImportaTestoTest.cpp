// The whole-list text import: a round trip through the export into a new
// list, malformed lines logged and skipped, a compound that fails part-way
// leaving nothing of it, and the lines of the import log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ui/Splash1.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaTesto.h"
#include "tests/support/ModNBFixture.h"

namespace sorvi::prova {
namespace {

using namespace std::string_literals;
using V = std::vector<std::string>;

const std::string kJpg = "\xFF\xD8\xFF\xE0 jpg \x00\x01\r\n foto grande"s;
const std::string kPdf = "%PDF-1.4 \x00\xFF scheda tecnica"s;
const std::string kDwg = "AC1027 disegno \x00\x01\x02 oggetto"s;
const std::string kVersione = "\x89PNG versione 2 \x00 dati"s;

class Importa : public ModNBTest {
protected:
    void TearDown() override {
        ChiudiSplash();
        LiberaTraduttore();
        ModNBTest::TearDown();
    }

    void Riempi() {
        Sql("insert into gruppi values (1, 'Generale'), (3, 'Porte');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis, Descr2) values"
            " (1, 'Modelli', 1, 1, null), (5, 'Colore', 3, 1, 'rosso, blu'), (12, 'Finitura', 3, 1, null);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine, Descr1) values"
            " (10, 'Tavoli', 1, 1, null), (40, 'Rosso', 5, 2, 'Red'), (41, 'Blu', 5, 3, null),"
            " (57, 'Lucido', 12, 4, null), (58, 'Opaco è', 12, 5, 'Matt, satin');"
            "insert into ragni2 values (40, 12), (41, 12);"
            "insert into ragni values (40, 12), (10, 5);"
            "update opzioni set IdxPrimaria = 1;"
            "insert into attributi (Codice, Descrizione, FontName, FontSize, FontBold) values"
            " ('NUOVO', 'Novità', 'Arial', 10, 1);"
            "insert into composti (Codice, Modello, BitMap, CmpBlob, DescrEstesa, Filtro, Attributo, DataCreazione,"
            " TipoBitMap, Generico) values ('TAV-1', '_', " +
            Esadecimale(kJpg) +
            ", 'riga 1' || char(13, 10) || 'riga è 2' || char(13, 10), 'Tavolo tondo è', 'F1', 'NUOVO',"
            " '2024-12-31 10:20:30', 'jpg', 1);"
            "insert into infcomp (Codice, Modello, Azioni) values ('TAV-1', '_', 'E');"
            "insert into infaus (Codice, Modello, XReale, Prezzo, Nota, User1, SchedaTecnica, TipoSchedaTecnica,"
            " Foto, TipoFoto) values ('TAV-1', '_', 120.5, 1234.25, 'Nota|con;segni#', 'u1', " +
            Esadecimale(kPdf) + ", 'pdf', " + Esadecimale(kJpg) +
            ", 'jpg');"
            "insert into oggetti values ('TAV-1', '_', 'Disegno', 'dwg', " +
            Esadecimale(kDwg) +
            ");"
            "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine, Val2, Val3) values"
            " (10, 58, 'TAV-1', 5, 999, 41), (40, 57, 'TAV-1', 3, 0, 0);"
            "insert into legami values ('TAV-1', '_', 5, 40), ('TAV-1', '_', 12, 57);"
            "insert into immagini values ('TAV-1', 'V2', 'png', " +
            Esadecimale(kVersione) +
            ");"
            "insert into legami_generici values ('TAV-1', '_', 5, 41, 'nota gen');"
            "insert into composti (Codice, Modello, CmpBlob, DescrEstesa, DataCreazione) values ('L''ARMADIO', "
            "'_', 'a' || char(13, 10) || 'b' || char(13, 10), 'Armadio d''angolo', '2020-01-02 00:00:00');"
            "insert into infcomp (Codice, Modello) values ('L''ARMADIO', '_');"
            "insert into legami values ('L''ARMADIO', '_', 5, 41);");
    }

    void ApriNuova(const std::string& nome) {
        file_ = Cartella() + nome;
        Apri(VersioneTabelleProgramma, true);
    }

    // The rows a round trip must keep, one text per row.
    V Righe() {
        V r;
        for (const char* sql :
             {"select Codice || '|' || DescrEstesa || '|' || ifnull(Filtro, '-') || '|' || ifnull(Attributo, '-') || "
              "'|' || Generico || '|' || ifnull(TipoBitMap, '-') || '|' || hex(BitMap) || '|' || hex(CmpBlob) from "
              "composti order by Codice",
              "select Codice || '|' || Modello || '|' || ifnull(Azioni, '-') from infcomp order by Codice",
              "select Codice || '|' || XReale || '|' || Prezzo || '|' || Nota || '|' || User1 || '|' || "
              "hex(SchedaTecnica) || '|' || TipoSchedaTecnica || '|' || hex(Foto) || '|' || TipoFoto from infaus",
              // Objects and versioned pictures come back with the type as the file's extension with its dot.
              "select Codice || '|' || NomeOggetto || '|' || hex(Oggetto) from oggetti",
              "select Codice || '|' || Versione || '|' || hex(Immagine) from immagini",
              "select Codice || '|' || CodCaratt || '|' || CodValori from legami order by 1",
              "select Codice || '|' || CodCaratt || '|' || CodValori || '|' || Nota from legami_generici",
              "select Codice || '|' || ValPri || '|' || ValSec || '|' || Ordine || '|' || Val2 || '|' || Val3 from "
              "OrdineCodici order by 1",
              "select Codice || '|' || Descrizione || '|' || Caratt || '|' || ifnull(Descr1, '-') from valori order "
              "by Codice",
              "select Codice || '|' || Descrizione || '|' || Gruppo || '|' || ifnull(Descr2, '-') from caratt order "
              "by Codice",
              "select CodValore || '|' || CodCaratt from ragni order by 1",
              "select CodValore || '|' || CodCaratt from ragni2 order by 1", "select IdxPrimaria from opzioni",
              "select Codice || '|' || FontName || '|' || FontSize || '|' || FontBold from attributi"})
            for (auto& v : Valori(sql)) r.push_back(sql[7] + std::string(":") + v);
        return r;
    }

    std::vector<std::string> RigheLog(const std::string& cartella) {
        const std::string t = Leggi(cartella + "sorvi.log");
        V r;
        std::size_t da = 0;
        for (std::size_t a; (a = t.find("\r\n", da)) != std::string::npos; da = a + 2) r.push_back(t.substr(da, a - da));
        return r;
    }

    std::string Testo(const V& righe) {
        std::string r = "\xEF\xBB\xBFVersione_tabelle=" + std::to_string(VersioneTabelleProgramma) + "\r\n";
        for (const auto& riga : righe) r += riga + "\r\n";
        return r;
    }
};

TEST_F(Importa, RoundTripThroughTheExportKeepsEveryRow) {
    ApriNuova("vecchia.sqlite");
    Riempi();
    const V attese = Righe();
    const std::string uscita = Cartella() + "uscita/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, false, false);
    dm_.reset();

    ApriNuova("nuova.sqlite");
    ImportaTuttoUTF8(*dm_, uscita + FileTuttoLis, 0, false, false, false);
    EXPECT_EQ(dm_->TotaleImportati, 2);
    EXPECT_EQ(Righe(), attese);
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'L''ARMADIO'"), V{"Armadio d'angolo"});
    EXPECT_EQ(Valori("select CmpBlob from composti where Codice = 'TAV-1'"), V{"riga 1\r\nriga è 2\r\n"});

    // The same list exported again gives the same text.
    // The same list exported again gives the same text (but for the versioned
    // picture's file name, which carries the stored type).
    const auto senzaVersioni = [](const std::string& t) {
        return std::regex_replace(t, std::regex("ImmVersione=[^\r]*\r\n"), "");
    };
    const std::string prima = Leggi(uscita + FileTuttoLis);
    EXPECT_THAT(prima, ::testing::HasSubstr("ImmVersione=2_V2.png\r\n"));
    EsportaTuttoUTF8(*dm_, Cartella() + "di nuovo/", tsNESSUNA, false, false, false);
    EXPECT_EQ(senzaVersioni(Leggi(Cartella() + "di nuovo/" + FileTuttoLis)), senzaVersioni(prima));
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Importa, CompoundsOnlyFileByDescriptionsRestoresTheCompounds) {
    ApriNuova("lista.sqlite");
    Riempi();
    Sql("update OrdineCodici set Val2 = 57 where Val2 = 999");  // a missing value has no description
    const V attese = Righe();
    const std::string uscita = Cartella() + "solo/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, true, false);
    ASSERT_THAT(Leggi(uscita + FileTuttoLisSoloComp), ::testing::HasSubstr("OrdineTesto="));
    Sql("delete from legami; delete from legami_generici; delete from OrdineCodici; update composti set "
        "DescrEstesa = 'x';");
    ImportaTuttoUTF8(*dm_, uscita + FileTuttoLisSoloComp, 0, false, false, false);
    EXPECT_EQ(Righe(), attese);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Importa, MalformedLinesAreLoggedAndSkipped) {
    ApriNuova("lista.sqlite");
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('VIA', '_', 'da cancellare');");
    const std::string f = Scrivi(Cartella() + "in/TuttoLis.txt",
                                 Testo({"------", "Progr=1", "+Cod=A1", "DesEstes=Uno;One", "*=*", "Legame=x|5",
                                        "Legame=1|1", "XReale=abc", "YReale=2,5", "Ordine=1#2#z|#3#4|5##6|",
                                        "riga senza uguale", "Composto=", "", "corpo", "-----", "Progr=2", "-Cod=VIA",
                                        "*=*", "Composto=", "Legame=1|1", "-----"}));
    ImportaTuttoUTF8(*dm_, f, 1, false, false, false);

    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa || ':' || CmpBlob from composti"), V{"A1:One:corpo\r\n"});
    EXPECT_EQ(Valori("select Codice || ':' || CodCaratt || ':' || CodValori from legami"), V{"A1:1:1"});
    EXPECT_EQ(Valori("select ifnull(XReale, 'N') || ':' || YReale from infaus"), V{"N:2.5"});
    EXPECT_EQ(Valori("select ValPri || ':' || ValSec || ':' || Ordine from OrdineCodici"), V{"0:3:4"});
    const V log = RigheLog(Cartella() + "in/");
    for (const char* r : {"Riga non valida : Legame=x|5", "Riga non valida : XReale=abc",
                          "Riga non valida : Ordine=1#2#z|#3#4|5##6|", "Cancellazione codice : VIA"})
        EXPECT_THAT(log, ::testing::Contains(std::string(r)));
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Importa, OnlyNewLeavesExistingCompoundsAlone) {
    ApriNuova("lista.sqlite");
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('A', '_', 'vecchio');");
    const std::string f = Scrivi(Cartella() + "TuttoLis.txt",
                                 Testo({"------", "+Cod=A", "DesEstes=nuovo", "*=*", "Legame=1|1", "Composto=", "x",
                                        "-----", "+Cod=B", "DesEstes=nuovo", "*=*"}));
    ImportaTuttoUTF8(*dm_, f, 0, false, false, true);
    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa || ':' || ifnull(CmpBlob, '-') from composti order by 1"),
              (V{"A:vecchio:-", "B:nuovo:-"}));
    EXPECT_TRUE(Valori("select Codice from legami").empty());
    EXPECT_EQ(dm_->TotaleImportati, 1);
}

TEST_F(Importa, CompoundFailingPartWayLeavesNothingOfIt) {
    ApriNuova("lista.sqlite");
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('ROTTO', '_', 'vecchio');"
        "insert into legami values ('ROTTO', '_', 1, 1);"
        "create trigger blocca before insert on infaus when new.Codice = 'ROTTO'"
        " begin select raise(abort, 'bloccato'); end;");
    const std::string f = Scrivi(Cartella() + "TuttoLis.txt",
                                 Testo({"------", "+Cod=ROTTO", "DesEstes=nuovo", "*=*", "Legame=2|2", "Prezzo=3",
                                        "Composto=", "x", "-----", "+Cod=BUONO", "DataCreazione=31/02/x", "*=*",
                                        "+Cod=OK", "*=*", "Prezzo=4"}));
    ImportaTuttoUTF8(*dm_, f, 0, false, false, false);

    // The failed compound keeps its old rows; the bad date keeps BUONO out; OK goes in.
    EXPECT_EQ(dm_->TotaleImportati, 1);
    EXPECT_EQ(Valori("select Codice from composti order by Codice"), (V{"OK", "ROTTO"}));
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'ROTTO'"), V{"vecchio"});
    EXPECT_EQ(Valori("select CodCaratt from legami where Codice = 'ROTTO'"), V{"1"});
    EXPECT_EQ(Valori("select Prezzo from infaus"), V{"4.0"});
    const V log = RigheLog(Cartella());
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return r.rfind("Errore codice : ", 0) == 0; }),
              2);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Importa, LogLinesAndNothingForAMissingOrForeignFile) {
    ApriNuova("lista.sqlite");
    const std::string f = Scrivi(Cartella() + "TuttoLis.txt",
                                 Testo({"Grp=1|G", "Car=1|1|C|", "Val=1|1|V|", "------", "+Cod=A", "*=*", "+Cod=B",
                                        "*=*", "-Cod=C"}));
    Scrivi(Cartella() + "sorvi.log", "vecchio log che deve sparire\r\n");
    ImportaTuttoUTF8(*dm_, f, 0, false, false, false);
    const V log = RigheLog(Cartella());
    ASSERT_EQ(log.size(), 10u);
    EXPECT_TRUE(std::regex_match(log[0], std::regex(R"(\d\d/\d\d/\d{4})"))) << log[0];
    EXPECT_EQ(log[1], "Listino : " + dm_->getAlias());
    EXPECT_EQ(log[2], "Importazione file : " + f);
    EXPECT_TRUE(std::regex_match(log[3], std::regex(R"(Inizio inserimento ora : \d\d:\d\d:\d\d)"))) << log[3];
    EXPECT_EQ(V(log.begin() + 4, log.end() - 1),
              (V{"Importazione caratteristiche", "Fine importazione caratteristiche", "Inserimento codice : A",
                 "Inserimento codice : B", "Cancellazione codice : C"}));
    EXPECT_TRUE(std::regex_match(log.back(), std::regex(R"(Fine inserimento ora : \d\d:\d\d:\d\d)")));

    // A missing file changes nothing and writes no log.
    std::filesystem::remove(Cartella() + "sorvi.log");
    ImportaTuttoUTF8(*dm_, Cartella() + "manca.txt", 0, false, false, false);
    EXPECT_FALSE(std::filesystem::exists(Cartella() + "sorvi.log"));
}

TEST_F(Importa, FileOfAnotherVersionIsRefusedAndFileWithoutSignatureIsSevenBit) {
    ApriNuova("lista.sqlite");
    const std::string vecchio = Scrivi(Cartella() + "v/TuttoLis.txt", "Versione_tabelle=5\r\n-----\r\n+Cod=A\r\n*=*\r\n");
    dialoghi_.AttendiMessaggio("non è compatibile");
    ImportaTuttoUTF8(*dm_, vecchio, 0, false, false, false);
    EXPECT_TRUE(dialoghi_.Completo());
    EXPECT_TRUE(Valori("select Codice from composti").empty());
    EXPECT_FALSE(std::filesystem::exists(Cartella() + "v/sorvi.log"));

    const std::string ascii = Scrivi(Cartella() + "a/TuttoLis.txt",
                                     "Versione_tabelle=" + std::to_string(VersioneTabelleProgramma) +
                                         "\r\nGrp=1|G\r\nCar=1|1|C\xE8|\r\nVal=1|1|V\xC3\xA8|\r\n-----\r\n+Cod=A\xE8\r\n*=*\r\n");
    ImportaTuttoUTF8(*dm_, ascii, 0, false, false, false);
    EXPECT_EQ(Valori("select Codice from composti"), V{"A?"});
    EXPECT_EQ(Valori("select Descrizione from caratt"), V{"C?"});
    EXPECT_EQ(Valori("select Descrizione from valori"), V{"V??"});
}

TEST(ImportaFile, SignatureAndVersion) {
    const std::string d = ::testing::TempDir() + "importa_firma_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(d);
    struct Caso {
        std::string testo;
        bool utf8;
        int versione, composti;
    } casi[] = {{"\xEF\xBB\xBFVersione_tabelle=23\r\nProgr=1\r\nProgr=2\r\n", true, 23, 2},
                {"Versione_tabelle=x\nProgr=1\n", false, 0, 1},
                {"+Cod=A\r\nVersione_tabelle=23\r\n", false, 0, 0},
                {"", false, -1, 0},
                {"\xEF\xBB", false, 0, 0}};
    for (const auto& c : casi) {
        const std::string f = d + "f.txt";
        std::ofstream(f, std::ios::binary) << c.testo;
        int v = 99;
        EXPECT_EQ(IsFileUTF8(f), c.utf8) << c.testo;
        EXPECT_EQ(LeggiVersioneFile(f, v), c.composti) << c.testo;
        EXPECT_EQ(v, c.versione) << c.testo;
    }
    EXPECT_FALSE(IsFileUTF8(d + "manca.txt"));
    std::filesystem::remove_all(d);
}

}  // namespace
}  // namespace sorvi::prova
