// Ratios that hold on a shared machine. A program's benchmarks run in
// rounds: each round runs every step once, one after the other, in the order
// given, and the next round in the reverse order, so that an operation and
// its baseline always run close together in time and a load that comes and
// goes weighs on both alike. A ratio is taken within each round; its median
// over the rounds is printed with its spread (the middle half of the
// rounds), so that a round hit by a burst of load moves it little.
//
// Each step times itself with a Cronometro (Misura), which leaves out the
// time the program waited for a processor that other programs held: on a
// machine shared with builds, that wait is most of the noise of a real-time
// measure, and on a quiet machine it is nil.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvi::bench {

// A stopwatch of the time a piece of work takes on a machine of its own: the
// real time elapsed less the time the calling thread spent runnable but
// waiting for a processor (the kernel's run-queue delay); plain real time
// where the kernel does not tell that delay.
class Cronometro {
public:
    Cronometro() : inizio_(Ora()) {}
    double Secondi() const { return Ora() - inizio_; }

    // Seconds of a clock that stops while the thread waits for a processor.
    static double Ora() {
        const double reale = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        return reale - Attesa();
    }

private:
    // The thread's run-queue delay so far, in seconds (the second field of its schedstat).
    static double Attesa() {
        thread_local const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        char buf[96];
        const ssize_t n = fd < 0 ? -1 : ::pread(fd, buf, sizeof buf - 1, 0);
        if (n <= 0) return 0;
        buf[n] = '\0';
        char* fine = nullptr;
        std::strtoull(buf, &fine, 10);  // time on a processor
        return static_cast<double>(std::strtoull(fine, nullptr, 10)) * 1e-9;
    }

    double inizio_;
};

// Runs lavoro once for each iteration of state, timing it with a Cronometro;
// prepara runs before it, untimed.
template <class Prepara, class Lavoro>
void Misura(benchmark::State& state, Prepara&& prepara, Lavoro&& lavoro) {
    for (auto _ : state) {
        prepara();
        const Cronometro c;
        lavoro();
        state.SetIterationTime(c.Secondi());
    }
}
template <class Lavoro>
void Misura(benchmark::State& state, Lavoro&& lavoro) {
    Misura(state, [] {}, lavoro);
}

// One step of every round: the benchmark function (timed through Misura),
// its iterations in a round, the unit it is shown in, and its argument, if
// any: the step is then named nome + "/" + the argument.
struct Passo {
    std::string nome;
    void (*fn)(benchmark::State&);
    benchmark::IterationCount iterazioni = 1;
    benchmark::TimeUnit unita = benchmark::kMillisecond;
    std::optional<std::int64_t> argomento = std::nullopt;
};

// A ratio over the rounds in which both of its steps ran.
struct Rapporto {
    double mediana = 0, basso = 0, alto = 0;  // basso..alto: the middle half of the rounds
    int giri = 0;
};

// Prints "testo = valore" followed by coda.
inline void StampaValore(const char* testo, double valore, const std::string& coda) {
    std::printf("%-52s = %7.3f%s\n", testo, valore, coda.c_str());
}

// Prints "testo = valore  (goal: within meta)" and, when the goal is missed,
// where the remaining time goes (from a profile of the measured step).
inline void StampaMeta(const char* testo, double valore, const std::string& coda, double meta, const char* dove) {
    char obiettivo[48];
    std::snprintf(obiettivo, sizeof obiettivo, "  (goal: within %g)", meta);
    StampaValore(testo, valore, coda + obiettivo);
    if (valore > meta) std::printf("    remaining: %s\n", dove);
}

// The rounds of a program's steps, registered with the library at
// construction; also the reporter that prints each run and keeps its time.
class Giri : public benchmark::ConsoleReporter {
public:
    static constexpr int kGiri = 9;

    explicit Giri(const std::vector<Passo>& passi, int giri = kGiri) {
        for (int g = 1; g <= giri; ++g) {
            const bool rovescio = g % 2 == 0;
            for (std::size_t i = 0; i < passi.size(); ++i) Registra(passi[rovescio ? passi.size() - 1 - i : i], g);
        }
    }

    // Runs every round (the library's --benchmark_filter applies), then leaves a blank line.
    void Esegui() {
        benchmark::RunSpecifiedBenchmarks(this);
        std::printf("\n");
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = giro_.find(r.run_name.function_name);
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration || it == giro_.end()) continue;
            const std::string passo = it->second.first + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            secondi_[passo][it->second.second] = r.real_accumulated_time / static_cast<double>(r.iterations);
        }
    }

    // The seconds per iteration of step passo ("nome" or "nome/argument"):
    // the median over the rounds; 0 when it did not run.
    double Secondi(const std::string& passo) const {
        const auto it = secondi_.find(passo);
        if (it == secondi_.end()) return 0;
        std::vector<double> v;
        for (const auto& [giro, s] : it->second) v.push_back(s);
        return Quantile(v, 0.5);
    }

    // The ratio a/b of the steps a and b, taken in each round where both
    // ran; none when there was no such round.
    std::optional<Rapporto> Confronta(const std::string& a, const std::string& b) const {
        const auto ia = secondi_.find(a), ib = secondi_.find(b);
        if (ia == secondi_.end() || ib == secondi_.end()) return std::nullopt;
        std::vector<double> v;
        for (const auto& [giro, s] : ia->second)
            if (const auto j = ib->second.find(giro); j != ib->second.end() && s > 0 && j->second > 0)
                v.push_back(s / j->second);
        if (v.empty()) return std::nullopt;
        return Rapporto{Quantile(v, 0.5), Quantile(v, 0.25), Quantile(v, 0.75), static_cast<int>(v.size())};
    }

    // Prints the median ratio a/b with its spread and nota; nothing when it was not measured.
    void Stampa(const char* testo, const std::string& a, const std::string& b, const char* nota = "") const {
        if (const auto r = Confronta(a, b)) StampaValore(testo, r->mediana, Spread(*r) + nota);
    }
    // The same against a goal, saying where the time goes when the median misses it.
    void StampaObiettivo(const char* testo, const std::string& a, const std::string& b, double meta,
                         const char* dove) const {
        if (const auto r = Confronta(a, b)) StampaMeta(testo, r->mediana, Spread(*r), meta, dove);
    }

private:
    void Registra(const Passo& p, int giro) {
        const std::string nome = p.nome + "/giro:" + std::to_string(giro);
        giro_[nome] = {p.nome, giro};
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(nome.c_str(), p.fn);
        b->Unit(p.unita);
        if (p.argomento) b->Arg(*p.argomento);
        b->Iterations(p.iterazioni)->UseManualTime();
    }

    // The value at fraction q of v (0.5: the median), between neighbours.
    static double Quantile(std::vector<double> v, double q) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const double pos = q * static_cast<double>(v.size() - 1);
        const auto i = static_cast<std::size_t>(pos);
        const double resto = pos - static_cast<double>(i);
        return i + 1 < v.size() ? v[i] * (1 - resto) + v[i + 1] * resto : v[i];
    }
    static std::string Spread(const Rapporto& r) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "  (middle half %.3f-%.3f, %d rounds)", r.basso, r.alto, r.giri);
        return buf;
    }

    std::map<std::string, std::pair<std::string, int>> giro_;  // registered name -> step, round
    std::map<std::string, std::map<int, double>> secondi_;     // step -> round -> seconds per iteration
};

}  // namespace sorvi::bench
