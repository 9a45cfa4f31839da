// The whole-list text import: a round trip through the export into a new
// list, malformed lines logged and skipped, a compound that fails part-way
// leaving nothing of it, and the lines of the import log.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/ImportaFile.h"
#include "foundation/LimiteCodice.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaTesto.h"
#include "interchange/LogImportazione.h"
#include "interchange/TransazioniRighe.h"
#include "platform/CodePage.h"
#include "platform/FileEsterno.h"
#include "tests/support/ModNBFixture.h"
#include "ui/Splash1.h"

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
        // The log is 8-bit text in the system code page.
        for (std::size_t a; (a = t.find("\r\n", da)) != std::string::npos; da = a + 2)
            r.push_back(AnsiToUtf8(t.substr(da, a - da)));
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

    // The same list exported again gives the same text, versioned pictures included.
    const std::string prima = Leggi(uscita + FileTuttoLis);
    EXPECT_THAT(prima, ::testing::HasSubstr("ImmVersione=2_V2.png\r\n"));
    EsportaTuttoUTF8(*dm_, Cartella() + "di nuovo/", tsNESSUNA, false, false, false);
    EXPECT_EQ(Leggi(Cartella() + "di nuovo/" + FileTuttoLis), prima);
    EXPECT_TRUE(dialoghi_.Completo());
}

// A list whose values outlive their characteristic exports them; its export
// imports back whole but for those values, each named in the log.
TEST_F(Importa, ListWithValuesOfAMissingCharacteristicImportsBack) {
    ApriNuova("vecchia.sqlite");
    Riempi();
    Sql("delete from caratt where Codice = 12");
    const V valori = Valori("select Codice || '|' || Descrizione from valori where Caratt <> 12 order by Codice");
    const std::string uscita = Cartella() + "uscita/";
    ASSERT_TRUE(EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, false, false).Riuscito());
    ASSERT_THAT(Leggi(uscita + FileTuttoLis), ::testing::HasSubstr("\r\nVal=57|12|Lucido|"));
    dm_.reset();

    ApriNuova("nuova.sqlite");
    const EsitoImportazioneTesto esito = ImportaTuttoUTF8(*dm_, uscita + FileTuttoLis, 0, false, false, false);
    EXPECT_TRUE(esito.Riuscito()) << esito.testo;
    EXPECT_EQ(esito.importati, 2);
    EXPECT_EQ(Valori("select Codice from composti order by 1"), (V{"L'ARMADIO", "TAV-1"}));
    EXPECT_EQ(Valori("select Codice || '|' || Descrizione from valori order by Codice"), valori);
    const V log = RigheLog(uscita);
    for (const char* v : {"Val=57|12|Lucido|", "Val=58|12|Opaco è|"})
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& r) {
            return r.find(v) != std::string::npos && r.find("caratteristica 12 non è nella sezione") != std::string::npos;
        })) << v;
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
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
                                        "-----", "+Cod=B", "DesEstes=nuovo", "*=*", "-----"}));
    ImportaTuttoUTF8(*dm_, f, 0, false, false, true);
    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa || ':' || ifnull(CmpBlob, '-') from composti order by 1"),
              (V{"A:vecchio:-", "B:nuovo:-"}));
    EXPECT_TRUE(Valori("select Codice from legami").empty());
    EXPECT_EQ(dm_->TotaleImportati, 1);
}

// A code kept by "only new" still takes the file's objects and versioned
// pictures, named after the last "_"; a deleting block keeps such a code.
TEST_F(Importa, OnlyNewStillReplacesObjectsAndVersionedPictures) {
    ApriNuova("lista.sqlite");
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('A', '_', 'vecchio'), ('D', '_', 'resta');"
        "insert into oggetti values ('A', '_', 'Vetro', '.dwg', x'0102');");
    Scrivi(Cartella() + "in/oggetti/7_Porta_Vetro.dwg", "nuovo oggetto");
    Scrivi(Cartella() + "in/ImmVersione/A_V1.png", "\x89PNG nuova versione");
    const std::string f = Scrivi(Cartella() + "in/TuttoLis.txt",
                                 Testo({"------", "+Cod=A", "DesEstes=nuovo", "*=*", "Oggetto=7_Porta_Vetro.dwg",
                                        "ImmVersione=A_V1.png", "Composto=", "x", "-----", "-Cod=D", "*=*", "-----"}));
    ImportaTuttoUTF8(*dm_, f, 0, false, false, true);
    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa || ':' || ifnull(CmpBlob, '-') from composti order by 1"),
              (V{"A:vecchio:-", "D:resta:-"}));
    EXPECT_EQ(Valori("select Codice || ':' || NomeOggetto || ':' || cast(Oggetto as text) from oggetti"),
              V{"A:Vetro:nuovo oggetto"});
    EXPECT_EQ(Valori("select Codice || ':' || Versione from immagini"), V{"A:V1"});
}

// A block without "*=*" writes no compound row, yet its technical and link
// lines act on the code; ordering rows by code and by description, links by
// description and a picture that is not there.
TEST_F(Importa, LinesOfABlockWithoutStarAndRowsByDescription) {
    ApriNuova("lista.sqlite");
    Sql("insert into caratt (Codice, Descrizione, Gruppo, Vis) values (5, 'Colore', 1, 1), (12, 'Finitura', 1, 1);"
        "insert into valori (Codice, Descrizione, Caratt, Ordine) values (40, 'Rosso', 5, 1), (41, 'Blu', 5, 2),"
        " (57, 'Lucido', 12, 3);");
    const std::string f =
        Scrivi(Cartella() + "in/TuttoLis.txt",
               Testo({"------", "+Cod=B", "XReale=3", "Legame=1|1", "-----", "+Cod=C", "Immagine=manca.jpg",
                      "Generico=1", "*=*",
                      // The pair not found is passed over; the next one is Val2.
                      "OrdineTesto=Colore#Rosso#Finitura#Lucido#3#X#Y#Colore#Blu|Colore#Rosso#Finitura#Nessuno#4|",
                      "Ordine=#57#3|40##3|", "LegameTesto=Colore|Blu", "LegameTesto=Colore|Verde", "Composto=", "a",
                      "", "b", "-----"}));
    ImportaTuttoUTF8(*dm_, f, 0, false, false, false);
    EXPECT_EQ(Valori("select Codice || ':' || ifnull(length(BitMap), '-') || ':' || hex(CmpBlob) || ':' || Generico "
                     "from composti"),
              V{"C:-:610D0A620D0A:1"});
    EXPECT_EQ(Valori("select Codice || ':' || XReale from infaus"), V{"B:3.0"});
    EXPECT_EQ(Valori("select Codice || ':' || CodCaratt || ':' || CodValori from legami order by 1"),
              (V{"B:1:1", "C:5:41"}));
    EXPECT_EQ(Valori("select ValPri || ':' || ValSec || ':' || Ordine || ':' || Val2 || ':' || Val3 from OrdineCodici "
                     "order by 1"),
              (V{"0:57:3:0:0", "40:57:3:41:0"}));
    EXPECT_EQ(dm_->TotaleImportati, 1);
}

TEST_F(Importa, CompoundFailingPartWayLeavesNothingOfIt) {
    ApriNuova("lista.sqlite");
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('ROTTO', '_', 'vecchio');"
        "insert into legami values ('ROTTO', '_', 1, 1);"
        "create trigger blocca before insert on infaus when new.Codice in ('ROTTO', 'NUOVO')"
        " begin select raise(abort, 'bloccato'); end;");
    const std::string f = Scrivi(Cartella() + "TuttoLis.txt",
                                 Testo({"------", "+Cod=ROTTO", "DesEstes=nuovo", "*=*", "Legame=2|2", "Prezzo=3",
                                        "Composto=", "x", "-----", "+Cod=BUONO", "DataCreazione=31/02/x", "*=*",
                                        "-----", "+Cod=OK", "*=*", "Prezzo=4", "-----", "+Cod=NUOVO", "Legame=3|3",
                                        "*=*", "Legame=2|2", "Ordine=1#2#3|", "Prezzo=5", "Composto=", "y",
                                        "-----"}));
    ImportaTuttoUTF8(*dm_, f, 0, false, false, false);

    // The failed compound keeps its old rows; the bad date keeps BUONO out; OK goes in.
    EXPECT_EQ(dm_->TotaleImportati, 1);
    EXPECT_EQ(Valori("select Codice from composti order by Codice"), (V{"OK", "ROTTO"}));
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'ROTTO'"), V{"vecchio"});
    EXPECT_EQ(Valori("select CodCaratt from legami where Codice = 'ROTTO'"), V{"1"});
    EXPECT_EQ(Valori("select Prezzo from infaus"), V{"4.0"});
    // A code the list did not hold leaves no row anywhere.
    for (const char* t : {"composti", "infcomp", "infaus", "legami", "OrdineCodici"})
        EXPECT_EQ(Valori("select count(*) from " + std::string(t) + " where Codice = 'NUOVO'"), V{"0"}) << t;
    const V log = RigheLog(Cartella());
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return r.rfind("Errore codice : ", 0) == 0; }),
              3);
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(Importa, LogLinesAndNothingForAMissingOrForeignFile) {
    ApriNuova("lista.sqlite");
    const std::string f = Scrivi(Cartella() + "TuttoLis.txt",
                                 Testo({"Grp=1|G", "Car=1|1|C|", "Val=1|1|V|", "------", "+Cod=A", "*=*", "-----",
                                        "+Cod=B", "*=*", "-----", "-Cod=C", "-----"}));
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
                                         "\r\nGrp=1|G\r\nCar=1|1|C\xE8|\r\nVal=1|1|V\xC3\xA8|\r\n-----\r\n+Cod=A\xE8\r\n*=*\r\n-----\r\n");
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

// ---- Hostile files ------------------------------------------------------------------

class ImportaOstile : public Importa {
protected:
    void SetUp() override {
        Importa::SetUp();
        ApriNuova("lista.sqlite");
        f_ = Cartella() + "TuttoLis.txt";
        Sql("insert into gruppi values (3, 'Porte');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (5, 'Colore', 3, 1), (12, 'Finitura', 3, 1);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine) values (40, 'Rosso', 5, 1), (41, 'Blu', 5, 2),"
            " (57, 'Lucido', 12, 3);"
            "insert into ragni values (40, 12); insert into ragni2 values (40, 12);"
            "insert into attributi (Codice, Descrizione) values ('VECCHIO', 'x');"
            "insert into composti (Codice, Modello, DescrEstesa) values ('A', '_', 'vecchio');"
            "insert into legami values ('A', '_', 5, 40);");
    }
    V Albero() {
        V r;
        for (const char* sql :
             {"select Codice || ':' || Descrizione from gruppi order by 1",
              "select Codice || ':' || Descrizione from caratt order by 1",
              "select Codice || ':' || Descrizione || ':' || Caratt from valori order by 1",
              "select CodValore || ':' || CodCaratt from ragni", "select CodValore || ':' || CodCaratt from ragni2",
              "select Codice from attributi order by 1", "select IdxPrimaria from opzioni"})
            for (auto& v : Valori(sql)) r.push_back(v);
        return r;
    }
    static bool Contiene(const V& righe, const std::string& parte) {
        return std::any_of(righe.begin(), righe.end(), [&](const auto& r) { return r.find(parte) != std::string::npos; });
    }
    std::string f_;
};

// A section cut short is refused with a message: the old tree stays and no
// compound goes in.
TEST_F(ImportaOstile, SectionCutShortIsRefusedAndTheTreeKept) {
    const V prima = Albero();
    dialoghi_.AttendiMessaggio("Sezione caratteristiche");
    Scrivi(f_, Testo({"Grp=3|Porte", "Car=5|3|Colore|", "Val=40|5|Rosso|", "Val=41|9|Blu|"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    EXPECT_EQ(Albero(), prima);
    EXPECT_EQ(Valori("select Codice from composti"), V{"A"});
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "Sezione caratteristiche"));
}

// A value line naming a characteristic the section lacks is passed over with
// a log line naming it, and the rest of the file goes in; a section with
// value lines but no characteristic line leaves the tree as it was.
TEST_F(ImportaOstile, ValueOfACharacteristicNotInTheSectionIsPassedOver) {
    Scrivi(f_, Testo({"Grp=3|Porte", "Car=5|3|Colore|", "Val=40|5|Rosso|", "Val=41|9|Blu|", "Val=42|5|Verde|",
                      "-----", "+Cod=B", "*=*", "-----"}));
    EXPECT_TRUE(ImportaTuttoUTF8(*dm_, f_, 0, false, false, false).Riuscito());
    EXPECT_EQ(Valori("select Codice || ':' || Caratt from valori order by 1"), (V{"40:5", "42:5"}));
    EXPECT_EQ(Valori("select Codice from composti order by 1"), (V{"A", "B"}));
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "Val=41|9|Blu| : la caratteristica 9 non è nella sezione"));

    const V prima = Albero();
    Scrivi(f_, Testo({"Grp=3|Porte", "Val=43|5|Giallo|", "-----", "+Cod=C", "*=*", "-----"}));
    EXPECT_TRUE(ImportaTuttoUTF8(*dm_, f_, 0, false, false, false).Riuscito());
    EXPECT_EQ(Albero(), prima);
    EXPECT_EQ(Valori("select Codice from composti order by 1"), (V{"A", "B", "C"}));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// A rebuild that fails part-way leaves the old tree; a failing attribute line
// is logged and the lines after it go in.
TEST_F(ImportaOstile, TreeRebuildIsOneTransactionAndAttributeLinesAreEachOnTheirOwn) {
    const V prima = Albero();
    Sql("create trigger blocca before insert on valori when new.Codice = 41 begin select raise(abort, 'no'); end;");
    dialoghi_.AttendiMessaggio("Sezione caratteristiche");
    Scrivi(f_, Testo({"Grp=3|Porte", "Car=5|3|Colore|", "Val=40|5|Rosso|", "Val=41|5|Blu|", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    EXPECT_EQ(Albero(), prima);
    EXPECT_EQ(dm_->GetIdxPrimaria(), 1);

    Sql("drop trigger blocca");
    Scrivi(f_, Testo({"Grp=3|Porte", "Car=5|3;P|Colore|", "Val=40|5|Rosso|", "Attributo=Codice;A1|",
                      "Attributo=Codice;A2|Colonna;x|", "Attributo=Codice;A1|", "Attributo=Codice;A3|", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(Valori("select Codice from attributi order by 1"), (V{"A1", "A3"}));
    EXPECT_EQ(Valori("select Codice || ':' || Descrizione from valori"), V{"40:Rosso"});
    const V log = RigheLog(Cartella());
    EXPECT_TRUE(Contiene(log, "Attributo=Codice;A2|Colonna;x|"));
    EXPECT_TRUE(Contiene(log, "Attributo=Codice;A1|"));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// A block that never reaches its separator is rolled back and logged.
TEST_F(ImportaOstile, BlockCutOffIsRolledBack) {
    const std::vector<V> tagli = {
        {"-----", "+Cod=A", "DesEstes=nuovo", "*=*", "Legame=12|57", "Composto=", "corpo"},
        {"-----", "+Cod=A", "DesEstes=nuovo", "*=*", "Legame=12|57"},
        {"-----", "+Cod=A", "DesEstes=nuovo", "*=*", "+Cod=B", "*=*", "Composto=", "-----"},
        {"-----", "-Cod=A", "*=*"}};
    for (const auto& righe : tagli) {
        Scrivi(f_, Testo(righe));
        ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
        EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa || ':' || ifnull(CmpBlob, '-') from composti where "
                         "Codice = 'A'"),
                  V{"A:vecchio:-"})
            << righe.back();
        EXPECT_EQ(Valori("select CodCaratt || ':' || CodValori from legami where Codice = 'A'"), V{"5:40"});
        EXPECT_TRUE(Contiene(RigheLog(Cartella()), "A : blocco incompleto")) << righe.back();
    }
    // The block after a cut one goes in when it is whole.
    EXPECT_EQ(Valori("select Codice from composti order by 1"), (V{"A", "B"}));
}

// Whatever stands under the log's name (a link to a file elsewhere, a
// dangling link, a FIFO, an older log) is replaced by a new regular file:
// never followed, never waited on. The text import writes its log so too.
TEST_F(ImportaOstile, LogReplacesLinksAndFifosWithoutFollowingThem) {
    const std::string fuori = Cartella() + "fuori.txt", cartella = Cartella() + "log/", log = cartella + "sorvi.log";
    enum Tipo { Collegamento, Orfano, Fifo, Vecchio };
    for (const Tipo tipo : {Collegamento, Orfano, Fifo, Vecchio}) {
        SCOPED_TRACE(tipo);
        std::filesystem::remove_all(cartella);
        std::filesystem::create_directories(cartella);
        Scrivi(fuori, "da non toccare");
        int lettore = -1;  // a FIFO with a reader: a writer that opened it would not block, and write into it
        if (tipo == Collegamento) std::filesystem::create_symlink(fuori, log);
        if (tipo == Orfano) std::filesystem::create_symlink(Cartella() + "assente.txt", log);
        if (tipo == Fifo) {
            ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
            lettore = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
        }
        if (tipo == Vecchio) Scrivi(log, "vecchio log\r\n");
        {
            LogImportazione l(log);
            l.Riga("una riga");
            l.Scarica();
        }
        if (lettore >= 0) ::close(lettore);
        struct stat st {};
        ASSERT_EQ(::lstat(log.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Leggi(log), "una riga\r\n");
        EXPECT_EQ(Leggi(fuori), "da non toccare");
        EXPECT_FALSE(std::filesystem::exists(Cartella() + "assente.txt"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cartella), std::filesystem::directory_iterator()), 1);
    }

    Scrivi(fuori, "da non toccare");
    std::filesystem::create_symlink(fuori, Cartella() + "sorvi.log");
    Scrivi(f_, Testo({"-----", "+Cod=B", "*=*", "-----"}));
    EXPECT_TRUE(ImportaTuttoUTF8(*dm_, f_, 0, false, false, false).Riuscito());
    EXPECT_EQ(Leggi(fuori), "da non toccare");
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "Inserimento codice : B"));
}

// Pictures, sheets, photos, objects and versioned pictures are read only
// from regular files inside the import folder: a link (to a file or as a
// whole sub-folder) or a FIFO is passed over with a log line, and a file
// beyond the size limit of outside files fails its compound.
TEST_F(ImportaOstile, FilesAreReadOnlyFromInsideTheImportFolder) {
    const std::string fuori = Scrivi(Cartella() + "altrove/A_V2.png", "segreto");
    Scrivi(Cartella() + "bmp/B.png", "immagine B");
    std::filesystem::create_symlink(fuori, Cartella() + "bmp/A.png");
    std::filesystem::create_directories(Cartella() + "foto");
    ASSERT_EQ(::mkfifo((Cartella() + "foto/A.jpg").c_str(), 0600), 0);
    std::filesystem::create_directories(Cartella() + "oggetti");
    std::filesystem::create_symlink(fuori, Cartella() + "oggetti/A_Dis.dwg");
    std::filesystem::create_directory_symlink(Cartella() + "altrove", Cartella() + "ImmVersione");
    std::filesystem::create_directories(Cartella() + "schede");
    {
        std::ofstream(Cartella() + "schede/C.pdf");
        std::filesystem::resize_file(Cartella() + "schede/C.pdf", LimiteFileEsterno + 1);  // sparse: no disk used
    }
    Scrivi(f_, Testo({"-----", "+Cod=A", "Immagine=A.png", "*=*", "Foto=A.jpg", "Oggetto=A_Dis.dwg",
                      "ImmVersione=A_V2.png", "Composto=", "-----", "+Cod=B", "Immagine=B.png", "*=*", "-----",
                      "+Cod=C", "*=*", "SchedaTecnica=C.pdf", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    std::filesystem::remove(Cartella() + "schede/C.pdf");

    EXPECT_EQ(Valori("select Codice || ':' || ifnull(BitMap, '-') from composti order by 1"),
              (V{"A:-", "B:immagine B"}));
    EXPECT_EQ(Valori("select count(*) from infaus where Foto is not null"), V{"0"});
    EXPECT_EQ(Valori("select count(*) from oggetti"), V{"0"});
    EXPECT_EQ(Valori("select count(*) from immagini"), V{"0"});
    const V log = RigheLog(Cartella());
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return r.find("File ignorato") != std::string::npos; }),
              4);
    EXPECT_TRUE(Contiene(log, "Errore codice : C"));
    EXPECT_EQ(Leggi(fuori), "segreto");
}

// Bytes that are not UTF-8 after the signature are replaced, and the line is named in the log.
TEST_F(ImportaOstile, InvalidUtf8IsReplacedAndLogged) {
    Scrivi(f_, Testo({"-----", "+Cod=C\xFF", "DesEstes=ok\xC3\x28 \xE8;", "*=*", "Composto=", "corpo \xC0\xAF", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa || ':' || CmpBlob from composti where Codice <> 'A'"),
              V{"C?:ok?( ?:corpo ??\r\n"});
    const V log = RigheLog(Cartella());
    for (const char* n : {"3", "4", "7"})
        EXPECT_TRUE(Contiene(log, std::string("Riga ") + n + " :")) << n;
}

// Each "*=*" line of a block replaces what the block wrote before it, for a
// code the list holds and for a new one alike.
TEST_F(ImportaOstile, EachStarLineReplacesWhatTheBlockWroteBefore) {
    for (const std::string codice : {"A", "N"}) {
        SCOPED_TRACE(codice);
        for (const char* o : {"_Vecchio.dwg", "_Nuovo.dwg"}) Scrivi(Cartella() + "oggetti/" + codice + o, "oggetto lungo");
        Scrivi(f_, Testo({"-----", "+Cod=" + codice, "DesEstes=prima", "Azioni=X", "*=*", "Prezzo=1", "Legame=12|57",
                          "Ordine=40#57#1|", "LegameGen=5|41|n", "Oggetto=" + codice + "_Vecchio.dwg", "DesEstes=dopo",
                          "*=*", "XReale=2", "Legame=5|41", "Oggetto=" + codice + "_Nuovo.dwg", "Composto=", "corpo",
                          "-----"}));
        EXPECT_TRUE(ImportaTuttoUTF8(*dm_, f_, 0, false, false, false).Riuscito());
        const std::string dove = " where Codice = '" + codice + "'";
        EXPECT_EQ(Valori("select DescrEstesa || ':' || CmpBlob from composti" + dove), V{"dopo:corpo\r\n"});
        EXPECT_EQ(Valori("select Azioni from infcomp" + dove), V{"X"});
        EXPECT_EQ(Valori("select ifnull(Prezzo, '-') || ':' || XReale from infaus" + dove), V{"-:2.0"});
        EXPECT_EQ(Valori("select CodCaratt || ':' || CodValori from legami" + dove), V{"5:41"});
        for (const char* t : {"OrdineCodici", "legami_generici"})
            EXPECT_EQ(Valori("select count(*) from " + std::string(t) + dove), V{"0"}) << t;
        EXPECT_EQ(Valori("select NomeOggetto from oggetti" + dove), V{"Nuovo"});
        EXPECT_FALSE(Contiene(RigheLog(Cartella()), "Errore"));
    }
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// A repeated link or ordering line is ignored with a log line; the compound goes in.
TEST_F(ImportaOstile, RepeatedLinesAreIgnoredWithALogLine) {
    Scrivi(f_, Testo({"-----", "+Cod=A", "DesEstes=nuovo", "*=*", "Ordine=40#57#1|", "Ordine=40#57#1|",
                      "OrdineTesto=Colore#Blu#Finitura#Lucido#2|", "OrdineTesto=Colore#Blu#Finitura#Lucido#2|",
                      "Legame=5|40", "LegameTesto=Colore|Rosso", "LegameGen=5|41|n", "LegameGen=5|41|n",
                      "LegameTestoGen=Colore|Blu|m", "Composto=", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'A'"), V{"nuovo"});
    EXPECT_EQ(Valori("select ValPri || ':' || ValSec || ':' || Ordine from OrdineCodici order by 1"),
              (V{"40:57:1", "41:57:2"}));
    EXPECT_EQ(Valori("select CodCaratt || ':' || CodValori from legami"), V{"5:40"});
    EXPECT_EQ(Valori("select CodCaratt || ':' || CodValori || ':' || Nota from legami_generici"), V{"5:41:n"});
    const V log = RigheLog(Cartella());
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return r.find("ripetut") != std::string::npos; }),
              5);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// A line of many repeated or malformed ordering rows is logged once, quoting
// a short prefix of it and its length: the log grows with the file, not with
// its square.
TEST_F(ImportaOstile, RepeatedRowsAreLoggedOncePerLineWithAShortQuote) {
    std::string ripetute = "Ordine=", testo = "OrdineTesto=", errate = "Ordine=";
    for (int i = 0; i < 2000; ++i) {
        ripetute += "40#57#1|";
        testo += "Colore#Blu#Finitura#Lucido#2|";
        errate += "x#57#1|";
    }
    Scrivi(f_, Testo({"-----", "+Cod=A", "*=*", ripetute, testo, errate, "Composto=", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(Valori("select ValPri || ':' || ValSec || ':' || Ordine from OrdineCodici order by 1"),
              (V{"40:57:1", "41:57:2"}));
    const V log = RigheLog(Cartella());
    V scarti;
    std::copy_if(log.begin(), log.end(), std::back_inserter(scarti),
                 [](const auto& r) { return r.find("Riga ") == 0 && r.find(" : Ordine") != std::string::npos; });
    const std::string lunghe[] = {std::to_string(ripetute.size()), std::to_string(testo.size()),
                                  std::to_string(errate.size())};
    EXPECT_THAT(scarti, ::testing::ElementsAre(::testing::EndsWith(lunghe[0] + " byte) (1999 righe)"),
                                               ::testing::EndsWith(lunghe[1] + " byte) (1999 righe)"),
                                               ::testing::EndsWith(lunghe[2] + " byte) (2000 righe)")));
    for (const std::string& r : scarti) EXPECT_LT(r.size(), 160u) << r;
}

// Lines of one kind are written up to a number, then counted: one line at
// the end tells how many more there were. Lines without a kind are all written.
TEST(LogImportazione, LinesOfOneKindBeyondTheLimitAreCounted) {
    const std::string d = ::testing::TempDir() + "log_tipi_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(d);
    const int oltre = 150;
    {
        LogImportazione log(d + "sorvi.log");
        log.Riga("inizio");
        for (int i = 0; i < MassimoRipetizioniLog + oltre; ++i) log.Riga("Riga " + std::to_string(i) + " : rifiutata", "rifiutata");
        for (int i = 0; i < 3; ++i) log.Riga("altra " + std::to_string(i), "altro");
        for (int i = 0; i < MassimoRipetizioniLog + 5; ++i) log.Riga("voce " + std::to_string(i));
        log.Riepilogo();
        log.Riga("fine");
    }
    std::ifstream in(d + "sorvi.log", std::ios::binary);
    V righe;
    for (std::string r; std::getline(in, r);) righe.push_back(r.substr(0, r.size() - 1));
    const auto conta = [&](const std::string& parte) {
        return std::count_if(righe.begin(), righe.end(), [&](const auto& r) { return r.find(parte) != std::string::npos; });
    };
    EXPECT_EQ(conta(" : rifiutata"), MassimoRipetizioniLog);
    EXPECT_EQ(conta("altra "), 3);
    EXPECT_EQ(conta("voce "), MassimoRipetizioniLog + 5);
    EXPECT_THAT(righe, ::testing::Contains("rifiutata : altre " + std::to_string(oltre) + " righe non riportate"));
    EXPECT_EQ(conta("righe non riportate"), 1);
    EXPECT_EQ(righe.back(), "fine");

    // Kinds beyond the number kept share one count: the log stays bounded whatever the kinds.
    {
        LogImportazione log(d + "sorvi.log");
        for (int i = 0; i < 20000; ++i) log.Riga("tipo " + std::to_string(i), "tipo " + std::to_string(i));
        for (int i = 0; i < 20000; ++i) log.Riga("di nuovo " + std::to_string(i), "tipo " + std::to_string(i));
    }
    EXPECT_LT(std::filesystem::file_size(d + "sorvi.log"), 50000u);
    std::filesystem::remove_all(d);
}

TEST(Citazione, ShortTextsWholeLongOnesCutOnACharacterWithTheirLength) {
    EXPECT_EQ(Citazione("breve"), "breve");
    EXPECT_EQ(Citazione(std::string(80, 'a')), std::string(80, 'a'));
    EXPECT_EQ(Citazione(std::string(81, 'a')), std::string(80, 'a') + "... (81 byte)");
    // A two-byte letter across the cut is left out whole.
    EXPECT_EQ(Citazione(std::string(79, 'a') + "\xC3\xA8" + "b"), std::string(79, 'a') + "... (82 byte)");
    EXPECT_EQ(Citazione("a\tb\r"), "a?b?");
}

// A file whose lines are refused the same way gives a log that stays small:
// the refusals of one kind are written a number of times, then counted.
TEST_F(ImportaOstile, RepeatedRefusalsOfOneKindAreCounted) {
    const int n = MassimoRipetizioniLog + 400;
    V righe{"-----"};
    for (int i = 0; i < n; ++i) righe.insert(righe.end(), {"+Cod=X\x01" + std::to_string(i), "*=*", "-----"});
    for (int i = 0; i < n; ++i) righe.insert(righe.end(), {"+Cod=Y" + std::to_string(i), "*=*", "Legame=x|1", "-----"});
    Scrivi(f_, Testo(righe));
    EXPECT_TRUE(ImportaTuttoUTF8(*dm_, f_, 0, false, false, false, AvanzamentoMuto()).Riuscito());
    EXPECT_EQ(Valori("select count(*) from composti"), V{std::to_string(n + 1)});
    const V log = RigheLog(Cartella());
    const auto conta = [&](const std::string& parte) {
        return std::count_if(log.begin(), log.end(), [&](const auto& r) { return r.find(parte) != std::string::npos; });
    };
    EXPECT_EQ(conta("codice rifiutato (carattere di controllo 1)"), MassimoRipetizioniLog + 1);
    EXPECT_TRUE(Contiene(log, "codice rifiutato (carattere di controllo 1) : altre 400 righe non riportate"));
    EXPECT_EQ(conta("Riga non valida : Legame=x|1"), MassimoRipetizioniLog);
    EXPECT_TRUE(Contiene(log, "Riga non valida : altre 400 righe non riportate"));
    // Every compound that went in is still named.
    EXPECT_EQ(conta("Inserimento codice : Y"), n);
    EXPECT_TRUE(std::regex_match(log.back(), std::regex(R"(Fine inserimento ora : \d\d:\d\d:\d\d)")));
}

// Lines longer than the reader keeps are never held whole, and codes holding
// a control character or fields longer than their columns can hold are
// refused: the block holding one is left
// out (the list keeps its old compound) with a log line naming the line, and
// the block after it goes in. A long line in the characteristics section
// refuses the import; a cut first line is no version line.
TEST_F(ImportaOstile, OverlongLinesAndFieldsRefuseTheirBlock) {
    const std::string lunga(LunghezzaMassimaRiga + 10, 'x');
    struct Caso {
        V righe;
        std::string log;  // what the log says
    } casi[] = {
        {{"+Cod=" + std::string(MassimoCodiceImportato + 1, 'A'), "*=*", "-----"},
         "Riga 3 : codice rifiutato (Codice di 256 caratteri, oltre il limite di 255) : AAAA"},
        {{"+Cod=" + lunga, "*=*", "-----"}, "caratteri, oltre il limite di 255) : xxxx"},
        {{"+Cod=N\0UL"s, "*=*", "-----"}, "Riga 3 : codice rifiutato (carattere di controllo 0) : N?UL"},
        {{"-Cod=A\tB", "*=*", "-----"}, "Riga 3 : codice rifiutato (carattere di controllo 9) : A?B"},
        {{"+Cod=A", "DesEstes=" + std::string(MassimoCampoImportato + 1, 'd'), "*=*", "-----"},
         "Errore codice : A : Riga 4 : campo DesEstes di 8193 byte"},
        {{"+Cod=A", "*=*", "Nota=" + std::string(MassimoCampoImportato + 1, 'n'), "-----"},
         "Errore codice : A : Riga 5 : campo Nota di 8193 byte"},
        {{"+Cod=A", "*=*", "Nota=" + lunga, "-----"},
         "Errore codice : A : Riga 5 : riga di " + std::to_string(lunga.size() + 5) + " byte"},
        {{"+Cod=A", "*=*", "Composto=", "corpo", lunga, "-----"},
         "Errore codice : A : Riga 7 : riga di " + std::to_string(lunga.size()) + " byte"},
    };
    for (const Caso& c : casi) {
        V righe{"-----"};
        righe.insert(righe.end(), c.righe.begin(), c.righe.end());
        righe.insert(righe.end(), {"+Cod=B", "*=*", "-----"});
        Scrivi(f_, Testo(righe));
        Sql("delete from composti where Codice <> 'A'");
        ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
        EXPECT_EQ(Valori("select Codice || ':' || ifnull(DescrEstesa, '-') from composti order by 1"),
                  (V{"A:vecchio", "B:-"}))
            << c.log;
        EXPECT_TRUE(Contiene(RigheLog(Cartella()), c.log)) << c.log;
    }

    const V prima = Albero();
    dialoghi_.AttendiMessaggio("Sezione caratteristiche");
    Scrivi(f_, Testo({"Grp=3|" + lunga, "-----", "+Cod=B", "*=*", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
    EXPECT_EQ(Albero(), prima);
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "Riga 2 : riga di"));

    int versione = 0;
    Scrivi(f_, "Versione_tabelle=" + std::to_string(VersioneTabelleProgramma) + lunga + "\r\n");
    LeggiVersioneFile(f_, versione);
    EXPECT_EQ(versione, 0);
}

// A key the import does not read (a short description, an unknown key, the
// value after "*") is never measured: however long its value, the block goes
// in. A block without a code stores nothing under the empty code, and is
// named in the log.
TEST_F(ImportaOstile, IgnoredKeysNeverRefuseTheirBlockAndABlockWithoutCodeStoresNothing) {
    const std::string lungo(MassimoCampoImportato + 1, 'x');
    for (const char* cod : {"+Cod=", "-Cod="}) {
        Sql("delete from composti where Codice <> 'A'");
        Scrivi(f_, Testo({"-----", "+Cod=B", "DesBreve=" + lungo, "Nuova=" + lungo, "*=" + lungo, "Composto=",
                          "-----", cod, "*=*", "Prezzo=1", "Legame=5|40", "Ordine=40#57#1|", "Composto=", "x",
                          "-----"}));
        EXPECT_TRUE(ImportaTuttoUTF8(*dm_, f_, 0, false, false, false).Riuscito());
        EXPECT_EQ(Valori("select Codice from composti order by 1"), (V{"A", "B"})) << cod;
        for (const char* t : {"composti", "infcomp", "infaus", "legami", "OrdineCodici"})
            EXPECT_EQ(Valori("select count(*) from " + std::string(t) + " where Codice = ''"), V{"0"}) << cod << t;
        EXPECT_TRUE(Contiene(RigheLog(Cartella()), "Riga 9 : codice rifiutato (codice vuoto)")) << cod;
    }
}

// The code limit counts characters, as every look-up does: a code of 255
// two-byte letters goes in.
TEST_F(ImportaOstile, CodesUpToTheLimitInCharactersGoIn) {
    std::string lungo;
    for (std::size_t i = 0; i < LunghezzaMassimaCodice; ++i) lungo += "\xC3\xA8";
    Scrivi(f_, Testo({"-----", "+Cod=" + lungo, "DesEstes=lunga", "*=*", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(Valori("select DescrEstesa from composti where length(Codice) = 255"), V{"lunga"});
}

// A day that does not exist is an unreadable date; an empty date stores none.
TEST_F(ImportaOstile, ImpossibleDatesAreUnreadable) {
    struct Caso {
        const char* data;
        const char* attesa;  // the stored date, or nullptr when the compound is refused
    } casi[] = {{"31/02/2024", nullptr},
                {"29/02/2023", nullptr},
                {"31/04/2024 10:00:00", nullptr},
                {"29/02/2024", "2024-02-29 00:00:00"},
                {"31/12/2024 23:59:59", "2024-12-31 23:59:59"},
                {"31/12/2024x", nullptr},
                {"", "NULL"}};
    for (const auto& c : casi) {
        Sql("delete from composti where Codice = 'D'");
        Scrivi(f_, Testo({"-----", "+Cod=D", "DataCreazione=" + std::string(c.data), "*=*", "Composto=", "-----"}));
        ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
        const V attese = c.attesa ? V{c.attesa} : V{};
        EXPECT_EQ(Valori("select DataCreazione from composti where Codice = 'D'"), attese) << c.data;
    }
}

// A line break inside a one-line field (a bare LF in a CR LF file) is part of
// the field: the text after it is not read as a line of its own.
TEST_F(ImportaOstile, TextFromInsideAFieldIsNeverActedOn) {
    Scrivi(f_, "\xEF\xBB\xBFVersione_tabelle=" + std::to_string(VersioneTabelleProgramma) +
                   "\r\n-----\r\n+Cod=B\r\nDesEstes=riga\n-Cod=A\n*=*\r\n*=*\r\nComposto=\r\n-----\r\n");
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa from composti order by 1"),
              (V{"A:vecchio", "B:riga -Cod=A *=*"}));
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "Riga 4 :"));
}

// Delete and insert of a versioned picture go together: a failed insert keeps the old one.
TEST_F(ImportaOstile, VersionedPictureFromFileIsReplacedInOneTransaction) {
    Sql("insert into immagini values ('A', '3', 'png', x'0102');"
        "create trigger blocca before insert on immagini begin select raise(abort, 'no'); end;");
    Scrivi(Cartella() + "A_3.png", "nuova");
    auto q = dm_->GetQuery();
    EXPECT_FALSE(ImportaImmagineDaFile(*q, Cartella() + "A_3.png", "", ""));
    EXPECT_EQ(Valori("select Codice || ':' || Versione || ':' || hex(Immagine) from immagini"), V{"A:3:0102"});
}

// A versioned picture stored with its type's dot (".png", as captures store it)
// is exported without a doubled dot; both forms are read back.
TEST_F(ImportaOstile, VersionedPictureTypeWithItsDot) {
    Sql("insert into immagini values ('A', 'V2', '.png', x'89504E47');");
    const std::string uscita = Cartella() + "uscita/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, true, true, {"A"});
    EXPECT_THAT(Leggi(uscita + FileTuttoLisSoloComp), ::testing::HasSubstr("\r\nImmVersione=A_V2.png\r\n"));
    EXPECT_EQ(Leggi(uscita + "ImmVersione/A_V2.png"), "\x89PNG");

    Scrivi(Cartella() + "ImmVersione/A_V3..png", "vecchia forma");
    Scrivi(f_, Testo({"-----", "+Cod=A", "*=*", "ImmVersione=A_V3..png", "Composto=", "-----"}));
    ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(Valori("select Versione || ':' || Immagine from immagini"), V{"V3:vecchia forma"});
}


// A description holding a line break and lines of the format goes out and
// comes back as one field: the compound its text names is not touched.
TEST_F(ImportaOstile, LineBreakInAFieldSurvivesARoundTrip) {
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('B', '_', 'b' || char(13, 10) || '-Cod=A' || "
        "char(13, 10) || '*=*');");
    EsportaTuttoUTF8(*dm_, Cartella() + "giro/", tsNESSUNA, false, false, false);
    ImportaTuttoUTF8(*dm_, Cartella() + "giro/" + FileTuttoLis, 0, false, false, false);
    EXPECT_EQ(Valori("select Codice || ':' || DescrEstesa from composti order by 1"),
              (V{"A:vecchio", "B:b -Cod=A *=*"}));
    EXPECT_EQ(Valori("select CodCaratt || ':' || CodValori from legami where Codice = 'A'"), V{"5:40"});
}

// Codes whose file names clean to the same name (or differ only in case) get
// files of their own: after a round trip each compound has its own picture and object.
TEST_F(ImportaOstile, FilesNamedByCodeNeverCollide) {
    const std::string o1 = "x'01010101010101010101010101'", o2 = "x'02020202020202020202020202'";
    Sql("update composti set BitMap = x'0A0A', TipoBitMap = 'png' where Codice = 'A';"
        "insert into composti (Codice, Modello, BitMap, TipoBitMap) values ('A/', '_', x'0B0B', 'png'),"
        " ('a', '_', x'0C0C', 'png');"
        "insert into oggetti values ('A', '_', 'Dis', 'dwg', " + o1 + "), ('A/', '_', 'Dis', 'dwg', " + o2 + ");");
    const std::string uscita = Cartella() + "uscita/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, true, true);
    std::set<std::string> immagini;
    for (const auto& e : std::filesystem::directory_iterator(uscita + "bmp")) immagini.insert(Minuscolo(e.path().filename().string()));
    EXPECT_EQ(immagini.size(), 3u);

    Sql("delete from composti; delete from oggetti;");
    ImportaTuttoUTF8(*dm_, uscita + FileTuttoLisSoloComp, 0, false, false, false);
    EXPECT_EQ(Valori("select Codice || ':' || hex(BitMap) from composti order by 1"),
              (V{"A/:0B0B", "A:0A0A", "a:0C0C"}));
    EXPECT_EQ(Valori("select Codice || ':' || NomeOggetto || ':' || hex(Oggetto) from oggetti order by 1"),
              (V{"A/:Dis:02020202020202020202020202", "A:Dis:01010101010101010101010101"}));
}


// ---- The database's reasons -----------------------------------------------------------

// A list that cannot take the import says why in the database's own words,
// in the outcome (what the window shows) and in the log, naming the step
// that failed and the undo only when that failed too.
TEST_F(ImportaOstile, FailuresCarryTheDatabasesOwnReason) {
    // composti a view: the compound's row cannot go in, and its undo cannot delete there either.
    Sql("alter table composti rename to composti_righe; create view composti as select * from composti_righe;");
    Scrivi(f_, Testo({"-----", "+Cod=N", "*=*", "Composto=", "-----"}));
    const EsitoImportazioneTesto vista = ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(vista.stato, Esito::Stato::Errore);
    EXPECT_EQ(vista.testo.rfind("Errore codice : N : Errore SQL: INSERT INTO composti: cannot modify composti "
                                "because it is a view",
                                0),
              0u)
        << vista.testo;
    EXPECT_THAT(vista.testo, ::testing::HasSubstr("annullamento non riuscito: delete from composti: cannot modify "
                                                  "composti because it is a view"));
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "INSERT INTO composti: cannot modify composti because it is a view"));
    EXPECT_EQ(Valori("select count(*) from infcomp"), V{"0"});
    dm_.reset();
    Sql("drop view composti; alter table composti_righe rename to composti;");

    // A picture the list refuses: the compound is left out, the log says why.
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());
    Sql("create trigger blocca before update of BitMap on composti begin select raise(abort, 'immagine rifiutata'); "
        "end;");
    Scrivi(Cartella() + "bmp/P.png", "immagine");
    Scrivi(f_, Testo({"-----", "+Cod=P", "Immagine=P.png", "*=*", "Composto=", "-----"}));
    EXPECT_TRUE(ImportaTuttoUTF8(*dm_, f_, 0, false, false, false).Riuscito());
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "Errore codice : P : Immagine non salvata: immagine rifiutata"));
    EXPECT_EQ(Valori("select count(*) from composti where Codice = 'P'"), V{"0"});
    dm_.reset();

    // A list opened read-only: the tree's rebuild says the database cannot be written.
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaReadOnly(true);
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());
    const V prima = Albero();
    dialoghi_.AttendiMessaggio("delete from ragni2: attempt to write a readonly database");
    Scrivi(f_, Testo({"Grp=3|Porte", "Car=5|3|Colore|", "Val=40|5|Rosso|", "-----", "+Cod=B", "*=*", "-----"}));
    const EsitoImportazioneTesto sola = ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(sola.stato, Esito::Stato::Errore);
    EXPECT_THAT(sola.testo, ::testing::HasSubstr("attempt to write a readonly database"));
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "delete from ragni2: attempt to write a readonly database"));
    EXPECT_EQ(Albero(), prima);
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// ---- Outcome and progress -----------------------------------------------------------

// A progress sink that records what it is told and asks to stop after a number of steps.
class AvanzamentoProva final : public IAvanzamento {
public:
    explicit AvanzamentoProva(int fermaDopo = 1 << 30) : fermaDopo_(fermaDopo) {}
    void Inizia(int massimo, const std::string& testo) override {
        massimo_ = massimo;
        testo_ = testo;
    }
    void Passo(int quanti) override { passi_ += quanti; }
    void Posizione(int) override { ++passi_; }
    void Didascalia(const std::string& testo) override { didascalie_.push_back(testo); }
    bool Annullato() const override { return passi_ >= fermaDopo_; }
    void Fine() override { ++fine_; }

    int fermaDopo_, massimo_ = 0, passi_ = 0, fine_ = 0;
    std::string testo_;
    V didascalie_;
};

TEST_F(ImportaOstile, ImportAnswersItsOutcomeAndTheCompoundsThatWentIn) {
    Sql("create trigger blocca before insert on infcomp when new.Codice = 'ROTTO' begin select raise(abort, 'no'); "
        "end;");
    Scrivi(f_, Testo({"-----", "Progr=1", "+Cod=B", "*=*", "-----", "Progr=2", "+Cod=ROTTO", "*=*", "-----",
                      "Progr=3", "-Cod=A", "*=*", "-----", "Progr=4", "+Cod=C", "*=*", "-----"}));
    AvanzamentoProva avanzamento;
    const EsitoImportazioneTesto r = ImportaTuttoUTF8(*dm_, f_, 0, false, false, false, avanzamento);
    EXPECT_TRUE(r.Riuscito()) << r.testo;
    EXPECT_EQ(r.importati, 2);
    EXPECT_EQ(dm_->TotaleImportati, 2);
    EXPECT_EQ(avanzamento.fine_, 1);
    EXPECT_EQ(avanzamento.didascalie_.size(), 3u);
    EXPECT_EQ(avanzamento.didascalie_.at(0).rfind("1/4   Tempo restante :", 0), 0u) << avanzamento.didascalie_.at(0);
    EXPECT_EQ(Valori("select Codice from composti order by 1"), (V{"B", "C"}));

    // Stopped by the user: the compounds before the stop stay, the others are not read.
    Sql("delete from composti");
    AvanzamentoProva ferma(2);
    const EsitoImportazioneTesto a = ImportaTuttoUTF8(*dm_, f_, 0, false, false, false, ferma);
    EXPECT_EQ(a.stato, Esito::Stato::Annullato);
    EXPECT_EQ(a.importati, 1);
    EXPECT_EQ(Valori("select Codice from composti order by 1"), V{"B"});
    EXPECT_EQ(ferma.fine_, 1);

    // Refusals answer Errore with their text.
    EXPECT_EQ(ImportaTuttoUTF8(*dm_, Cartella() + "manca.txt", 0, false, false, false).stato, Esito::Stato::Errore);
    dialoghi_.AttendiMessaggio("non è compatibile");
    Scrivi(f_, "Versione_tabelle=5\r\n-----\r\n");
    const EsitoImportazioneTesto v = ImportaTuttoUTF8(*dm_, f_, 0, false, false, false);
    EXPECT_EQ(v.stato, Esito::Stato::Errore);
    EXPECT_THAT(v.testo, ::testing::HasSubstr("non è compatibile"));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// Compounds are committed a batch at a time: a commit that fails ends the
// import with Errore, and only what earlier commits stored stays and counts.
TEST_F(ImportaOstile, CommitThatFailsKeepsOnlyTheCompoundsCommittedBefore) {
    // A deferred foreign key breaks the commit that would store ULTIMO.
    ASSERT_TRUE(dm_->eseguiQuery("PRAGMA foreign_keys = ON"));
    Sql("create table vincolo (c text references assente (x) deferrable initially deferred);"
        "create table assente (x text primary key);"
        "create trigger rompe after insert on composti when new.Codice = 'ULTIMO'"
        " begin insert into vincolo values ('nessuno'); end;");
    V righe{"-----"};
    for (int i = 0; i < RighePerLotto + 100; ++i) righe.insert(righe.end(), {"+Cod=C" + std::to_string(i), "*=*", "-----"});
    righe.insert(righe.end(), {"+Cod=ULTIMO", "*=*", "Prezzo=1", "-----"});
    Scrivi(f_, Testo(righe));
    const EsitoImportazioneTesto r = ImportaTuttoUTF8(*dm_, f_, 0, false, false, false, AvanzamentoMuto());
    EXPECT_EQ(r.stato, Esito::Stato::Errore);
    const int rimasti = std::stoi(Valori("select count(*) from composti where Codice <> 'A'").at(0));
    EXPECT_GT(rimasti, 0);
    EXPECT_LT(rimasti, RighePerLotto + 100);
    EXPECT_EQ(r.importati, rimasti);
    EXPECT_EQ(dm_->TotaleImportati, rimasti);
    EXPECT_EQ(Valori("select count(*) from infcomp"), V{std::to_string(rimasti)});
    EXPECT_EQ(Valori("select count(*) from infaus"), V{"0"});
    EXPECT_TRUE(Contiene(RigheLog(Cartella()), "composti annullati"));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(ImportaOstile, ExportAnswersItsOutcomeAndStopsBetweenCompounds) {
    Sql("insert into composti (Codice, Modello) values ('B', '_'), ('C', '_');");
    const std::string uscita = Cartella() + "uscita/";
    AvanzamentoProva avanzamento;
    EXPECT_TRUE(EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, true, false, {}, avanzamento).Riuscito());
    EXPECT_EQ(avanzamento.massimo_, 3);
    EXPECT_EQ(avanzamento.passi_, 3);
    EXPECT_EQ(avanzamento.fine_, 1);

    AvanzamentoProva ferma(1);
    const Esito e = EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, true, false, {}, ferma);
    EXPECT_EQ(e.stato, Esito::Stato::Annullato);
    const std::string testo = Leggi(uscita + FileTuttoLisSoloComp);
    EXPECT_THAT(testo, ::testing::HasSubstr("+Cod=A\r\n"));
    EXPECT_THAT(testo, ::testing::Not(::testing::HasSubstr("+Cod=B")));
    EXPECT_EQ(ferma.fine_, 1);
}


}  // namespace
}  // namespace sorvi::prova
