// The stand-in article library: the filter entry points of the tab manager,
// answering what the test set through the control entry.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "foundation/ComBase.h"
#include "host/inoutdll/InOutDllControllo.h"

namespace sorvi::inoutdll {

namespace {

// The attribute buffer the caller passes holds 1025 bytes.
constexpr std::size_t DimensioneAttributo = 1025;

class Stato final : public ControlloInOutDll {
public:
    void Azzera() override {
        std::lock_guard l(m_);
        risposta_ = 1;
        perCodice_.clear();
        attributi_.clear();
        chiamate_.clear();
    }
    void ImpostaRisposta(std::int32_t r) override {
        std::lock_guard l(m_);
        risposta_ = r;
    }
    void ImpostaRispostaCodice(const std::string& cod, std::int32_t r) override {
        std::lock_guard l(m_);
        perCodice_[cod] = r;
    }
    void ImpostaAttributo(const std::string& cod, const std::string& a) override {
        std::lock_guard l(m_);
        attributi_[cod] = a;
    }
    std::vector<ChiamataFiltro> Chiamate() const override {
        std::lock_guard l(m_);
        return chiamate_;
    }
    void AzzeraChiamate() override {
        std::lock_guard l(m_);
        chiamate_.clear();
    }

    // Records the call and answers for cod; writes the attribute when attr is given.
    std::int32_t Chiama(const char* entrata, const char* grp, const char* grp2, const char* cod, char* attr) {
        std::lock_guard l(m_);
        ChiamataFiltro c{entrata, grp ? grp : "", grp2 ? grp2 : "", cod ? cod : "", false};
        if (attr) {
            c.attrVuoto = attr[0] == '\0';
            const auto a = attributi_.find(c.cod);
            if (a != attributi_.end()) {
                const std::size_t n = std::min(a->second.size(), DimensioneAttributo - 1);
                std::memcpy(attr, a->second.data(), n);
                attr[n] = '\0';
            }
        }
        chiamate_.push_back(c);
        const auto r = perCodice_.find(c.cod);
        return r == perCodice_.end() ? risposta_ : r->second;
    }

private:
    mutable std::mutex m_;
    std::int32_t risposta_ = 1;
    std::map<std::string, std::int32_t> perCodice_;
    std::map<std::string, std::string> attributi_;
    std::vector<ChiamataFiltro> chiamate_;
};

Stato& S() {
    static Stato s;
    return s;
}

}  // namespace

}  // namespace sorvi::inoutdll

SORVI_EXPORT sorvi::ControlloInOutDll* InOutDllControllo() { return &sorvi::inoutdll::S(); }

#if INOUTDLL_ENTRATE >= 3
SORVI_EXPORT std::int32_t SORVI_STDCALL OkFiltroDaDll3(const char* grp, const char* grp2, const char* cod,
                                                      char* attr) {
    return sorvi::inoutdll::S().Chiama("OkFiltroDaDll3", grp, grp2, cod, attr);
}
#endif

#if INOUTDLL_ENTRATE >= 2
SORVI_EXPORT std::int32_t SORVI_STDCALL OkFiltroDaDll2(const char* grp, const char* grp2, const char* cod) {
    return sorvi::inoutdll::S().Chiama("OkFiltroDaDll2", grp, grp2, cod, nullptr);
}
#endif

#if INOUTDLL_ENTRATE >= 1
SORVI_EXPORT std::int32_t SORVI_STDCALL OkFiltroDaDll(const char* grp, const char* cod) {
    return sorvi::inoutdll::S().Chiama("OkFiltroDaDll", grp, nullptr, cod, nullptr);
}
#endif
