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
constexpr char kTesto[] = "*12*4*";  // a search that finds a few thousand codes

struct Ambiente {
    std::string listino;
    std::unique_ptr<TBraskConnection> db;
    std::unique_ptr<Sqlite> semplice;  // the plain reads' connection, opened once as the editor's is
    std::string sqlLinguetta;
    Istruzione ricerca;
    int righeLinguetta = 0, righeRicerca = 0;
};
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// The plain read: every row of sql (the parameter bound when given), three text columns copied.
int LetturaSemplice(const std::string& sql, const std::string& parametro) {
    const Sqlite& db = *Amb().semplice;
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
    Misura(state, [] { Amb().righeLinguetta = LetturaSemplice(Amb().sqlLinguetta, {}); });
    state.counters["rows"] = Amb().righeLinguetta;
}
void BM_ListaLinguetta(benchmark::State& state) {
    int n = 0;
    Misura(state, [&] { n = ListaEditor(Amb().sqlLinguetta, nullptr); });
    if (n != Amb().righeLinguetta) state.SkipWithError("different rows");
    state.counters["rows"] = n;
}
void BM_LetturaRicerca(benchmark::State& state) {
    const Istruzione& r = Amb().ricerca;
    Misura(state,
           [&] { Amb().righeRicerca = LetturaSemplice(ConPunto(r.sql), r.parametri[0].valore.AsString()); });
    state.counters["rows"] = Amb().righeRicerca;
}
void BM_RicercaLista(benchmark::State& state) {
    int n = 0;
    Misura(state, [&] { n = ListaEditor(Amb().ricerca.sql, &Amb().ricerca); });
    if (n != Amb().righeRicerca) state.SkipWithError("different rows");
    state.counters["rows"] = n;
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
        a.semplice = std::make_unique<Sqlite>(a.listino, SQLITE_OPEN_READWRITE);
        a.sqlLinguetta = TestoCodiciLinguetta({kForma.ValorePiatta(0)}, VersioneTabelleProgramma, "");
        Ricerca r;
        r.testo = kTesto;
        a.ricerca = IstruzioneRicerca(r, VersioneTabelleProgramma);

        Giri t({{"BM_LetturaLinguetta", BM_LetturaLinguetta, 20},
                {"BM_ListaLinguetta", BM_ListaLinguetta, 20},
                {"BM_LetturaRicerca", BM_LetturaRicerca, 20},
                {"BM_RicercaLista", BM_RicercaLista, 20}});
        t.Esegui();
        t.Stampa("tab of 5,000 codes into the list / plain read", "BM_ListaLinguetta", "BM_LetturaLinguetta",
                 "  (goal: within 1.5)");
        t.Stampa("search over 50,000 codes into the list / plain read", "BM_RicercaLista", "BM_LetturaRicerca",
                 "  (goal: within 1.5)");
        a.db.reset();
        a.semplice.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_editor: %s\n", e.what());
        Amb().db.reset();
        Amb().semplice.reset();
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
