// The editor's label tree on a generated list of 50,000 codes in about 2,000
// tabs three levels deep: the tree load with the count of every folder (one
// statement per node and one count per folder) against the same statements
// replayed with the SQLite C API in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "ListinoBench.h"
#include "foundation/UnitQrListino.h"
#include "ui/editor/AlberoLinguette.h"

using namespace sorvi;
using namespace sorvi::bench;

namespace {

// 9 primary values with 13 first-level and 16 second-level values (5,000
// codes each) and one flat primary value with 5,000 codes.
constexpr FormaListino kForma{9, 13, 16, 5000, 1, 5000, 4};

struct Ambiente {
    std::string listino;
    std::vector<std::string> istruzioni;  // every statement of a load and count, parameters in place
    int nodi = 0;                         // value nodes of the tree
};
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

int ContaNodi(const std::vector<NodoAlbero>& nodi) {
    int n = 0;
    for (const NodoAlbero& x : nodi) n += (x.tipo == NodoValore) + ContaNodi(x.figli);
    return n;
}

std::unique_ptr<TBraskConnection> Connessione() {
    auto db = std::make_unique<TBraskConnection>();
    db->SetConnectionString("Provider=sqlite;Database=" + Amb().listino);
    if (!db->ConnettiConProvider()) throw std::runtime_error("the list does not open");
    return db;
}

// The label tree loaded and every folder counted, on a new connection.
int CaricaEConta(TBraskConnection& db) {
    const ListinoEditor l(db, "", VersioneTabelleProgramma, 1);
    TAlberoLinguette albero(l, {});
    std::vector<NodoAlbero> nodi = albero.Carica();
    albero.ContaCodiciCartelle(nodi);
    return ContaNodi(nodi);
}

void BM_AlberoEtichette(benchmark::State& state) {
    Misura(state, [&] {
        std::unique_ptr<TBraskConnection> db = Connessione();
        if (CaricaEConta(*db) != Amb().nodi) state.SkipWithError("the tree changed between runs");
    });
}

void BM_LetturaIstruzioni(benchmark::State& state) {
    long righe = 0, byte = 0;
    Misura(state, [&] {
        Sqlite db(Amb().listino, SQLITE_OPEN_READONLY);
        righe = 0;
        for (const std::string& sql : Amb().istruzioni) righe += LeggiRighe(db, sql, byte);
    });
    benchmark::DoNotOptimize(byte);
    state.counters["statements"] = static_cast<double>(Amb().istruzioni.size());
    state.counters["rows"] = static_cast<double>(righe);
}

int Traccia(unsigned, void* contesto, void* p, void*) {
    auto* a = static_cast<Ambiente*>(contesto);
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        a->istruzioni.push_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

// Records the statements of one load and count.
void RegistraIstruzioni() {
    std::unique_ptr<TBraskConnection> db = Connessione();
    sqlite3* handle = db->HandleSqlite();
    if (!handle) throw std::runtime_error("the list is not an open SQLite list");
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, Traccia, &Amb());
    Amb().nodi = CaricaEConta(*db);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int esito = 0;
    try {
        CartellaBench cartella("bench_etichette");
        DialoghiScriptati dialoghi;
        Amb().listino = cartella() + "listino.sqlite";
        const auto inizio = std::chrono::steady_clock::now();
        GeneraListino(Amb().listino, kForma);
        std::printf("List of %d codes in %d tabs: generated in %.1f s\n", kForma.Codici(), kForma.Linguette(),
                    Secondi(inizio));
        RegistraIstruzioni();
        std::printf("Label tree: %d folders, %zu statements\n", Amb().nodi, Amb().istruzioni.size());
        Giri t({{"BM_AlberoEtichette", BM_AlberoEtichette}, {"BM_LetturaIstruzioni", BM_LetturaIstruzioni}});
        t.Esegui();
        if (!dialoghi.Inattese().empty()) throw std::runtime_error("message box: " + dialoghi.Inattese().front());
        t.Stampa("label tree with counts / plain read of its statements", "BM_AlberoEtichette",
                 "BM_LetturaIstruzioni", "  (goal: within 1.5)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_etichette: %s\n", e.what());
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
