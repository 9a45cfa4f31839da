// The editor's plain logic, without widgets: the list connections, the
// version gates, the statements by version, the write-back plan, whole
// compounds, the order of a tab's codes and the compaction of a list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ListinoProva.h"
#include "browser/filtroNew.h"
#include "foundation/ComprimiListino.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/OrdineCodici.h"
#include "foundation/UnitQrListino.h"
#include "platform/DialoghiScriptati.h"
#include "platform/IniFile.h"
#include "ui/editor/ConnessioniListino.h"
#include "ui/editor/DialogoConnessione.h"
#include "ui/editor/OperazioniComposti.h"
#include "ui/editor/QueryComposto.h"
#include "ui/editor/TabellaRecord.h"

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- Connections --------------------------------------------------------------------------------

TEST(ConnessioniEditor, MenuLabelsOfHostAndOgivoLists) {
    // The host's numbered lists: slot 0 is the main list, 2 names a file the Prova stub below
    // reports as failing, 3 is a web address and 10 is a secondary list far past the others. Slot
    // 10 still appears in the menu after slot 3, so the numbers between them do not stop the
    // listing.
    std::map<int, std::pair<std::string, std::string>> listini = {
        {0, {"Provider=sqlite;Database=/l/a.sqlite", "X"}},
        {2, {"Provider=sqlite;Database=/l/rotto.sqlite", "Z"}},
        {3, {"http://web/WebSorvi.asmx", "W"}},
        {10, {"Provider=sqlite;Database=/l/y.sqlite", "Y"}},
    };
    // Every connection string the builder asks to test ends up here, so the test can check
    // afterwards that the web address was never among them.
    std::vector<std::string> provati;
    FontiConnessioni f;
    // Host stub: an unknown number answers false; a known one fills string, name and a cache file
    // named after its number, so slot 10 gives "cache10".
    f.Listino = [&](int n, std::string& conn, std::string& nome, std::string& cache, bool&) {
        auto it = listini.find(n);
        if (it == listini.end()) return false;
        conn = it->second.first;
        nome = it->second.second;
        cache = "cache" + std::to_string(n);
        return true;
    };
    // Ogivo stub: of the 11 strings only indexes 1 and 4 are set, and the expected labels show
    // exactly those two Ogivo entries.
    f.Ogivo = [] {
        std::array<std::string, 11> a;
        a[1] = "provider=;Data Source=srv;Password=segreto";
        a[4] = "Provider=sqlite;Database=/l/o.sqlite";
        return a;
    };
    // Any string holding "rotto" or "srv" fails the test, so slot 2 and Ogivo index 1 become
    // ERRORE entries while still being listed.
    f.Prova = [&](const std::string& c) {
        provati.push_back(c);
        return c.find("rotto") == std::string::npos && c.find("srv") == std::string::npos;
    };
    TConnessioniListino c;
    // Counts the SuAggiunta callbacks, one per entry added.
    std::vector<int> aggiunte;
    c.SuAggiunta = [&](int k) { aggiunte.push_back(k); };
    // An entry present before the build; it is absent from the six labels checked below, yet its
    // own addition still counts in aggiunte.
    c.AggiungiConnessione("vecchia", TC_User, 0, {});
    CostruisciConnessioni(c, f);

    std::vector<std::string> etichette;
    // One label per entry, in the order the builder stored them.
    for (int k = 0; k < static_cast<int>(c.Elementi.size()); ++k) etichette.push_back(c.Etichetta(k));
    // Order: main list, failing secondary (its name dropped, leaving "ERRORE "), web, secondary
    // 10, then the Ogivo entries. The failing Ogivo label carries its string with provider and
    // password masked.
    EXPECT_THAT(etichette, ElementsAre("Listino Principale X", "ERRORE ", "WEB", "Listino Secondario10 Y",
                                       "Ogivo : Listino Pelmor 1  ERRORE Provider=XXX;Data Source=srv;Password=***",
                                       "Ogivo : Listino Pelmor 4"));
    // The web entry is told apart by its relative id rather than by its host number 3.
    EXPECT_EQ(c.Elementi[2].IdRelativo, IdRelativoWeb);
    EXPECT_EQ(c.Elementi[3].IdRelativo, 10);
    EXPECT_EQ(c.Elementi[3].file_cache, "cache10");
    // Ogivo entries take their index in the array as relative id and get no cache file.
    EXPECT_EQ(c.Elementi[4].Tipo, TC_Ogivo);
    EXPECT_EQ(c.Elementi[4].IdRelativo, 1);
    EXPECT_EQ(c.Elementi[4].file_cache, "");
    // The web list is never tried; every entry got its menu item.
    for (const std::string& p : provati) EXPECT_THAT(p, Not(HasSubstr("http")));
    // 7 = the "vecchia" entry added before the build plus the six built ones.
    EXPECT_EQ(aggiunte.size(), 7u);
}

TEST(ConnessioniEditor, ActiveEntriesAndUserLabels) {
    TConnessioniListino c;
    // With no entries there is no active one.
    EXPECT_EQ(c.GetAttiva(), nullptr);
    c.AggiungiConnessione("Provider=SQLOLEDB;Data Source=s;User ID=u;Password=p", TC_User, 0, {});
    c.AggiungiConnessione("w", TC_Web, 0, {});
    // A user entry's label shows its string with the password masked; a web entry's label shows it
    // plain.
    EXPECT_EQ(c.Etichetta(0), "User : Provider=SQLOLEDB;Data Source=s;User ID=u;Password=***");
    EXPECT_EQ(c.Etichetta(1), "Web :w");
    // With two entries, index 5 is out of range and IDAttiva reads 0 afterwards.
    c.SetAttiva(5);
    EXPECT_EQ(c.IDAttiva, 0);
    c.SetAttiva(1);
    EXPECT_EQ(c.GetAttiva()->Connessione, "w");

    // TParametriListini starts with no active list, so Att() is -1.
    TParametriListini p;
    EXPECT_EQ(p.Att(), -1);
    p.Aggiungi(nullptr, "", 7);
    p.Aggiungi(nullptr, "AUX_", 9);
    // With two lists, index 2 is out of range and leaves the active index at -1.
    p.SettaAtt(2);
    EXPECT_EQ(p.Att(), -1);
    p.SettaAtt(1);
    // Pref(-1) means the active list, here index 1, "AUX_"; an index past the end (3) answers "".
    EXPECT_EQ(p.Pref(-1), "AUX_");
    EXPECT_EQ(p.IdPri(0), 7);
    EXPECT_EQ(p.Pref(3), "");
    // Clear leaves Att() at its last value 1, but with no lists Pref(-1) then answers "".
    p.Clear();
    EXPECT_EQ(p.Att(), 1);
    EXPECT_EQ(p.Pref(-1), "");
}

TEST(ConnessioniEditor, OwnDialogBuildsConnectionStrings) {
    DatiConnessione d;
    d.file = "/l/a.sqlite";
    EXPECT_EQ(ComponiConnessione(d), "Provider=sqlite;Database=/l/a.sqlite");
    d.file = "/l/a.sqlite;Mode=x";
    // A value holding ';' would add a key to the string, so composing refuses it with "".
    EXPECT_EQ(ComponiConnessione(d), "");
    d.tipo = DatiConnessione::Tipo::SqlServer;
    d.server = "srv";
    d.database = "lis";
    // SQL Server without a user falls back to integrated security; with a user and password those
    // replace it.
    EXPECT_EQ(ComponiConnessione(d), "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=lis;Integrated Security=SSPI");
    d.utente = "u";
    d.password = "p";
    EXPECT_EQ(ComponiConnessione(d), "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=lis;User ID=u;Password=p");
    d.password = "a;b";
    EXPECT_EQ(ComponiConnessione(d), "");
}

// ---- Version gates and statements ----------------------------------------------------------------

TEST(VersioniEditor, GatesByTableVersion) {
    // Expected gates per table version.
    struct Caso {
        int v;
        bool data, radice, immagini, righeRadice, attributi, generici;
    };
    // The first version with each gate: dataCreazione 13, radice 18, immaginiVersione 19,
    // etichetteGenerici 21, righeRadice 23. Attributi holds from 12 up but not at 10.
    const Caso casi[] = {
        {12, false, false, false, false, true, false}, {13, true, false, false, false, true, false},
        {17, true, false, false, false, true, false},  {18, true, true, false, false, true, false},
        {19, true, true, true, false, true, false},    {20, true, true, true, false, true, false},
        {21, true, true, true, false, true, true},     {23, true, true, true, true, true, true},
    };
    for (const Caso& c : casi) {
        const GatesVersione g = GatesPerVersione(c.v);
        EXPECT_EQ(g.dataCreazione, c.data) << c.v;
        EXPECT_EQ(g.radice, c.radice) << c.v;
        EXPECT_EQ(g.immaginiVersione, c.immagini) << c.v;
        EXPECT_EQ(g.righeRadice, c.righeRadice) << c.v;
        EXPECT_EQ(g.attributi, c.attributi) << c.v;
        EXPECT_EQ(g.etichetteGenerici, c.generici) << c.v;
    }
    EXPECT_FALSE(GatesPerVersione(10).attributi);
}

// Columns a version lacks are selected as null or 0 placeholders, so every version yields the same
// column names.
TEST(QueryEditor, CompoundStatementByVersion) {
    struct Caso {
        int v;
        std::vector<std::string> ha, manca;
    };
    // Example: at 17 TipoBitMap is a real column while Generico is still the constant 0; at 18
    // c.Generico is read.
    const Caso casi[] = {
        {10, {", null as Attributo", ", null as DataCreazione", ", null as TipoBitMap", ", 0 as Generico"}, {"rad_misure"}},
        {13, {", c.Attributo", ", c.DataCreazione", ", null as TipoBitMap"}, {"c.Generico"}},
        {17, {", c.TipoBitMap", ", 0 as Generico"}, {"c.Generico", "rad_def1"}},
        {18, {", c.Generico"}, {"rad_def1"}},
        {22, {", c.Generico"}, {"rad_misure"}},
        {23, {"ic.rad_misure, ic.rad_def1, ic.rad_def2, ic.rad_def3"}, {"null as"}},
    };
    for (const Caso& c : casi) {
        const std::string s = TestoDatiComposto(c.v);
        for (const auto& t : c.ha) EXPECT_THAT(s, HasSubstr(t)) << c.v;
        for (const auto& t : c.manca) EXPECT_THAT(s, Not(HasSubstr(t))) << c.v;
        // The groups' order is the write-back's contract.
        EXPECT_LT(s.find("c.FiltroP4"), s.find("ic.Azioni")) << c.v;
        EXPECT_LT(s.find("ic.Azioni"), s.find("i.CodProduttore")) << c.v;
    }
}

TEST(QueryEditor, SearchTextIsBoundNeverWritten) {
    // The search text goes into a bound parameter, never into the statement, so quotes and
    // semicolons in it stay data.
    Ricerca r;
    r.testo = " x'; drop table composti; -- ";
    Istruzione i = IstruzioneRicerca(r, 23);
    EXPECT_THAT(i.sql, Not(HasSubstr("drop")));
    EXPECT_THAT(i.sql, HasSubstr("c.Codice like :Valore"));
    // A plain search wraps the trimmed text in %, and a '*' inside becomes '%', as with "AB*C".
    EXPECT_EQ(i.parametri.at(0).valore.AsString(), "%x'; drop table composti; --%");
    r.testo = "AB*C";
    EXPECT_EQ(IstruzioneRicerca(r, 23).parametri.at(0).valore.AsString(), "AB%C");
    // An exact, negated search on Azioni compares with '=' under "not" and binds the text
    // unchanged.
    r.uguale = true;
    r.negata = true;
    r.campo = CampoRicerca::Azioni;
    r.testo = "S";
    i = IstruzioneRicerca(r, 23);
    EXPECT_THAT(i.sql, HasSubstr(" not \ni.Azioni = :Valore"));
    EXPECT_EQ(i.parametri.at(0).valore.AsString(), "S");
    r.sqlServer = true;
    // The SQL Server form adds a case-insensitive collation; version 10 selects an empty
    // attribute.
    EXPECT_THAT(IstruzioneRicerca(r, 23).sql, HasSubstr("COLLATE Latin1_General_CI_AS"));
    EXPECT_THAT(IstruzioneRicerca(r, 10).sql, HasSubstr("'' as Attributo"));
}

TEST(QueryEditor, CodeValidity) {
    EXPECT_TRUE(CodiceValido("ART-1_a.b"));
    for (const char* c : {"", "a\"b", "a*", "a,b", "a:b", "a<b", "a>b", "a?b", "a\\b"}) EXPECT_FALSE(CodiceValido(c)) << c;
}

// ---- Write-back plan ----------------------------------------------------------------------------

// A record whose Null columns the user left alone.
std::vector<ColonnaRecord> Record(int versione) {
    // Each column: name, value, type and whether the user changed it. Entries without the fourth
    // field count as changed; the Null columns set to false were left alone and must not be
    // written.
    std::vector<ColonnaRecord> r = {
        {"Codice", Variant("A1"), ftString},        {"DescrEstesa", Variant("D"), ftString},
        {"Filtro", Variant(), ftString, false},     {"Generico", Variant(1), ftInteger},
        {"Azioni", Variant("SV"), ftString},        {"Connessioni", Variant(), ftString, false},
        {"CodiceComp", Variant("A1"), ftString},    {"CodProduttore", Variant(), ftString, false},
        {"SchedaTecnica", Variant("x"), ftBlob},    {"TipoSchedaTecnica", Variant("lnk"), ftString},
        {"CodiceAus", Variant("A1"), ftString},
    };
    // Below version 13 the record also carries an untouched DataCreazione.
    if (versione < 13) r.push_back({"DataCreazione", Variant(), ftDateTime, false});
    return r;
}

TEST(PianoScrittura, OneUpdatePerGroupWithTheChangedColumns) {
    // Codice, CodiceComp and CodiceAus are keys, not written; the rest splits into one update per
    // table holding changed columns.
    auto piano = TPianoScrittura::Pianifica(Record(18), "A1", 18);
    ASSERT_EQ(piano.size(), 3u);
    EXPECT_EQ(piano[0].sql, "update composti set DescrEstesa= :DescrEstesa,Generico= :Generico where Codice = :Codice");
    EXPECT_EQ(piano[1].sql, "update infcomp set Azioni= :Azioni where Codice = :Codice");
    EXPECT_EQ(piano[2].sql,
              "update infaus set SchedaTecnica= :SchedaTecnica,TipoSchedaTecnica= :TipoSchedaTecnica where Codice = :Codice");
    // TipoSchedaTecnica "lnk" makes the sheet text, so it is bound as a memo.
    EXPECT_EQ(piano[2].parametri[0].tipo, ftFmtMemo);  // a link is text
    // The last parameter is the where clause's code.
    EXPECT_EQ(piano[0].parametri.back().valore.AsString(), "A1");

    // Not above 17 Generico is never written; a blob sheet goes as a blob.
    auto r = Record(12);
    // Index 9 is TipoSchedaTecnica; "pdf" is not a link, so the sheet stays a blob.
    r[9].valore = Variant("pdf");
    piano = TPianoScrittura::Pianifica(r, "A1", 12);
    EXPECT_EQ(piano[0].sql, "update composti set DescrEstesa= :DescrEstesa where Codice = :Codice");
    EXPECT_EQ(piano[2].parametri[0].tipo, ftBlob);
    for (const auto& i : piano) EXPECT_THAT(i.sql, Not(HasSubstr("DataCreazione")));

    // A group with nothing to write gives no statement; no code, no plan.
    r = Record(18);
    // Index 4 is Azioni; with it unchanged, infcomp has nothing to write and its update is
    // dropped, leaving composti and infaus.
    r[4].cambiata = false;
    piano = TPianoScrittura::Pianifica(r, "A1", 18);
    ASSERT_EQ(piano.size(), 2u);
    EXPECT_THAT(piano[1].sql, HasSubstr("update infaus"));
    EXPECT_TRUE(TPianoScrittura::Pianifica(r, "", 18).empty());

    // Columns the user emptied are written as Null, with their own type.
    r = Record(23);
    // Filtro (2) and CodProduttore (7) now count as changed while still Null, and Azioni (4) is
    // emptied, so all three must be written as Null.
    r[2].cambiata = r[7].cambiata = true;
    r[4].valore = Variant();
    piano = TPianoScrittura::Pianifica(r, "A1", 23);
    ASSERT_EQ(piano.size(), 3u);
    EXPECT_EQ(piano[0].sql,
              "update composti set DescrEstesa= :DescrEstesa,Filtro= :Filtro,Generico= :Generico where Codice = :Codice");
    // Parameter 1 is Filtro, after DescrEstesa.
    EXPECT_TRUE(piano[0].parametri[1].valore.IsNull());
    EXPECT_EQ(piano[1].sql, "update infcomp set Azioni= :Azioni where Codice = :Codice");
    EXPECT_TRUE(piano[1].parametri[0].valore.IsNull());
    // A Null keeps its column's type, ftString, instead of an untyped null.
    EXPECT_EQ(piano[1].parametri[0].tipo, ftString);
    EXPECT_THAT(piano[2].sql, HasSubstr("update infaus set CodProduttore= :CodProduttore,"));
}

// ---- On a list ------------------------------------------------------------------------------------

class ListinoEditor : public ::testing::Test {
protected:
    std::unique_ptr<ListinoProva> lista;
    std::unique_ptr<TBraskConnection> db;
    CartellaProva cartella;
    DialoghiScriptati dialoghi;

    // The old connection is dropped before the new list file is made and opened.
    void Apri(int versione) {
        db.reset();
        lista = std::make_unique<ListinoProva>(cartella.File("l" + std::to_string(versione) + ".sqlite"), versione);
        db = std::make_unique<TBraskConnection>(false);
        db->SetConnectionString(lista->Connessione());
        ASSERT_TRUE(db->ConnettiConProvider());
    }
    // An empty prefix works on the main list's tables.
    TOperazioniComposti Op(int versione) { return TOperazioniComposti(*db, versione, ""); }

    // Rows of code c in every table that can hold one.
    void RigheComplete(const std::string& c) {
        const std::string q = "'" + c + "'";
        lista->Sql("insert into composti (Codice, Modello, DescrEstesa) values (" + q + ", '_', 'D')");
        lista->Sql("insert into infaus (Codice, Modello, Nota) values (" + q + ", '_', 'n')");
        lista->Sql("insert into infcomp (Codice, Modello, Azioni) values (" + q + ", '_', 'S')");
        lista->Sql("insert into legami (Codice, Modello, CodCaratt, CodValori) values (" + q + ", '_', 1, 12)");
        lista->Sql("insert into legami (Codice, Modello, CodCaratt, CodValori) values (" + q + ", '_', 2, 40)");
        lista->Sql("insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (12, 0, " + q + ", 3)");
        lista->Sql("insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values (" + q +
                   ", '_', 'o', 'txt', x'00')");
        lista->Sql("insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values (" + q + ", '_', 1, 12)");
        lista->Sql("insert into immagini (Codice, Versione) values (" + q + ", 'v1')");
        lista->Sql("insert into attributi (Codice, Descrizione) values (" + q + ", 'attr')");
    }
    // Rows of code c per table; attributi is matched on its own Codice column.
    std::map<std::string, int> Conteggi(const std::string& c) {
        std::map<std::string, int> m;
        for (const char* t : {"composti", "infaus", "infcomp", "legami", "OrdineCodici", "oggetti", "legami_generici",
                              "immagini", "attributi"})
            m[t] = lista->Conta(std::string("select count(*) from ") + t + " where Codice = '" + c + "'");
        return m;
    }
};

TEST_F(ListinoEditor, CreatingAnExistingCodeChangesNothing) {
    Apri(23);
    lista->Campione();
    // A new code is linked to each value of its path and, at version 23, gets a creation date.
    EXPECT_EQ(Op(23).CreaCompostoVuoto("N1", {12, 40, 41}), EsitoComposto::Fatto);
    EXPECT_THAT(lista->Valori("select CodValori from legami where Codice='N1' order by CodValori"),
                ElementsAre("12", "40", "41"));
    EXPECT_THAT(lista->Valori("select DataCreazione is not null from composti where Codice='N1'"), ElementsAre("1"));
    const int legami = lista->Conta("select count(*) from legami");
    // A1 comes from the sample tree, so a second creation is refused; a code holding '*' is not
    // valid.
    EXPECT_EQ(Op(23).CreaCompostoVuoto("A1", {13}), EsitoComposto::GiaPresente);
    EXPECT_EQ(Op(23).CreaCompostoVuoto("a*b", {13}), EsitoComposto::NonValido);
    // Neither refusal added any link.
    EXPECT_EQ(lista->Conta("select count(*) from legami"), legami);
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(ListinoEditor, WholeCompoundDeleteAndCopyTouchEveryTableAndNothingElse) {
    for (int versione : {18, 19, 21, 23}) {
        SCOPED_TRACE(versione);
        Apri(versione);
        RigheComplete("X");
        RigheComplete("Y");
        const auto y = Conteggi("Y");

        // A copy takes every row of X except attributi; legami_generici only from version 21 and
        // immagini only from 19, where those tables are handled.
        EXPECT_EQ(Op(versione).CopiaComposto("X", "Z"), EsitoComposto::Fatto);
        auto z = Conteggi("Z");
        EXPECT_EQ(z["composti"], 1);
        EXPECT_EQ(z["legami"], 2);
        EXPECT_EQ(z["OrdineCodici"], 1);
        EXPECT_EQ(z["oggetti"], 1);
        EXPECT_EQ(z["legami_generici"], versione >= 21 ? 1 : 0);
        EXPECT_EQ(z["immagini"], versione >= 19 ? 1 : 0);
        EXPECT_EQ(z["attributi"], 0);
        // Copying onto an existing code is refused.
        EXPECT_EQ(Op(versione).CopiaComposto("X", "Y"), EsitoComposto::GiaPresente);

        EXPECT_TRUE(Op(versione).EliminaComposto("X"));
        const auto x = Conteggi("X");
        for (const char* t : {"composti", "infaus", "infcomp", "legami", "OrdineCodici", "oggetti"}) EXPECT_EQ(x.at(t), 0) << t;
        EXPECT_EQ(x.at("legami_generici"), versione >= 21 ? 0 : 1);
        EXPECT_EQ(x.at("immagini"), versione >= 19 ? 0 : 1);
        // The attribute row stays, since its code names an attribute, not the compound.
        EXPECT_EQ(x.at("attributi"), 1);  // an attribute's code, not the compound's
        // Y's rows are the same before and after both operations.
        EXPECT_EQ(Conteggi("Y"), y);
    }
    EXPECT_TRUE(dialoghi.Completo());
}

TEST_F(ListinoEditor, RenameMovesEveryRowAndRefusesAnExistingCode) {
    Apri(23);
    RigheComplete("X");
    RigheComplete("Y");
    // Renaming onto an existing code is refused and X keeps its two links.
    EXPECT_EQ(Op(23).RinominaComposto("X", "Y"), EsitoComposto::GiaPresente);
    EXPECT_EQ(Conteggi("X")["legami"], 2);
    // One character past the limit is not valid.
    EXPECT_EQ(Op(23).RinominaComposto("X", std::string(LunghezzaMassimaCodice + 1, 'a')), EsitoComposto::NonValido);
    EXPECT_EQ(Op(23).RinominaComposto("X", "W"), EsitoComposto::Fatto);
    EXPECT_EQ(Conteggi("X")["composti"], 0);
    EXPECT_EQ(Conteggi("W")["legami"], 2);
}

// New, copied and renamed codes follow the one limit of code lengths, past
// the 30 characters the tables declare.
TEST_F(ListinoEditor, CodesUpToTheLimitAreMadeCopiedAndRenamed) {
    Apri(23);
    RigheComplete("X");
    // lungo exceeds the tables' declared 30; massimo is at the limit, oltre one past it.
    const std::string lungo(31, 'L'), massimo(LunghezzaMassimaCodice, 'M'), oltre(LunghezzaMassimaCodice + 1, 'O');
    EXPECT_EQ(Op(23).CreaCompostoVuoto(lungo, {12}), EsitoComposto::Fatto);
    EXPECT_EQ(Op(23).CreaCompostoVuoto(oltre, {12}), EsitoComposto::NonValido);
    EXPECT_EQ(Op(23).CopiaComposto(lungo, massimo), EsitoComposto::Fatto);
    EXPECT_EQ(Op(23).CopiaComposto("X", oltre), EsitoComposto::NonValido);
    // A 40-character rename succeeds, so the limit is at least 40.
    EXPECT_EQ(Op(23).RinominaComposto("X", std::string(40, 'R')), EsitoComposto::Fatto);
    EXPECT_EQ(lista->Conta("select count(*) from composti where Codice = '" + oltre + "'"), 0);
    // 3 = lungo, massimo and the 40-character rename of X; the over-limit code was never written.
    EXPECT_EQ(lista->Conta("select count(*) from composti where length(Codice) > 30"), 3);
}

TEST_F(ListinoEditor, MissingInfoRowsAndBodies) {
    Apri(23);
    lista->Sql("insert into composti (Codice, Modello) values ('A', '_'), ('B', '_')");
    // Adds the infaus and infcomp rows code A lacks, with model '_'.
    Op(23).AssicuraRigheInfo("A");
    EXPECT_THAT(lista->Valori("select Modello from infaus where Codice='A'"), ElementsAre("_"));
    EXPECT_THAT(lista->Valori("select Modello from infcomp where Codice='A'"), ElementsAre("_"));
    // One body is saved to every listed code, line breaks kept as given.
    EXPECT_TRUE(Op(23).SalvaCorpo({"A", "B"}, "riga1\r\nriga2"));
    EXPECT_THAT(lista->Valori("select CmpBlob from composti order by Codice"), ElementsAre("riga1\r\nriga2", "riga1\r\nriga2"));
}

TEST_F(ListinoEditor, WriteBackLeavesUntouchedColumnsAsTheyWere) {
    // Version 17: Generico may not be written, so the record's 1 is ignored and the stored 0
    // stays.
    Apri(17);
    RigheComplete("X");
    lista->Sql("update composti set Filtro='f', Generico=0 where Codice='X'");
    std::vector<ColonnaRecord> r = {{"Codice", Variant("X"), ftString},   {"DescrEstesa", Variant("Nuova"), ftString},
                                    {"Filtro", Variant(), ftString, false}, {"Generico", Variant(1), ftInteger},
                                    {"Azioni", Variant("SV"), ftString},  {"CodProduttore", Variant("P"), ftString}};
    EXPECT_TRUE(Op(17).Esegui(TPianoScrittura::Pianifica(r, "X", 17)));
    // Filtro was not changed, so its 'f' survives beside the new description.
    EXPECT_THAT(lista->Valori("select DescrEstesa || '|' || Filtro || '|' || Generico from composti where Codice='X'"),
                ElementsAre("Nuova|f|0"));
    EXPECT_THAT(lista->Valori("select Azioni from infcomp where Codice='X'"), ElementsAre("SV"));
    EXPECT_THAT(lista->Valori("select CodProduttore from infaus where Codice='X'"), ElementsAre("P"));
}

// The write-back on SQLite and through ODBC (the SQL Server path): the
// columns the user emptied, of every kind, become Null; the others stay.
class ScritturaDueLati : public ListinoEditor, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Maps the ODBC provider name PROVA to the SQLite driver, so the parameter true can reach
        // the same file through ODBC.
        ini_ = std::make_unique<TIniFile>(cartella.File("sorvi.ini"));
        ini_->WriteString("ProviderOdbc", "PROVA", "SQLite3");
        ImpostaIniConnessione(ini_.get());
    }
    void TearDown() override {
        // The connection is dropped before the settings it was opened with are removed.
        db.reset();
        ImpostaIniConnessione(nullptr);
    }
    std::unique_ptr<TIniFile> ini_;
};

TEST_P(ScritturaDueLati, EmptiedColumnsAreWrittenAsNull) {
    Apri(23);
    RigheComplete("X");
    // Non-Null values first, so a Null afterwards proves the write.
    lista->Sql("update composti set Filtro = 'f' where Codice = 'X';"
               "update infaus set XReale = 600, CodProduttore = 'P', SchedaTecnica = x'01' where Codice = 'X';"
               "update infcomp set rad_def1 = 2.5 where Codice = 'X'");
    // true reopens the same list through the ODBC provider, the SQL Server path.
    if (GetParam()) {
        db = std::make_unique<TBraskConnection>(false);
        db->SetConnectionString("Provider=PROVA;Data Source=localhost;Initial Catalog=" + lista->File());
        ASSERT_TRUE(db->ConnettiConProvider());
    }
    // The record as the editor reads it, emptied where the user emptied it.
    TTabellaRecord record;
    {
        // The record is read with the editor's own statement, so column names and types match the
        // write-back.
        auto q = db->GetQuery();
        q->SQL()->SetText(TestoDatiComposto(23));
        q->SetParamByName("Codice", Variant("X"), ftString);
        q->Open();
        record.Copia(*q->DataSet());
    }
    // The emptied columns cover text, real and blob types, in composti, infaus and infcomp.
    for (const char* c : {"DescrEstesa", "XReale", "CodProduttore", "SchedaTecnica", "rad_def1"}) record.Imposta(c, Variant());
    std::vector<ColonnaRecord> colonne;
    for (int i = 0; i < record.ContaColonne(); ++i)
        colonne.push_back({record.ColonnaN(i).nome, record.Valore(i), record.ColonnaN(i).tipo, record.Cambiata(i)});
    EXPECT_TRUE(Op(23).Esegui(TPianoScrittura::Pianifica(colonne, "X", 23)));
    // Only the five emptied columns become Null; Filtro 'f', Nota 'n' and Azioni 'S' were not
    // changed and stay.
    EXPECT_THAT(lista->Valori("select quote(c.DescrEstesa) || '|' || quote(c.Filtro) || '|' || quote(i.XReale) || '|' ||"
                              " quote(i.CodProduttore) || '|' || quote(i.SchedaTecnica) || '|' || quote(i.Nota) || '|' ||"
                              " quote(ic.rad_def1) || '|' || quote(ic.Azioni) from composti c join infaus i on"
                              " i.Codice = c.Codice join infcomp ic on ic.Codice = c.Codice where c.Codice = 'X'"),
                ElementsAre("NULL|'f'|NULL|NULL|NULL|'n'|NULL|'S'"));
}

// Test names carry the path taken: "Odbc" for true, "Sqlite" for false.
INSTANTIATE_TEST_SUITE_P(Lati, ScritturaDueLati, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Odbc" : "Sqlite"; });

// ---- Order of a tab's codes: saved here, read by the tab tree ----------------------------------------

std::string Codici(const TListaCodici& l) {
    // The list's codes in order, joined by single spaces.
    std::string s;
    for (const TCodMdl* c : l.Codici()) s += (s.empty() ? "" : " ") + c->cod;
    return s;
}

TEST(ChiaveOrdinamento, KeysByVersionAndDepth) {
    struct Caso {
        std::vector<std::int32_t> percorso;
        int versione, pri, sec, val2;
    };
    // At 16 a three-level path keeps its last value as ValSec (12/40/41 gives 12, 41); at 17 the
    // middle value stays ValSec and the third goes to Val[0] (12, 40, 41).
    const Caso casi[] = {{{12}, 16, 12, 0, 0},        {{12}, 17, 12, 0, 0},          {{12, 40}, 16, 12, 40, 0},
                         {{12, 40}, 17, 12, 40, 0},   {{12, 40, 41}, 16, 12, 41, 0}, {{12, 40, 41}, 17, 12, 40, 41}};
    for (const Caso& c : casi) {
        const ChiaveOrdinamento k = ChiaveOrdineCodici(c.percorso, c.versione);
        EXPECT_EQ(k.ValPri, c.pri);
        EXPECT_EQ(k.ValSec, c.sec);
        EXPECT_EQ(k.Val[0], c.val2);
    }
    // At 16 the path {1, 2} matches an order saved under either ValPri 0 or 1 for ValSec 2.
    EXPECT_EQ(CondizioneOrdineCodici(ChiaveOrdineCodici({1, 2}, 16), "oc"), "oc.ValSec=2 and oc.ValPri in (0, 1)");
}

class OrdineTabella : public ListinoEditor {
protected:
    // The codes of tab 12/40/41 and of tab 13 as the tab tree loads them.
    std::pair<std::string, std::string> TabTree() {
        // Loads the tab tree from the list as the browser does, with no other sources.
        TGestore g(nullptr, false, false, SorgentiListini{});
        g.AggiungiDMMain(lista->Connessione(), "", false);
        EXPECT_TRUE(g.ripristina_da_database());
        std::string foglia, basi;
        // Primary 13 gives the "Basi" tab; the third level with ValSec 41 gives tab 12/40/41.
        for (const auto& p : g.Primarie()) {
            if (p->ValPri() == 13) basi = Codici(p->m_ListaCodici);
            for (const auto& s : p->Figli())
                for (const auto& t : s->Figli())
                    if (t->ValSec() == 41) foglia = Codici(t->m_ListaCodici);
        }
        return {foglia, basi};
    }
    // The codes of a tab as the editor's codes list reads them.
    std::string Editor(const std::vector<std::int32_t>& percorso, int versione) {
        std::unique_ptr<TBraskQuery2> q = db->GetQuery();
        // Reads a tab's codes with the statement the editor's codes list runs.
        q->SQL()->SetText(TestoCodiciLinguetta(percorso, versione, ""));
        q->Open();
        std::string s;
        for (q->First(); !q->Eof(); q->Next()) s += (s.empty() ? "" : " ") + q->GetFieldValue("Codice").AsString();
        return s;
    }
};

TEST_F(OrdineTabella, OrderSavedInTheEditorIsTheOrderTheBrowserShows) {
    for (int versione : {16, 17}) {
        SCOPED_TRACE(versione);
        Apri(versione);
        lista->Campione();
        // With no saved order, both readers give the codes in natural order.
        EXPECT_EQ(TabTree(), std::make_pair(std::string("A1 A3 A4"), std::string("B1 B2 B3")));
        EXPECT_EQ(Editor({12, 40, 41}, versione), "A1 A3 A4");

        // A1 is listed twice; the result "A4 A1 A3" keeps it once, where it came first.
        EXPECT_TRUE(Op(versione).SalvaOrdinamento({12, 40, 41}, {"A4", "A1", "A3", "A1"}));
        EXPECT_TRUE(Op(versione).SalvaOrdinamento({13}, {"B3", "B1", "B2"}));
        EXPECT_EQ(TabTree(), std::make_pair(std::string("A4 A1 A3"), std::string("B3 B1 B2")));
        EXPECT_EQ(Editor({12, 40, 41}, versione), "A4 A1 A3");
        EXPECT_EQ(Editor({13}, versione), "B3 B1 B2");
        // The sibling tab keeps its own (absent) order.
        EXPECT_EQ(Editor({12, 50}, versione), "A2");

        // Removing one tab's order restores its natural order and leaves tab 13's saved order.
        EXPECT_TRUE(Op(versione).EliminaOrdinamento({12, 40, 41}));
        EXPECT_EQ(TabTree().first, "A1 A3 A4");
        EXPECT_EQ(TabTree().second, "B3 B1 B2");
    }
    EXPECT_TRUE(dialoghi.Completo());
}

// ---- Compaction ------------------------------------------------------------------------------------

TEST_F(ListinoEditor, CompactionRefusesNetworkCopiesAndShrinksALocalList) {
    std::string rapporto;
    // Network paths, with either slash style, are refused.
    EXPECT_EQ(ComprimiListinoSQLite("//server/share/l.sqlite", rapporto), EsitoCompressione::FileDiRete);
    EXPECT_EQ(ComprimiListinoSQLite("\\\\server\\share\\l.sqlite", rapporto), EsitoCompressione::FileDiRete);

    Apri(23);
    // No connection stays open on the file while it is compacted.
    db.reset();
    // 2000 rows with a 1000-character body each, then all but C1 deleted, leave the file full of
    // free pages for compaction to drop.
    lista->Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
               "insert into composti (Codice, Modello, CmpBlob) select 'C'||i, '_', hex(randomblob(500)) from n");
    lista->Sql("delete from composti where Codice <> 'C1'");
    const auto prima = std::filesystem::file_size(lista->File());
    EXPECT_EQ(ComprimiListinoSQLite(lista->File(), rapporto), EsitoCompressione::Fatto) << rapporto;
    EXPECT_EQ(rapporto, "ok");
    // The compacted file must be under a quarter of its former size.
    EXPECT_LT(std::filesystem::file_size(lista->File()), prima / 4);
    EXPECT_THAT(lista->Valori("pragma integrity_check"), ElementsAre("ok"));
    EXPECT_THAT(lista->Valori("select Codice from composti"), ElementsAre("C1"));
    // Nothing is left beside the list.
    int file = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(cartella.Percorso())) ++file;
    EXPECT_EQ(file, 1);
}

TEST_F(ListinoEditor, CompactionStopsOnADamagedList) {
    // A valid SQLite header then 5000 junk bytes: 15 + 1 + 5000 = 5016 bytes.
    const std::string f = cartella.Scrivi("rotto.sqlite", std::string("SQLite format 3") + '\0' + std::string(5000, 'x'));
    std::string rapporto;
    EXPECT_NE(ComprimiListinoSQLite(f, rapporto), EsitoCompressione::Fatto);
    // A failed compaction leaves the file at its 5016 bytes.
    EXPECT_EQ(CartellaProva::Leggi(f).size(), 5016u);
}

}  // namespace
}  // namespace sorvi::prova
