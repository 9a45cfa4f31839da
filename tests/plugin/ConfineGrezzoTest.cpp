// The plug-in exactly as a host of another language sees it: loaded with
// dlopen, asked through its one export, every object called through its table
// of function pointers by slot number. Nothing of the plug-in's own interface
// declarations is used here: the slot numbers and the signatures below are
// the binary contract, written out again, so that a moved or changed slot
// fails here. Only the stand-in engine's control is used, to set the host's
// variables and to send its status actions.
#include <cxxabi.h>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tests/support/CartellaProva.h"
#include "tests/support/ListiniContainer.h"
#include "host/engine/OrvaneControllo.h"

namespace grezzo {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// ---- The binary contract -------------------------------------------------------------

using Entrata = std::int32_t (*)(const char* nome, void** intf);

// Slots 0 to 2 of every object.
enum : int { QueryInterface = 0, AddRef = 1, Release = 2 };

// ISorvi
enum : int { S_createSorvi = 3, S_destroySorvi = 7, S_VersionId = 37 };
// ISorviEvent
enum : int { E_SettaSink = 3 };
// ISorviContainer
enum : int {
    C_GetSorviTree = 3,
    C_GetSorviCodici = 4,
    C_GetSorviTreeExt = 26,
    C_VersionId = 32,
    C_getCompostoDB = 38,
    C_apriListino = 40,
    C_getSchedaTecnica = 42,
    C_getImmagineDB = 43,
    C_getOggetto = 44,
    C_getCompostoDBBlob = 48,
    C_GetSorviTreeJson = 50,
    C_GetSorviCodici2 = 56,
    C_FreeResources = 61,
};
// ISorviTree
enum : int {
    T_Index = 3,
    T_ValNonUsato,
    T_Desc,
    T_Count,
    T_Figlio,
    T_PrimoFiglio,
    T_ProssimoFiglio,
    T_ContaCodici,
    T_DescLingua,
    T_Tipo,
    T_Padre,
};
// ISorviCodici
enum : int {
    L_Codice = 3,
    L_Desc,
    L_Count,
    L_DesPri,
    L_DesSec,
    L_HaScheda,
    L_HaFoto,
    L_IsAttivoInModello,
    L_GetUserData,
    L_CodiceView,
    L_Azioni,
    L_IdListino,
    L_IdLinguetta,
    L_Traduzione,
    L_Attributo,
    L_IsGenerico,
    L_Prezzo,
    L_SettaPrezzo,
    L_IsOgivo,
    L_Filtro,
};
// IBlob
enum : int { B_VersionId = 3, B_FactoryName, B_Data, B_Size, B_LastError };

// Calls slot of obj: the object's first word points to its table of
// functions, each taking the object first.
template <class R, class... A>
R Chiama(void* obj, int slot, A... a) {
    using Funzione = R (*)(void*, A...);
    void* const* tabella = *static_cast<void* const* const*>(obj);
    return reinterpret_cast<Funzione>(tabella[slot])(obj, a...);
}

std::uint32_t Aggiungi(void* obj) { return Chiama<std::uint32_t>(obj, AddRef); }
std::uint32_t Rilascia(void* obj) { return Chiama<std::uint32_t>(obj, Release); }
std::string Testo(const char* t) { return t ? t : "(nil)"; }

// ---- The host's event sink, made by hand ---------------------------------------------

struct Sink {
    Sink();
    const void* const* tabella;  // first word: the table below
    std::uint32_t riferimenti = 1;  // the host's own
    std::vector<std::pair<std::int32_t, std::string>> eventi;
};

std::int32_t SinkQueryInterface(void*, const void*, void** obj) {
    if (obj) *obj = nullptr;
    return static_cast<std::int32_t>(0x80004002u);
}
std::uint32_t SinkAddRef(void* s) { return ++static_cast<Sink*>(s)->riferimenti; }
std::uint32_t SinkRelease(void* s) { return --static_cast<Sink*>(s)->riferimenti; }
void SinkNotifica(void* s, std::int32_t ttype, const char* msg) {
    static_cast<Sink*>(s)->eventi.emplace_back(ttype, Testo(msg));
}

// A table as the compiler lays one out: the offset of the object and a type
// record come before the slots. A host of another language leaves them empty;
// they are filled here because a build with the type sanitizer reads them on
// every call the plug-in makes into the sink. The records bear the names the
// plug-in knows the sink's interface by, and its base's.
const abi::__class_type_info TipoUnknown("N5sorvi8IUnknownE");
const abi::__si_class_type_info TipoSink("N5sorvi15ISorviEventSinkE", &TipoUnknown);
struct TabellaSink {
    std::ptrdiff_t scostamento;
    const std::type_info* tipo;
    const void* slot[4];
};
const TabellaSink TabellaDelSink = {
    0,
    &TipoSink,
    {reinterpret_cast<const void*>(&SinkQueryInterface), reinterpret_cast<const void*>(&SinkAddRef),
     reinterpret_cast<const void*>(&SinkRelease), reinterpret_cast<const void*>(&SinkNotifica)}};

Sink::Sink() : tabella(TabellaDelSink.slot) {}

// ---- A tree node as the host reads it ----------------------------------------------------

struct Nodo {
    void* p = nullptr;
    std::int32_t index = 0;
    std::string desc, tipo;
    std::int32_t conta = 0, cnt = 0, visibili = 0;
    std::vector<Nodo> figli;
};

// Reads the node and its children through PrimoFiglio / ProssimoFiglio,
// checking Figlio (i) and Padre on the way.
Nodo Leggi(void* t, void* padreAtteso) {
    Nodo n;
    n.p = t;
    n.index = Chiama<std::int32_t>(t, T_Index);
    n.desc = Testo(Chiama<const char*>(t, T_Desc));
    n.tipo = Testo(Chiama<const char*>(t, T_Tipo));
    n.cnt = n.visibili = 99;
    n.conta = Chiama<std::int32_t>(t, T_ContaCodici, &n.cnt, &n.visibili);
    EXPECT_EQ(Chiama<std::int32_t>(t, T_ValNonUsato), 0) << n.desc;
    EXPECT_EQ(Chiama<void*>(t, T_Padre), padreAtteso) << n.desc;
    const std::int32_t quanti = Chiama<std::int32_t>(t, T_Count);
    std::int32_t i = 0;
    for (void* f = Chiama<void*>(t, T_PrimoFiglio); f; f = Chiama<void*>(t, T_ProssimoFiglio), ++i) {
        EXPECT_EQ(Chiama<void*>(t, T_Figlio, i), f) << n.desc << " " << i;
        // First-level tabs of the lists have no parent; deeper ones, and the
        // user tabs at the root, have theirs.
        const bool primoLivelloListino = n.index == -1 && Testo(Chiama<const char*>(f, T_Tipo)).empty();
        n.figli.push_back(Leggi(f, primoLivelloListino ? nullptr : t));
    }
    EXPECT_EQ(i, quanti) << n.desc;
    EXPECT_EQ(Chiama<void*>(t, T_ProssimoFiglio), nullptr) << "past the last child: " << n.desc;
    EXPECT_EQ(Chiama<void*>(t, T_Figlio, -1), nullptr);
    EXPECT_EQ(Chiama<void*>(t, T_Figlio, quanti), nullptr);
    return n;
}

// One line per node, indented by depth: description, kind, ContaCodici.
void Schema(const Nodo& n, int livello, std::string& out) {
    out += std::string(static_cast<std::size_t>(2 * livello), ' ') + n.desc;
    if (!n.tipo.empty()) out += " [" + n.tipo + "]";
    out += " " + std::to_string(n.conta) + "\n";
    for (const Nodo& f : n.figli) Schema(f, livello + 1, out);
}

const Nodo* Trova(const Nodo& n, const std::string& desc) {
    if (n.desc == desc) return &n;
    for (const Nodo& f : n.figli)
        if (const Nodo* t = Trova(f, desc)) return t;
    return nullptr;
}

// A text blob's payload (UTF-16LE with a final U+0000), as bytes of the
// ASCII and Latin-1 characters it holds; "?" for anything else.
std::string TestoBlob(void* b) {
    const auto* dati = static_cast<const unsigned char*>(Chiama<const void*>(b, B_Data));
    const std::uint32_t n = Chiama<std::uint32_t>(b, B_Size);
    EXPECT_EQ(n % 2, 0u);
    EXPECT_GE(n, 2u);
    if (!dati || n < 2) return {};
    EXPECT_EQ(dati[n - 2], 0);
    EXPECT_EQ(dati[n - 1], 0);
    std::string t;
    for (std::uint32_t i = 0; i + 2 < n; i += 2) {
        const unsigned u = dati[i] | dati[i + 1] << 8;
        t += u < 0x100 ? static_cast<char>(u) : '?';
    }
    return t;
}

std::string LeggiFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- Fixture -------------------------------------------------------------------------------

// A 2 x 2 bitmap, and an object of 16 bytes, in hex.
constexpr const char* Bmp =
    "424D46000000000000003600000028000000020000000200000001001800000000001000000000000000000000000000"
    "0000000000000000FF00FF000000FF0000FFFFFF0000";
constexpr const char* Oggetto = "000102030405060708090A0B0C0D0E0F";

std::string DaHex(const std::string& hex) {
    std::string b;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return b;
}

// Two lists made by the structure script (tests/support/ListiniContainer.h),
// with three bodies to write: B90 (generic, named before its "componendo 0"),
// P60 (no body) and L1 (an empty text).
class ConfineGrezzo : public ::testing::Test {
protected:
    void SetUp() override {
        ctl = sorvi::CaricaControlloMotore();
        ASSERT_NE(ctl, nullptr);
        ctl->Azzera();
        cartella = cartellaProva_.Percorso() + "/";
        sorvi::prova::CreaListinoZero(cartella + "l0.sqlite");
        sorvi::prova::CreaListinoUno(cartella + "l1.sqlite");
        sorvi::prova::EseguiSql(cartella + "l0.sqlite",
                                "update composti set Generico = 1, CmpBlob = 'PUSH' || char(10) || "
                                "'ELEMENTO Base' || char(13) || char(10) || '  componendo 0' || char(10) || 'POP' "
                                "where Codice = 'B90';"
                                "update composti set CmpBlob = NULL where Codice = 'P60';"
                                "update composti set CmpBlob = '' where Codice = 'L1';"
                                "update composti set TipoBitMap = 'bmp', BitMap = x'" + std::string(Bmp) +
                                    "' where Codice = 'B60';"
                                "update infaus set TipoSchedaTecnica = 'pdf', SchedaTecnica = x'255044462D' "
                                "where Codice = 'B60';"
                                "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) "
                                "values ('B60', '_', 'manuale', '.pdf', x'" + std::string(Oggetto) + "');");
        ctl->ImpostaCartellaConfigurazione(cartella);
        ctl->ImpostaNomeCollezione("Cucine");
        ctl->ImpostaTesto("AliasListino", "Provider=sqlite;Database=" + cartella + "l0.sqlite");
        ctl->ImpostaTesto("AliasListinoSecondario1", "Provider=sqlite;Database=" + cartella + "l1.sqlite");
        const std::string lib = std::string(SORVI_BIN_DIR) + "/libsorvi.so";
        h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        entrata = reinterpret_cast<Entrata>(dlsym(h, "get_InstanceByName"));
        ASSERT_NE(entrata, nullptr);
    }
    void TearDown() override {
        Scarica();
        ctl->Azzera();
    }
    void Scarica() {
        if (h) dlclose(h);
        h = nullptr;
    }
    void* Chiedi(const char* nome) {
        void* p = nullptr;
        EXPECT_EQ(entrata(nome, &p), 0) << nome;
        EXPECT_NE(p, nullptr) << nome;
        return p;
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> righe;
        for (const auto& [livello, testo] : ctl->RigheLog()) righe.push_back(testo);
        return righe;
    }

    sorvi::ControlloMotore* ctl = nullptr;
    sorvi::prova::CartellaProva cartellaProva_;
    std::string cartella;
    void* h = nullptr;
    Entrata entrata = nullptr;
};

// ---- The main road --------------------------------------------------------------------------

TEST_F(ConfineGrezzo, MainRoadThroughTheSlotTables) {
    // ISorvi: lives for the process, counts nothing.
    void* sorvi = Chiedi("ISorvi.1");
    EXPECT_EQ(Chiama<std::int32_t>(sorvi, S_VersionId), 14);
    EXPECT_EQ(Aggiungi(sorvi), 2u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rilascia(sorvi), 1u);
    EXPECT_EQ(Chiama<std::int32_t>(sorvi, S_createSorvi, static_cast<void*>(nullptr)), 1);

    // ISorviEvent with the host's sink: one counted reference kept.
    Sink sink;
    void* evento = Chiedi("ISorviEvent");
    EXPECT_EQ(Aggiungi(evento), 2u);
    EXPECT_EQ(Rilascia(evento), 2u);
    Chiama<void>(evento, E_SettaSink, static_cast<void*>(&sink));
    EXPECT_EQ(sink.riferimenti, 2u);

    // A container: counted from 1.
    void* c = Chiedi("ISorviContainer");
    EXPECT_EQ(ctl->SinkRegistrati(), 1) << "the first container registers the status sink";
    EXPECT_EQ(Aggiungi(c), 2u);
    EXPECT_EQ(Rilascia(c), 1u);
    EXPECT_EQ(Chiama<std::int32_t>(c, C_VersionId), 14);
    EXPECT_EQ(Chiama<std::int32_t>(c, C_FreeResources), 0);

    // The tree: nodes live with the container and count nothing.
    void* radice = Chiama<void*>(c, C_GetSorviTree);
    ASSERT_NE(radice, nullptr);
    EXPECT_EQ(Chiama<void*>(c, C_GetSorviTreeExt, std::int32_t{0}), radice);
    EXPECT_EQ(Aggiungi(radice), 2u);
    EXPECT_EQ(Rilascia(radice), 1u);
    EXPECT_EQ(Rilascia(radice), 1u);
    const Nodo albero = Leggi(radice, nullptr);
    std::string schema;
    Schema(albero, 0, schema);
    EXPECT_EQ(schema,
              " -1\n"
              "  Preferiti [PREF] 0\n"
              "  Cucine -1\n"
              "    Basi -1\n"
              "      60 cm 1\n"
              "      90 cm 1\n"
              "    Pensili 1\n"
              "  Bagni 1\n"
              "  Accessori 2\n");
    EXPECT_EQ(albero.index, -1);
    EXPECT_EQ(albero.figli[0].index, 200000);
    const Nodo& cucine = albero.figli[1];
    EXPECT_EQ(cucine.cnt, 0) << "a folder writes 0 to both outputs";
    EXPECT_EQ(cucine.visibili, 0);
    const Nodo& sessanta = *Trova(albero, "60 cm");
    EXPECT_EQ(sessanta.cnt, 1);
    EXPECT_EQ(sessanta.visibili, 1);
    EXPECT_STREQ(Chiama<const char*>(cucine.p, T_DescLingua, std::int32_t{0}), "Cucine");
    EXPECT_STREQ(Chiama<const char*>(cucine.p, T_DescLingua, std::int32_t{2}), "Kitchens");
    EXPECT_EQ(Chiama<const char*>(cucine.p, T_DescLingua, std::int32_t{11}), nullptr);
    EXPECT_EQ(Chiama<const char*>(cucine.p, T_DescLingua, std::int32_t{-1}), nullptr);

    // The codes of a tab: a new list, counted from 1, freed by its last release.
    void* codici = Chiama<void*>(c, C_GetSorviCodici2, cucine.index, sessanta.index, "");
    ASSERT_NE(codici, nullptr);
    EXPECT_EQ(Aggiungi(codici), 2u);
    EXPECT_EQ(Rilascia(codici), 1u);
    ASSERT_EQ(Chiama<std::int32_t>(codici, L_Count), 1);
    EXPECT_STREQ(Chiama<const char*>(codici, L_Codice, 0), "B60");
    EXPECT_STREQ(Chiama<const char*>(codici, L_Desc, 0), "Base 60");
    EXPECT_STREQ(Chiama<const char*>(codici, L_CodiceView, 0), "B60");
    EXPECT_STREQ(Chiama<const char*>(codici, L_GetUserData, 0, 1), "u-B60");
    EXPECT_STREQ(Chiama<const char*>(codici, L_Azioni, 0), "E");
    EXPECT_STREQ(Chiama<const char*>(codici, L_Traduzione, 0, 2), "Base unit 60");
    EXPECT_STREQ(Chiama<const char*>(codici, L_Attributo, 0), "");
    EXPECT_STREQ(Chiama<const char*>(codici, L_Filtro, 0), "");
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_IdListino, 0), 0);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_IsGenerico, 0), 0);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_IsOgivo, 0), 0);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_IsAttivoInModello, 0), 1);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_HaScheda, 0), 1);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_HaFoto, 0), 0);
    EXPECT_EQ(Chiama<double>(codici, L_Prezzo, 0), 0.0);
    Chiama<void>(codici, L_SettaPrezzo, 0, 12.5);
    EXPECT_EQ(Chiama<double>(codici, L_Prezzo, 0), 12.5);
    // Out of range.
    EXPECT_STREQ(Chiama<const char*>(codici, L_Codice, 1), "");
    EXPECT_STREQ(Chiama<const char*>(codici, L_DesPri, -1), "");
    EXPECT_STREQ(Chiama<const char*>(codici, L_DesSec, 1), "");
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_IdListino, 1), -1);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_IdLinguetta, 1), -1);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_HaScheda, 1), 0);
    EXPECT_EQ(Chiama<std::int32_t>(codici, L_HaFoto, 1), 0);
    EXPECT_EQ(Chiama<double>(codici, L_Prezzo, 1), 0.0);
    EXPECT_EQ(Rilascia(codici), 0u);

    // The old slot, through the second list.
    void* accessori = Chiama<void*>(c, C_GetSorviCodici, albero.figli[3].index, std::int32_t{-1});
    ASSERT_NE(accessori, nullptr);
    ASSERT_EQ(Chiama<std::int32_t>(accessori, L_Count), 2);
    EXPECT_STREQ(Chiama<const char*>(accessori, L_Codice, 1), "M2");
    EXPECT_EQ(Chiama<std::int32_t>(accessori, L_IdListino, 1), 1);
    EXPECT_EQ(Rilascia(accessori), 0u);

    // The script of a code to a file, in the created state.
    const std::string file = cartella + "b90.cmp";
    EXPECT_EQ(Chiama<std::int32_t>(c, C_getCompostoDB, "B90", file.c_str()), 1);
    EXPECT_EQ(LeggiFile(file), "PUSH\r\nELEMENTO Base\r\nSET_STATO Generico\r\nVAR_SET cmp_listino=\"SQLITE:" +
                                   cartella + "l0.sqlite\"\r\nSET_NAME \"B90\"\r\n  componendo 0\r\nPOP\r\n");
    EXPECT_THAT(Log(), Contains("{ getCompostoDB B90  " + file));

    // The same script as a blob: counted from 1, freed by its last release.
    void* blob = Chiama<void*>(c, C_getCompostoDBBlob, "B90");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(Aggiungi(blob), 2u);
    EXPECT_EQ(Rilascia(blob), 1u);
    EXPECT_EQ(Chiama<std::int32_t>(blob, B_VersionId), 1);
    EXPECT_STREQ(Chiama<const char*>(blob, B_FactoryName), "Sorvi");
    EXPECT_STREQ(Chiama<const char*>(blob, B_LastError), "");
    EXPECT_EQ(TestoBlob(blob), LeggiFile(file));
    EXPECT_EQ(Rilascia(blob), 0u);
    EXPECT_EQ(Chiama<void*>(c, C_getCompostoDBBlob, "NESSUNO"), nullptr);

    void* json = Chiama<void*>(c, C_GetSorviTreeJson);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(TestoBlob(json).rfind("{", 0), 0u);
    EXPECT_EQ(Rilascia(json), 0u);

    // The tree reloaded: event 3 to the host's sink, which keeps its count.
    EXPECT_EQ(Chiama<std::int32_t>(c, C_apriListino, ""), 0);
    EXPECT_THAT(sink.eventi, ElementsAre(std::make_pair(3, std::string())));
    EXPECT_EQ(sink.riferimenti, 2u);

    // The host's one release frees the container with its tree.
    EXPECT_EQ(Rilascia(c), 0u);

    EXPECT_EQ(Chiama<std::int32_t>(sorvi, S_destroySorvi), 1);
    EXPECT_EQ(Chiama<std::int32_t>(sorvi, S_destroySorvi), 0);
    Chiama<void>(evento, E_SettaSink, static_cast<void*>(nullptr));
    EXPECT_EQ(sink.riferimenti, 1u);
    Scarica();
    EXPECT_EQ(sink.riferimenti, 1u);
    EXPECT_TRUE(ctl->Anomalie().empty());
}

// The host's sink kept at unload is released once, while the engine is bound.
TEST_F(ConfineGrezzo, UnloadReleasesTheKeptSink) {
    Sink sink;
    Chiama<void>(Chiedi("ISorviEvent"), E_SettaSink, static_cast<void*>(&sink));
    Sink altro;
    Chiama<void>(Chiedi("ISorviEvent"), E_SettaSink, static_cast<void*>(&altro));
    EXPECT_EQ(sink.riferimenti, 1u) << "the one kept before is released";
    EXPECT_EQ(altro.riferimenti, 2u);
    Scarica();
    EXPECT_EQ(altro.riferimenti, 1u);
    EXPECT_EQ(ctl->Riferimenti("ILogBase"), 0u);
}

// ---- The script file of a code ----------------------------------------------------------------

TEST_F(ConfineGrezzo, ScriptFileOfEachKindOfCode) {
    const std::string lista = "SQLITE:" + cartella + "l0.sqlite";
    const std::string predefinito = "// creazione da Listino\r\nPATH 1\r\nPUSH\r\nCOMPONENDO 1\r\n"
                                    "ELEMENTO NonGraficato\r\nSTRUTTURA\r\nSet_s \\0\r\n";
    struct Caso {
        const char* codice;
        bool creato;
        std::int32_t risposta;
        std::optional<std::string> file;  // nothing: the file is left as it was
    };
    const Caso casi[] = {
        {"B90", true, 1,
         "PUSH\r\nELEMENTO Base\r\nSET_STATO Generico\r\nVAR_SET cmp_listino=\"" + lista +
             "\"\r\nSET_NAME \"B90\"\r\n  componendo 0\r\nPOP\r\n"},
        // No naming line: written as stored.
        {"B60", true, 1, "crea B60\r\n"},
        // No body, or an empty text: the default script, named where its own SET_NAME was.
        {"P60", true, 1, predefinito + "SET_NAME \"P60\"\r\nCOMPONENDO 0\r\nPOP\r\n"},
        {"L1", true, 1, predefinito + "SET_NAME \"L1\"\r\nCOMPONENDO 0\r\nPOP\r\n"},
        // A code of the second list.
        {"M1", true, 1, "crea M1\r\n"},
        {"NESSUNO", true, 0, std::nullopt},
        {"b90", true, 0, std::nullopt},
        {"", true, 0, std::nullopt},
        // Outside the created state the code is found and nothing is written.
        {"B90", false, 1, std::nullopt},
        {"P60", false, 1, std::nullopt},
    };
    void* sorvi = Chiedi("ISorvi.ID");
    void* c = Chiedi("ISorviContainer");
    ASSERT_NE(Chiama<void*>(c, C_GetSorviTree), nullptr);
    for (const Caso& k : casi) {
        SCOPED_TRACE(std::string(k.codice) + (k.creato ? " created" : " not created"));
        if (k.creato) Chiama<std::int32_t>(sorvi, S_createSorvi, static_cast<void*>(nullptr));
        else Chiama<std::int32_t>(sorvi, S_destroySorvi);
        const std::string file = cartella + "script.cmp";
        {
            std::ofstream(file, std::ios::binary) << "PRIMA";
        }
        EXPECT_EQ(Chiama<std::int32_t>(c, C_getCompostoDB, k.codice, file.c_str()), k.risposta);
        EXPECT_EQ(LeggiFile(file), k.file.value_or("PRIMA"));
    }
    EXPECT_EQ(Rilascia(c), 0u);
}

// ---- Paths -------------------------------------------------------------------------------------

// A path crosses the boundary as bytes: the file lands exactly where the host
// named it, in its 8-bit code page or in the system's UTF-8 alike, and the
// path the plug-in answers opens as it is.
TEST_F(ConfineGrezzo, PathsCrossTheBoundaryAsTheirBytes) {
    void* c = Chiedi("ISorviContainer");
    ASSERT_NE(Chiama<void*>(c, C_GetSorviTree), nullptr);
    Chiama<std::int32_t>(Chiedi("ISorvi.1"), S_createSorvi, static_cast<void*>(nullptr));
    for (const char* nome : {"caff\xE8", "caff\xC3\xA8"}) {
        SCOPED_TRACE(nome);
        const std::string dir = cartella + nome + "/";
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        EXPECT_EQ(Chiama<std::int32_t>(c, C_getCompostoDB, "B60", (dir + "s.cmp").c_str()), 1);
        EXPECT_EQ(LeggiFile(dir + "s.cmp"), "crea B60\r\n");
        EXPECT_EQ(Chiama<std::int32_t>(c, C_getImmagineDB, std::int32_t{0}, "B60", (dir + "b.bmp").c_str(),
                                       std::int32_t{0}, std::int32_t{0}),
                  0);
        EXPECT_EQ(LeggiFile(dir + "b.bmp"), DaHex(Bmp));
        EXPECT_EQ(Chiama<std::int32_t>(c, C_getOggetto, "B60", "manuale", dir.c_str()), 1);
        EXPECT_EQ(LeggiFile(dir + "B60_manuale.pdf"), DaHex(Oggetto));
    }
    // The technical sheet goes to the temporary folder; its name comes back as it is.
    const std::string tmp = cartella + "tmp\xC3\xA8";
    ASSERT_TRUE(std::filesystem::create_directory(tmp));
    const char* prima = std::getenv("TMPDIR");
    const std::string tmpdir = prima ? prima : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    char nome[1025] = {};
    const std::int32_t r = Chiama<std::int32_t>(c, C_getSchedaTecnica, "B60", static_cast<char*>(nome));
    if (prima) setenv("TMPDIR", tmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(std::string(nome), tmp + "/sorvi-" + std::to_string(getuid()) + "/scheda_sorvi.pdf");
    EXPECT_EQ(LeggiFile(nome), "%PDF-");
    EXPECT_EQ(Rilascia(c), 0u);
}

// ---- The export's names -----------------------------------------------------------------------

TEST_F(ConfineGrezzo, ExportNames) {
    enum Atteso { Sorvi, Evento, Container, Niente };
    struct Caso {
        const char* nome;
        Atteso atteso;
    };
    const Caso casi[] = {
        {"ISorvi", Sorvi}, {"ISorvi.1", Sorvi}, {"ISorvi.ID", Sorvi}, {"isorvi", Niente}, {"ISorvi.id", Niente},
        {"ISorviEvent", Evento}, {"ISorviEvent ", Niente}, {"ISorviEvent1", Niente},
        // A container: the two characters after the sixteenth, read as a number,
        // 1 when missing or not a number; above 7 refused.
        {"ISorviContainer", Container}, {"ISorviContainer7", Container}, {"ISorviContainer 7", Container},
        {"ISorviContainer 8", Niente}, {"ISorviContainer:ab", Container}, {"ISorviContainer -3", Container},
        {"ISorviContainer 0", Container}, {"ISorviContainer 123", Niente}, {"ISorviContainer 7x", Container},
        {"ISorviContainer78", Niente}, {"ISorviContainer 08", Niente}, {"ISorviContainerXYZ", Container},
        {"ISorviContaine", Niente}, {"", Niente},
    };
    void* sorvi = nullptr;
    void* evento = nullptr;
    ASSERT_EQ(entrata("ISorvi.1", &sorvi), 0);
    ASSERT_EQ(entrata("ISorviEvent", &evento), 0);
    for (const Caso& k : casi) {
        void* p = reinterpret_cast<void*>(1);
        const std::int32_t r = entrata(k.nome, &p);
        EXPECT_EQ(r, k.atteso == Niente ? -1 : 0) << k.nome;
        switch (k.atteso) {
            case Sorvi: EXPECT_EQ(p, sorvi) << k.nome; break;
            case Evento: EXPECT_EQ(p, evento) << k.nome; break;
            case Container:
                ASSERT_NE(p, nullptr) << k.nome;
                EXPECT_EQ(Chiama<std::int32_t>(p, C_VersionId), 14) << k.nome;
                // A new object each time, handed over with the receiver's one reference
                // (in compatibility mode the plug-in keeps one more of its own).
                EXPECT_EQ(Aggiungi(p), 3u) << k.nome;
                Rilascia(p);
                Rilascia(p);
                break;
            case Niente: EXPECT_EQ(p, nullptr) << k.nome; break;
        }
    }
    EXPECT_TRUE(Log().empty()) << "nothing is logged for a name";
}

// ---- The host loading an order ---------------------------------------------------------------

// The status actions 13 and 41 mark the host loading an order; the tree
// reloaded by apriListino is announced whether or not it is loading one.
TEST_F(ConfineGrezzo, ApriListinoAnnouncesTheTreeWhileAnOrderLoads) {
    Sink sink;
    Chiama<void>(Chiedi("ISorviEvent"), E_SettaSink, static_cast<void*>(&sink));
    void* c = Chiedi("ISorviContainer");
    ASSERT_EQ(ctl->SinkRegistrati(), 1);
    struct Passo {
        std::int32_t azione;  // 0: none
        const char* nome;
    };
    const Passo passi[] = {{0, ""}, {13, "r"}, {7, ""}, {41, "x"}, {13, ""}, {13, "R"}, {41, ""}};
    std::size_t attesi = 0;
    for (const Passo& p : passi) {
        if (p.azione) {
            EXPECT_THAT(ctl->NotificaStato(p.azione, nullptr), ElementsAre(0)) << p.azione;
        }
        EXPECT_EQ(Chiama<std::int32_t>(c, C_apriListino, p.nome), 0);
        ++attesi;
        ASSERT_EQ(sink.eventi.size(), attesi) << "after action " << p.azione;
        EXPECT_EQ(sink.eventi.back(), std::make_pair(3, std::string()));
    }
    EXPECT_EQ(Rilascia(c), 0u);
    Chiama<void>(Chiedi("ISorviEvent"), E_SettaSink, static_cast<void*>(nullptr));
}

}  // namespace
}  // namespace grezzo
