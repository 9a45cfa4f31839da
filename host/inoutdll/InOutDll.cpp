// The stand-in article library: the filter entry points of the tab manager
// and the article entry points (descriptions, filters, the management-system
// test), answering what the test set through the control entry.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "sorvi/ComBase.h"
#include "host/inoutdll/InOutDllControllo.h"

namespace sorvi::inoutdll {

namespace {

// The attribute buffer the caller passes holds 1025 bytes.
constexpr std::size_t DimensioneAttributo = 1025;

// One instance per loaded library variant holds the answers and the call records. Each method
// takes m_ first, so entry points and the control can run on different threads.
class Stato final : public ControlloInOutDll {
public:
    // Restores the default answer 1 and empties every answer map and both call records.
    void Azzera() override {
        std::lock_guard l(m_);
        risposta_ = 1;
        perCodice_.clear();
        attributi_.clear();
        chiamate_.clear();
        descrizioni_.clear();
        descrizioniLingua_.clear();
        filtri_.clear();
        gestionali_.clear();
        chiamateArticoli_.clear();
    }
    void ImpostaRisposta(std::int32_t r) override {
        std::lock_guard l(m_);
        risposta_ = r;
    }
    // Used only by Chiama, so it affects the filter entry points, not the article ones.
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
    // Clears both call records but keeps every answer that was set.
    void AzzeraChiamate() override {
        std::lock_guard l(m_);
        chiamate_.clear();
        chiamateArticoli_.clear();
    }
    void ImpostaDescrizione(const std::string& cod, const std::string& testo) override {
        std::lock_guard l(m_);
        descrizioni_[cod] = testo;
    }
    void ImpostaDescrizioneLingua(const std::string& cod, const std::string& lingua,
                                  const std::string& testo) override {
        std::lock_guard l(m_);
        descrizioniLingua_[{cod, lingua}] = testo;
    }
    void ImpostaFiltroArticolo(const std::string& cod, const std::string& testo) override {
        std::lock_guard l(m_);
        filtri_[cod] = testo;
    }
    void ImpostaCodGestionale(const std::string& cod) override {
        std::lock_guard l(m_);
        // Only the presence of the key is checked (count), never the stored value.
        gestionali_[cod] = true;
    }
    std::vector<ChiamataArticolo> ChiamateArticoli() const override {
        std::lock_guard l(m_);
        return chiamateArticoli_;
    }

    // Records the call; writes the text set for (cod, lingua) into buf (size
    // dim, cut with its zero) and answers 1 when there is one, else 0.
    std::int32_t Descrizione(const char* entrata, const char* cod, const char* lingua, char* buf,
                             std::int32_t dim) {
        // The call is recorded before the lookup, so unknown codes and nil arguments (recorded as
        // "") show up too. bufferVuoto reads the first byte before Scrivi overwrites it.
        std::lock_guard l(m_);
        ChiamataArticolo c{entrata, cod ? cod : "", lingua ? lingua : "", 0, buf && buf[0] == '\0'};
        chiamateArticoli_.push_back(c);
        const std::string* testo = nullptr;
        // A nil lingua selects the map without a language. The language entries pass "" for a nil
        // lingua, so dammiDesArticolo2(cod, nullptr, buf) looks up (cod, "") in
        // descrizioniLingua_.
        if (lingua) {
            const auto t = descrizioniLingua_.find({c.cod, c.lingua});
            if (t != descrizioniLingua_.end()) testo = &t->second;
        } else {
            const auto t = descrizioni_.find(c.cod);
            if (t != descrizioni_.end()) testo = &t->second;
        }
        return Scrivi(testo, buf, dim);
    }
    // dim comes from the caller: it is recorded and used as the buffer size.
    std::int32_t Filtro(const char* cod, std::int32_t dim, char* buf) {
        std::lock_guard l(m_);
        ChiamataArticolo c{"dammiFiltroArticolo", cod ? cod : "", "", dim, buf && buf[0] == '\0'};
        chiamateArticoli_.push_back(c);
        const auto t = filtri_.find(c.cod);
        return Scrivi(t == filtri_.end() ? nullptr : &t->second, buf, dim);
    }
    std::int32_t Gestionale(const char* cod) {
        std::lock_guard l(m_);
        // There is no buffer here, so bufferVuoto is always false.
        ChiamataArticolo c{"IsCodGestionale", cod ? cod : "", "", 0, false};
        chiamateArticoli_.push_back(c);
        return gestionali_.count(c.cod) ? 1 : 0;
    }

    // Records the call and answers for cod; writes the attribute when attr is given.
    std::int32_t Chiama(const char* entrata, const char* grp, const char* grp2, const char* cod, char* attr) {
        std::lock_guard l(m_);
        // attrVuoto stays false unless an attribute buffer is given. Only OkFiltroDaDll3 passes
        // one.
        ChiamataFiltro c{entrata, grp ? grp : "", grp2 ? grp2 : "", cod ? cod : "", false};
        if (attr) {
            c.attrVuoto = attr[0] == '\0';
            const auto a = attributi_.find(c.cod);
            if (a != attributi_.end()) {
                // Cuts the text to 1024 bytes plus the zero. A 2000-byte attribute fills
                // attr[0..1023] and puts 0 at attr[1024]. A code with no attribute leaves the
                // buffer untouched.
                const std::size_t n = std::min(a->second.size(), DimensioneAttributo - 1);
                std::memcpy(attr, a->second.data(), n);
                attr[n] = '\0';
            }
        }
        // Recorded after the write, but attrVuoto was read before it, so it reflects the buffer as
        // it came in.
        chiamate_.push_back(c);
        const auto r = perCodice_.find(c.cod);
        // A per-code answer wins over risposta_.
        return r == perCodice_.end() ? risposta_ : r->second;
    }

private:
    // If the text, buffer or size is missing, it answers 0 and writes nothing. Because dim > 0,
    // dim - 1 cannot wrap: dim 1 writes only the zero and answers 1, and a 300-byte text with dim
    // 256 copies 255 bytes, then the zero.
    static std::int32_t Scrivi(const std::string* testo, char* buf, std::int32_t dim) {
        if (!testo || !buf || dim <= 0) return 0;
        const std::size_t n = std::min(testo->size(), static_cast<std::size_t>(dim) - 1);
        std::memcpy(buf, testo->data(), n);
        buf[n] = '\0';
        return 1;
    }

    // mutable so the const getters can lock it too.
    mutable std::mutex m_;
    std::int32_t risposta_ = 1;
    std::map<std::string, std::int32_t> perCodice_;
    std::map<std::string, std::string> attributi_;
    std::vector<ChiamataFiltro> chiamate_;
    std::map<std::string, std::string> descrizioni_;
    std::map<std::pair<std::string, std::string>, std::string> descrizioniLingua_;
    std::map<std::string, std::string> filtri_;
    std::map<std::string, bool> gestionali_;
    std::vector<ChiamataArticolo> chiamateArticoli_;
};

// The buffers of the description entries hold 256 bytes.
constexpr std::int32_t DimensioneDescrizione = 256;

// A function-local static, built on first use; C++ makes that first construction thread-safe.
// Every entry point and the control entry reach the same object.
Stato& S() {
    static Stato s;
    return s;
}

}  // namespace

}  // namespace sorvi::inoutdll

// Gives the test the same Stato the entry points answer from.
SORVI_EXPORT sorvi::ControlloInOutDll* InOutDllControllo() { return &sorvi::inoutdll::S(); }

#if INOUTDLL_ENTRATE >= 3
SORVI_EXPORT std::int32_t SORVI_STDCALL OkFiltroDaDll3(const char* grp, const char* grp2, const char* cod,
                                                      char* attr) {
    return sorvi::inoutdll::S().Chiama("OkFiltroDaDll3", grp, grp2, cod, attr);
}
#endif

#if INOUTDLL_ENTRATE >= 2
// Passes no attribute buffer, so nothing is written and attrVuoto stays false.
SORVI_EXPORT std::int32_t SORVI_STDCALL OkFiltroDaDll2(const char* grp, const char* grp2, const char* cod) {
    return sorvi::inoutdll::S().Chiama("OkFiltroDaDll2", grp, grp2, cod, nullptr);
}
#endif

#if INOUTDLL_ENTRATE >= 1
// grp2 is nil here, so the record holds "" for it.
SORVI_EXPORT std::int32_t SORVI_STDCALL OkFiltroDaDll(const char* grp, const char* cod) {
    return sorvi::inoutdll::S().Chiama("OkFiltroDaDll", grp, nullptr, cod, nullptr);
}
#endif

// ---- Article entry points, by the bits of INOUTDLL_ARTICOLI:
// 1 dammiDesArticolo, 2 dammiDesArticolo_UTF8, 4 dammiDesArticolo2,
// 8 dammiDesArticolo2_UTF8, 16 IsCodGestionale, 32 dammiFiltroArticolo.

#if INOUTDLL_ARTICOLI & 1
SORVI_EXPORT std::int32_t SORVI_STDCALL dammiDesArticolo(const char* cod, char* buf) {
    using namespace sorvi::inoutdll;
    // The size is fixed at 256, so a longer description is cut to 255 bytes plus the zero.
    return S().Descrizione("dammiDesArticolo", cod, nullptr, buf, DimensioneDescrizione);
}
#endif

#if INOUTDLL_ARTICOLI & 2
SORVI_EXPORT std::int32_t SORVI_STDCALL dammiDesArticolo_UTF8(const char* cod, char* buf) {
    using namespace sorvi::inoutdll;
    // Same path as the 8-bit form; only the recorded entry name differs.
    return S().Descrizione("dammiDesArticolo_UTF8", cod, nullptr, buf, DimensioneDescrizione);
}
#endif

#if INOUTDLL_ARTICOLI & 4
SORVI_EXPORT std::int32_t SORVI_STDCALL dammiDesArticolo2(const char* cod, const char* lingua, char* buf) {
    using namespace sorvi::inoutdll;
    // A nil lingua becomes "", so this lookup always uses descrizioniLingua_.
    return S().Descrizione("dammiDesArticolo2", cod, lingua ? lingua : "", buf, DimensioneDescrizione);
}
#endif

#if INOUTDLL_ARTICOLI & 8
SORVI_EXPORT std::int32_t SORVI_STDCALL dammiDesArticolo2_UTF8(const char* cod, const char* lingua, char* buf) {
    using namespace sorvi::inoutdll;
    return S().Descrizione("dammiDesArticolo2_UTF8", cod, lingua ? lingua : "", buf, DimensioneDescrizione);
}
#endif

#if INOUTDLL_ARTICOLI & 16
SORVI_EXPORT std::int32_t SORVI_STDCALL IsCodGestionale(const char* cod) {
    return sorvi::inoutdll::S().Gestionale(cod);
}
#endif

#if INOUTDLL_ARTICOLI & 32
SORVI_EXPORT std::int32_t SORVI_STDCALL dammiFiltroArticolo(const char* cod, std::int32_t dim, char* buf) {
    return sorvi::inoutdll::S().Filtro(cod, dim, buf);
}
#endif
