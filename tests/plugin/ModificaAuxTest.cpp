// The container's editing of the auxiliary list (the Mod_ slots), in the test
// program's own start-up on the lists of ListiniContainer.h; every change is
// read back from the database file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "tests/support/CartellaProva.h"
#include "tests/support/AvvioFixture.h"
#include "tests/support/LimitiListinoProva.h"
#include "tests/support/ListiniContainer.h"
#include "plugin/ImplItfContainer.h"
#include "plugin/ImplItfModifica.h"
#include "plugin/SorviTree.h"
#include "browser/filtroNew.h"
#include "foundation/LimiteCodice.h"

namespace sorvi::prova {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using Righe = std::vector<std::string>;

// Writes the bytes unchanged, truncating any earlier file. The temporary stream is flushed and
// closed at the end of the statement.
void Scrivi(const std::string& file, const std::string& dati) { std::ofstream(file, std::ios::binary) << dati; }

// Builds list 0 in a test folder and points the configuration folder and AliasListino at it before
// start-up. Each test then edits the list through a container and reads the outcome straight from
// the file.
class ModificaAux : public AvvioTest {
protected:
    // The file is created before the alias names it, and PreparaListini comes last so that
    // subclasses can add tables or lists to the same file.
    void Prepara() override {
        Cartella();
        file = cartella + "l0.sqlite";
        CreaListinoZero(file);
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + file);
        PreparaListini();
    }
    // What a fixture adds to the lists and the host variables before the start-up.
    virtual void PreparaListini() {}
    void TearDown() override {
        // The container is released before the base teardown runs.
        if (c) c->Release();
        c = nullptr;
        AvvioTest::TearDown();
    }

    // A container with its manager and a tree that keeps empty folders.
    TSorviContainer& Container() {
        // Only one container is held at a time, so the previous one is released first. The tree is
        // fetched again, so ids must be looked up again after each call.
        if (c) c->Release();
        void* p = nullptr;
        EXPECT_EQ(GetInstanceByName("ISorviContainer", &p), 0);
        c = static_cast<TSorviContainer*>(static_cast<ISorviContainer*>(p));
        radice = c->GetSorviTreeExt(1);
        return *c;
    }
    // The tab id of the node at the path of descriptions; -1 when none.
    std::int32_t Tab(std::initializer_list<const char*> percorso) const {
        // Walks down from the root, taking at each level the first child whose description
        // matches. A missing level makes nodo null for the rest of the walk, giving -1. An empty
        // path gives the root's own Index.
        ISorviTree* nodo = radice;
        for (const char* des : percorso) {
            ISorviTree* trovato = nullptr;
            for (std::int32_t i = 0; nodo && i < nodo->Count() && !trovato; ++i)
                if (std::string(nodo->Figlio(i)->Desc()) == des) trovato = nodo->Figlio(i);
            nodo = trovato;
        }
        return nodo ? nodo->Index() : -1;
    }
    ISorviTree* Nodo(std::int32_t id) const {
        // Depth-first search of the whole tree; the root itself is never matched.
        std::vector<ISorviTree*> aperti = {radice};
        while (!aperti.empty()) {
            ISorviTree* n = aperti.back();
            aperti.pop_back();
            if (n != radice && n->Index() == id) return n;
            for (std::int32_t i = 0; i < n->Count(); ++i) aperti.push_back(n->Figlio(i));
        }
        return nullptr;
    }
    std::string Errore() const {
        char buf[DimensioneBufferHost];
        // The buffer is prefilled with 'x', so an empty error reads back as "" only if the call
        // wrote its terminator. Mod_LeggiErrore must answer 1.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(c->Mod_LeggiErrore(buf), 1);
        return buf;
    }

    // Runs statements on the list file directly, behind the container's back.
    void Sql(const std::string& sql) { EseguiSql(file, sql); }
    // Every row of sql, its columns joined by "|" ("NULL" for Null, blobs as bytes).
    Righe Leggi(const std::string& sql) const { return LeggiDa(file, sql); }
    // Static, so it can read any list file, such as the second list of ModificaDueListini.
    static Righe LeggiDa(const std::string& lista, const std::string& sql) { return RigheSql(lista, sql); }
    // Every row of every table a compound or a folder lives in, to show that nothing changed.
    Righe Tutto() const {
        // A snapshot of the ten tables, each row prefixed by its table name and ordered by its
        // first two columns. Comparing a snapshot taken before a refused call with one taken after
        // shows the call wrote nothing.
        Righe r;
        for (const char* t : {"composti", "infaus", "infcomp", "legami", "oggetti", "OrdineCodici", "valori",
                              "caratt", "ragni2", "gruppi"})
            for (const std::string& riga : Leggi(std::string("select * from ") + t + " order by 1, 2"))
                r.push_back(std::string(t) + ":" + riga);
        return r;
    }
    Righe Legami(const std::string& cod, const std::string& prefisso = "") const {
        // Each link comes back as "CodCaratt/CodValori". cod is pasted into the SQL literal as it
        // is, so callers double any apostrophe ("B''70"). prefisso selects the aux_ tables.
        return Leggi("select CodCaratt || '/' || CodValori from " + prefisso +
                     "legami where Codice = '" + cod + "' order by CodCaratt");
    }

    std::string file;
    TSorviContainer* c = nullptr;
    ISorviTree* radice = nullptr;
};

// ---- Compounds -----------------------------------------------------------------------------

TEST_F(ModificaAux, CompoundByTabIsLinkedToItsFolderAndEveryFolderAbove) {
    // Given a primary tab and a folder tab, the compound is linked to the folder and to each
    // folder above it: 1/10, 2/20 and 3/30. The filter is trimmed of blanks, the body file's 8-bit
    // text is stored as UTF-8, and the picture type is taken from the extension. The model is
    // always "_" and the actions go into infcomp. A success leaves the error empty.
    TSorviContainer& k = Container();
    const std::int32_t cucine = Tab({"Cucine"}), cm60 = Tab({"Cucine", "Basi", "60 cm"});
    ASSERT_GE(cm60, 0);
    Scrivi(cartella + "b70.cmp", "crea B'70 \xE8\r\n");  // the host writes 8-bit text
    Scrivi(cartella + "b70.png", "PNGDATI");
    EXPECT_EQ(k.Mod_CreaComposto("B'70", "Base 70 \xC3\xA8", "  F1  ", "E", (cartella + "b70.cmp").c_str(),
                                 (cartella + "b70.png").c_str(), cucine, cm60),
              1);
    EXPECT_THAT(Leggi("select Modello, DescrEstesa, Filtro, CmpBlob, BitMap, TipoBitMap, DataCreazione is not null "
                      "from composti where Codice = 'B''70'"),
                ElementsAre("_|Base 70 \xC3\xA8|F1|crea B'70 \xC3\xA8\r\n|PNGDATI|png|1"));
    EXPECT_THAT(Legami("B''70"), ElementsAre("1/10", "2/20", "3/30"));
    EXPECT_THAT(Leggi("select Modello, Connessioni, Azioni from infcomp where Codice = 'B''70'"), ElementsAre("_||E"));
    EXPECT_EQ(Errore(), "");
}

TEST_F(ModificaAux, CompoundWithoutFolderOrByValueCode) {
    TSorviContainer& k = Container();
    // Both ids below 0: no link; no picture file: no picture; no body file: an empty body.
    EXPECT_EQ(k.Mod_CreaComposto("SOLO", "Solo", "", "", "", (cartella + "manca.png").c_str(), -1, -1), 1);
    EXPECT_THAT(Leggi("select CmpBlob, BitMap from composti where Codice = 'SOLO'"), ElementsAre("|NULL"));
    EXPECT_THAT(Legami("SOLO"), IsEmpty());
    // By value code: that one folder only, with the value's own characteristic.
    EXPECT_EQ(k.Mod_CreaComposto_bycod("B95", "Base 95", "", "", "", "", 31), 1);
    EXPECT_THAT(Legami("B95"), ElementsAre("3/31"));
    // A code in the host's 8-bit text.
    EXPECT_EQ(k.Mod_CreaComposto_bycod("P\xE8", "Pensile", "", "", "", "", -1), 1);
    // The code itself is stored converted to UTF-8.
    EXPECT_THAT(Leggi("select Codice from composti where DescrEstesa = 'Pensile'"), ElementsAre("P\xC3\xA8"));
}

// Each refusal answers 0, leaves an error containing the expected text, and changes no row. For a
// missing body file, the error names that file.
TEST_F(ModificaAux, CompoundRefusalsChangeNothing) {
    TSorviContainer& k = Container();
    struct Caso {
        const char* nome;
        std::function<std::int32_t()> chiamata;
        std::string errore;
    };
    Scrivi(cartella + "x.cmp", "crea");
    const std::vector<Caso> casi = {
        {"existing code",
         [&] { return k.Mod_CreaComposto("B60", "Altra", "", "", (cartella + "x.cmp").c_str(), "", -1, -1); },
         "Codice gia presente"},
        {"unknown tab", [&] { return k.Mod_CreaComposto("N1", "N", "", "", "", "", 9999, -1); },
         "Linguetta non trovata"},
        {"unknown value", [&] { return k.Mod_CreaComposto_bycod("N1", "N", "", "", "", "", 999); },
         "Linguetta non trovata"},
        {"empty code", [&] { return k.Mod_CreaComposto_bycod("", "N", "", "", "", "", -1); }, "Codice non valido"},
        {"missing body file",
         [&] { return k.Mod_CreaComposto("N1", "N", "", "", (cartella + "manca.cmp").c_str(), "", -1, -1); },
         "manca.cmp"},
    };
    const Righe prima = Tutto();
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(caso.chiamata(), 0);
        EXPECT_THAT(Errore(), HasSubstr(caso.errore));
        // The snapshot is compared after every case, so each refusal is checked on its own.
        EXPECT_EQ(Tutto(), prima);
    }
}

// A code is made when, and only when, the look-ups answer it afterwards: up to
// the one limit of code lengths (past the 30 characters the tables declare),
// also in the host's 8-bit letters; a longer one is refused naming the limit.
TEST_F(ModificaAux, CodesAreMadeAsLongAsTheyCanBeLookedUp) {
    // Codes are accepted up to LunghezzaMassimaCodice characters, and each one is then found by
    // getAzioni, getCompostoDB and getCompostoDBBlob. The refusal names 255 as the limit, the
    // value LunghezzaMassimaCodice must hold for this test to pass.
    TSorviContainer& k = Container();
    // LunghezzaMassimaCodice - 1 letters plus one 8-bit byte is exactly the limit in 8-bit text,
    // though in UTF-8 it takes one byte more.
    const std::string lungo = std::string(LunghezzaMassimaCodice - 1, 'L') + "\xE8";  // 8-bit: one byte a letter
    for (const std::string& cod : {std::string(31, 'A'), std::string(LunghezzaMassimaCodice, 'B'), lungo}) {
        SCOPED_TRACE(cod.size());
        // The actions "SE" are given so that reading them back through getAzioni proves the lookup
        // finds the code.
        EXPECT_EQ(k.Mod_CreaComposto(cod.c_str(), "N", "", "SE", "", "", -1, -1), 1);
        char azioni[DimensioneBufferHost] = "";
        EXPECT_EQ(k.getAzioni(cod.c_str(), azioni), 1);
        EXPECT_STREQ(azioni, "SE");
        EXPECT_EQ(k.getCompostoDB(cod.c_str(), (cartella + "s.cmp").c_str()), 1);
        // The blob handed out must be released by the caller.
        IBlob* corpo = k.getCompostoDBBlob(cod.c_str());
        EXPECT_NE(corpo, nullptr);
        if (corpo) corpo->Release();
    }
    EXPECT_EQ(k.Mod_CreaComposto_bycod(std::string(32, 'C').c_str(), "N", "", "", "", "", 31), 1);
    char azioni[DimensioneBufferHost] = "";
    EXPECT_EQ(k.getAzioni(std::string(32, 'C').c_str(), azioni), 1);

    const Righe prima = Tutto();
    // One past the limit and a far longer code. The error gives each length in characters, and
    // both forms of creation are refused without writing.
    for (const std::size_t n : {LunghezzaMassimaCodice + 1, std::size_t{100000}}) {
        const std::string cod(n, 'D');
        EXPECT_EQ(k.Mod_CreaComposto(cod.c_str(), "N", "", "", "", "", -1, -1), 0);
        EXPECT_EQ(Errore(), "Codice di " + std::to_string(n) + " caratteri, oltre il limite di 255");
        EXPECT_EQ(k.Mod_CreaComposto_bycod(cod.c_str(), "N", "", "", "", "", 31), 0);
        EXPECT_EQ(Tutto(), prima);
    }
}

TEST_F(ModificaAux, FailurePartWayLeavesNothing) {
    TSorviContainer& k = Container();
    // The trigger makes any insert into infcomp fail, after composti has already been written.
    Sql("create trigger no_infcomp before insert on infcomp begin select raise(abort, 'chiusa'); end");
    const Righe prima = Tutto();
    EXPECT_EQ(k.Mod_CreaComposto("N1", "Nuovo", "", "E", "", "", Tab({"Cucine"}), Tab({"Cucine", "Basi"})), 0);
    EXPECT_THAT(Errore(), HasSubstr("infcomp"));
    // The whole creation is undone, so the composti row and the links written before the failure
    // are gone too.
    EXPECT_EQ(Tutto(), prima) << "neither the compound nor its links stay";
    EXPECT_THAT(Log(), Contains(HasSubstr("Mod_CreaComposto")));
}

// A write the list refuses says why after the statement: the database's own
// reason (a code too long for its column, a statement stopped by its bound),
// its password values masked.
TEST_F(ModificaAux, FailedWritesSayWhy) {
    const LimitiListinoProva limiti;
    TSorviContainer& k = Container();
    // One trigger per case. LUNGO aborts with a column message. LENTO counts an endless recursive
    // view, so the statement is stopped by its bound. SEGRETO aborts with a message carrying a
    // Password= value. fisso blocks the deletion of B60.
    Sql("create view senza_fine as with recursive r(n) as (select 1 union all select n + 1 from r) select n from r;"
        "create trigger lungo before insert on composti when new.Codice = 'LUNGO'"
        " begin select raise(abort, 'Codice troppo lungo per la colonna'); end;"
        "create trigger lento before insert on composti when new.Codice = 'LENTO'"
        " begin select count(*) from senza_fine; end;"
        "create trigger segreto before insert on composti when new.Codice = 'SEGRETO'"
        " begin select raise(abort, 'Accesso negato; Password=segreto;'); end;"
        "create trigger fisso before delete on composti when old.Codice = 'B60'"
        " begin select raise(abort, 'cancellazione vietata'); end;");
    const auto crea = [&](const char* codice) { return k.Mod_CreaComposto(codice, "N", "", "", "", "", -1, -1); };
    struct Caso {
        const char* nome;
        std::function<std::int32_t()> chiamata;
        std::string istruzione, perche;
    };
    // Each case gives the start of the failing statement and the reason that must follow it.
    const std::vector<Caso> casi = {
        {"column", [&] { return crea("LUNGO"); }, "insert into composti", "Codice troppo lungo per la colonna"},
        {"bound", [&] { return crea("LENTO"); }, "insert into composti", MessaggioListinoTroppoLento},
        {"password", [&] { return crea("SEGRETO"); }, "insert into composti", "Accesso negato; Password=***;"},
        {"delete", [&] { return k.Mod_EliminaComposto("B60"); }, "delete from composti", "cancellazione vietata"},
    };
    const Righe prima = Tutto();
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(caso.chiamata(), 0);
        const std::string errore = Errore();
        // The error has the form "Istruzione non eseguita: <statement>…: <reason>", with Password=
        // values masked as "***".
        EXPECT_THAT(errore, HasSubstr("Istruzione non eseguita: " + caso.istruzione));
        EXPECT_THAT(errore, HasSubstr(": " + caso.perche));
        EXPECT_THAT(errore, Not(HasSubstr("segreto")));
        EXPECT_EQ(Tutto(), prima);
    }
}

// Mod_ModificaComposto2 rewrites the description, filter, actions, picture and body together. The
// infcomp row of L1 is deleted first, to show it is written again with model "_" and the new
// actions. The picture type comes from the file's extension.
TEST_F(ModificaAux, ChangeWritesOnlyThePartsGiven) {
    TSorviContainer& k = Container();
    Sql("delete from infcomp where Codice = 'L1'");
    Scrivi(cartella + "nuovo.cmp", "nuovo \xE8");
    Scrivi(cartella + "foto.jpg", "JPGDATI");
    EXPECT_EQ(k.Mod_ModificaComposto2("L1", "Lavabo \xC3\xA8", "F'2", "EA", (cartella + "foto.jpg").c_str(),
                                      (cartella + "nuovo.cmp").c_str()),
              1);
    EXPECT_THAT(Leggi("select DescrEstesa, Filtro, CmpBlob, BitMap, TipoBitMap from composti where Codice = 'L1'"),
                ElementsAre("Lavabo \xC3\xA8|F'2|nuovo \xC3\xA8|JPGDATI|jpg"));
    EXPECT_THAT(Leggi("select Modello, Azioni from infcomp where Codice = 'L1'"), ElementsAre("_|EA"));

    // Empty texts and missing files leave the stored values.
    EXPECT_EQ(k.Mod_ModificaComposto("L1", "", "", "", (cartella + "manca.jpg").c_str()), 1);
    EXPECT_THAT(Leggi("select DescrEstesa, Filtro, CmpBlob, BitMap from composti where Codice = 'L1'"),
                ElementsAre("Lavabo \xC3\xA8|F'2|nuovo \xC3\xA8|JPGDATI"));

    // An unknown code is refused, and the error names the code as it was given.
    EXPECT_EQ(k.Mod_ModificaComposto("X'9", "Altro", "", "", ""), 0);
    EXPECT_EQ(Errore(), "Codice X'9 non trovato");
}

TEST_F(ModificaAux, DeletingACompoundEmptiesEveryTableButTheAttributes) {
    // Rows are added first so that each table holds something for B60, plus an attributi row under
    // the same code.
    Sql("insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (10, 0, 'B60', 1), (10, 0, 'B90', 2);"
        "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto)"
        " values ('B60', '_', 'o', '.txt', 'x');"
        "insert into immagini (Codice, Versione, TipoImmagine, Immagine) values ('B60', 'v1', '.png', 'x');"
        "insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('B60', '_', 4, 40);"
        "insert into attributi (Codice, Descrizione) values ('B60', 'Attributo omonimo');");
    TSorviContainer& k = Container();
    EXPECT_EQ(k.Mod_EliminaComposto("B60"), 1);
    for (const char* t : {"composti", "infaus", "infcomp", "legami", "OrdineCodici", "oggetti", "immagini",
                          "legami_generici"})
        EXPECT_THAT(Leggi(std::string("select * from ") + t + " where Codice = 'B60'"), IsEmpty()) << t;
    EXPECT_THAT(Leggi("select Descrizione from attributi where Codice = 'B60'"), ElementsAre("Attributo omonimo"));
    // Only B60's row leaves OrdineCodici; B90 stays.
    EXPECT_THAT(Leggi("select Codice from OrdineCodici"), ElementsAre("B90"));

    // A second deletion finds nothing and is refused.
    EXPECT_EQ(k.Mod_EliminaComposto("B60"), 0);
    EXPECT_EQ(Errore(), "Codice B60 non trovato");
}

// The host passes codes with a raw apostrophe, which only the readbacks double. Inserting with
// Cucine and Basi links 1/10 and 2/20. Deleting with -1 as the primary tab removes only Basi's
// link. Language 2 goes into Descr2.
TEST_F(ModificaAux, CodesWithApostrophesGoThroughEveryOperation) {
    TSorviContainer& k = Container();
    const std::int32_t basi = Tab({"Cucine", "Basi"});
    ASSERT_EQ(k.Mod_CreaComposto("O'1", "Con apice", "", "", "", "", -1, -1), 1);
    EXPECT_EQ(k.Mod_InserisciInCartella("O'1", Tab({"Cucine"}), basi), 1);
    EXPECT_THAT(Legami("O''1"), ElementsAre("1/10", "2/20"));
    EXPECT_EQ(k.Mod_TraduzioneComposto("O'1", 2, "With 'quote'"), 1);
    EXPECT_THAT(Leggi("select Descr2 from infaus where Codice = 'O''1'"), ElementsAre("With 'quote'"));
    EXPECT_EQ(k.Mod_EliminaDaCartella("O'1", -1, basi), 1);
    EXPECT_THAT(Legami("O''1"), ElementsAre("1/10"));
    EXPECT_EQ(k.Mod_EliminaComposto("O'1"), 1);
    EXPECT_THAT(Leggi("select * from composti where Codice = 'O''1'"), IsEmpty());
    EXPECT_THAT(Legami("O''1"), IsEmpty());
}

// The descriptions the host hands over are UTF-8; one that is not (8-bit
// letters sent by mistake) is taken as 8-bit text, so the list keeps UTF-8.
TEST_F(ModificaAux, DescriptionsThatAreNoUtf8AreTakenAsEightBitText) {
    // Descriptions that are not UTF-8 are converted from 8-bit text. In the mixed case, the valid
    // UTF-8 pair stays as it is and only the stray byte is converted, here into three bytes.
    // Mod_CreaCartella_bycod answers the new value code (44).
    TSorviContainer& k = Container();
    const std::int32_t cucine = Tab({"Cucine"});
    EXPECT_EQ(k.Mod_CreaCartella_bycod(-1, "Soggiorno \xE8"), 44);
    EXPECT_EQ(k.Mod_CreaComposto("N1", "Nuovo \xE8", "", "", "", "", -1, -1), 1);
    EXPECT_EQ(k.Mod_ModificaComposto("L1", "Lavabo \xC3\xA8 \x80", "", "", ""), 1);
    EXPECT_EQ(k.Mod_TraduzioneCartella(cucine, 2, "K\xFC" "che"), 1);
    EXPECT_EQ(k.Mod_TraduzioneComposto("B60", 2, "Base \xB0"), 1);
    EXPECT_THAT(Leggi("select Descrizione from valori where Codice = 44"), ElementsAre("Soggiorno \xC3\xA8"));
    EXPECT_THAT(Leggi("select DescrEstesa from composti where Codice in ('N1', 'L1') order by Codice"),
                ElementsAre("Lavabo \xC3\xA8 \xE2\x82\xAC", "Nuovo \xC3\xA8"));
    EXPECT_THAT(Leggi("select Descr2 from valori where Codice = 10"), ElementsAre("K\xC3\xBC" "che"));
    EXPECT_THAT(Leggi("select Descr2 from infaus where Codice = 'B60'"), ElementsAre("Base \xC2\xB0"));
    // The tree node in memory gets the converted translation too.
    EXPECT_STREQ(Nodo(cucine)->DescLingua(2), "K\xC3\xBC" "che");
}

// ---- Folders --------------------------------------------------------------------------------

TEST_F(ModificaAux, FoldersAreMadeUnderTheRightCharacteristic) {
    // Mod_CreaCartella_bycod answers the value code, while Mod_CreaCartella answers 1. Under Basi,
    // which has sub-characteristic 3, "45 cm" gets code 45 at position 3. Under Bagni (11), which
    // has no sub-characteristic, the first child creates characteristic 5 "Sec11" in group 1 with
    // a ragni2 row, and the second child reuses it. Positions then start at 0.
    TSorviContainer& k = Container();
    // A primary folder: the next free value code, the next position.
    EXPECT_EQ(k.Mod_CreaCartella_bycod(-1, "Soggiorni"), 44);
    EXPECT_THAT(Leggi("select Caratt, Ordine from valori where Codice = 44"), ElementsAre("1|4"));
    // The same description under the same characteristic: the existing folder, nothing added.
    EXPECT_EQ(k.Mod_CreaCartella_bycod(-1, "Bagni"), 11);
    EXPECT_THAT(Leggi("select count(*) from valori where Descrizione = 'Bagni'"), ElementsAre("1"));
    // Under a parent with a sub-characteristic: that one.
    EXPECT_EQ(k.Mod_CreaCartella(Tab({"Cucine", "Basi"}), "45 cm"), 1);
    EXPECT_THAT(Leggi("select Codice, Caratt, Ordine from valori where Descrizione = '45 cm'"), ElementsAre("45|3|3"));
    // Under a parent without one: "Sec" + the parent's code, in the first group, once.
    EXPECT_EQ(k.Mod_CreaCartella_bycod(11, "Lavabi"), 46);
    EXPECT_EQ(k.Mod_CreaCartella_bycod(11, "Docce"), 47);
    EXPECT_THAT(Leggi("select Codice, Descrizione, Gruppo from caratt where Codice > 4"), ElementsAre("5|Sec11|1"));
    EXPECT_THAT(Leggi("select CodCaratt from ragni2 where CodValore = 11"), ElementsAre("5"));
    EXPECT_THAT(Leggi("select Codice, Caratt, Ordine from valori where Caratt = 5 order by Codice"),
                ElementsAre("46|5|0", "47|5|1"));
    EXPECT_EQ(Errore(), "");
}

// Thirty two-byte characters (60 bytes) are accepted, while thirty-one characters are refused by
// both forms with "Descrizione troppo lunga".
TEST_F(ModificaAux, FolderDescriptionsAreCountedInCharacters) {
    TSorviContainer& k = Container();
    std::string trenta;
    for (int i = 0; i < 30; ++i) trenta += "\xC3\xA8";  // 30 characters, 60 bytes
    EXPECT_EQ(k.Mod_CreaCartella_bycod(-1, trenta.c_str()), 44);
    const Righe prima = Tutto();
    EXPECT_EQ(k.Mod_CreaCartella_bycod(-1, (trenta + "x").c_str()), 0);
    EXPECT_EQ(Errore(), "Descrizione troppo lunga");
    EXPECT_EQ(k.Mod_CreaCartella(-1, (trenta + "x").c_str()), 0);
    EXPECT_EQ(Tutto(), prima);
}

// Creating Lavabi would add a characteristic and clear the stale ragni2 row. With no group to put
// the characteristic in, the call fails, and the whole change is undone, stale row included.
// Unknown parent tabs or codes are refused.
TEST_F(ModificaAux, FolderFailuresChangeNothing) {
    TSorviContainer& k = Container();
    // A stale row the new characteristic would clear, and no group to put it in.
    Sql("delete from gruppi; insert into ragni2 (CodValore, CodCaratt) values (12, 9)");
    const Righe prima = Tutto();
    EXPECT_EQ(k.Mod_CreaCartella_bycod(11, "Lavabi"), 0);
    EXPECT_EQ(Errore(), "Nessun gruppo trovato");
    EXPECT_EQ(Tutto(), prima) << "the stale row is back";
    EXPECT_EQ(k.Mod_CreaCartella(9999, "Nuova"), 0);
    EXPECT_EQ(Errore(), "Linguetta padre non trovata");
    EXPECT_EQ(k.Mod_CreaCartella_bycod(999, "Nuova"), 0);
    EXPECT_EQ(Errore(), "Linguetta padre non trovata");
    EXPECT_EQ(Tutto(), prima);
}

// Language 0 writes Descrizione and language 2 writes Descr2, and the tree node follows both.
// Languages 11 and -1 are refused, as is a 31-character text and an unknown tab. None of these
// refusals writes.
TEST_F(ModificaAux, FolderTranslationsGoToTheListAndTheTree) {
    TSorviContainer& k = Container();
    const std::int32_t cucine = Tab({"Cucine"});
    EXPECT_EQ(k.Mod_TraduzioneCartella(cucine, 2, "Kitchen's units"), 1);
    EXPECT_EQ(k.Mod_TraduzioneCartella(cucine, 0, "Cucine \xC3\xA8"), 1);
    EXPECT_THAT(Leggi("select Descrizione, Descr2 from valori where Codice = 10"),
                ElementsAre("Cucine \xC3\xA8|Kitchen's units"));
    auto* nodo = static_cast<TSorviTree*>(Nodo(cucine));
    ASSERT_NE(nodo, nullptr);
    EXPECT_EQ(nodo->Descrizione(), "Cucine \xC3\xA8");
    EXPECT_STREQ(nodo->DescLingua(2), "Kitchen's units");

    const Righe prima = Tutto();
    struct Caso {
        std::int32_t tab, lingua;
        std::string descrizione, errore;
    };
    for (const Caso& caso : std::vector<Caso>{{cucine, 11, "X", "Lingua non valida"},
                                              {cucine, -1, "X", "Lingua non valida"},
                                              {cucine, 1, std::string(31, 'x'), "Descrizione troppo lunga"},
                                              {9999, 1, "X", "Linguetta padre non trovata"}}) {
        SCOPED_TRACE(caso.errore);
        EXPECT_EQ(k.Mod_TraduzioneCartella(caso.tab, caso.lingua, caso.descrizione.c_str()), 0);
        EXPECT_EQ(Errore(), caso.errore);
    }
    EXPECT_EQ(Tutto(), prima);
}

// Language 3 writes Descr3 into infaus, creating the row with model "_" for a new code. For L1,
// Descr1 keeps "Lavabo". The manager's TCodMdl answers the new translation too. An empty text
// answers 0 but leaves no error, and language 0 is refused for compounds.
TEST_F(ModificaAux, CompoundTranslationsGoToInfausAndTheTabs) {
    TSorviContainer& k = Container();
    ASSERT_EQ(k.Mod_CreaComposto("N1", "Nuovo", "", "", "", "", -1, -1), 1);
    EXPECT_EQ(k.Mod_TraduzioneComposto("N1", 3, "Neu"), 1);
    EXPECT_THAT(Leggi("select Modello, Descr3 from infaus where Codice = 'N1'"), ElementsAre("_|Neu"));
    EXPECT_EQ(k.Mod_TraduzioneComposto("L1", 2, "Sink"), 1);
    EXPECT_THAT(Leggi("select Descr1, Descr2 from infaus where Codice = 'L1'"), ElementsAre("Lavabo|Sink"));
    TCodMdl* cm = k.Gestore()->CercaCodice("L1", false);
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->Traduzione(2), "Sink");
    EXPECT_EQ(cm->Traduzione(1), "Lavabo") << "the other translations stay";

    const Righe prima = Tutto();
    EXPECT_EQ(k.Mod_TraduzioneComposto("L1", 2, ""), 0);
    EXPECT_EQ(Errore(), "") << "an empty description is no failure";
    EXPECT_EQ(k.Mod_TraduzioneComposto("L1", 0, "X"), 0);
    EXPECT_EQ(Errore(), "Lingua non valida");
    EXPECT_EQ(Tutto(), prima);
}

// Linking adds the folder and each folder above it, and keeps the links P60 already had (2/21,
// 4/41). Unlinking removes only 3/30. An unknown code or an unknown tab is refused without
// writing.
TEST_F(ModificaAux, LinkingAndUnlinking) {
    TSorviContainer& k = Container();
    const std::int32_t cucine = Tab({"Cucine"}), cm60 = Tab({"Cucine", "Basi", "60 cm"});
    // The folder and each one above it; existing links are kept as they are.
    EXPECT_EQ(k.Mod_InserisciInCartella("P60", cucine, cm60), 1);
    EXPECT_THAT(Legami("P60"), ElementsAre("1/10", "2/20", "2/21", "3/30", "4/41"));
    // Only that folder's link goes.
    EXPECT_EQ(k.Mod_EliminaDaCartella("P60", cucine, cm60), 1);
    EXPECT_THAT(Legami("P60"), ElementsAre("1/10", "2/20", "2/21", "4/41"));

    const Righe prima = Tutto();
    EXPECT_EQ(k.Mod_InserisciInCartella("NONC", cucine, cm60), 0);
    EXPECT_EQ(Errore(), "Codice non presente");
    EXPECT_EQ(k.Mod_InserisciInCartella("P60", 9999, -1), 0);
    EXPECT_EQ(Errore(), "Linguetta non trovata");
    EXPECT_EQ(k.Mod_EliminaDaCartella("P60", 9999, -1), 0);
    EXPECT_EQ(Tutto(), prima);
}

// A folder that still holds codes is refused. Codes hidden by SettaFiltroAttCod do not count, so
// after the filter the deletion goes through, removing value 30 and B60's 3/30 link. Deleting a
// folder made under Bagni also removes its Sec characteristic. An empty primary folder loses its
// value, its ragni2 and legami rows, and keeps characteristic 1.
TEST_F(ModificaAux, DeletingFolders) {
    Container();
    EXPECT_EQ(c->Mod_EliminaCartella(Tab({"Cucine"}), Tab({"Cucine", "Basi", "60 cm"})), 0);
    EXPECT_EQ(Errore(), "Codici presenti, impossibile cancellare");
    EXPECT_EQ(c->Mod_EliminaCartella(9999, -1), 0);
    EXPECT_EQ(Errore(), "Linguetta non trovata");
    // Codes hidden by the host's filters do not count.
    c->SettaFiltroAttCod(4, 42, "Colore", "Grafite");
    EXPECT_EQ(c->Mod_EliminaCartella(Tab({"Cucine"}), Tab({"Cucine", "Basi", "60 cm"})), 1);
    EXPECT_THAT(Leggi("select * from valori where Codice = 30"), IsEmpty());
    EXPECT_THAT(Legami("B60"), ElementsAre("1/10", "2/20", "4/40"));

    // A folder made under Bagni, then deleted: its value and its characteristic go.
    ASSERT_EQ(c->Mod_CreaCartella_bycod(11, "Lavabi"), 44);
    Container();  // the host reloads the tree
    const std::int32_t lavabi = Tab({"Bagni", "Lavabi"});
    ASSERT_GE(lavabi, 0);
    EXPECT_EQ(c->Mod_EliminaCartella(Tab({"Bagni"}), lavabi), 1) << Errore();
    EXPECT_THAT(Leggi("select * from valori where Codice = 44"), IsEmpty());
    EXPECT_THAT(Leggi("select Codice from caratt order by Codice"), ElementsAre("1", "2", "3", "4"));

    // An empty primary folder: its value, its links and its sub-characteristic rows.
    Container();
    // A sub-characteristic row and a link to value 12, so that the deletion has both to remove.
    Sql("insert into ragni2 (CodValore, CodCaratt) values (12, 4); insert into legami values ('X', '_', 1, 12)");
    EXPECT_EQ(c->Mod_EliminaCartella(Tab({"Vuota"}), -1), 1) << Errore();
    EXPECT_THAT(Leggi("select * from valori where Codice = 12"), IsEmpty());
    EXPECT_THAT(Leggi("select * from ragni2 where CodValore = 12"), IsEmpty());
    EXPECT_THAT(Leggi("select * from legami where CodValori = 12"), IsEmpty());
    EXPECT_THAT(Leggi("select Codice from caratt order by Codice"), ElementsAre("1", "2", "3", "4"))
        << "the primary characteristic stays";
}

// ---- Objects -------------------------------------------------------------------------------

TEST_F(ModificaAux, ObjectsAreAddedReplacedAndDeleted) {
    // A second object of the same name replaces the first, and its type is the extension with its
    // dot. A missing file is refused with "File non presente". Deleting an object that is not
    // there still answers 1.
    TSorviContainer& k = Container();
    Scrivi(cartella + "manuale.pdf", "PDF1");
    EXPECT_EQ(k.Mod_AggiungiOggetto("B'60", "Manuale", (cartella + "manuale.pdf").c_str()), 1);
    Scrivi(cartella + "manuale.txt", "TXT2");
    EXPECT_EQ(k.Mod_AggiungiOggetto("B'60", "Manuale", (cartella + "manuale.txt").c_str()), 1);
    EXPECT_THAT(Leggi("select NomeOggetto, TipoOggetto, Oggetto from oggetti where Codice = 'B''60'"),
                ElementsAre("Manuale|.txt|TXT2"));
    EXPECT_EQ(k.Mod_AggiungiOggetto("B60", "Altro", (cartella + "manca.pdf").c_str()), 0);
    EXPECT_EQ(Errore(), "File non presente");

    EXPECT_EQ(k.Mod_EliminaOggetto("B'60", "Manuale"), 1);
    EXPECT_THAT(Leggi("select * from oggetti"), IsEmpty());
    EXPECT_EQ(k.Mod_EliminaOggetto("B'60", "Manuale"), 1) << "also when there is none";
}

// ---- The kept error and the boundary --------------------------------------------------------

TEST_F(ModificaAux, TheLastFailureIsKeptAcrossSuccesses) {
    // The error of the last failure stays until the next failure, and successes do not clear it.
    // Mod_LeggiErrore with a null buffer still answers 1.
    TSorviContainer& k = Container();
    EXPECT_EQ(k.Mod_EliminaComposto("NONC"), 0);
    EXPECT_EQ(k.Mod_EliminaOggetto("B60", "x"), 1);
    EXPECT_EQ(Errore(), "Codice NONC non trovato");
    EXPECT_EQ(k.Mod_LeggiErrore(nullptr), 1);
}

// The error goes back to the host as 8-bit text, the code's first byte as given. It is cut to
// DimensioneBufferHost - 1 characters plus its terminator. The '#' filler just past the bound
// shows nothing was written beyond it.
TEST_F(ModificaAux, TheErrorIs8BitAndBoundByTheHostBuffer) {
    TSorviContainer& k = Container();
    EXPECT_EQ(k.Mod_EliminaComposto(("\xE8" + std::string(2000, 'C')).c_str()), 0);
    std::vector<char> buf(DimensioneBufferHost + 16, '#');
    EXPECT_EQ(k.Mod_LeggiErrore(buf.data()), 1);
    const std::string scritto(buf.data());
    EXPECT_EQ(scritto.size(), DimensioneBufferHost - 1);
    EXPECT_EQ(scritto.substr(0, 9), "Codice \xE8" "C");
    EXPECT_EQ(buf[DimensioneBufferHost], '#') << "nothing past the bound";
}

TEST_F(ModificaAux, WithoutManagerOrAuxiliaryListNothingIsDone) {
    void* p = nullptr;
    // Obtained without GetSorviTreeExt, so no manager exists. The Mod_ calls answer 0, the error
    // stays empty, and Gestore stays null.
    ASSERT_EQ(GetInstanceByName("ISorviContainer", &p), 0);
    c = static_cast<TSorviContainer*>(static_cast<ISorviContainer*>(p));
    const Righe prima = Tutto();
    EXPECT_EQ(c->Mod_CreaComposto_bycod("N1", "N", "", "", "", "", -1), 0);
    EXPECT_EQ(c->Mod_CreaCartella_bycod(-1, "N"), 0);
    EXPECT_EQ(c->Mod_EliminaComposto("B60"), 0);
    EXPECT_EQ(Errore(), "") << "without a manager the error is not touched";
    EXPECT_EQ(c->Gestore(), nullptr) << "nor is the manager made";

    // The host variable chooses the auxiliary list by number, and no list 3 is configured. The
    // calls are therefore refused with "Listino Ausiliario non presente" and list 0 is left as it
    // was.
    ctl->ImpostaNumero("CMP_CREA_IDLISTINO", 3);
    Container();
    EXPECT_EQ(c->Mod_EliminaComposto("B60"), 0);
    EXPECT_EQ(Errore(), "Listino Ausiliario non presente");
    EXPECT_EQ(c->Mod_TraduzioneComposto("B60", 1, "x"), 0);
    EXPECT_EQ(Tutto(), prima);
}

// ---- The list chosen and its prefix ------------------------------------------------------------

class ModificaDueListini : public ModificaAux {
    // List 0 gets a value 50 holding B60, and list 1 is created and named as the first secondary
    // list before start-up.
    void PreparaListini() override {
        // List 0 has a value of code 50 too, with B60 in it.
        EseguiSql(file, Valore(50, "Cinquanta", 1, 4) + Legame("B60", 1, 50));
        CreaListinoUno(cartella + "l1.sqlite");
        ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + cartella + "l1.sqlite");
    }
};

// The "Accessori" tab belongs to list 1. While list 0 is the auxiliary list, its id matches no
// folder there, even though list 0 also has a value 50. Once CMP_CREA_IDLISTINO picks list 1, the
// compound is created in l1.sqlite linked 1/50, and list 0 is untouched.
TEST_F(ModificaDueListini, AnotherListsTabIsNoFolderOfTheAuxiliaryList) {
    TSorviContainer& k = Container();
    const std::int32_t accessori = Tab({"Accessori"});
    ASSERT_GE(accessori, 0);
    const Righe prima = Tutto();
    EXPECT_EQ(k.Mod_CreaComposto("N1", "N", "", "", "", "", accessori, -1), 0);
    EXPECT_EQ(Errore(), "Linguetta non trovata");
    EXPECT_EQ(k.Mod_EliminaDaCartella("B60", accessori, -1), 0);
    EXPECT_EQ(k.Mod_TraduzioneCartella(accessori, 0, "Altro"), 0);
    EXPECT_EQ(Tutto(), prima) << "list 0's value 50 is not that tab";

    // The host picks list 1 as the auxiliary list.
    ctl->ImpostaNumero("CMP_CREA_IDLISTINO", 1);
    EXPECT_EQ(k.Mod_CreaComposto("N1", "N", "", "", "", "", accessori, -1), 1);
    EXPECT_EQ(Tutto(), prima);
    EXPECT_THAT(LeggiDa(cartella + "l1.sqlite", "select CodCaratt || '/' || CodValori from legami where Codice = 'N1'"),
                ElementsAre("1/50"));
}

class ModificaPrefisso : public ModificaAux {
    void PreparaListini() override {
        // With the "aux_" prefix, the tree and the edits use the prefixed tree tables, while
        // composti stays shared.
        ctl->ImpostaTesto("AliasListinoAux", "aux_");
        // The auxiliary tree: its own primary value 70 with one sub-folder, compound A1.
        std::string s;
        for (const char* t : {"opzioni", "gruppi", "caratt"})
            s += std::string("create table aux_") + t + " as select * from " + t + ";";
        for (const char* t : {"valori", "legami", "ragni", "ragni2", "OrdineCodici"})
            s += std::string("create table aux_") + t + " as select * from " + t + " where 0;";
        s += "insert into aux_valori (Codice, Descrizione, Caratt, Ordine) values (70, 'Ausiliaria', 1, 1),"
             " (71, 'Sotto', 2, 1);"
             "insert into aux_ragni2 (CodValore, CodCaratt) values (70, 2);"
             "insert into aux_legami values ('A1', '_', 1, 70), ('A1', '_', 2, 71);"
             "insert into aux_OrdineCodici (ValPri, ValSec, Codice, Ordine) values (70, 0, 'A1', 1);"
             "insert into composti (Codice, Modello, DescrEstesa) values ('A1', '_', 'Aux 1');";
        EseguiSql(file, s);
    }

protected:
    // The unprefixed tree tables, whose snapshot must not change while the aux_ tables are edited.
    Righe TuttoPrincipale() const {
        Righe r;
        for (const char* t : {"legami", "valori", "caratt", "ragni2", "OrdineCodici"})
            for (const std::string& riga : Leggi(std::string("select * from ") + t + " order by 1, 2"))
                r.push_back(std::string(t) + ":" + riga);
        return r;
    }
};

// Every folder and link edit lands in the aux_ tables. "Seconda" takes the next code, 72, under
// characteristic 2. "Terza" under 71 gets 73 and a new characteristic 5 named "Sec71". Deleting A1
// clears its aux_ links and order rows as well as its composti row.
TEST_F(ModificaPrefisso, TheAuxiliaryTreeTablesAreEdited) {
    TSorviContainer& k = Container();
    const std::int32_t aux = Tab({"Ausiliaria"}), sotto = Tab({"Ausiliaria", "Sotto"});
    ASSERT_GE(sotto, 0) << "the tree reads the prefixed tables";
    const Righe principale = TuttoPrincipale();

    EXPECT_EQ(k.Mod_CreaComposto("N1", "Nuovo", "", "", "", "", aux, sotto), 1);
    EXPECT_THAT(Legami("N1", "aux_"), ElementsAre("1/70", "2/71"));
    EXPECT_EQ(k.Mod_CreaCartella(aux, "Seconda"), 1);
    EXPECT_THAT(Leggi("select Codice, Caratt from aux_valori where Descrizione = 'Seconda'"), ElementsAre("72|2"));
    EXPECT_EQ(k.Mod_CreaCartella_bycod(71, "Terza"), 73);
    EXPECT_THAT(Leggi("select CodCaratt from aux_ragni2 where CodValore = 71"), ElementsAre("5"));
    EXPECT_THAT(Leggi("select Descrizione from aux_caratt where Codice = 5"), ElementsAre("Sec71"));
    EXPECT_EQ(k.Mod_TraduzioneCartella(sotto, 2, "Below"), 1);
    EXPECT_THAT(Leggi("select Descr2 from aux_valori where Codice = 71"), ElementsAre("Below"));
    EXPECT_EQ(k.Mod_EliminaDaCartella("N1", aux, sotto), 1);
    EXPECT_THAT(Legami("N1", "aux_"), ElementsAre("1/70"));
    EXPECT_EQ(k.Mod_InserisciInCartella("N1", aux, sotto), 1);
    EXPECT_THAT(Legami("N1", "aux_"), ElementsAre("1/70", "2/71"));

    // The compound is deleted from the shared tables and from the auxiliary ones.
    EXPECT_EQ(k.Mod_EliminaComposto("A1"), 1);
    EXPECT_THAT(Legami("A1", "aux_"), IsEmpty());
    EXPECT_THAT(Leggi("select * from aux_OrdineCodici"), IsEmpty());
    EXPECT_THAT(Leggi("select * from composti where Codice = 'A1'"), IsEmpty());
    EXPECT_EQ(TuttoPrincipale(), principale) << "the main list's tree tables are not touched";
}

// With aux_valori emptied, value codes start at 1 and positions at 0, and the child of 1 creates
// characteristic 5.
TEST_F(ModificaPrefisso, ValueCodesStartAtOne) {
    Sql("delete from aux_valori; delete from aux_legami; delete from aux_ragni2");
    TSorviContainer& k = Container();
    EXPECT_EQ(k.Mod_CreaCartella_bycod(-1, "Prima"), 1);
    EXPECT_EQ(k.Mod_CreaCartella_bycod(1, "Figlia"), 2);
    EXPECT_THAT(Leggi("select Codice, Descrizione, Caratt, Ordine from aux_valori order by Codice"),
                ElementsAre("1|Prima|1|0", "2|Figlia|5|0"));
}

}  // namespace
}  // namespace sorvi::prova
