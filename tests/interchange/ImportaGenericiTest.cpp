// The generic-links import (links rebuilt for the listed codes only, a code
// on several rows, flag "2" pinned, headings that name nothing refused, from
// every kind of workbook) and the bulk update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/LimiteCodice.h"
#include "foundation/UnitTraduciMdb.h"
#include "interchange/ImportaGenerici.h"
#include "interchange/LogImportazione.h"
#include "tests/support/ModNBFixture.h"
#include "tests/support/VfsGuasto.h"
#include "platform/CodePage.h"
#include "tests/interchange/CartelleProva.h"

namespace sorvi::prova {
namespace {

using V = std::vector<std::string>;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The kinds of workbook the sheet comes in: ".xlsx" as openpyxl writes it
// (texts inline in the cells), as libxlsxwriter writes it (texts in the
// shared-strings table, digits as numbers), and ".xls".
enum class TipoCartella { Openpyxl, XlsxWriter, Xls };

// Writes one sheet of texts (empty: a blank cell) with libxlsxwriter; a text of digits as a number.
bool CreaCartellaXlsxWriter(const std::string& file, const std::string& foglio, const Righe& righe) {
    lxw_workbook* wb = workbook_new(file.c_str());
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, foglio.c_str());
    for (std::size_t r = 0; r < righe.size(); ++r)
        for (std::size_t c = 0; c < righe[r].size(); ++c) {
            const std::string& t = righe[r][c];
            const auto riga = static_cast<lxw_row_t>(r);
            const auto colonna = static_cast<lxw_col_t>(c);
            if (t.empty()) continue;
            if (t.find_first_not_of("0123456789") == std::string::npos)
                worksheet_write_number(ws, riga, colonna, std::stod(t), nullptr);
            else
                worksheet_write_string(ws, riga, colonna, t.c_str(), nullptr);
        }
    return workbook_close(wb) == LXW_NO_ERROR;
}

class ImportaGenericiTest : public ModNBTest {
protected:
    void SetUp() override {
        ModNBTest::SetUp();
        Apri();
        Sql("insert into gruppi values (50, 'GENERICI'), (51, 'Altro');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (60, 'Colore', 50, 1), (61, 'Misura', 50, 1),"
            " (70, 'Colore', 51, 1);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine) values (600, 'Rosso', 60, 1), (601, 'Blu', 60, 2),"
            " (610, 'Grande', 61, 1), (611, 'Grigio ', 61, 2), (700, 'Rosso', 70, 1);"
            "insert into composti (Codice, Modello, DescrEstesa, Filtro, CmpBlob) values"
            " ('C1', '_', 'Uno', 'F1', 'corpo'), ('C2', '_', 'Due', 'F2', 'corpo 2'), ('C3', '_', 'Tre', null, null);"
            "insert into infcomp (Codice, Modello, Azioni) values ('C2', '_', 'AZ');"
            "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('C1', '_', 60, 601), ('C1', '_', 70, 700),"
            " ('C2', '_', 60, 600), ('C2', '_', 70, 700), ('C3', '_', 60, 600);");
    }
    void TearDown() override {
        LiberaTraduttore();
        ModNBTest::TearDown();
    }

    // The sheet Generici: a heading row, then the rows given as texts (empty: a blank cell).
    std::string Generici(const Righe& righe, TipoCartella tipo = TipoCartella::Openpyxl,
                         const std::string& patch = {}) {
        Righe r{{"Flag", "Codice", "Descrizione", "A", "B", "C"}};
        r.insert(r.end(), righe.begin(), righe.end());
        const std::string f = Cartella() + (tipo == TipoCartella::Xls ? "generici.xls" : "generici.xlsx");
        if (tipo == TipoCartella::XlsxWriter) {
            EXPECT_TRUE(CreaCartellaXlsxWriter(f, "Generici", r));
            return f;
        }
        for (auto& riga : r)
            for (auto& c : riga) c = c.empty() ? "" : Py(c);
        EXPECT_TRUE(CreaCartella(Cartella(), f, {{"Generici", r}}, tipo == TipoCartella::Xls, patch));
        return f;
    }
    V Legami(const std::string& codice) {
        return Valori("select CodCaratt || '=' || CodValori from legami where Codice = '" + codice + "' order by 1");
    }
    V RigheLog() {
        const std::string t = Leggi(Cartella() + "sorvi.log");
        V r;
        std::size_t da = 0;
        for (std::size_t a; (a = t.find("\r\n", da)) != std::string::npos; da = a + 2)
            r.push_back(AnsiToUtf8(t.substr(da, a - da)));
        return r;
    }
};

TEST_F(ImportaGenericiTest, LinksRebuiltForTheListedCodesOnly) {
    const EsitoImportazione e = ImportaExcelGenericiNew(
        *dm_,
        Generici({{"", "", "", "Colore (nota)", "Colore", "Misura"},
                  {"", "", "", "Rosso", "Blu", "Grande"},
                  {"1", "C1", "", "X", "", "X"},
                  {"", "C2", "", "", "x", ""},
                  {"1", "MANCA", "", "X", "", ""},
                  {"3", "C1", "", "", "X", ""},
                  {"", "", "", "X", "", ""}}),
        false, AvanzamentoMuto());
    EXPECT_TRUE(e.esito.Riuscito()) << e.esito.testo;
    EXPECT_EQ(e.TotaleImportati, 2);
    EXPECT_EQ(e.DaImportare, 2);
    EXPECT_EQ(dm_->TotaleImportati, 2);
    // C1: Rosso and Grande; its old Blu gone; its link outside 'GENERICI' kept.
    EXPECT_EQ(Legami("C1"), (V{"60=600", "61=610", "70=700"}));
    // C2: a lower-case x links nothing, but its old generic links are gone.
    EXPECT_EQ(Legami("C2"), (V{"70=700"}));
    // C3 is not in the sheet: its links stay.
    EXPECT_EQ(Legami("C3"), (V{"60=600"}));
    EXPECT_EQ(Conta("composti", "MANCA"), 0);
    const V log = RigheLog();
    EXPECT_THAT(log, Contains("Fallito inserimento Codice MANCA - Codice mancante "));
    EXPECT_THAT(log, Not(Contains(HasSubstr("C1 - "))));
    EXPECT_EQ(log.back(), "Completato! Connessioni chiuse!!!");
    EXPECT_TRUE(dialoghi_.Completo());
}

// A link the list refuses ends its code's row with the reason, the row's
// changes undone; the other codes go in. The log opens with its heading.
TEST_F(ImportaGenericiTest, RefusedLinkEndsItsRowWithTheReason) {
    Sql("create trigger rifiuta before insert on legami when new.Codice = 'C2'"
        " begin select raise(abort, 'rifiutato'); end;");
    const std::string f = Generici({{"", "", "", "Colore", "Misura"},
                                    {"", "", "", "Rosso", "Grande"},
                                    {"1", "C2", "", "X", "X"},
                                    {"1", "C1", "", "", "X"}});
    const EsitoImportazione e = ImportaExcelGenericiNew(*dm_, f, false, AvanzamentoMuto());
    EXPECT_EQ(e.TotaleImportati, 1);
    EXPECT_EQ(e.DaImportare, 2);
    EXPECT_EQ(Legami("C2"), (V{"60=600", "70=700"}));
    EXPECT_EQ(Legami("C1"), (V{"61=610", "70=700"}));
    const V log = RigheLog();
    ASSERT_GE(log.size(), 5u);
    EXPECT_THAT(log[0], ::testing::MatchesRegex("[0-9]{2}/[0-9]{2}/[0-9]{4}"));
    EXPECT_EQ(V(log.begin() + 1, log.begin() + 4),
              (V{"Importazione file Excel " + f, "Listino : " + Connessione(), "Connesso al file Excel con successo!"}));
    EXPECT_THAT(log, Contains(::testing::StartsWith("Fallito inserimento Codice C2 - Eccezione: ")));
}

TEST_F(ImportaGenericiTest, FlagTwoRemakesOnlyTheCompoundRow) {
    dialoghi_.AttendiMessaggio("Inseriti 2 codici su 2 da importare", Risposta::No);
    const EsitoImportazione e = ImportaExcelGenericiNew(*dm_,
                                                        Generici({{"", "", "", "Colore", "Misura"},
                                                                  {"", "", "", "Rosso", "Grande"},
                                                                  {"2", "C2", " Rifatto ", "X", ""},
                                                                  {"2", "NUOVO", "Nuovo", "", "X"}}),
                                                        true, AvanzamentoMuto());
    EXPECT_EQ(e.TotaleImportati, 2);
    // The composti row is deleted and made again with code, model and description only:
    // its filter and body are gone; its infcomp row and its other links are not touched.
    EXPECT_EQ(Valori("select Modello || '|' || DescrEstesa || '|' || ifnull(Filtro, '-') || '|' || "
                     "ifnull(CmpBlob, '-') from composti where Codice = 'C2'"),
              V{"_|Rifatto|-|-"});
    EXPECT_EQ(Valori("select Azioni from infcomp where Codice = 'C2'"), V{"AZ"});
    EXPECT_EQ(Legami("C2"), (V{"60=600", "70=700"}));
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'NUOVO'"), V{"Nuovo"});
    EXPECT_EQ(Legami("NUOVO"), (V{"61=610"}));
    EXPECT_TRUE(dialoghi_.Completo());
}

// A code past the limit of code lengths is refused with a log line naming
// the limit, whatever its flag; log lines quote long texts by a short prefix.
TEST_F(ImportaGenericiTest, CodePastTheLimitIsRefusedNamingIt) {
    const std::string massimo(LunghezzaMassimaCodice, 'M'), oltre(LunghezzaMassimaCodice + 1, 'O');
    dialoghi_.AttendiMessaggio("Inseriti 1 codici su 1", Risposta::No);
    const EsitoImportazione e = ImportaExcelGenericiNew(*dm_,
                                                        Generici({{"", "", "", "Colore"},
                                                                  {"", "", "", "Rosso"},
                                                                  {"2", massimo, "Lungo", "X"},
                                                                  {"2", oltre, "Oltre", "X"},
                                                                  {"1", oltre, "", "X"}}),
                                                        true, AvanzamentoMuto());
    EXPECT_EQ(e.TotaleImportati, 1);
    EXPECT_EQ(Legami(massimo), (V{"60=600"}));
    EXPECT_EQ(Valori("select count(*) from composti where length(Codice) > 255"), V{"0"});
    V log = RigheLog();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Fallito inserimento Codice " + Citazione(oltre) +
                             " - Codice di 256 caratteri, oltre il limite di 255"),
              2);
    EXPECT_THAT(log, Not(Contains(HasSubstr(std::string(100, 'O')))));

    const std::string lungo(2000, 'L');
    dialoghi_.AttendiMessaggio("Caratteristiche o valori errati");
    ImportaExcelGenericiNew(*dm_, Generici({{"", "", "", lungo}, {"", "", "", "Rosso"}}), false, AvanzamentoMuto());
    EXPECT_THAT(RigheLog(), Contains("Caratt non trovata " + Citazione(lungo)));
    dialoghi_.AttendiMessaggio("Caratteristiche o valori errati");
    ImportaExcelGenericiNew(*dm_, Generici({{"", "", "", "Colore"}, {"", "", "", lungo}}), false, AvanzamentoMuto());
    log = RigheLog();
    EXPECT_THAT(log, Contains("Valore non trovato " + Citazione(lungo)));
    EXPECT_THAT(log, Not(Contains(HasSubstr(std::string(100, 'L')))));
    EXPECT_TRUE(dialoghi_.Completo());
}

// A code cell whose bytes are not UTF-8 is mended ("?" for each such byte)
// and its row named in the log; one that then counts past the limit is refused.
TEST_F(ImportaGenericiTest, CodeCellsThatAreNoUtf8AreMendedOrRefused) {
    const std::string patch = PatchParteXlsx(
        "xl/worksheets/sheet1.xml", "t.replace(b'@LUNGO@', b'\\x80' * 100000).replace(b'@E@', b'\\xe8')", true);
    ImportaExcelGenericiNew(*dm_,
                            Generici({{"", "", "", "Colore"},
                                      {"", "", "", "Rosso"},
                                      {"2", "J@LUNGO@", "Lungo", "X"},
                                      {"2", "K@E@", "Perch@E@", "X"}},
                                     TipoCartella::Openpyxl, patch),
                            false, AvanzamentoMuto());
    EXPECT_EQ(Valori("select Codice || '|' || DescrEstesa from composti where Codice not in ('C1', 'C2', 'C3')"),
              V{"K?|Perch?"});
    EXPECT_EQ(Legami("K?"), (V{"60=600"}));
    const V log = RigheLog();
    const std::string lungo = "J" + std::string(100000, '?');
    EXPECT_THAT(log, Contains("Fallito inserimento Codice " + Citazione(lungo) +
                              " - Codice di 100001 caratteri, oltre il limite di 255"));
    for (const std::string& codice : {lungo, std::string("K?")})
        EXPECT_THAT(log, Contains("Warning: testo non UTF-8 sostituito da \"?\" per: " + Citazione(codice)));
}

TEST_F(ImportaGenericiTest, HeadingsThatNameNothingImportNothing) {
    struct Caso {
        std::string caratt, valore, log;
    };
    for (const Caso& c : {Caso{"Peso", "Rosso", "Caratt non trovata Peso"},
                          Caso{"Colore", "Verde", "Valore non trovato Verde"},
                          // The value keeps the blank before its parenthesis and is looked up as "Grigio ".
                          Caso{"Misura (cm)", "Grigio (scuro)", ""}}) {
        if (!c.log.empty()) dialoghi_.AttendiMessaggio("Caratteristiche o valori errati");
        const EsitoImportazione e =
            ImportaExcelGenericiNew(*dm_,
                                    Generici({{"", "", "", c.caratt},
                                              {"", "", "", c.valore},
                                              {"1", "C3", "", "X"}}),
                                    false, AvanzamentoMuto());
        if (c.log.empty()) {
            EXPECT_TRUE(e.esito.Riuscito()) << c.valore;
        } else {
            EXPECT_EQ(e.esito.stato, Esito::Stato::Errore) << c.caratt;
            EXPECT_THAT(RigheLog(), Contains(c.log));
            EXPECT_EQ(Legami("C3"), (V{"60=600"}));
        }
    }
    EXPECT_EQ(Legami("C3"), (V{"60=600", "61=611"}));
    EXPECT_TRUE(dialoghi_.Completo());
}

// A sheet without data rows, or without the values row, ends with the
// closing question alone.
TEST_F(ImportaGenericiTest, SheetWithoutItsTwoHeadingRowsClosesQuietly) {
    for (const Righe& righe : {Righe{{Py("flag"), Py("codice"), Py("des"), Py("v")}},
                               Righe{{Py("flag"), Py("codice"), Py("des"), Py("v")}, {"", "", "", Py("Colore")}}}) {
        const std::string f = Cartella() + "vuoto.xlsx";
        ASSERT_TRUE(CreaCartella(Cartella(), f, {{"Generici", righe}}));
        dialoghi_.AttendiMessaggio("Inseriti 0 codici su 0 da importare", Risposta::No);
        const EsitoImportazione e = ImportaExcelGenericiNew(*dm_, f, true, AvanzamentoMuto());
        EXPECT_TRUE(e.esito.Riuscito()) << e.esito.testo;
        EXPECT_EQ(e.TotaleImportati, 0);
    }
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

// A code listed on several rows gets the links of all of them: its old links
// go once, before its first row, a flag "2" on a later row keeps what the
// earlier ones wrote, a link marked twice goes in once, and a generic
// compound remade by flag "2" keeps its old links. The same from every kind
// of workbook.
class ImportaGenericiTipiTest : public ImportaGenericiTest, public ::testing::WithParamInterface<TipoCartella> {};

TEST_P(ImportaGenericiTipiTest, CodeOnSeveralRowsKeepsTheLinksOfEveryRow) {
    Sql("update composti set Generico = 1 where Codice = 'C3'");
    const EsitoImportazione e = ImportaExcelGenericiNew(*dm_,
                                                        Generici({{"", "", "", "Colore", "Colore", "Misura"},
                                                                  {"", "", "", "Rosso", "Blu", "Grande"},
                                                                  {"1", "C1", "", "X", "", ""},
                                                                  {"", "C2", "", "", "X", ""},
                                                                  {"2", "C1", "Uno rifatto", "", "", "X"},
                                                                  {"1", "C2", "", "X", "", ""},
                                                                  {"2", "C3", "Tre rifatto", "", "X", ""},
                                                                  {"1", "C2", "", "X", "", "X"}},
                                                                 GetParam()),
                                                        false, AvanzamentoMuto());
    EXPECT_TRUE(e.esito.Riuscito()) << e.esito.testo;
    EXPECT_EQ(e.TotaleImportati, 6);
    EXPECT_EQ(e.DaImportare, 6);
    // C1 on two rows, the second remaking it; its old Blu gone, its link outside 'GENERICI' kept.
    EXPECT_EQ(Legami("C1"), (V{"60=600", "61=610", "70=700"}));
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'C1'"), V{"Uno rifatto"});
    // C2 on three rows, Rosso marked on two of them.
    EXPECT_EQ(Legami("C2"), (V{"60=600", "60=601", "61=610", "70=700"}));
    // C3, a generic compound, remade: its old links stay, the row's is added.
    EXPECT_EQ(Legami("C3"), (V{"60=600", "60=601"}));
    EXPECT_THAT(RigheLog(), Not(Contains(HasSubstr("Fallito"))));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

INSTANTIATE_TEST_SUITE_P(Tipi, ImportaGenericiTipiTest,
                         ::testing::Values(TipoCartella::Openpyxl, TipoCartella::XlsxWriter, TipoCartella::Xls),
                         [](const auto& i) {
                             return std::string(i.param == TipoCartella::Openpyxl     ? "openpyxl"
                                                : i.param == TipoCartella::XlsxWriter ? "xlsxwriter"
                                                                                      : "xls");
                         });

// ---- Bulk update ------------------------------------------------------------------------------

// A row after which the list itself undoes its open transaction (as SQLite
// does after a full disk) ends the generic-links import and the bulk update:
// the rows written before it in that transaction are lost, so they are not
// counted, and the log says how many.
TEST_F(ImportaGenericiTest, RowsTheListLosesAreNotCounted) {
    Sql("create trigger perde before insert on legami when new.Codice = 'C3'"
        " begin select raise(rollback, 'disco pieno'); end;"
        "create trigger perde2 before update on composti when new.Codice = 'C3'"
        " begin select raise(rollback, 'disco pieno'); end;");
    const V prima = Valori("select Codice || '|' || CodCaratt || '=' || CodValori from legami order by 1");
    dialoghi_.AttendiMessaggio("disco pieno");
    const EsitoImportazione e = ImportaExcelGenericiNew(*dm_,
                                                        Generici({{"", "", "", "Misura"},
                                                                  {"", "", "", "Grande"},
                                                                  {"1", "C1", "", "X"},
                                                                  {"1", "C2", "", "X"},
                                                                  {"1", "C3", "", "X"}}),
                                                        false, AvanzamentoMuto());
    EXPECT_EQ(e.esito.stato, Esito::Stato::Errore);
    EXPECT_EQ(e.TotaleImportati, 0);
    EXPECT_EQ(dm_->TotaleImportati, 0);
    EXPECT_EQ(Valori("select Codice || '|' || CodCaratt || '=' || CodValori from legami order by 1"), prima);
    EXPECT_THAT(RigheLog(), Contains("Scrittura non riuscita : 2 righe annullate"));

    dialoghi_.AttendiMessaggio("disco pieno");
    const std::string f = Scrivi(Cartella() + "dati.txt", "C1;Nuova 1\r\nC2;Nuova 2\r\nC3;Nuova 3\r\nC4;Nuova 4\r\n");
    EXPECT_THROW(ImportaDati(*dm_, f, AvanzamentoMuto()), std::exception);
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice in ('C1', 'C2') order by 1"), (V{"Due", "Uno"}));
    const V log = RigheLog();
    EXPECT_THAT(log, Contains("Scrittura non riuscita : 2 righe annullate"));
    EXPECT_THAT(log, Not(Contains("Cod : C4")));
    EXPECT_TRUE(dialoghi_.Completo()) << ::testing::PrintToString(dialoghi_.Inattese());
}

TEST_F(ImportaGenericiTest, BulkUpdateWritesTheNonEmptyFields) {
    Sql("insert into infaus (Codice, Modello, User1) values ('C2', '_', 'vecchio');");
    const std::string f = Scrivi(Cartella() + "dati.txt",
                                 "\xEF\xBB\xBF"
                                 "C1;Descrizione d'uso è;;AZ;CN;;u2;;u4;\r\n"
                                 "C2;;F9;;;nuovo 1;;;;u5\r\n"
                                 "C3\r\n"
                                 ";senza codice\r\n"
                                 "MANCA;Non c'è\r\n");
    EXPECT_TRUE(ImportaDati(*dm_, f, AvanzamentoMuto()).Riuscito());
    EXPECT_EQ(Valori("select Codice || '|' || DescrEstesa || '|' || ifnull(Filtro, '-') from composti order by 1"),
              (V{"C1|Descrizione d\"uso è|F1", "C2|Due|F9", "C3|Tre|-"}));
    // infcomp: only rows that exist are updated (C1 has none).
    EXPECT_EQ(Valori("select Codice || '|' || Azioni || '|' || ifnull(Connessioni, '-') from infcomp order by 1"),
              (V{"C2|AZ|-"}));
    EXPECT_EQ(Valori("select Codice || '|' || Modello || '|' || ifnull(User1, '-') || '|' || ifnull(User2, '-') || '|' "
                     "|| ifnull(User4, '-') || '|' || ifnull(User5, '-') from infaus order by 1"),
              (V{"C1|_|-|u2|u4|-", "C2|_|nuovo 1|-|-|u5"}));
    EXPECT_EQ(Conta("composti", "MANCA"), 0);
    const V log = RigheLog();
    ASSERT_GE(log.size(), 10u);
    EXPECT_EQ(log[1], "Listino : " + Connessione());
    EXPECT_EQ(log[2], "Importazione file : " + f);
    EXPECT_THAT(log[3], HasSubstr("Inizio inserimento ora : "));
    EXPECT_EQ(V(log.begin() + 4, log.begin() + 9), (V{"Cod : C1", "Cod : C2", "Cod : C3", "Cod : ", "Cod : MANCA"}));
    EXPECT_THAT(log.back(), HasSubstr("Fine inserimento ora : "));

    // Without the signature the file is 7-bit text; a missing file does nothing.
    EXPECT_TRUE(ImportaDati(*dm_, Scrivi(Cartella() + "ascii.txt", "C3;Perch\xC3\xA9\r\n"), AvanzamentoMuto()).Riuscito());
    EXPECT_EQ(Valori("select DescrEstesa from composti where Codice = 'C3'"), V{"Perch??"});
    EXPECT_TRUE(ImportaDati(*dm_, Cartella() + "manca.txt", AvanzamentoMuto()).Riuscito());
    EXPECT_TRUE(dialoghi_.Completo());
}

// Lines that fail the same way are logged a number of times, then counted in
// one line; every line read is still named.
TEST_F(ImportaGenericiTest, BulkUpdateCountsFailuresOfOneKind) {
    Sql("create trigger blocca before update on composti begin select raise(abort, 'bloccato'); end;");
    const int n = MassimoRipetizioniLog + 50;
    std::string testo;
    for (int i = 0; i < n; ++i) testo += "C1;Nuova " + std::to_string(i) + "\r\n";
    EXPECT_EQ(ImportaDati(*dm_, Scrivi(Cartella() + "dati.txt", testo), AvanzamentoMuto()).stato,
              Esito::Stato::Errore);
    const V log = RigheLog();
    const auto conta = [&](const std::string& inizio) {
        return std::count_if(log.begin(), log.end(), [&](const auto& r) { return r.rfind(inizio, 0) == 0; });
    };
    EXPECT_EQ(conta("Errore codice : C1 : "), MassimoRipetizioniLog);
    EXPECT_EQ(conta("Cod : C1"), n);
    EXPECT_THAT(log, Contains(HasSubstr(" : altre 50 righe non riportate")));
    EXPECT_THAT(log.back(), HasSubstr("Fine inserimento ora : "));
}

// An import that ends by an exception (here the bulk update's final commit
// meets a full disk) still closes its log with the counts of the lines of a
// kind it left out.
TEST_F(ImportaGenericiTest, BulkUpdateEndedByAFailureStillCountsTheLinesLeftOut) {
    Sql("create trigger blocca before update on composti begin select raise(abort, 'bloccato'); end;");
    std::string testo;
    for (int i = 0; i < MassimoRipetizioniLog + 50; ++i) testo += "C1;Nuova " + std::to_string(i) + "\r\n";
    testo += "C2;;;AZ2\r\n";  // the one line that writes
    const std::string f = Scrivi(Cartella() + "dati.txt", testo);
    {
        VfsGuasto vfs;
        dm_ = std::make_unique<TDMMain>();
        dm_->SettaConnessione(Connessione(), 0);
        ASSERT_TRUE(dm_->Connetti());
        vfs.Guasta(1, SQLITE_FULL);
        EXPECT_THROW(ImportaDati(*dm_, f, AvanzamentoMuto()), std::exception);
        EXPECT_TRUE(vfs.Scattato());
        dm_.reset();
    }
    EXPECT_EQ(Valori("select Azioni from infcomp where Codice = 'C2'"), V{"AZ"});
    const V log = RigheLog();
    EXPECT_THAT(log, Contains(HasSubstr(" : altre 50 righe non riportate")));
}

// A code past the limit of code lengths gets no row anywhere (infaus would take
// one): the line is refused with a log line naming the limit, the code quoted
// by a short prefix.
TEST_F(ImportaGenericiTest, BulkUpdateRefusesACodePastTheLimit) {
    const std::string massimo(LunghezzaMassimaCodice, 'M'), oltre(LunghezzaMassimaCodice + 1, 'O');
    const std::string f =
        Scrivi(Cartella() + "dati.txt", oltre + ";;;;;u1\r\n" + massimo + ";;;;;u1\r\nC1;;;;;u1\r\n");
    EXPECT_EQ(ImportaDati(*dm_, f, AvanzamentoMuto()).stato, Esito::Stato::Errore);
    EXPECT_EQ(Valori("select Codice from infaus order by length(Codice)"), (V{"C1", massimo}));
    const V log = RigheLog();
    EXPECT_THAT(log, Contains("Cod : " + Citazione(oltre)));
    EXPECT_THAT(log, Contains("Errore codice : " + Citazione(oltre) +
                              " : Codice di 256 caratteri, oltre il limite di 255"));
    EXPECT_THAT(log, Contains("Cod : " + massimo));
    EXPECT_THAT(log, Not(Contains(HasSubstr(std::string(100, 'O')))));
}

// A line longer than the reader keeps is passed over whole, logged, and the run does not report success.
TEST_F(ImportaGenericiTest, BulkUpdatePassesOverAnOverlongLine) {
    const std::string f = Scrivi(Cartella() + "dati.txt", "C1;" + std::string(LunghezzaMassimaRiga, 'x') +
                                                              "\r\nC2;Nuova\r\n");
    EXPECT_EQ(ImportaDati(*dm_, f, AvanzamentoMuto()).stato, Esito::Stato::Errore);
    EXPECT_EQ(Valori("select Codice || '|' || DescrEstesa from composti where Codice in ('C1', 'C2') order by 1"),
              (V{"C1|Uno", "C2|Nuova"}));
    EXPECT_THAT(RigheLog(), ::testing::Contains(HasSubstr("Riga 1 : riga di " +
                                                          std::to_string(LunghezzaMassimaRiga + 3) + " byte")));
}

}  // namespace
}  // namespace sorvi::prova
