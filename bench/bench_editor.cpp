// The editor's codes list on a generated list of 50,000 codes: filling the
// list with the 5,000 codes of one tab (its statement, in the stored order,
// read into the list's model) and a search over every code, each against the
// plain read of the same rows with the SQLite C API in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "ListinoBench.h"
#include "foundation/UnitQrListino.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/QueryComposto.h"

using namespace sorvi;
using namespace sorvi::bench;
using namespace sorvi::editor;

namespace {

// 9 primary values of 5,000 codes and one flat tab of 5,000 codes with a stored order.
constexpr FormaListino kForma{9, 0, 0, 5000, 1, 5000, 4};
constexpr char kTesto[] = "12*4";  // a search that finds a few hundred codes

struct Ambiente {
    std::string listino;
    std::unique_ptr<TBraskConnection> db;
    std::string sqlLinguetta;
    Istruzione ricerca;
    double letturaLinguetta = 0, linguetta = 0, letturaRicerca = 0, ricercaLista = 0;
    int righeLinguetta = 0, righeRicerca = 0;
};
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// The plain read: every row of sql (the parameter bound when given), three text columns copied.
int LetturaSemplice(const std::string& sql, const std::string& parametro) {
    Sqlite db(Amb().listino, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    if (!parametro.empty()) sqlite3_bind_text(st, 1, parametro.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<RigaCodice> righe;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto testo = [&](int c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            return std::string(t ? t : "");
        };
        righe.push_back({testo(0), testo(1), testo(2)});
    }
    sqlite3_finalize(st);
    return static_cast<int>(righe.size());
}

// The editor's way: its statement on its connection, read into the model.
int ListaEditor(const std::string& sql, const Istruzione* ist) {
    std::unique_ptr<TBraskQuery2> q = Amb().db->GetQuery();
    q->SQL()->SetText(sql);
    if (ist)
        for (const auto& p : ist->parametri) q->SetParamByName(p.nome, p.valore, p.tipo);
    q->Open();
    TModelloCodici modello;
    modello.Riempi(TModelloCodici::Leggi(*q));
    return modello.rowCount();
}

std::string ConPunto(std::string sql) {
    // The plain read binds the one parameter by position.
    const auto p = sql.find(":Valore");
    if (p != std::string::npos) sql.replace(p, 7, "?");
    return sql;
}

void BM_LetturaLinguetta(benchmark::State& state) {
    for (auto _ : state) Amb().righeLinguetta = LetturaSemplice(Amb().sqlLinguetta, {});
    state.counters["rows"] = Amb().righeLinguetta;
}
void BM_ListaLinguetta(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) n = ListaEditor(Amb().sqlLinguetta, nullptr);
    if (n != Amb().righeLinguetta) state.SkipWithError("different rows");
    state.counters["rows"] = n;
}
void BM_LetturaRicerca(benchmark::State& state) {
    const Istruzione& r = Amb().ricerca;
    for (auto _ : state) Amb().righeRicerca = LetturaSemplice(ConPunto(r.sql), r.parametri[0].valore.AsString());
    state.counters["rows"] = Amb().righeRicerca;
}
void BM_RicercaLista(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) n = ListaEditor(Amb().ricerca.sql, &Amb().ricerca);
    if (n != Amb().righeRicerca) state.SkipWithError("different rows");
    state.counters["rows"] = n;
}

BENCHMARK(BM_LetturaLinguetta)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ListaLinguetta)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_LetturaRicerca)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RicercaLista)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

class Rapporto : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        Ambiente& a = Amb();
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            const double s = r.real_accumulated_time / static_cast<double>(r.iterations);
            const std::string nome = r.benchmark_name();
            if (nome.rfind("BM_LetturaLinguetta", 0) == 0) a.letturaLinguetta = s;
            if (nome.rfind("BM_ListaLinguetta", 0) == 0) a.linguetta = s;
            if (nome.rfind("BM_LetturaRicerca", 0) == 0) a.letturaRicerca = s;
            if (nome.rfind("BM_RicercaLista", 0) == 0) a.ricercaLista = s;
        }
    }
};

void Stampa(const char* testo, double a, double b) {
    if (a > 0 && b > 0) std::printf("%-48s = %7.3f  (goal: within 1.5)\n", testo, a / b);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int esito = 0;
    try {
        CartellaBench cartella("bench_editor");
        Ambiente& a = Amb();
        a.listino = cartella() + "listino.sqlite";
        GeneraListino(a.listino, kForma);
        std::printf("List of %d codes, tab of %d codes\n", kForma.Codici(), kForma.codiciPerPiatta);
        a.db = std::make_unique<TBraskConnection>(false);
        a.db->SetConnectionString("Provider=sqlite;Database=" + a.listino);
        if (!a.db->ConnettiConProvider()) throw std::runtime_error("the list does not open");
        a.sqlLinguetta = TestoCodiciLinguetta({kForma.ValorePiatta(0)}, VersioneTabelleProgramma, "");
        Ricerca r;
        r.testo = kTesto;
        a.ricerca = IstruzioneRicerca(r, VersioneTabelleProgramma);

        Rapporto rapporto;
        benchmark::RunSpecifiedBenchmarks(&rapporto);
        std::printf("\n");
        Stampa("tab of 5,000 codes into the list / plain read", a.linguetta, a.letturaLinguetta);
        Stampa("search over 50,000 codes into the list / plain read", a.ricercaLista, a.letturaRicerca);
        a.db.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_editor: %s\n", e.what());
        Amb().db.reset();
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
