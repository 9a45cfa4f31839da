// ".xls" workbooks seen from the reader: the helper program parses them in a
// child process with limits; here its answer is checked and turned into sheets.
#include "interchange/CartellaExcelXls.h"

#include <charconv>

#include "foundation/Host.h"

namespace sorvi {

namespace {

constexpr std::string_view kTesta = "sorvi-xls 1\n";
constexpr std::string_view kFine = ".\n";

// The helper's exit code for a workbook it refuses (see interchange/xls/SorviXls.cpp).
constexpr int kRifiutata = 3;
const char* const kDanneggiato = "File Excel danneggiato (lettura interrotta)";
const char* const kMalformata = "File Excel danneggiato (risposta non valida)";

// Appends one item of the answer.
void Voce(std::string& r, char tipo, const std::vector<std::string>& campi) {
    r += tipo;
    r += std::to_string(campi.size());
    r += '\n';
    for (const auto& c : campi) {
        r += std::to_string(c.size());
        r += ':';
        r += c;
    }
}

// Reads an answer item by item, refusing anything out of shape.
class LettoreRisposta {
public:
    explicit LettoreRisposta(std::string_view r) : r_(r) {
        if (r_.substr(0, kTesta.size()) != kTesta) throw ErroreCartella(kMalformata);
        p_ = kTesta.size();
    }

    // The next item's kind and fields; false at the end mark.
    bool Prossima(char& tipo, std::vector<std::string>& campi, std::size_t maxCampi) {
        if (r_.substr(p_) == kFine) return false;
        if (p_ >= r_.size()) throw ErroreCartella(kMalformata);
        tipo = r_[p_++];
        const std::size_t n = Numero(maxCampi);
        if (p_ >= r_.size() || r_[p_++] != '\n') throw ErroreCartella(kMalformata);
        campi.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t lung = Numero(r_.size());
            if (p_ >= r_.size() || r_[p_++] != ':' || lung > r_.size() - p_) throw ErroreCartella(kMalformata);
            campi.emplace_back(r_.substr(p_, lung));
            p_ += lung;
        }
        return true;
    }

private:
    // A decimal count at the reading point, at most massimo.
    std::size_t Numero(std::size_t massimo) {
        std::size_t v = 0;
        const char* inizio = r_.data() + p_;
        const auto [fine, errore] = std::from_chars(inizio, r_.data() + r_.size(), v);
        if (errore != std::errc() || fine == inizio) throw ErroreCartella(kMalformata);
        if (v > massimo) throw ErroreCartella("Foglio Excel troppo grande");
        p_ += static_cast<std::size_t>(fine - inizio);
        return v;
    }

    std::string_view r_;
    std::size_t p_ = 0;
};

// A workbook whose sheets the helper reads, each in its own run.
class CartellaXlsEsterna final : public TCartellaExcel::Impl {
public:
    CartellaXlsEsterna(std::string path, const LimitiCartella& limiti) : path_(std::move(path)), limiti_(limiti) {
        nomi_ = NomiDaRispostaXls(Esegui({}));
    }

    const char* Tipo() const override { return "xls"; }
    std::vector<std::string> NomiFogli() const override { return nomi_; }
    TFoglioExcel Leggi(std::size_t i) override {
        return FoglioDaRispostaXls(Esegui(std::to_string(i)), nomi_.at(i), limiti_);
    }

private:
    // The helper's answer for the names (foglio empty) or one sheet.
    std::string Esegui(const std::string& foglio) const {
        std::vector<std::string> argomenti{
            LettoreXls().programma.empty() ? ProgrammaAccanto("sorvi-xls") : LettoreXls().programma,
            path_,
            std::to_string(limiti_.byteFile),
            std::to_string(limiti_.righe),
            std::to_string(limiti_.colonne),
            std::to_string(limiti_.celle)};
        if (!foglio.empty()) argomenti.push_back(foglio);
        LimitiProcesso limiti = LettoreXls().limiti;
#if defined(__SANITIZE_ADDRESS__)
        limiti.memoria = 0;  // the sanitizer's shadow memory alone is far beyond any limit
#endif
        // An answer cut at this size lacks its end mark and is refused.
        EsitoProcesso e = EseguiProgrammaLimitato(argomenti, limiti, limiti_.byteParte);
        if (e.avviato && !e.scaduto && e.codice == 0) return std::move(e.uscita);
        const std::string motivo = e.uscita.substr(0, e.uscita.find('\n'));
        if (e.avviato && !e.scaduto && e.codice == kRifiutata && !motivo.empty()) throw ErroreCartella(motivo);
        LogHost("Lettore Excel per " + path_ + " " + DescriviEsito(e));
        throw ErroreCartella(kDanneggiato);
    }

    std::string path_;
    LimitiCartella limiti_;
    std::vector<std::string> nomi_;
};

}  // namespace

LettoreXlsEsterno& LettoreXls() {
    static LettoreXlsEsterno l;
    return l;
}

std::unique_ptr<TCartellaExcel::Impl> ApriXlsEsterno(const std::string& path, const LimitiCartella& limiti) {
    return std::make_unique<CartellaXlsEsterna>(path, limiti);
}

std::string RispostaNomiXls(const std::vector<std::string>& nomi) {
    std::string r(kTesta);
    for (const auto& n : nomi) Voce(r, 'f', {n});
    return r += kFine;
}

std::string RispostaFoglioXls(const TFoglioExcel& foglio) {
    std::string r(kTesta);
    Voce(r, 'h', foglio.Intestazioni());
    for (std::size_t i = 0; i < foglio.NumeroRighe(); ++i) Voce(r, 'r', foglio.Riga(i));
    return r += kFine;
}

std::vector<std::string> NomiDaRispostaXls(std::string_view risposta) {
    LettoreRisposta l(risposta);
    std::vector<std::string> nomi, campi;
    char tipo = 0;
    while (l.Prossima(tipo, campi, 1)) {
        if (tipo != 'f' || campi.size() != 1) throw ErroreCartella(kMalformata);
        nomi.push_back(std::move(campi.front()));
    }
    return nomi;
}

TFoglioExcel FoglioDaRispostaXls(std::string_view risposta, const std::string& nome, const LimitiCartella& limiti) {
    LettoreRisposta l(risposta);
    std::vector<std::string> intestazioni, campi;
    std::vector<std::vector<std::string>> righe;
    std::size_t celle = 0;
    char tipo = 0;
    if (!l.Prossima(tipo, intestazioni, limiti.colonne) || tipo != 'h') throw ErroreCartella(kMalformata);
    while (l.Prossima(tipo, campi, limiti.colonne)) {
        if (tipo != 'r') throw ErroreCartella(kMalformata);
        if (righe.size() >= limiti.righe) throw ErroreCartella("Foglio Excel con troppe righe");
        celle += campi.size();
        if (celle > limiti.celle) throw ErroreCartella("Foglio Excel con troppe celle");
        righe.push_back(std::move(campi));
        campi = {};
    }
    return TFoglioExcel(nome, std::move(intestazioni), std::move(righe));
}

}  // namespace sorvi
