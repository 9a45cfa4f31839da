// The stand-in generic-prices library: one process-wide ICovantri over a
// table of entries set by tests (CovantriControllo.h), recording every call.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sorvi/ICovantri.h"
#include "host/covantri/CovantriControllo.h"

namespace sorvi::covantri {

namespace {

// One entry of the table, found by its position through Elemento and by its codice through
// AggiornaPrezzi.
struct Voce {
    std::string codice;
    std::u16string descrizione;
    double prezzo;
    std::u16string valore;
};

// A null pointer is recorded and compared as "(nil)", so TipoSostituzione with a null codice
// matches a substitution set for the code "(nil)".
std::string Testo(const char* s) { return s ? std::string(s) : std::string("(nil)"); }

// Copies testo into buf of dimensione units, cut so that the zero fits.
template <class C>
void Copia(std::basic_string_view<C> testo, C* buf, std::size_t dimensione) {
    // For example, a 10-unit text into a buffer of dimensione 4 copies 3 units and puts the zero
    // at buf[3].
    const std::size_t n = std::min(testo.size(), dimensione - 1);
    std::copy_n(testo.data(), n, buf);
    buf[n] = C{};
}

class Covantri final : public ICovantri, public ControlloCovantri {
public:
    // ---- ICovantri
    HRESULT SORVI_STDCALL QueryInterface(const GUID&, void** obj) override {
        // Every GUID is refused: obj, when given, is cleared and E_NOINTERFACE answered.
        if (obj) *obj = nullptr;
        return E_NOINTERFACE;
    }
    // The count only feeds Riferimenti: Release stops at zero and never frees the object, which
    // lives for the whole process.
    ULONG SORVI_STDCALL AddRef() override { return static_cast<ULONG>(++ref_); }
    ULONG SORVI_STDCALL Release() override {
        if (ref_ > 0) --ref_;
        return static_cast<ULONG>(ref_);
    }
    // The reserved entries only record the call and answer 0.
    std::int32_t SORVI_STDCALL Riservato3() override { return Registra("Riservato3", {}), 0; }
    std::int32_t SORVI_STDCALL Riservato4() override { return Registra("Riservato4", {}), 0; }
    std::int32_t SORVI_STDCALL Riservato5() override { return Registra("Riservato5", {}), 0; }

    // The call is recorded with "list" or "0" in place of the list. Without a list it answers 0,
    // otherwise 1, whether or not any code matched.
    std::int32_t SORVI_STDCALL AggiornaPrezzi(const char* Fascia, ISorviCodici* codici) override {
        Registra("AggiornaPrezzi", {Testo(Fascia), codici ? "list" : "0"});
        if (!codici) return 0;
        for (std::int32_t i = 0; i < codici->Count(); ++i) {
            const std::string cod = Testo(codici->Codice(i));
            auto e = std::find_if(elementi_.begin(), elementi_.end(),
                                  [&](const Voce& x) { return x.codice == cod; });
            // A code without an entry keeps whatever price the list already had; with several
            // entries for one code, the first in the table gives the price.
            if (e != elementi_.end()) codici->SettaPrezzo(i, e->prezzo);
        }
        return 1;
    }

    std::int32_t SORVI_STDCALL Conta() override {
        Registra("Conta", {});
        return static_cast<std::int32_t>(elementi_.size());
    }

    std::int32_t SORVI_STDCALL Elemento(std::int32_t i, char* codice, char16_t* descrizione, double* prezzo,
                                        char16_t* valore) override {
        Registra("Elemento", {std::to_string(i)});
        // An index outside the table answers 0 and leaves every buffer untouched; any null buffer
        // is skipped, and texts are cut to the sizes the interface fixes.
        if (i < 0 || static_cast<std::size_t>(i) >= elementi_.size()) return 0;
        const auto& e = elementi_[static_cast<std::size_t>(i)];
        if (codice) Copia<char>(e.codice, codice, DimCodiceCovantri);
        if (descrizione) Copia<char16_t>(e.descrizione, descrizione, DimTestoCovantri);
        if (prezzo) *prezzo = e.prezzo;
        if (valore) Copia<char16_t>(e.valore, valore, DimTestoCovantri);
        return 1;
    }

    std::int32_t SORVI_STDCALL TipoSostituzione(const char* codice, char* testo) override {
        Registra("TipoSostituzione", {Testo(codice)});
        const std::string cod = Testo(codice);
        // ImpostaSostituzione appends, so when a code is set twice the first text set is the one
        // answered.
        for (const auto& [c, t] : sostituzioni_)
            if (c == cod) {
                if (testo) Copia<char>(t, testo, DimSostituzioneCovantri);
                return 1;
            }
        return 0;
    }

    // ---- ControlloCovantri
    void Azzera() override {
        // Back to a fresh object's state, except the reference count, which is left as it is.
        elementi_.clear();
        sostituzioni_.clear();
        chiamate_.clear();
        consentita_ = true;
    }
    void ConsentiInterfaccia(bool consentita) override { consentita_ = consentita; }
    void AggiungiElemento(const std::string& codice, const std::u16string& descrizione, double prezzo,
                          const std::u16string& valore) override {
        elementi_.push_back({codice, descrizione, prezzo, valore});
    }
    void ImpostaSostituzione(const std::string& codice, const std::string& testo) override {
        sostituzioni_.emplace_back(codice, testo);
    }
    // A copy, so the caller's list does not change with later calls.
    std::vector<ChiamataCovantri> Chiamate() const override { return chiamate_; }
    void AzzeraChiamate() override { chiamate_.clear(); }
    std::int32_t Riferimenti() const override { return ref_; }

    // get_InstanceByName: 0 and the interface (counted) for "ICovantri" while allowed.
    std::int32_t Istanza(const char* nome, void** intf) {
        // The request is recorded before the arguments are checked, so refused requests show up
        // too.
        Registra("get_InstanceByName", {Testo(nome)});
        if (!intf) return -1;
        *intf = nullptr;
        // On refusal *intf stays null and no reference is counted; AddRef runs only when the
        // interface is handed out.
        if (!consentita_ || !nome || std::strcmp(nome, "ICovantri") != 0) return -1;
        AddRef();
        *intf = static_cast<ICovantri*>(this);
        return 0;
    }

private:
    // Every call is logged in order, its arguments as text, until Azzera or AzzeraChiamate clears
    // the log.
    void Registra(std::string operazione, std::vector<std::string> argomenti) {
        chiamate_.push_back({std::move(operazione), std::move(argomenti)});
    }

    std::int32_t ref_ = 0;
    bool consentita_ = true;
    std::vector<Voce> elementi_;
    std::vector<std::pair<std::string, std::string>> sostituzioni_;
    std::vector<ChiamataCovantri> chiamate_;
};

// Never destroyed: callers may release their references at any point of the
// program's end.
Covantri& C() {
    static Covantri* c = new Covantri();
    return *c;
}

}  // namespace

}  // namespace sorvi::covantri

SORVI_EXPORT std::int32_t get_InstanceByName(const char* nome, void** intf) {
    return sorvi::covantri::C().Istanza(nome, intf);
}

// Tests reach the same single object as get_InstanceByName, through its control interface.
SORVI_EXPORT sorvi::ControlloCovantri* CovantriControllo() { return &sorvi::covantri::C(); }
