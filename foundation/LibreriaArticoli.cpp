// The article library of the management system.
#include "foundation/LibreriaArticoli.h"

#include <cstdint>
#include <cstring>

#include "foundation/ValoriProcesso.h"
#include "sorvi/ComBase.h"
#include "foundation/Host.h"
#include "foundation/ULingueMot.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"
#include "platform/Libreria.h"

namespace sorvi {

namespace {

using DesArticoloFn = std::int32_t(SORVI_STDCALL*)(const char* codice, char* buffer);
using DesArticolo2Fn = std::int32_t(SORVI_STDCALL*)(const char* codice, const char* lingua, char* buffer);
using IsCodGestionaleFn = std::int32_t(SORVI_STDCALL*)(const char* codice);
using FiltroArticoloFn = std::int32_t(SORVI_STDCALL*)(const char* codice, std::int32_t dimensione, char* buffer);

// The buffers the entries write into.
constexpr std::size_t DimensioneDescrizione = 256;
// The filter buffer's size, handed to the filter entry together with a buffer of exactly that many
// bytes, so the library is told how far it may write.
constexpr std::int32_t DimensioneFiltro = 10001;
// The longest library name taken from the host variable.
constexpr std::size_t MaxNomeLibreria = 1024;

// The one shared state of the article library: the loaded module, where loading stands, and the
// four entry pointers, which are null until CaricaInOutDll finds them and again after
// ScaricaInOutDll.
struct LibreriaArticoli {
    Libreria lib;
    StatoInOutDll stato = StatoInOutDll::NonProvata;
    DesArticoloFn desArticolo = nullptr;
    DesArticolo2Fn desArticolo2 = nullptr;
    IsCodGestionaleFn isCodGestionale = nullptr;
    FiltroArticoloFn filtroArticolo = nullptr;
};

// A function-local static, built at its first use; every function here reaches the shared state
// through L().
LibreriaArticoli& L() {
    static LibreriaArticoli l;
    return l;
}

// Looks nome up in the loaded library and casts the address to the entry's pointer type;
// CaricaInOutDll and the callers take a null answer as a missing entry.
template <class Fn>
Fn Entrata(const char* nome) {
    return reinterpret_cast<Fn>(L().lib.Simbolo(nome));
}

// The longest language position with a column of its own (infaus.Descr1..Descr10).
constexpr std::size_t MaxLingueInfaus = 10;

// The text of a buffer of `dimensione` bytes the library wrote: up to its
// zero (at most its size), as UTF-8 whatever the library's encoding. A UTF-8
// text cut inside a character by the buffer loses that character; bytes that
// are no UTF-8 at all are taken as 8-bit text, so that what goes on inside is
// always UTF-8.
std::string TestoBuffer(const char* buffer, std::size_t dimensione, bool utf8) {
    // strnlen stops at dimensione, so a buffer the library filled to the brim without a closing
    // zero still ends at its size.
    const std::string grezzo(buffer, strnlen(buffer, dimensione));
    if (!utf8) return AnsiToUtf8(grezzo);
    std::string testo = grezzo;
    // A UTF-8 character is at most four bytes, so a cut leaves at most three bytes of it at the
    // end; trailing bytes with the high bit set are dropped while the text is still not UTF-8.
    // Example: "caffè" cut after the first byte of è ends in 0xC3; one pop leaves "caff", which is
    // UTF-8.
    for (int i = 0; i < 3 && !testo.empty() && !IsUtf8(testo) && (static_cast<unsigned char>(testo.back()) & 0x80);
         ++i)
        testo.pop_back();
    // When dropping did not help, the raw text, not the shortened one, goes the 8-bit way through
    // Utf8ToAnsi and AnsiToUtf8.
    return IsUtf8(testo) ? testo : AnsiToUtf8(Utf8ToAnsi(grezzo));
}


}  // namespace

bool CaricaInOutDll() {
    LibreriaArticoli& l = L();
    // Installed before any early return, so the unloader is in place whatever this call answers.
    if (!Moduli().ScaricaLibreriaArticoli) Moduli().ScaricaLibreriaArticoli = ScaricaInOutDll;
    // Once tried, the stored state answers without loading again; NonUsabile lasts until
    // ScaricaInOutDll or ReimpostaInOutDllPerProva sets NonProvata.
    if (l.stato != StatoInOutDll::NonProvata)
        return l.stato == StatoInOutDll::Testi8bit || l.stato == StatoInOutDll::TestiUtf8;
    // Set before the attempt, so every early return below leaves the library NonUsabile.
    l.stato = StatoInOutDll::NonUsabile;
    if (!HostAttivo()) return false;
    // A library kept loaded by an earlier try that lacked both description entries is reused
    // rather than loaded again.
    if (!l.lib.Caricata()) {
        const std::optional<std::string> testo = VariabileTesto("InOutDll");
        if (!testo) return false;
        // A file the host names: its own 8-bit bytes, as the host wrote them.
        const std::string nome = Utf8ToAnsi(*testo);
        // The length limit is measured on the 8-bit name, after conversion.
        if (nome.size() > MaxNomeLibreria) return false;
        if (!l.lib.Carica(nome)) {
            LogHost("InOutDll: impossibile caricare " + *testo + ": " + l.lib.Errore());
            return false;
        }
    }
    // The UTF-8 entry is preferred. TestiUtf8 survives only when both "_UTF8" entries exist: a
    // missing dammiDesArticolo2_UTF8 below drops the state to Testi8bit even when
    // dammiDesArticolo_UTF8 was found.
    l.stato = StatoInOutDll::TestiUtf8;
    l.desArticolo = Entrata<DesArticoloFn>("dammiDesArticolo_UTF8");
    if (!l.desArticolo) {
        l.stato = StatoInOutDll::Testi8bit;
        l.desArticolo = Entrata<DesArticoloFn>("dammiDesArticolo");
    }
    // Without either form of the description entry the library is unusable but stays loaded.
    if (!l.desArticolo) {
        l.stato = StatoInOutDll::NonUsabile;
        return false;
    }
    l.desArticolo2 = Entrata<DesArticolo2Fn>("dammiDesArticolo2_UTF8");
    if (!l.desArticolo2) {
        l.desArticolo2 = Entrata<DesArticolo2Fn>("dammiDesArticolo2");
        l.stato = StatoInOutDll::Testi8bit;
    }
    // Optional entries: a null here is tested by IsCodGestionale, FiltroArticolo and
    // OffreIsCodGestionale.
    l.isCodGestionale = Entrata<IsCodGestionaleFn>("IsCodGestionale");
    l.filtroArticolo = Entrata<FiltroArticoloFn>("dammiFiltroArticolo");
    return true;
}

void ScaricaInOutDll() {
    LibreriaArticoli& l = L();
    // With nothing loaded the state is left alone, so a lasting NonUsabile survives this call.
    if (!l.lib.Caricata()) return;
    l.stato = StatoInOutDll::NonProvata;
    l.desArticolo = nullptr;
    l.desArticolo2 = nullptr;
    l.isCodGestionale = nullptr;
    l.filtroArticolo = nullptr;
    l.lib.Scarica();
}

StatoInOutDll StatoLibreriaArticoli() { return L().stato; }

std::string DesArticolo(const std::string& codice) {
    if (!CaricaInOutDll()) return {};
    // Zero-filled, so an answer shorter than the buffer always ends at a zero; a zero result from
    // the entry means the code is unknown.
    char buffer[DimensioneDescrizione] = {};
    if (L().desArticolo(Utf8ToAnsi(codice).c_str(), buffer) == 0) return {};
    return Trim(TestoBuffer(buffer, DimensioneDescrizione, L().stato == StatoInOutDll::TestiUtf8));
}

std::string DesArticolo2(const std::string& codice, const std::string& lingua) {
    if (!CaricaInOutDll() || !L().desArticolo2) return {};
    char buffer[DimensioneDescrizione] = {};
    if (L().desArticolo2(Utf8ToAnsi(codice).c_str(), Utf8ToAnsi(lingua).c_str(), buffer) == 0) return {};
    const bool utf8 = L().stato == StatoInOutDll::TestiUtf8;
    const std::string testo = TestoBuffer(buffer, DimensioneDescrizione, utf8);
    return utf8 ? Trim(testo) : testo;
}

bool DescrizioniLingue(const std::string& codice, const TLingue& lingue, std::vector<std::string>& lista) {
    lista.clear();
    bool qualcuna = false;
    // One line is appended for every language before its description is asked, so lista[i-1]
    // always belongs to language i even when that description is empty.
    for (int i = 1; i <= lingue.ContaLingue(); ++i) {
        lista.emplace_back();
        std::string des = DesArticolo2(codice, lingue.GetCodiceGest(i));
        if (des.empty()) continue;
        lista.back() = std::move(des);
        qualcuna = true;
    }
    return qualcuna;
}

std::string FiltroArticolo(const std::string& codice) {
    if (!CaricaInOutDll() || !L().filtroArticolo) return {};
    std::vector<char> buffer(DimensioneFiltro, '\0');
    if (L().filtroArticolo(Utf8ToAnsi(codice).c_str(), DimensioneFiltro, buffer.data()) == 0) return {};
    // The filter entry has no UTF-8 form: its 8-bit text is converted here, at the edge.
    return AnsiToUtf8(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
}

bool IsCodGestionale(const std::string& codice) {
    if (!CaricaInOutDll() || !L().isCodGestionale) return false;
    return L().isCodGestionale(Utf8ToAnsi(codice).c_str()) != 0;
}

bool OffreIsCodGestionale() { return CaricaInOutDll() && L().isCodGestionale; }

void AggiornaDescrizioniInfaus(std::unique_ptr<TBraskQuery2> Q, const std::string& codice, const TLingue& lingue) {
    std::vector<std::string> lista;
    // Nothing is done with Q when no language has a description, so no infaus row is made for such
    // an article.
    if (!Q || !Q->SQL() || !DescrizioniLingue(codice, lingue, lista)) return;
    // Only positions with a column of their own are written.
    std::vector<std::pair<std::size_t, std::string>> descrizioni;
    // Lines past the tenth have no column; lista[i] goes to Descr(i+1). Example: descriptions only
    // for languages 2 and 5 give the pairs (2, …) and (5, …).
    for (std::size_t i = 0; i < lista.size() && i < MaxLingueInfaus; ++i)
        if (!lista[i].empty()) descrizioni.emplace_back(i + 1, lista[i]);
    if (descrizioni.empty()) return;

    TBraskQuery2& q = *Q;
    q.Close();
    q.ClearParams();
    q.SQL()->SetText("select Codice from infaus where Codice = :Codice");
    q.SetParamByName("Codice", codice);
    // No row for the code: one is inserted with Modello '_' so that the update below has a row to
    // change.
    if (!q.preparaQuery0()) {
        q.Close();
        q.ClearParams();
        q.SQL()->SetText("insert into infaus (Codice, Modello) values (:Codice,'_' )");
        q.SetParamByName("Codice", codice);
        if (!q.EseguiSQL(false)) throw EDatabaseError("Impossibile inserire in infaus il codice " + codice);
    }
    q.Close();
    q.ClearParams();
    q.SQL()->Clear();
    q.SQL()->Add("update infaus set ");
    // Only non-empty columns are set; with the example above the lines read "update infaus set ",
    // "Descr2= :Descr2", " , Descr5= :Descr5", "where Codice=:Codice".
    for (std::size_t k = 0; k < descrizioni.size(); ++k) {
        const std::string n = std::to_string(descrizioni[k].first);
        q.SQL()->Add((k == 0 ? "" : " , ") + std::string("Descr") + n + "= :Descr" + n);
    }
    q.SQL()->Add("where Codice=:Codice");
    for (const auto& [posizione, testo] : descrizioni) q.SetParamByName("Descr" + std::to_string(posizione), testo);
    q.SetParamByName("Codice", codice);
    if (!q.EseguiSQL(false)) throw EDatabaseError("Impossibile aggiornare le descrizioni di " + codice);
}

// ScaricaInOutDll does nothing when no library is loaded, so the state is reset here too,
// forgetting a NonUsabile left by a missing host variable or a failed load.
void ReimpostaInOutDllPerProva() {
    ScaricaInOutDll();
    L().stato = StatoInOutDll::NonProvata;
}

}  // namespace sorvi
