// The host boundary on generated lists: the command script of one code
// written to a file (getCompostoDB) on lists of 1,000 and 100,000 codes, whose
// time must not grow with the list, each against the plain SQLite read of the
// same body in the same run; and the code list of a 5,000-code tab asked of a
// container of the plug-in (GetSorviCodici2) against the plain read of the
// same rows.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

#include "ListinoBench.h"
#include "plugin/Avvio.h"
#include "plugin/ImplItfCodice.h"
#include "sorvi/ItfSorvi.h"
#include "browser/filtroNew.h"

using namespace sorvi;
using namespace sorvi::bench;

namespace {

// One flat tab of 1,000 codes; twenty flat tabs of 5,000 codes.
constexpr FormaListino kPiccolo{0, 0, 0, 0, 1, 1000, 12};
constexpr FormaListino kGrande{0, 0, 0, 0, 20, 5000, 12};
// The codes asked in turn, spread over the whole list.
constexpr int kCodiciChiesti = 64;

struct Listino {
    std::string file;
    std::unique_ptr<TGestore> gestore;
    std::vector<std::string> codici;
};

// The plug-in loaded as the host loads it, and one of its containers with its tree.
class Plugin {
public:
    Plugin() {
        char exe[PATH_MAX] = {};
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) throw std::runtime_error("the program's folder is unknown");
        const std::string lib =
            (std::filesystem::path(std::string(exe, static_cast<std::size_t>(n))).parent_path() / "libsorvi.so")
                .string();
        h_ = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h_) throw std::runtime_error(std::string("plug-in: ") + ::dlerror());
        auto entry = reinterpret_cast<GetInstanceByNameFn>(::dlsym(h_, "get_InstanceByName"));
        void* p = nullptr;
        if (!entry || entry("ISorviContainer", &p) != 0 || !p) throw std::runtime_error("no container");
        container_ = static_cast<ISorviContainer*>(p);
        if (!container_->GetSorviTree()) throw std::runtime_error("the container has no tree");
    }
    ~Plugin() {
        if (container_) container_->Release();
        if (h_) ::dlclose(h_);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ISorviContainer& Container() { return *container_; }

private:
    void* h_ = nullptr;
    ISorviContainer* container_ = nullptr;
};

struct Ambiente {
    std::string cartella;
    std::unique_ptr<Plugin> plugin;  // over the 100,000-code list, whose first tab has 5,000 codes
    std::map<int, Listino> listini;  // by number of codes
};
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// getCompostoDB as the host calls it: the code as 8-bit text, the file to
// write; each iteration asks every one of the codes in turn.
void BM_ScriptCodice(benchmark::State& state) {
    Listino& l = Amb().listini.at(static_cast<int>(state.range(0)));
    const std::string file = Amb().cartella + "script.bdm";
    Misura(state, [&] {
        for (const std::string& codice : l.codici)
            if (QueryCodice::getCompostoDB(l.gestore.get(), codice.c_str(), file.c_str()) != 1) {
                state.SkipWithError(("no script for " + codice).c_str());
                break;
            }
    });
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) < 100) state.SkipWithError("the script file is missing or short");
}

// The same bodies read with the SQLite C API: one prepared statement per read,
// as the data module does, on a connection kept open; each iteration reads
// every one of the codes in turn.
void BM_LetturaCorpo(benchmark::State& state) {
    const Listino& l = Amb().listini.at(static_cast<int>(state.range(0)));
    Sqlite db(l.file, SQLITE_OPEN_READONLY);
    std::size_t byte = 0;
    Misura(state, [&] {
        for (const std::string& codice : l.codici) {
            sqlite3_stmt* st = db.Prepara("select CmpBlob from composti where Codice = ?");
            sqlite3_bind_text(st, 1, codice.data(), static_cast<int>(codice.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) {
                sqlite3_column_text(st, 0);
                byte += static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
            }
            sqlite3_finalize(st);
        }
    });
    if (byte == 0) state.SkipWithError("no body read");
}

// The code list of the first tab (id 0, 5,000 codes) as the host asks it; the
// host's release frees it.
void BM_CodiciLinguetta(benchmark::State& state) {
    ISorviContainer& c = Amb().plugin->Container();
    Misura(state, [&] {
        ISorviCodici* l = c.GetSorviCodici2(0, -1, "");
        const std::int32_t n = l ? l->Count() : -1;
        if (l) l->Release();
        if (n != kGrande.codiciPerPiatta)
            state.SkipWithError(("the list holds " + std::to_string(n) + " codes").c_str());
    });
}

// The same rows with the fields a code list carries, read with the SQLite C API.
void BM_LetturaLinguetta(benchmark::State& state) {
    const Listino& l = Amb().listini.at(kGrande.Codici());
    const std::string sql =
        "select c.Codice, c.DescrEstesa, c.Filtro, c.Attributo, c.Generico, i.User1, i.User2, i.User3, i.User4, "
        "i.User5, i.TipoFoto, i.TipoSchedaTecnica, i.Descr1, i.Descr2, i.Descr3, i.Descr4, i.Descr5, i.Descr6, "
        "i.Descr7, i.Descr8, i.Descr9, i.Descr10, ic.Azioni from legami l inner join composti c on c.Codice = "
        "l.Codice left join infaus i on i.Codice = l.Codice left join infcomp ic on ic.Codice = l.Codice "
        "where l.CodCaratt = 1 and l.CodValori = " +
        std::to_string(kGrande.ValorePiatta(0));
    Sqlite db(l.file, SQLITE_OPEN_READONLY);
    long righe = 0, byte = 0;
    Misura(state, [&] { righe = LeggiRighe(db, sql, byte); });
    benchmark::DoNotOptimize(byte);
    if (righe != kGrande.codiciPerPiatta) state.SkipWithError("the plain read found another number of rows");
}

// Makes the list, has the host name it as its main list and loads a manager over it.
void Prepara(HostBench& host, int chiave, const FormaListino& forma) {
    Listino& l = Amb().listini[chiave];
    l.file = Amb().cartella + "listino" + std::to_string(chiave) + ".sqlite";
    const auto inizio = std::chrono::steady_clock::now();
    GeneraListino(l.file, forma);
    const double generato = Secondi(inizio);
    host.Listino(l.file);
    l.gestore = std::make_unique<TGestore>(nullptr, false, false, SorgentiListini{});
    l.gestore->ripristina_da_database();
    host.NessunMessaggio();
    for (int k = 0; k < kCodiciChiesti; ++k)
        l.codici.push_back(NomeCodice(static_cast<int>((static_cast<long>(forma.Codici()) * k + forma.Codici() / 2) /
                                                       kCodiciChiesti)));
    std::printf("List of %d codes: %.0f MB, generated in %.1f s, loaded in %.1f s\n", forma.Codici(),
                static_cast<double>(std::filesystem::file_size(l.file)) / 1e6, generato,
                Secondi(inizio) - generato);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int esito = 0;
    try {
        CartellaBench cartella("bench_script");
        Amb().cartella = cartella();
        HostBench host;
        Processo().SorviCreato = true;  // scripts are written only in the created state
        Prepara(host, kPiccolo.Codici(), kPiccolo);
        Prepara(host, kGrande.Codici(), kGrande);
        // The plug-in's container reads the host's lists when it makes its tree: the big list.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Amb().plugin = std::make_unique<Plugin>();

        // Each call beside its plain read, and the two sizes side by side.
        const int piccolo = kPiccolo.Codici(), grande = kGrande.Codici();
        Giri t({{"BM_LetturaCorpo", BM_LetturaCorpo, 20, benchmark::kMillisecond, {piccolo}},
                {"BM_ScriptCodice", BM_ScriptCodice, 20, benchmark::kMillisecond, {piccolo}},
                {"BM_ScriptCodice", BM_ScriptCodice, 20, benchmark::kMillisecond, {grande}},
                {"BM_LetturaCorpo", BM_LetturaCorpo, 20, benchmark::kMillisecond, {grande}},
                {"BM_LetturaLinguetta", BM_LetturaLinguetta, 20},
                {"BM_CodiciLinguetta", BM_CodiciLinguetta, 20}});
        t.Esegui();
        host.NessunMessaggio();
        const auto passo = [](const char* nome, int codici) {
            return std::string(nome) + "/" + std::to_string(codici);
        };
        for (int n : {piccolo, grande}) {
            const std::string testo = "getCompostoDB / plain read of the body, " + std::to_string(n) + " codes";
            t.Stampa(testo.c_str(), passo("BM_ScriptCodice", n), passo("BM_LetturaCorpo", n));
        }
        t.Stampa("getCompostoDB, 100,000 codes / 1,000 codes", passo("BM_ScriptCodice", grande),
                 passo("BM_ScriptCodice", piccolo), "  (goal: flat, about 1)");
        t.Stampa("plain read, 100,000 codes / 1,000 codes", passo("BM_LetturaCorpo", grande),
                 passo("BM_LetturaCorpo", piccolo));
        t.Stampa("GetSorviCodici2, 5,000 codes / plain read of the rows", "BM_CodiciLinguetta", "BM_LetturaLinguetta");
        Amb().plugin.reset();
        Amb().listini.clear();
        Processo().SorviCreato = false;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_script: %s\n", e.what());
        Amb().plugin.reset();
        Amb().listini.clear();
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
