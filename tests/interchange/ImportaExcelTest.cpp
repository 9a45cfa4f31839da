// The Excel import of articles: a five-level tree made once and reused, the
// mends on remembered levels, columns found by name in any case and order,
// cells of every kind, a row that fails leaving nothing, and workbooks that
// cannot be read importing nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/LibreriaArticoli.h"
#include "foundation/LimiteCodice.h"
#include "foundation/UnitTraduciMdb.h"
#include "host/inoutdll/InOutDllControllo.h"
#include "interchange/ImportaExcel.h"
#include "interchange/LogImportazione.h"
#include "tests/support/ModNBFixture.h"
#include "platform/CodePage.h"
#include "tests/interchange/CartelleProva.h"

namespace sorvi::prova {
namespace {

using V = std::vector<std::string>;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const V kIntestazione = {"c_articolo", "c_archetipo", "ds_articolo", "primaria", "secondaria", "terzo_livello",
                         "quarto_livello", "quinto_livello", "filtro"};

class ImportaExcelTest : public ModNBTest {
protected:
    void SetUp() override {
        ModNBTest::SetUp();
        Apri();
        opz_.azione = "AB";
        opz_.chiediLog = false;
    }
    void TearDown() override {
        LiberaTraduttore();
        ModNBTest::TearDown();
    }

    // A workbook with sheet "Articoli": the header then rows of texts (empty: a blank cell).
    std::string Cartella(const V& intestazione, const std::vector<V>& righe, const std::string& nome = "art.xlsx",
                         bool xls = false, const std::string& patch = {}) {
        Righe r{{}};
        for (const auto& i : intestazione) r[0].push_back(Py(i));
        for (const auto& riga : righe) {
            r.emplace_back();
            for (const auto& c : riga) r.back().push_back(c.empty() ? "" : Py(c));
        }
        const std::string f = ModNBTest::Cartella() + nome;
        EXPECT_TRUE(CreaCartella(ModNBTest::Cartella(), f, {{"Articoli", r}}, xls, patch));
        return f;
    }

    EsitoImportazione Importa(const std::string& f) { return ImportaExcel(*dm_, f, opz_, AvanzamentoMuto()); }

    V Legami(const std::string& codice) {
        return Valori("select c.Descrizione || '=' || v.Descrizione from legami l join caratt c on c.Codice = "
                      "l.CodCaratt join valori v on v.Codice = l.CodValori where l.Codice = '" +
                      codice + "' order by 1");
    }
    V Albero() {
        V r;
        for (const char* s : {"select Descrizione || '/' || Caratt from valori order by Codice",
                              "select Descrizione || '/' || Gruppo from caratt order by Codice",
                              "select Descrizione from gruppi order by Codice",
                              "select CodValore || '>' || CodCaratt from ragni2 order by 1",
                              "select Codice || '|' || CodCaratt || '|' || CodValori from legami order by 1"})
            for (auto& v : Valori(s)) r.push_back(v);
        return r;
    }
    V RigheLog() {
        const std::string t = Leggi(ModNBTest::Cartella() + "sorvi.log");
        V r;
        std::size_t da = 0;
        for (std::size_t a; (a = t.find("\r\n", da)) != std::string::npos; da = a + 2)
            r.push_back(AnsiToUtf8(t.substr(da, a - da)));
        return r;
    }

    OpzioniImportaExcel opz_;
};

TEST_F(ImportaExcelTest, FiveLevelTreeMadeOnceAndReused) {
    const std::string f = Cartella(kIntestazione, {{"A1", "ARCH1", "Primo", "Porte", "Battenti", "Legno", "Noce", "Lucido"},
                                                   {"A2", "ARCH2", "", "Porte", "Battenti", "Legno", "Noce", "Opaco"},
                                                   {"A3", "ARCH3", "", "Porte", "Scorrevoli", "", "Noce", "Opaco"},
                                                   {"A4", "ARCH4", "", "Finestre", "Battenti", "Legno", "", ""}});
    const EsitoImportazione e = Importa(f);
    EXPECT_TRUE(e.esito.Riuscito()) << e.esito.testo;
    EXPECT_EQ(e.TotaleImportati, 4);
    EXPECT_EQ(dm_->TotaleImportati, 4);

    // Level 2 hangs under the level-1 value, levels 3 to 5 are named after the two levels above.
    EXPECT_EQ(Legami("A1"), (V{"Imp2Porte=Battenti", "Imp3Port_Battenti=Legno", "Imp4Batt_Legno=Noce",
                               "Imp5Legn_Noce=Lucido", "Primaria=Porte"}));
    EXPECT_EQ(Legami("A2"), (V{"Imp2Porte=Battenti", "Imp3Port_Battenti=Legno", "Imp4Batt_Legno=Noce",
                               "Imp5Legn_Noce=Opaco", "Primaria=Porte"}));
    // An empty level ends the chain: the fourth and fifth texts are not read.
    EXPECT_EQ(Legami("A3"), (V{"Imp2Porte=Scorrevoli", "Primaria=Porte"}));
    // A new level-1 value: "Battenti" and "Legno" are looked up again under it, not reused from "Porte".
    EXPECT_EQ(Legami("A4"), (V{"Imp2Finestre=Battenti", "Imp3Fine_Battenti=Legno", "Primaria=Finestre"}));
    EXPECT_EQ(Valori("select count(*) from gruppi where Descrizione = 'CarattImportate'"), V{"1"});
    EXPECT_EQ(Valori("select count(*) from caratt c join gruppi g on g.Codice = c.Gruppo where g.Descrizione = "
                     "'CarattImportate'"),
              V{"6"});

    // The compound: record, default action letters, body placing the element.
    EXPECT_EQ(Valori("select DescrEstesa || '|' || Modello from composti where Codice = 'A1'"), V{"Primo|_"});
    EXPECT_EQ(Valori("select Azioni from infcomp where Codice = 'A1'"), V{"AB"});
    const std::string corpo = Valori("select CmpBlob from composti where Codice = 'A1'").at(0);
    EXPECT_THAT(corpo, HasSubstr("//Importato da foglio Excel art.xlsx ["));
    EXPECT_THAT(corpo, HasSubstr("\r\nPATH 1\r\nPUSH\r\nCOMPONENDO 1\r\nELEMENTO ARCH1\r\nSTRUTTURA\r\nSet_s \\0\r\n"
                                 "COMPONENDO 0\r\nPOP\r\n"));

    // A second run adds nothing to the tree.
    const V albero = Albero();
    EXPECT_EQ(Importa(f).TotaleImportati, 4);
    EXPECT_EQ(Albero(), albero);
    EXPECT_EQ(Valori("select count(*) from composti where Codice like 'A_'"), V{"4"});

    // Only new codes: the existing ones stay as they are.
    Sql("update composti set DescrEstesa = 'Cambiata' where Codice = 'A1'");
    opz_.soloNuovi = true;
    const EsitoImportazione solo = Importa(
        Cartella(kIntestazione, {{"a1", "ARCH1", "Nuova", "Porte"}, {"A9", "ARCH9", "Nona", "Porte"}}, "solo.xlsx"));
    EXPECT_EQ(solo.TotaleImportati, 1);
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice in ('A1', 'A9') order by Codice"),
              (V{"Cambiata", "Nona"}));
    EXPECT_THAT(RigheLog(), Contains("Warning: Articolo già presente, ignoro: a1"));
    EXPECT_TRUE(dialoghi_.Completo());
}

// Records what a job shows of its progress.
class AvanzamentoRegistrato : public IAvanzamento {
public:
    V voci;
    void Inizia(int massimo, const std::string& testo) override {
        voci.push_back("inizia " + std::to_string(massimo) + " " + testo);
    }
    void Passo(int quanti) override { voci.push_back("passo " + std::to_string(quanti)); }
    void Posizione(int posizione) override { voci.push_back("posizione " + std::to_string(posizione)); }
    void Didascalia(const std::string& testo) override { voci.push_back(testo); }
    void Fine() override { voci.push_back("fine"); }
};

// The log of a run from its heading to its summary, the progress row by row,
// and the creation time of a compound.
TEST_F(ImportaExcelTest, LogProgressAndCreationTimeOfARun) {
    Sql("create trigger rifiuta before insert on infcomp when new.Codice = 'NO'"
        " begin select raise(abort, 'rifiutato'); end;");
    const std::string f = Cartella(kIntestazione, {{"T1", "ARCH", "Uno", "Porte"}, {"NO", "ARCH", "", "Porte"}});
    AvanzamentoRegistrato avanzamento;
    const EsitoImportazione e = ImportaExcel(*dm_, f, opz_, avanzamento);
    EXPECT_EQ(e.TotaleImportati, 1);
    EXPECT_EQ(avanzamento.voci, (V{"inizia 2 Caricamento file Excel in corso", "posizione 1", "1/2", "posizione 2",
                                   "2/2", "fine"}));
    const V log = RigheLog();
    ASSERT_GE(log.size(), 10u);
    EXPECT_THAT(log[0], ::testing::MatchesRegex("[0-9]{2}/[0-9]{2}/[0-9]{4}"));
    EXPECT_EQ(V(log.begin() + 1, log.begin() + 5),
              (V{"Importazione file Excel " + f, "Listino : " + Connessione(), "Connesso al file Excel con successo!",
                 "Record da importare: 2"}));
    EXPECT_EQ(V(log.end() - 5, log.end()),
              (V{"-------------------------------------------", "Articoli importati: 1", "Articoli non inseriti: 1",
                 "Importazione completata con successo!", "Completato! Connessioni chiuse!!!"}));
    EXPECT_THAT(Valori("select DataCreazione from composti where Codice = 'T1'"),
                ElementsAre(::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
}

TEST_F(ImportaExcelTest, DuplicatesLogAndLinkWithoutANewCompound) {
    const EsitoImportazione e = Importa(Cartella(kIntestazione, {{"D1", "ARCH", "Prima", "Porte"},
                                                                 {"D1", "ARCH", "Seconda", "Finestre"},
                                                                 {"D2", "", "Senza", "Porte"},
                                                                 {"", "ARCH", "Senza codice", "Porte"}}));
    EXPECT_EQ(e.TotaleImportati, 2);
    EXPECT_EQ(e.Duplicati, 1);
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'D1'"), V{"Prima"});
    EXPECT_EQ(Legami("D1"), (V{"Primaria=Finestre", "Primaria=Porte"}));
    EXPECT_EQ(Conta("composti", "D2"), 0);
    const V log = RigheLog();
    EXPECT_THAT(log, Contains("Warning: Articolo duplicato: D1"));
    EXPECT_THAT(log, Contains("Caratt.primaria ed nome dell'elemento mancanti per: D2"));
    EXPECT_THAT(log, Contains("Record da importare: 4"));
    EXPECT_THAT(log, Contains("Articoli importati: 2"));
    EXPECT_THAT(log, Contains("Articoli duplicati: 1"));
    EXPECT_THAT(log, Not(Contains(::testing::StartsWith("Articoli non inseriti"))));
    EXPECT_EQ(log.back(), "Completato! Connessioni chiuse!!!");
}

// A code past the limit of code lengths, which no look-up would answer, is
// refused with a log line naming the limit, however often it comes; one up
// to it goes in. Log lines quote long texts of the sheet by a short prefix.
TEST_F(ImportaExcelTest, CodesPastTheLimitAreRefusedNamingIt) {
    const std::string massimo(LunghezzaMassimaCodice, 'M'), oltre(LunghezzaMassimaCodice + 1, 'O');
    const std::string lungo(2000, 'L');
    Sql("create trigger rifiuta before insert on valori when new.Descrizione = '" + lungo +
        "' begin select raise(abort, 'rifiutato'); end;");
    V intestazione = kIntestazione;
    intestazione.push_back("c_immagine_sorvi");
    opz_.pathImmagini = ModNBTest::Cartella();
    const EsitoImportazione e = Importa(Cartella(intestazione, {{massimo, "ARCH", "Lungo", "Porte"},
                                                                {oltre, "ARCH", "Oltre", "Porte"},
                                                                {oltre, "ARCH", "Oltre ancora", "Porte"},
                                                                {"F1", "ARCH", "Foto", "Porte", "", "", "", "", "",
                                                                 lungo},
                                                                {"V1", "ARCH", "Valore", lungo}}));
    EXPECT_EQ(e.TotaleImportati, 2);
    EXPECT_EQ(e.NonInseriti, 3);
    EXPECT_EQ(Conta("composti", massimo), 1);
    EXPECT_EQ(Valori("select count(*) from composti where length(Codice) > 255"), V{"0"});
    const V log = RigheLog();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Articolo rifiutato: Codice di 256 caratteri, oltre il limite di 255: " +
                             Citazione(oltre)),
              2);
    EXPECT_THAT(log, Contains("Immagine non trovata per: F1 " + Citazione(lungo)));
    EXPECT_THAT(log, Contains("Impossibile inserire: V1 : caratteristica primaria non trovata: " + Citazione(lungo)));
    EXPECT_THAT(log, Not(Contains(HasSubstr(std::string(100, 'O')))));
    EXPECT_THAT(log, Not(Contains(HasSubstr(std::string(100, 'L')))));
}

// Cells whose bytes are not UTF-8 never reach the list as they are: each
// such byte becomes "?", the row is named in the log, and a code that then
// counts past the limit of code lengths is refused naming it.
TEST_F(ImportaExcelTest, CellsThatAreNoUtf8AreMendedAndTheirRowNamed) {
    const std::string patch = PatchParteXlsx("xl/worksheets/sheet1.xml",
                                             "t.replace(b'@LUNGO@', b'\\x80' * 100000)"
                                             ".replace(b'@MILLE@', b'\\xbf' * 1000).replace(b'@E@', b'\\xe8')",
                                             true);
    const EsitoImportazione e = Importa(Cartella(kIntestazione, {{"J@LUNGO@", "ARCH", "Lungo", "Porte"},
                                                                {"J@MILLE@", "ARCH", "Mille", "Porte"},
                                                                {"K@E@", "ARCH", "Perch@E@", "Port@E@"}},
                                                 "art.xlsx", false, patch));
    EXPECT_EQ(e.TotaleImportati, 1);
    EXPECT_EQ(e.NonInseriti, 2);
    EXPECT_EQ(Valori("select Codice || '|' || DescrEstesa from composti where Codice like 'K%' or "
                     "DescrEstesa in ('Lungo', 'Mille')"),
              V{"K?|Perch?"});
    EXPECT_EQ(Legami("K?"), V{"Primaria=Port?"});
    const V log = RigheLog();
    for (const std::size_t n : {std::size_t{100000}, std::size_t{1000}}) {
        const std::string codice = "J" + std::string(n, '?');
        EXPECT_THAT(log, Contains("Warning: testo non UTF-8 sostituito da \"?\" per: " + Citazione(codice)));
        EXPECT_THAT(log, Contains("Articolo rifiutato: Codice di " + std::to_string(n + 1) +
                                  " caratteri, oltre il limite di 255: " + Citazione(codice)));
    }
    EXPECT_THAT(log, Contains("Warning: testo non UTF-8 sostituito da \"?\" per: K?"));
}

// A link that exists already, or that the list refuses, does not keep the
// row's other links out.
TEST_F(ImportaExcelTest, ExistingLinkLeavesTheRowsOtherLinksIn) {
    Sql("insert into gruppi (Codice, Descrizione) values (9, 'Altro');"
        "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (90, 'Vecchia', 9, 1);"
        "insert into valori (Codice, Descrizione, Caratt, Ordine) values (900, 'Porte', 90, 1);");
    const EsitoImportazione e = Importa(Cartella(kIntestazione, {{"D3", "ARCH", "Prima", "Porte", "Battenti"},
                                                                 {"D3", "ARCH", "Seconda", "Porte", "Scorrevoli"},
                                                                 {"D4", "ARCH", "Quarta", "Porte", "Battenti"}}));
    EXPECT_EQ(e.TotaleImportati, 3);
    EXPECT_EQ(Legami("D3"), (V{"Imp2Porte=Battenti", "Imp2Porte=Scorrevoli", "Vecchia=Porte"}));
    EXPECT_EQ(Legami("D4"), (V{"Imp2Porte=Battenti", "Vecchia=Porte"}));
    EXPECT_THAT(RigheLog(), Not(Contains(HasSubstr("Errore creando il legame"))));

    // A link the list refuses for a new code: the others are written.
    Sql("create trigger rifiuta before insert on legami when new.Codice = 'D5' and new.CodValori = 900"
        " begin select raise(abort, 'rifiutato'); end;");
    Importa(Cartella(kIntestazione, {{"D5", "ARCH", "Quinta", "Porte", "Battenti"}}, "quinta.xlsx"));
    EXPECT_EQ(Legami("D5"), V{"Imp2Porte=Battenti"});

    // Links a removed compound left behind: the one a new code repeats is
    // logged on its own level, the row's other links are written.
    Sql("insert into legami select 'D6', Modello, CodCaratt, CodValori from legami"
        " where Codice = 'D4' and CodValori <> 900;"
        "insert into legami select 'D7', Modello, CodCaratt, CodValori from legami"
        " where Codice = 'D4' and CodValori = 900;");
    Importa(Cartella(kIntestazione, {{"D6", "ARCH", "Sesta", "Porte", "Battenti"},
                                     {"D7", "ARCH", "Settima", "Porte", "Battenti"}}, "sesta.xlsx"));
    EXPECT_EQ(Legami("D6"), (V{"Imp2Porte=Battenti", "Vecchia=Porte"}));
    EXPECT_EQ(Legami("D7"), (V{"Imp2Porte=Battenti", "Vecchia=Porte"}));
    const V log = RigheLog();
    EXPECT_THAT(log, Contains("Errore creando il legame secodaria per: D6"));
    EXPECT_THAT(log, Contains("Errore creando il legame per: D7"));
    EXPECT_THAT(log, Not(Contains("Errore creando il legame per: D6")));
    EXPECT_THAT(log, Not(Contains("Errore creando il legame secodaria per: D7")));
}

TEST_F(ImportaExcelTest, ColumnsByNameInAnyCaseAndOrderWithCellsOfEveryKind) {
    // Numbers and dates written as such: the code 1001, a date description, a decimal filter.
    Righe r{{Py("Filtro"), Py("AZIONE"), Py("Ds_Articolo"), Py("C_ARCHETIPO"), Py("Primaria"), Py("C_Articolo")},
            {"12.5", "", "datetime.date(2024, 1, 31)", Py("ARCH"), Py("Porte"), "1001"},
            {Py(" F2 "), Py("Z"), Py(" Spazi "), Py("ARCH"), Py("Porte"), Py("  B2 ")}};
    const std::string f = ModNBTest::Cartella() + "tipi.xlsx";
    ASSERT_TRUE(CreaCartella(ModNBTest::Cartella(), f, {{"articoli", r}}));
    const EsitoImportazione e = Importa(f);
    EXPECT_EQ(e.TotaleImportati, 2) << e.esito.testo;
    EXPECT_EQ(Valori("select Codice || '|' || DescrEstesa || '|' || Filtro from composti where Codice in ('1001', "
                     "'B2') order by Codice"),
              (V{"1001|45322|12.5", "B2|Spazi|F2"}));
    EXPECT_EQ(Valori("select Azioni from infcomp where Codice in ('1001', 'B2') order by Codice"), (V{"AB", "Z"}));
}

// A value that cannot be made ends its row with a line naming its level and
// quoting that level's text (the third level named and quoted as the
// second); a first-level value is not made under a primary characteristic
// the list does not hold.
TEST_F(ImportaExcelTest, ValueThatCannotBeMadeEndsItsRowNamingItsLevel) {
    Sql("create trigger rifiuta before insert on valori when new.Descrizione glob 'Nega*'"
        " begin select raise(abort, 'rifiutato'); end;");
    const EsitoImportazione e =
        Importa(Cartella(kIntestazione, {{"V1", "ARCH", "", "Nega1"},
                                         {"V2", "ARCH", "", "Porte", "Nega2"},
                                         {"V3", "ARCH", "", "Porte", "Battenti", "Nega3"},
                                         {"V4", "ARCH", "", "Porte", "Battenti", "Legno", "Nega4"},
                                         {"V5", "ARCH", "", "Porte", "Battenti", "Legno", "Noce", "Nega5"}}));
    EXPECT_EQ(e.NonInseriti, 5);
    EXPECT_EQ(Valori("select count(*) from composti where Codice like 'V_'"), V{"0"});
    const V log = RigheLog();
    for (const char* riga : {"Impossibile inserire: V1 : caratteristica primaria non trovata: Nega1",
                             "Impossibile inserire: V2 : caratteristica secondaria non trovata: Nega2",
                             "Impossibile inserire: V3 : caratteristica secondaria non trovata: Battenti",
                             "Impossibile inserire: V4 : caratteristica 4° livello non trovata: Nega4",
                             "Impossibile inserire: V5 : caratteristica 5° livello non trovata: Nega5"})
        EXPECT_THAT(log, Contains(riga));

    Sql("update opzioni set IdxPrimaria = 77");
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());
    const EsitoImportazione senza =
        Importa(Cartella(kIntestazione, {{"V6", "ARCH", "", "Nuova"}, {"V7", "ARCH", "", "Primario"}}, "senza.xlsx"));
    EXPECT_EQ(senza.TotaleImportati, 1);
    EXPECT_EQ(Legami("V7"), V{"Primaria=Primario"});
    EXPECT_EQ(Conta("composti", "V6"), 0);
    EXPECT_EQ(Valori("select count(*) from valori where Descrizione = 'Nuova'"), V{"0"});
    EXPECT_THAT(RigheLog(), Contains("Impossibile inserire: V6 : caratteristica primaria non trovata: Nuova"));
}

// A code whose infcomp row has no compound: the row keeps its letters and gets
// the new ones (once), and the compound goes in.
TEST_F(ImportaExcelTest, ExistingActionRowGetsTheLettersAdded) {
    Sql("insert into infcomp (Codice, Modello, Azioni, Connessioni) values ('ORF', '_', 'X', 'C1'), "
        "('GIA', '_', 'BAB', null);");
    const EsitoImportazione e = Importa(Cartella(kIntestazione, {{"ORF", "ARCH", "Orfano", "Porte"},
                                                                 {"GIA", "ARCH", "Gia", "Porte"},
                                                                 {"NUO", "ARCH", "Nuovo", "Porte"}}));
    EXPECT_EQ(e.TotaleImportati, 3);
    EXPECT_EQ(e.NonInseriti, 0);
    EXPECT_EQ(Valori("select Codice || '=' || Azioni || '|' || ifnull(Connessioni, '-') from infcomp order by Codice"),
              (V{"GIA=BAB|-", "NUO=AB|", "ORF=XAB|C1"}));
    EXPECT_EQ(Valori("select Codice from composti where Codice in ('GIA', 'NUO', 'ORF') order by Codice"),
              (V{"GIA", "NUO", "ORF"}));
    EXPECT_THAT(RigheLog(), Not(Contains(HasSubstr("Errore in associazione azione"))));
}

// Pictures found by name and extension in any case, in sub-folders named with
// "\\" or "/"; each picture not found is logged.
TEST_F(ImportaExcelTest, PicturesFoundWithoutRegardToCase) {
    const std::string img = ModNBTest::Cartella() + "img/";
    Scrivi(img + "P1.JPG", "\xFF\xD8 uno");
    Scrivi(img + "p2.jpg", "\xFF\xD8 due");
    Scrivi(img + "Sotto/P3.Jpg", "\xFF\xD8 tre");
    Scrivi(img + "dup.jpg", "\xFF\xD8 minuscolo");
    Scrivi(img + "DUP.jpg", "\xFF\xD8 maiuscolo");
    Scrivi(ModNBTest::Cartella() + "fuori.jpg", "\xFF\xD8 fuori");
    V intestazione = kIntestazione;
    intestazione.push_back("c_immagine_sorvi");
    const V vuoti(kIntestazione.size() - 3, "");
    auto riga = [&](const std::string& codice, const std::string& immagine) {
        V r{codice, "ARCH", codice};
        r.insert(r.end(), vuoti.begin(), vuoti.end());
        r.push_back(immagine);
        return r;
    };
    opz_.pathImmagini = ModNBTest::Cartella() + "img";
    opz_.extImmagini = "Jpg";  // as the window's list shows it
    const EsitoImportazione e = Importa(Cartella(intestazione, {riga("I1", "p1"), riga("I2", "P2"),
                                                                riga("I3", "SOTTO\\p3"), riga("I4", "sotto/P3"),
                                                                riga("I5", "Dup"), riga("I6", "manca"),
                                                                riga("I7", "..\\fuori")}));
    EXPECT_EQ(e.TotaleImportati, 7) << e.esito.testo;
    EXPECT_EQ(Valori("select Codice || '=' || ifnull(BitMap, '-') from composti where Codice like 'I_' order by Codice"),
              (V{"I1=\xFF\xD8 uno", "I2=\xFF\xD8 due", "I3=\xFF\xD8 tre", "I4=\xFF\xD8 tre",
                 "I5=\xFF\xD8 maiuscolo", "I6=-", "I7=-"}));
    const V log = RigheLog();
    EXPECT_THAT(log, Contains("Immagine non trovata per: I6 manca.Jpg"));
    EXPECT_THAT(log, Contains("Immagine non trovata per: I7 ..\\fuori.Jpg"));
    EXPECT_THAT(log, Not(Contains(HasSubstr("Immagine non trovata per: I5"))));

    // Without a folder no picture is found, not even in the working folder.
    const std::filesystem::path qui = std::filesystem::current_path();
    std::filesystem::current_path(img);
    opz_.pathImmagini.clear();
    const EsitoImportazione senza = Importa(Cartella(intestazione, {riga("I8", "p1")}, "senza.xlsx"));
    std::filesystem::current_path(qui);
    EXPECT_EQ(senza.TotaleImportati, 1);
    EXPECT_EQ(Valori("select ifnull(BitMap, '-') from composti where Codice = 'I8'"), V{"-"});
    EXPECT_THAT(RigheLog(), Contains("Immagine non trovata per: I8 p1.Jpg"));
}

// Descriptions from the article library: its text replaces the row's, an
// empty row takes it, and its "no description" answer never becomes one.
TEST_F(ImportaExcelTest, DescriptionsFromTheArticleLibrary) {
    ReimpostaInOutDllPerProva();
    ctl->ImpostaTesto("InOutDll", "inoutdll.dll");
    ControlloInOutDll* c = CaricaControlloInOutDll("inoutdll.dll");
    ASSERT_NE(c, nullptr);
    c->Azzera();
    c->ImpostaDescrizione("L1", "Dal gestionale");
    c->ImpostaDescrizione("L2", "Dal gestionale 2");
    c->ImpostaDescrizione("L3", "NODESC");
    c->ImpostaDescrizione("L4", "NODESC");
    c->ImpostaDescrizioneLingua("L1", "EN", "Table");
    Collega();
    Sql("insert into lingue_lis values ('IT', 'Italiano', 1, 'IT'), ('EN', 'Inglese', 2, 'EN')");
    dm_ = std::make_unique<TDMMain>();
    dm_->SettaConnessione(Connessione(), 0);
    ASSERT_TRUE(dm_->Connetti());
    opz_.desDaDB = opz_.desDaDBLingua = true;
    const EsitoImportazione e = Importa(Cartella(kIntestazione, {{"L1", "ARCH", "", "Porte"},
                                                                 {"L2", "ARCH", "Riga due", "Porte"},
                                                                 {"L3", "ARCH", "Riga tre", "Porte"},
                                                                 {"L4", "ARCH", "", "Porte"},
                                                                 {"L5", "ARCH", "Riga cinque", "Porte"}}));
    EXPECT_EQ(e.TotaleImportati, 5) << e.esito.testo;
    EXPECT_EQ(Valori("select Codice || '=' || ifnull(DescrEstesa, '') from composti where Codice like 'L_' "
                     "order by Codice"),
              (V{"L1=Dal gestionale", "L2=Dal gestionale 2", "L3=Riga tre", "L4=", "L5=Riga cinque"}));
    EXPECT_EQ(Valori("select Codice || '=' || Descr2 from infaus where Descr2 is not null"), V{"L1=Table"});
    ReimpostaInOutDllPerProva();
}

TEST_F(ImportaExcelTest, MissingKeyColumnImportsNothing) {
    for (const char* manca : {"c_articolo", "c_archetipo"}) {
        V intestazione;
        for (const auto& i : kIntestazione)
            if (i != manca) intestazione.push_back(i);
        dialoghi_.AttendiMessaggio(std::string("Colonna ") + manca + " mancante");
        const EsitoImportazione e = Importa(Cartella(intestazione, {{"M1", "Descr", "Porte", "X"}}));
        EXPECT_EQ(e.esito.stato, Esito::Stato::Errore);
        EXPECT_EQ(e.TotaleImportati, 0);
        EXPECT_EQ(Valori("select count(*) from composti where Codice = 'M1'"), V{"0"});
    }
    EXPECT_TRUE(dialoghi_.Completo());
}

TEST_F(ImportaExcelTest, RowFailingPartWayLeavesNothingOfItself) {
    // infcomp refuses this code once its compound row is in: the row must vanish whole,
    // and the compound it replaced must stay.
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('ROTTO', '_', 'Vecchia');"
        "create trigger rifiuta before insert on infcomp when new.Codice in ('ROTTO', 'NUOVO')"
        " begin select raise(abort, 'rifiutato'); end;");
    // NUOVO only links to values the row before it made: its compound row goes too.
    const EsitoImportazione e =
        Importa(Cartella(kIntestazione, {{"ROTTO", "ARCH", "Nuova", "Solo di ROTTO", "Sotto di ROTTO"},
                                         {"BUONO", "ARCH", "Buona", "Solo di ROTTO", "Sotto di ROTTO"},
                                         {"NUOVO", "ARCH", "Nuovo", "Solo di ROTTO", "Sotto di ROTTO"}}));
    EXPECT_EQ(e.TotaleImportati, 1);
    EXPECT_EQ(e.NonInseriti, 2);
    EXPECT_EQ(Conta("composti", "NUOVO"), 0);
    EXPECT_EQ(Legami("NUOVO"), V{});
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'ROTTO'"), V{"Vecchia"});
    EXPECT_EQ(Legami("ROTTO"), V{});
    // The next row makes again what the failed row had made, and keeps it.
    EXPECT_EQ(Legami("BUONO"), (V{"Imp2Solo di ROTTO=Sotto di ROTTO", "Primaria=Solo di ROTTO"}));
    EXPECT_EQ(Valori("select count(*) from valori where Descrizione = 'Solo di ROTTO'"), V{"1"});
    EXPECT_THAT(RigheLog(), Contains(HasSubstr("Errore in associazione azione: ROTTO")));
    EXPECT_TRUE(dialoghi_.Completo());
}

// A row after which the list itself undoes its open transaction (as SQLite
// does after a full disk) ends the import: the rows written before it in that
// transaction are lost, so they are not counted, and the log says how many.
TEST_F(ImportaExcelTest, RowsTheListLosesAreNotCounted) {
    Sql("create trigger perde before insert on composti when new.Codice = 'PERSO'"
        " begin select raise(rollback, 'disco pieno'); end;");
    const EsitoImportazione e = Importa(Cartella(kIntestazione, {{"P1", "ARCH", "Uno", "Porte"},
                                                                {"P2", "ARCH", "Due", "Porte"},
                                                                {"PERSO", "ARCH", "Perso", "Porte"},
                                                                {"P4", "ARCH", "Quattro", "Porte"}}));
    EXPECT_EQ(e.esito.stato, Esito::Stato::Errore);
    EXPECT_EQ(e.TotaleImportati, 0);
    EXPECT_EQ(dm_->TotaleImportati, 0);
    EXPECT_EQ(Valori("select count(*) from composti where Codice like 'P%'"), V{"0"});
    const V log = RigheLog();
    EXPECT_THAT(log, Contains("Scrittura non riuscita : 2 righe annullate"));
    EXPECT_THAT(log, Not(Contains(HasSubstr("P4"))));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(ImportaExcelTest, WorkbooksThatCannotBeReadImportNothing) {
    Scrivi(ModNBTest::Cartella() + "rotta.xlsx", std::string("PK\x03\x04 non un archivio", 21));
    dialoghi_.AttendiMessaggio("Errore in connessione al file Excel");
    EsitoImportazione e = Importa(ModNBTest::Cartella() + "rotta.xlsx");
    EXPECT_EQ(e.esito.stato, Esito::Stato::Errore);
    EXPECT_THAT(RigheLog(), Contains("Errore in connessione al file Excel..."));

    const std::string senza = ModNBTest::Cartella() + "senza.xlsx";
    ASSERT_TRUE(CreaCartella(ModNBTest::Cartella(), senza, {{"Altro", {{Py("c_articolo")}, {Py("X1")}}}}));
    dialoghi_.AttendiMessaggio("Verificare la presenza del foglio Articoli!");
    // The closing question, answered No.
    opz_.chiediLog = true;
    dialoghi_.AttendiMessaggio("Vuoi visualizzare il file di log", Risposta::No);
    e = Importa(senza);
    EXPECT_EQ(e.esito.stato, Esito::Stato::Errore);
    EXPECT_EQ(Valori("select count(*) from composti where Codice = 'X1'"), V{"0"});

    // A sheet that cannot be read: its reason shown, then the closing question.
    const std::string rotto = ModNBTest::Cartella() + "foglio-rotto.xlsx";
    ASSERT_TRUE(CreaCartella(ModNBTest::Cartella(), rotto, {{"Articoli", {{Py("c_articolo")}, {Py("X1")}}}}, false,
                             PatchParteXlsx("xl/worksheets/sheet1.xml", "t.replace('</sheetData>', '')")));
    dialoghi_.AttendiMessaggio("Errore in lettura del file Excel\nFile Excel danneggiato (xl/worksheets/sheet1.xml non valido)");
    dialoghi_.AttendiMessaggio("Vuoi visualizzare il file di log", Risposta::No);
    e = Importa(rotto);
    EXPECT_EQ(e.esito.stato, Esito::Stato::Errore);
    EXPECT_TRUE(e.mostrato);
    EXPECT_THAT(RigheLog(), Contains("Errore: File Excel danneggiato (xl/worksheets/sheet1.xml non valido)"));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(ImportaExcelTest, RenamedWorkbooksImportByTheirBytes) {
    // ".xls" bytes named ".xlsx", and ".xlsx" bytes named ".xls".
    EXPECT_EQ(Importa(Cartella(kIntestazione, {{"R1", "ARCH", "Da xls", "Porte"}}, "vero-xls.xlsx", true))
                  .TotaleImportati,
              1);
    EXPECT_EQ(Importa(Cartella(kIntestazione, {{"R2", "ARCH", "Da xlsx", "Porte"}}, "vero-xlsx.xls", false))
                  .TotaleImportati,
              1);
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice in ('R1', 'R2') order by Codice"),
              (V{"Da xls", "Da xlsx"}));
    EXPECT_EQ(Legami("R1"), V{"Primaria=Porte"});
}

TEST_F(ImportaExcelTest, YesOpensTheLogByArgumentVector) {
    // A stand-in xdg-open on PATH records its arguments; the folder's name would split or
    // run a command if a shell ever saw it.
    const std::string cartella = ModNBTest::Cartella() + "a b;touch x/";
    const std::string bin = ModNBTest::Cartella() + "bin/";
    const std::string registro = ModNBTest::Cartella() + "argomenti.txt";
    Scrivi(bin + "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + registro + "'\n");
    std::filesystem::permissions(bin + "xdg-open", std::filesystem::perms::owner_all);
    const char* vecchio = std::getenv("PATH");
    const std::string percorso = vecchio ? vecchio : "";
    setenv("PATH", (bin + ":" + percorso).c_str(), 1);
    std::filesystem::create_directories(cartella);
    const std::string f = cartella + "art.xlsx";
    ASSERT_TRUE(CreaCartella(ModNBTest::Cartella(), f, {{"Articoli", {{Py("c_articolo"), Py("c_archetipo")}, {Py("L1"), Py("E")}}}}));
    opz_.chiediLog = true;
    dialoghi_.AttendiMessaggio("Importazione completata.", Risposta::Si);
    EXPECT_EQ(Importa(f).TotaleImportati, 1);
    for (int i = 0; i < 200 && Leggi(registro).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    setenv("PATH", percorso.c_str(), 1);
    EXPECT_EQ(Leggi(registro), "[" + cartella + "sorvi.log]\n");
    EXPECT_FALSE(std::filesystem::exists(cartella + "x"));
    EXPECT_TRUE(dialoghi_.Completo());
}

}  // namespace
}  // namespace sorvi::prova
