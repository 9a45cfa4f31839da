// The tab tree on a generated list of 50,000 codes in about 2,000 tabs three
// levels deep, with 200,000 links: the whole load against plain reads with the
// SQLite C API of the same rows (the loader's own statements replayed, and
// each row of the tables once); the search of every code against a plain read
// of the codes' fields; the filtered walk of a 5,000-code tab against the
// plain read of the codes it shows.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "ListinoBench.h"
#include "browser/USorviCodici.h"
#include "browser/filtroNew.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"

using namespace sorvi;
using namespace sorvi::bench;

namespace {

// 9 primary values with 13 first-level and 16 second-level values (5,000
// codes each) and one flat primary value with 5,000 codes.
constexpr FormaListino kForma{9, 13, 16, 5000, 1, 5000, 4};

// The model filter of the walk and the characteristic filter applied to the flat tab.
constexpr const char* kModello = "MODA";
const int kValoreFiltro = ValoreFiltro(kCarFiltro, 2);

struct Ambiente {
    std::string listino;
    std::string queryPrincipale;  // the loader's main statement, as it runs on this list
    std::vector<std::string> istruzioni;  // every statement of a load, parameters in place
    std::unique_ptr<TGestore> gestore;  // loaded once, for the search and the walk
    std::int32_t idPiatta = -1;         // the flat tab's id
    int visibiliAttesi = 0;
    int trovatiAttesi = 0;  // the codes whose model part passes the model filter
};
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

std::unique_ptr<TGestore> NuovoGestore() {
    return std::make_unique<TGestore>(nullptr, false, false, SorgentiListini{});
}

int ContaLinguette(const TGestore& g) {
    int n = 0;
    std::function<void(const TVistiSec&)> sotto = [&](const TVistiSec& s) {
        ++n;
        for (const auto& f : s.Figli()) sotto(*f);
    };
    for (const auto& p : g.Primarie()) {
        ++n;
        for (const auto& f : p->Figli()) sotto(*f);
    }
    return n;
}

void Fallisci(benchmark::State& state, const std::string& perche) { state.SkipWithError(perche.c_str()); }

// The statements a load runs, replayed in order on a new connection: every
// row of each read, every column.
void BM_LetturaIstruzioni(benchmark::State& state) {
    const Ambiente& a = Amb();
    long righe = 0, byte = 0;
    Misura(state, [&] {
        Sqlite db(a.listino, SQLITE_OPEN_READONLY);
        righe = 0;
        for (const std::string& sql : a.istruzioni) righe += LeggiRighe(db, sql, byte);
    });
    benchmark::DoNotOptimize(byte);
    state.counters["statements"] = static_cast<double>(a.istruzioni.size());
    state.counters["rows"] = static_cast<double>(righe);
}

// The rows the load builds the tree from, each read once: the main statement
// (every column), the links of the sub-tab levels, the values, the
// further-characteristic links and the ordering rows.
void BM_LetturaRighe(benchmark::State& state) {
    const Ambiente& a = Amb();
    long righe = 0, byte = 0;
    Misura(state, [&] {
        Sqlite db(a.listino, SQLITE_OPEN_READONLY);
        righe = LeggiRighe(db, a.queryPrincipale, byte);
        righe += LeggiRighe(db, "select CodValori, Codice from legami where CodCaratt > 100", byte);
        righe += LeggiRighe(db, "select * from valori", byte);
        righe += LeggiRighe(db, "select CodValore, CodCaratt from ragni2", byte);
        righe += LeggiRighe(db, "select ValPri, ValSec, Codice, Ordine from OrdineCodici", byte);
    });
    benchmark::DoNotOptimize(byte);
    state.counters["rows"] = static_cast<double>(righe);
}

// The container's load: the manager made from the host's lists, every list
// opened and its tree read. The tree is checked and freed outside the timing.
void BM_Caricamento(benchmark::State& state) {
    std::unique_ptr<TGestore> g;
    const auto controlla = [&] {
        if (g && (g->ContaDMMain() != 1 || ContaLinguette(*g) != kForma.Linguette()))
            Fallisci(state, "the tree has " + std::to_string(ContaLinguette(*g)) + " tabs, expected " +
                                std::to_string(kForma.Linguette()));
        g.reset();
    };
    Misura(state, controlla, [&] {
        g = NuovoGestore();
        g->ripristina_da_database();
    });
    controlla();
}

// The fields of every code that a search result carries, read once.
void BM_LetturaCodici(benchmark::State& state) {
    const Ambiente& a = Amb();
    long byte = 0;
    Misura(state, [&] {
        Sqlite db(a.listino, SQLITE_OPEN_READONLY);
        LeggiRighe(db,
                   "select c.Codice, c.DescrEstesa, c.Filtro, c.Attributo, c.Generico, i.User1, i.User2, i.User3, "
                   "i.User4, i.User5, i.TipoFoto, i.TipoSchedaTecnica, i.Descr1, i.Descr2, i.Descr3, i.Descr4, "
                   "i.Descr5, i.Descr6, i.Descr7, i.Descr8, i.Descr9, i.Descr10, ic.Azioni from composti c "
                   "left join infaus i on i.Codice = c.Codice left join infcomp ic on ic.Codice = c.Codice",
                   byte);
    });
    benchmark::DoNotOptimize(byte);
}

// FindCodici("*"): every code of every tab without sub-tabs that the model
// filter lets through, into a new result list.
void BM_FindCodici(benchmark::State& state) {
    TGestore& g = *Amb().gestore;
    TSorviCodici* r = nullptr;
    // The result is counted and released outside the timing.
    const auto rilascia = [&] {
        if (r && r->Conta() != Amb().trovatiAttesi) Fallisci(state, "found " + std::to_string(r->Conta()) + " codes");
        if (r) r->Release();
        r = nullptr;
    };
    Misura(state, rilascia, [&] {
        r = TSorviCodici::Crea(nullptr);
        g.FindCodici(r, "*", false);
    });
    rilascia();
}

// The codes of the flat tab that the model and characteristic filters let through.
void BM_LetturaGiro(benchmark::State& state) {
    const Ambiente& a = Amb();
    long byte = 0, righe = 0;
    const std::string sql =
        "select c.Codice, c.DescrEstesa, c.Filtro from legami l "
        "inner join legami f on f.Codice = l.Codice and f.CodCaratt = " +
        std::to_string(kCarFiltro) + " and f.CodValori = " + std::to_string(kValoreFiltro) +
        " inner join composti c on c.Codice = l.Codice where l.CodCaratt = 1 and l.CodValori = " +
        std::to_string(kForma.ValorePiatta(0)) + " and instr(c.Filtro, '" + kModello + "') > 0";
    Misura(state, [&] {
        Sqlite db(a.listino, SQLITE_OPEN_READONLY);
        righe = LeggiRighe(db, sql, byte);
    });
    benchmark::DoNotOptimize(byte);
    if (righe != a.visibiliAttesi) Fallisci(state, "the plain read found " + std::to_string(righe) + " codes");
}

// The container's walk over the flat tab: settaAtt, iteraStartAtt, iteraOKAtt / iteraAtt.
void BM_GiroFiltrato(benchmark::State& state) {
    TGestore& g = *Amb().gestore;
    int visibili = 0;
    Misura(state, [&] {
        visibili = 0;
        g.settaAtt(Amb().idPiatta, -1, "");
        g.iteraStartAtt(true);
        while (g.iteraOKAtt()) {
            TCodMdl* cm = nullptr;
            bool vis = false;
            g.iteraAtt(cm, vis);
            if (vis) ++visibili;
        }
    });
    if (visibili != Amb().visibiliAttesi) Fallisci(state, "the walk showed " + std::to_string(visibili) + " codes");
}

// Every statement that runs on db, parameters in place.
int Traccia(unsigned, void* contesto, void* p, void*) {
    auto* a = static_cast<Ambiente*>(contesto);
    auto* st = static_cast<sqlite3_stmt*>(p);
    if (char* sql = sqlite3_expanded_sql(st)) {
        a->istruzioni.push_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

// Records the statements of one load of the list into the new manager g.
void RegistraIstruzioni(TGestore& g) {
    TDMMain& dm = *g.GetDMMain(0);
    if (!dm.Connetti()) throw std::runtime_error("the list does not open");
    sqlite3* handle = dm.GetDatabase().HandleSqlite();
    if (!handle) throw std::runtime_error("the list is not an open SQLite list");
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, Traccia, &Amb());
    std::int32_t id = -1;
    g.ripristina_da_tab_new(0, id, dm);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
}

// The resident memory of the process, in bytes, after returning freed memory to the system.
double Residente() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pagine = 0, residenti = 0;
    statm >> pagine >> residenti;
    return static_cast<double>(residenti) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The bytes of the rows of sql as the database hands them over: text and
// blob lengths, 8 for each number.
double ByteRighe(const std::string& listino, const std::string& sql) {
    Sqlite db(listino, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = db.Prepara(sql);
    double byte = 0;
    const int nc = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < nc; ++c) {
            const int t = sqlite3_column_type(st, c);
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) byte += 8;
            else if (t != SQLITE_NULL) byte += sqlite3_column_bytes(st, c);
        }
    sqlite3_finalize(st);
    return byte;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int esito = 0;
    try {
        CartellaBench cartella("bench_albero");
        Ambiente& a = Amb();
        a.listino = cartella() + "listino.sqlite";
        auto inizio = std::chrono::steady_clock::now();
        GeneraListino(a.listino, kForma);
        std::printf("List of %d codes in %d tabs, %d links: %.0f MB, generated in %.1f s\n", kForma.Codici(),
                    kForma.Linguette(), kForma.Codici() * 4,
                    static_cast<double>(std::filesystem::file_size(a.listino)) / 1e6, Secondi(inizio));

        HostBench host;
        host.Listino(a.listino);
        host.Motore().ImpostaTesto("LST_FILTRO", kModello);
        inizio = std::chrono::steady_clock::now();
        const double residentePrima = Residente();
        a.gestore = NuovoGestore();
        a.gestore->ripristina_da_database();
        const double crescita = Residente() - residentePrima;
        host.NessunMessaggio();
        std::printf("First load (cold statements): %.2f s\n", Secondi(inizio));
        a.queryPrincipale = a.gestore->ComponiQueryListino(*a.gestore->GetDMMain(0));
        const double byteRighe = ByteRighe(a.listino, a.queryPrincipale);
        std::printf("Loaded tree: resident growth %.1f MB, rows it holds %.1f MB\n", crescita / 1e6, byteRighe / 1e6);
        RegistraIstruzioni(*NuovoGestore());
        for (const auto& p : a.gestore->Primarie())
            if (p->ValPri() == kForma.ValorePiatta(0)) a.idPiatta = p->getIdPri();
        a.gestore->AggAttFil(kCarFiltro, kValoreFiltro, "Filtro 4", "F4-2");
        for (int codice = 0; codice < kForma.Codici(); ++codice)
            if (std::string(ModelloCodice(codice)).find(kModello) != std::string::npos) ++a.trovatiAttesi;
        // Codes of the flat tab: model "MODA" on every other code, filter value on every eighth.
        for (int k = 0; k < kForma.codiciPerPiatta; ++k) {
            const int codice = kForma.primarie * kForma.codiciPerPrimaria + k;
            const std::string modello = ModelloCodice(codice);
            if (codice % ValoriFiltro(kCarFiltro) == 2 && modello.find(kModello) != std::string::npos)
                ++a.visibiliAttesi;
        }

        // The load between its two baselines; the search and the walk each beside theirs.
        Giri t({{"BM_LetturaIstruzioni", BM_LetturaIstruzioni, 2},
                {"BM_Caricamento", BM_Caricamento, 2},
                {"BM_LetturaRighe", BM_LetturaRighe, 2},
                {"BM_LetturaCodici", BM_LetturaCodici, 3},
                {"BM_FindCodici", BM_FindCodici, 10},
                {"BM_LetturaGiro", BM_LetturaGiro, 20, benchmark::kMicrosecond},
                {"BM_GiroFiltrato", BM_GiroFiltrato, 500, benchmark::kMicrosecond}});
        t.Esegui();
        host.NessunMessaggio();
        const char* costruzione =
            "making the code objects from the main statement's rows (their texts packed, the technical numbers "
            "formatted), the sub-tab levels' links and case-blind code sets, one sub-value statement per "
            "value with sub-tabs";
        t.StampaObiettivo("load / plain read of the load's statements", "BM_Caricamento", "BM_LetturaIstruzioni", 1.2,
                          costruzione);
        t.StampaObiettivo("load / plain read of each row once", "BM_Caricamento", "BM_LetturaRighe", 1.3, costruzione);
        // Measured once, at the first load.
        StampaMeta("tree resident growth / bytes of its rows", crescita / byteRighe, "", 2.5,
                   "the code objects (~100 bytes each), their packed texts (~90 bytes) and the tabs' code "
                   "lists (8 bytes per code in each tab that lists it)");
        t.Stampa("FindCodici(\"*\") / plain read of the codes", "BM_FindCodici", "BM_LetturaCodici");
        t.Stampa("filtered walk / plain read of its codes", "BM_GiroFiltrato", "BM_LetturaGiro");
        a.gestore.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_albero: %s\n", e.what());
        Amb().gestore.reset();
        esito = 1;
    }
    benchmark::Shutdown();
    return esito;
}
