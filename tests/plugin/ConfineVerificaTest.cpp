// The host boundary seen from inside the test program: the status sink's
// interface table, the shape of the tree the container hands out (hidden
// tabs, empty tabs, user tabs), the fields of a code read by queryListino on
// a loaded list, and every text answer written into a host buffer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/CartellaProva.h"
#include "tests/support/AvvioFixture.h"
#include "tests/support/ListiniContainer.h"
#include "plugin/ImplItfContainer.h"
#include "browser/ScriptComposti.h"
#include "browser/UPreferiti.h"
#include "plugin/USink.h"
#include "browser/filtroNew.h"
#include "sorvi/ItfPelmor.h"
#include "platform/CodePage.h"

namespace sorvi::prova {
namespace {

// ---- The status sink's QueryInterface ----------------------------------------------

// Every one of the sixteen bytes of the identifier counts.
TEST_F(AvvioTest, StatusSinkInterfaceTable) {
    // Each case carries a label for the failure message, the identifier handed to QueryInterface
    // and the HRESULT the sink must give back.
    struct Caso {
        std::string nome;
        GUID iid;
        HRESULT risposta;
    };
    // Only the sink's own identifier is accepted: IUnknown and the all-zero GUID are both refused
    // here.
    std::vector<Caso> casi = {{"IStatusNotify", IID_IStatusNotify, S_OK},
                              {"IUnknown", IID_IUnknown, E_NOINTERFACE},
                              {"zero", GUID{}, E_NOINTERFACE}};
    // Flips the low bit of one byte at a time in a copy of IID_IStatusNotify, giving sixteen
    // near-miss identifiers, so a comparison that skipped any single byte would accept one of
    // them.
    for (std::size_t i = 0; i < sizeof(GUID); ++i) {
        GUID g = IID_IStatusNotify;
        reinterpret_cast<unsigned char*>(&g)[i] ^= 0x01;
        casi.push_back({"byte " + std::to_string(i), g, E_NOINTERFACE});
    }
    IStatusNotifyImpl* sink = SinkGlobale();
    ASSERT_NE(sink, nullptr);
    for (const Caso& c : casi) {
        // The out-pointer starts as a non-null value so a refusal must actively write nullptr
        // rather than leave the pointer untouched.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(sink->QueryInterface(c.iid, &p), c.risposta) << c.nome;
        // On success the pointer must be the sink seen as IStatusNotify*, the interface's own
        // address, which need not be the address of the implementing object.
        EXPECT_EQ(p, c.risposta == S_OK ? static_cast<void*>(static_cast<IStatusNotify*>(sink)) : nullptr) << c.nome;
    }
    // A null out-pointer is answered with E_POINTER even for the one identifier the sink supports.
    EXPECT_EQ(sink->QueryInterface(IID_IStatusNotify, nullptr), E_POINTER);
}

// ---- A container over real lists --------------------------------------------------------

// Two lists (tests/support/ListiniContainer.h). List 0:
//   Cucine (10) > Basi (20) > 60 cm (30), 90 cm (31); Pensili (21); Colonne (22, no code)
//   Bagni (11); Vuota (12, no code)
// List 1: Accessori (50).
class ConfineContainer : public AvvioTest {
protected:
    // Writes both lists into the test folder and calls the PreparaListini hook before any alias is
    // set, so subclasses can change the data with SQL before the container loads it; list 0
    // becomes the main alias and list 1 the first secondary one.
    void Prepara() override {
        Cartella();
        CreaListinoZero(cartella + "l0.sqlite");
        CreaListinoUno(cartella + "l1.sqlite");
        PreparaListini();
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaNomeCollezione("Cucine");
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + cartella + "l0.sqlite");
        ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + cartella + "l1.sqlite");
    }
    // The default hook leaves the lists as created.
    virtual void PreparaListini() {}

};

// The tree as one line: descriptions, children in brackets.
std::string Forma(ISorviTree* t) {
    // Walks the tree depth first; a node with no children prints only its description, so a leaf
    // and an empty tab look the same, e.g. "Cucine(Basi(60 cm,90 cm),Pensili)".
    std::string s;
    for (std::int32_t i = 0; i < t->Count(); ++i) {
        ISorviTree* f = t->Figlio(i);
        if (i > 0) s += ",";
        s += f->Desc();
        if (f->Count() > 0) s += "(" + Forma(f) + ")";
    }
    return s;
}

// The default tree: Colonne and Vuota have no code and are missing, and the favourites tab comes
// first.
const std::string Intero = "Preferiti,Cucine(Basi(60 cm,90 cm),Pensili),Bagni,Accessori";

TEST_F(ConfineContainer, HiddenTabsAreLeftOutOfTheTree) {
    // listino -1 applies the entry to every list; the description is used only when path is empty,
    // and a path joins tab codes with backslashes.
    struct Nascosta {
        std::int32_t listino;
        std::string descrizione;  // else the path
        std::string path;
    };
    struct Caso {
        const char* nome;
        std::vector<Nascosta> nascoste;
        // Passed to GetSorviTreeExt; the cases use 1 to keep tabs left empty after hiding.
        std::int32_t param;
        std::string forma;
    };
    // The cases show that an entry for another list hides nothing, that the first entry naming a
    // tab decides over later ones, that a description is matched as stored in the list, and that a
    // parent whose shown sub-tabs are all hidden disappears too, as Cucine does once Basi and
    // Pensili go and only the codeless Colonne remains.
    const Caso casi[] = {
        {"nothing hidden", {}, 0, Intero},
        {"first level for every list", {{-1, "Cucine", ""}}, 0, "Preferiti,Bagni,Accessori"},
        {"first level for its list", {{0, "Cucine", ""}}, 0, "Preferiti,Bagni,Accessori"},
        {"first level for another list", {{1, "Cucine", ""}}, 0, Intero},
        {"the first entry decides", {{1, "Cucine", ""}, {-1, "Cucine", ""}}, 0, Intero},
        {"the untranslated description counts", {{-1, "Kitchens", ""}}, 0, Intero},
        {"first level by path", {{-1, "", "11"}}, 0, "Preferiti,Cucine(Basi(60 cm,90 cm),Pensili),Accessori"},
        {"path of the second list", {{0, "", "50"}, {1, "", "50"}}, 0, Intero},
        {"path for its own list", {{1, "", "50"}}, 0, "Preferiti,Cucine(Basi(60 cm,90 cm),Pensili),Bagni"},
        {"sub-tab", {{-1, "Pensili", ""}}, 0, "Preferiti,Cucine(Basi(60 cm,90 cm)),Bagni,Accessori"},
        {"sub-tab by path", {{-1, "", "10\\20"}}, 0, "Preferiti,Cucine(Pensili),Bagni,Accessori"},
        {"deepest level by path", {{0, "", "10\\20\\31"}}, 0,
         "Preferiti,Cucine(Basi(60 cm),Pensili),Bagni,Accessori"},
        {"sub-tab of another list", {{1, "Pensili", ""}}, 0, Intero},
        // A tab whose sub-tabs are all hidden goes too, unless empty folders are kept.
        {"every sub-tab hidden", {{-1, "60 cm", ""}, {-1, "90 cm", ""}}, 0,
         "Preferiti,Cucine(Pensili),Bagni,Accessori"},
        {"every sub-tab hidden, empty folders kept", {{-1, "60 cm", ""}, {-1, "90 cm", ""}}, 1,
         "Preferiti,Cucine(Basi,Pensili,Colonne),Bagni,Accessori"},
        {"every second level hidden", {{-1, "Basi", ""}, {-1, "Pensili", ""}}, 0, "Preferiti,Bagni,Accessori"},
    };
    // One container serves every case; the tree is asked for once up front so the manager exists
    // before its hidden-tab list is touched.
    TSorviContainer* c = Nuovo();
    ASSERT_NE(c->GetSorviTree(), nullptr);
    for (const Caso& k : casi) {
        // The hidden list is cleared and refilled in place, and ResetTree must follow so the next
        // request builds a new tree instead of returning the previous one.
        TLinguetteNascoste& nascoste = c->Gestore()->m_LinguetteNascoste;
        nascoste.Clear();
        for (const Nascosta& n : k.nascoste) {
            if (n.path.empty()) nascoste.Aggiungi(n.listino, n.descrizione);
            else nascoste.AggiungiPath(n.listino, n.path);
        }
        c->ResetTree();
        ISorviTree* radice = c->GetSorviTreeExt(k.param);
        ASSERT_NE(radice, nullptr) << k.nome;
        EXPECT_EQ(Forma(radice), k.forma) << k.nome;
    }
    c->Release();
}

// The first tree request decides whether the lists are loaded with their
// empty tabs.
TEST_F(ConfineContainer, EmptyTabsByTheFirstRequest) {
    // A fresh container per case, because only the first tree request decides whether empty tabs
    // are loaded.
    struct Caso {
        std::int32_t param;
        std::string forma;
    };
    const Caso casi[] = {
        {0, Intero},
        {1, "Preferiti,Cucine(Basi(60 cm,90 cm),Pensili,Colonne),Bagni,Vuota,Accessori"},
        // Only the user tabs: the first request loads and builds everything.
        {2, Intero},
    };
    for (const Caso& k : casi) {
        TSorviContainer* c = Nuovo();
        ISorviTree* radice = c->GetSorviTreeExt(k.param);
        ASSERT_NE(radice, nullptr) << k.param;
        EXPECT_EQ(Forma(radice), k.forma) << k.param;
        // The single Release is expected to drop the count to zero, so the tree handed out leaves
        // no reference on the container.
        EXPECT_EQ(c->Release(), 0u);
    }
}

TEST_F(ConfineContainer, UserTabsAtTheirPlaces) {
    struct Caso {
        bool temporaneeAllInizio, preferitiAllInizio;
        std::string forma;
    };
    // The list tabs in their fixed order; the temporary tab Scelti has the child Sotto, and the
    // favourites tab has the entry Miei.
    const std::string liste = "Cucine(Basi(60 cm,90 cm),Pensili),Bagni,Accessori";
    const std::string scelti = "Scelti(Sotto)", preferiti = "Preferiti(Miei)";
    const Caso casi[] = {
        {false, false, liste + "," + scelti + "," + preferiti},
        {false, true, preferiti + "," + liste + "," + scelti},
        {true, false, scelti + "," + liste + "," + preferiti},
        {true, true, preferiti + "," + scelti + "," + liste},
    };
    TSorviContainer* c = Nuovo();
    ISorviTree* radice = c->GetSorviTree();
    ASSERT_NE(radice, nullptr);
    TGestore& g = *c->Gestore();
    // The returned id of the top-level temporary tab (parent -1) becomes the parent of Sotto.
    const std::int32_t s = g.AddLinguettaTemporanea("Scelti", -1);
    g.AddLinguettaTemporanea("Sotto", s);
    g.LinguettePreferiti().Add("Miei", 0);
    for (const Caso& k : casi) {
        SCOPED_TRACE(std::to_string(k.temporaneeAllInizio) + std::to_string(k.preferitiAllInizio));
        // Both positions are changed before each request; when both are at the start, favourites
        // still come before the temporary tabs.
        g.SettaPosizioneLinguetteTemporanea(k.temporaneeAllInizio);
        g.LinguettePreferiti().m_Posizione = k.preferitiAllInizio ? plInizio : plFine;
        ASSERT_EQ(c->GetSorviTreeExt(2), radice) << "the user tabs are put again on the same tree";
        EXPECT_EQ(Forma(radice), k.forma);
    }
    // Ids, kinds and parents of the user tabs.
    ISorviTree* pref = radice->Figlio(0);
    // User-tab ids are offset from the list ids: favourites from DeltaLinguettePreferiti, with
    // their first entry one above, and temporary tabs from DeltaLinguetteTemporanee plus the id
    // AddLinguettaTemporanea returned.
    EXPECT_EQ(pref->Index(), DeltaLinguettePreferiti);
    EXPECT_STREQ(pref->Tipo(), "PREF");
    EXPECT_EQ(pref->Padre(), radice);
    EXPECT_EQ(pref->Figlio(0)->Index(), DeltaLinguettePreferiti + 1);
    EXPECT_EQ(pref->Figlio(0)->Padre(), pref);
    ISorviTree* tmp = radice->Figlio(1);
    EXPECT_EQ(tmp->Index(), DeltaLinguetteTemporanee + s);
    EXPECT_STREQ(tmp->Tipo(), "TMP");
    EXPECT_STREQ(tmp->Figlio(0)->Tipo(), "TMP");
    EXPECT_EQ(tmp->Figlio(0)->Padre(), tmp);
    // A rebuilt tree puts them again too.
    c->ResetTree();
    EXPECT_EQ(Forma(c->GetSorviTree()), preferiti + "," + scelti + "," + liste);
    c->Release();
}

// ---- queryListino on a loaded list -------------------------------------------------------

class ConfineCampi : public ConfineContainer {
protected:
    // Gives B60 a zero YReale to show that zero is not stored, a UTF-8 note, and a new
    // characteristic 5 whose value 60 has blanks around it, tied to B60 through legami.
    void PreparaListini() override {
        EseguiSql(cartella + "l0.sqlite",
                  "update infaus set CodProduttore = 'PRD-1', XReale = 600.5, YReale = 0, Prezzo = 12.25, "
                  "FileSat = 'sat.dwg', Nota = 'nota \xC3\xA8', User3 = 'terzo' where Codice = 'B60';"
                  "update composti set Filtro = 'F1', Attributo = 'PROMO' where Codice = 'B60';"
                  "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (5, 'Profondit\xC3\xA0', 1, 1);"
                  "insert into valori (Codice, Descrizione, Caratt, Ordine) values (60, ' Alta \xC3\xA8 ', 5, 1);"
                  "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('B60', '_', 5, 60);");
    }
};

TEST_F(ConfineCampi, QueryListinoOverEveryKindOfField) {
    struct Caso {
        const char* campo;
        std::int32_t risposta;
        // Expected answers are in the 8-bit code page, so the UTF-8 pair C3 A8 is expected as the
        // single byte E8.
        const char* valore;  // 8-bit
    };
    // Names are compared case-sensitively: "user1" and "colore" fail. A user field is picked by
    // its fifth character, so plain "User" still answers 1 with an empty value. A characteristic's
    // name must be given in 8-bit, and its value comes back trimmed, as " Alta è " becomes "Alta
    // è".
    const Caso casi[] = {
        // The technical fields, as loaded: an empty text or a zero number is not stored.
        {"CodProduttore", 1, "PRD-1"}, {"XReale", 1, "600.5"}, {"YReale", 1, ""}, {"ZReale", 1, ""},
        {"Prezzo", 1, "12.25"}, {"CodLavorazione", 1, ""}, {"XLav", 1, ""}, {"YLav", 1, ""}, {"ZLav", 1, ""},
        {"FileSat", 1, "sat.dwg"}, {"Nota", 1, "nota \xE8"},
        // User fields by the fifth character.
        {"User1", 1, "u-B60"}, {"User3", 1, "terzo"}, {"User2", 1, ""}, {"User6", 1, ""}, {"User", 1, ""},
        {"Filtro", 1, "F1"}, {"OkFiltroDaDll", 1, "NO"}, {"SINO", 1, "SI"}, {"Azioni", 1, "E"},
        {"DescrEstesa", 1, "Base 60"}, {"Attributo", 1, "PROMO"},
        // Any other name: a characteristic's description, compared exactly.
        {"Colore", 1, "Bianco"}, {"Linea", 1, "Cucine"}, {"Larghezza", 1, "60 cm"}, {"colore", 0, ""},
        {"Profondit\xE0", 1, "Alta \xE8"}, {"Profondit\xC3\xA0", 0, ""},
        {"user1", 0, ""}, {"Materiale", 0, ""}, {"' or ''='", 0, ""}, {"", 0, ""},
    };
    TSorviContainer* c = Nuovo();
    char buf[DimensioneBufferHost];
    // The buffer is filled with 'x' before each call so the test sees that every answer, failures
    // included, leaves a terminated string.
    std::memset(buf, 'x', sizeof buf);
    // Before the first tree request no manager exists: the call returns 0 and still empties the
    // buffer.
    EXPECT_EQ(c->queryListino("B60", "SINO", buf), 0) << "no manager yet";
    EXPECT_STREQ(buf, "");
    ASSERT_NE(c->GetSorviTree(), nullptr);
    for (const Caso& k : casi) {
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(c->queryListino("B60", k.campo, buf), k.risposta) << k.campo;
        EXPECT_STREQ(buf, k.valore) << k.campo;
    }
    std::memset(buf, 'x', sizeof buf);
    // An unknown code returns 0 with the buffer emptied.
    EXPECT_EQ(c->queryListino("NESSUNO", "SINO", buf), 0);
    EXPECT_STREQ(buf, "") << "emptied first";
    // The description in the host's language of the code's list.
    EXPECT_EQ(c->SetIdLingua(0, 2), 1);
    EXPECT_EQ(c->queryListino("B60", "DescrEstesa", buf), 1);
    EXPECT_STREQ(buf, "Base unit 60");
    c->Release();
}

// ---- Host buffers -----------------------------------------------------------------------------

// A text longer than any host buffer: 2001 characters, 4003 bytes of UTF-8.
std::string Lunga() {
    // Each repeat adds three characters, one of each UTF-8 length from one to three bytes; 667
    // repeats give the 2001 characters the 8-bit check expects.
    std::string t;
    for (int i = 0; i < 667; ++i) t += "\xC3\xA8\xE2\x82\xAC" "a";  // è € a
    return t;
}

class ConfineBuffer : public ConfineContainer {
protected:
    // Puts the long text into every field a host-buffer slot copies from: technical, note, user
    // and filter fields, the description, the attribute, the actions (after an E), the link blob,
    // the value with code 40 that the Colore case reads, and both texts of language 2.
    void PreparaListini() override {
        const std::string l = Lunga();
        EseguiSql(cartella + "l0.sqlite",
                  "update infaus set CodProduttore = '" + l + "', User1 = '" + l + "', Nota = '" + l +
                      "', Descr1 = '" + l + "', Descr2 = '" + l +
                      "', TipoSchedaTecnica = 'lnk', SchedaTecnica = cast('" + l + "' as blob) where Codice = 'B60';"
                      "update composti set Filtro = '" + l + "', DescrEstesa = '" + l + "', Attributo = '" + l +
                      "' where Codice = 'B60';"
                      "update infcomp set Azioni = 'E" + l + "' where Codice = 'B60';"
                      "update valori set Descrizione = '" + l + "' where Codice = 40;"
                      "update lingue_lis set cod_lingua = '" + l + "', desc_lingua = '" + l +
                      "' where pos_lingua = 2;");
    }
};

// Every slot that writes into a host buffer cuts at the bound: at most 1024
// bytes and the zero, nothing written past them, never half a character.
TEST_F(ConfineBuffer, EverySlotCutsAtTheHostBound) {
    TSorviContainer* c = Nuovo();
    ASSERT_NE(c->GetSorviTree(), nullptr);
    const std::string lunga = Lunga();
    // Each character becomes one byte in the 8-bit code page, which the size check confirms.
    const std::string ansi = Utf8ToAnsi(lunga);
    ASSERT_EQ(ansi.size(), 2001u);
    struct Caso {
        const char* nome;
        std::function<std::int32_t(char*)> chiama;
        std::string atteso;  // before the cut
        bool utf8;           // the buffer holds UTF-8 (else 8-bit)
    };
    // Receives whichever GetLingua output a case does not check.
    char scarto[DimensioneBufferHost];
    const Caso casi[] = {
        {"queryListino technical", [&](char* b) { return c->queryListino("B60", "CodProduttore", b); }, ansi, false},
        {"queryListino note", [&](char* b) { return c->queryListino("B60", "Nota", b); }, ansi, false},
        {"queryListino user", [&](char* b) { return c->queryListino("B60", "User1", b); }, ansi, false},
        {"queryListino filter", [&](char* b) { return c->queryListino("B60", "Filtro", b); }, ansi, false},
        {"queryListino actions", [&](char* b) { return c->queryListino("B60", "Azioni", b); }, "E" + ansi, false},
        {"queryListino description", [&](char* b) { return c->queryListino("B60", "DescrEstesa", b); }, ansi, false},
        {"queryListino attribute", [&](char* b) { return c->queryListino("B60", "Attributo", b); }, ansi, false},
        {"queryListino characteristic", [&](char* b) { return c->queryListino("B60", "Colore", b); }, ansi, false},
        {"getAzioni", [&](char* b) { return c->getAzioni("B60", b); }, "E" + ansi, false},
        {"getSchedaTecnica link", [&](char* b) { return c->getSchedaTecnica("B60", b); }, "lnk:" + ansi, false},
        {"GetLingua code", [&](char* b) { return c->GetLingua(0, 2, b, scarto); }, ansi, false},
        {"GetLingua description", [&](char* b) { return c->GetLingua(0, 2, scarto, b); }, lunga, true},
    };
    for (const Caso& k : casi) {
        // Sixteen guard bytes past the bound start as '#', so any write beyond
        // DimensioneBufferHost shows up as a changed guard.
        std::vector<char> buf(DimensioneBufferHost + 16, '#');
        EXPECT_EQ(k.chiama(buf.data()), 1) << k.nome;
        const std::size_t n = std::strlen(buf.data());
        EXPECT_LE(n, DimensioneBufferHost - 1) << k.nome;
        // Whatever is written must be the start of the expected text.
        EXPECT_EQ(std::string(buf.data(), n), k.atteso.substr(0, n)) << k.nome;
        if (k.utf8) {
            // 1024 bytes would split a character: the cut falls before it.
            EXPECT_GE(n, DimensioneBufferHost - 4) << k.nome;
            EXPECT_TRUE(IsUtf8(std::string(buf.data(), n))) << k.nome;
        } else {
            // 8-bit answers have one byte per character, so they fill the buffer to exactly one
            // byte short of the bound.
            EXPECT_EQ(n, DimensioneBufferHost - 1) << k.nome;
        }
        for (std::size_t i = DimensioneBufferHost; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], '#') << k.nome << " wrote past the bound at " << i;
    }
    c->Release();
}

// ---- Naming a body: the lines that decide ---------------------------------------------------

TEST(NomeScriptRighe, WhichLineDecides) {
    using Righe = std::vector<std::string>;
    // The two lines that get inserted, built from the list and name arguments passed below.
    const std::string var = "VAR_SET cmp_listino=\"L\"", nome = "SET_NAME \"C\"";
    struct Caso {
        const char* nome;
        Righe corpo, atteso;
    };
    // A line starting with a word that begins with ASK, in any case, leaves the body unchanged.
    // Otherwise the first line starting with SET_NAME is replaced by the name line, with no
    // variable line added. Failing both, the two lines go before the first line containing
    // "componendo 0" with a single blank, anywhere in the line.
    const Caso casi[] = {
        {"an ask line anywhere wins over componendo", {"componendo 0", "Ask x"}, {"componendo 0", "Ask x"}},
        {"any word beginning with ask", {"ASKED", "COMPONENDO 0"}, {"ASKED", "COMPONENDO 0"}},
        {"ask inside a line does not count", {"VAR ASK", "COMPONENDO 0"}, {"VAR ASK", var, nome, "COMPONENDO 0"}},
        {"only the first set_name", {"SET_NAME 'A'", "SET_NAME 'B'"}, {nome, "SET_NAME 'B'"}},
        {"set_name before ask", {"set_name x", "ASK"}, {nome, "ASK"}},
        {"set_name as a prefix", {"SET_NAMEX"}, {nome}},
        {"set_name inside a line does not count", {"// SET_NAME", "COMPONENDO 0"},
         {"// SET_NAME", var, nome, "COMPONENDO 0"}},
        {"componendo 0 inside a line", {"A", "x Componendo 0 y"}, {"A", var, nome, "x Componendo 0 y"}},
        {"only before the first componendo 0", {"COMPONENDO 0", "COMPONENDO 0"},
         {var, nome, "COMPONENDO 0", "COMPONENDO 0"}},
        {"two blanks do not make componendo 0", {"COMPONENDO  0"}, {"COMPONENDO  0"}},
        {"none of the three", {"PUSH", "POP"}, {"PUSH", "POP"}},
    };
    for (const Caso& k : casi) {
        Righe r = k.corpo;
        ImpostaNomeScript(r, "C", false, "L", false);
        EXPECT_EQ(r, k.atteso) << k.nome;
    }
}

}  // namespace
}  // namespace sorvi::prova
