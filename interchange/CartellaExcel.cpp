#include "interchange/CartellaExcel.h"

#include <zip.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>

#include "foundation/Utility.h"
#include "platform/CodePage.h"
#include "platform/FileEsterno.h"
#include "interchange/CartellaExcelXls.h"

namespace sorvi {

namespace {

const std::string kVuota;

// Mends testo to UTF-8 in place; true when it was not.
bool Ripara(std::string& testo) {
    if (IsUtf8(testo)) return false;
    testo = RiparaUtf8(testo);
    return true;
}

// The whole file, refused beyond limite bytes.
std::string LeggiFile(const std::string& path, std::size_t limite) {
    try {
        return LeggiFileEsterno(path, limite);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::file_too_large) throw ErroreCartella("File Excel troppo grande: " + path);
        throw ErroreCartella("File Excel non trovato o non leggibile: " + path);
    }
}

std::string TipoDaFirma(std::string_view dati) {
    if (dati.size() >= 4 && dati.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return "xlsx";
    if (dati.size() >= 8 && dati.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return "xls";
    return {};
}

// "A1" -> column 0; -1 when the reference has no letters or too many.
int ColonnaDaRiferimento(const char* r) {
    int c = 0, lettere = 0;
    for (; *r >= 'A' && *r <= 'Z'; ++r) {
        if (++lettere > 3) return -1;
        c = c * 26 + (*r - 'A' + 1);
    }
    return lettere ? c - 1 : -1;
}

// The text of an element's <t> descendants in document order, phonetic runs
// (<rPh>) left out; an explicit stack keeps deep files from recursing.
std::string TestoRuns(const pugi::xml_node& radice) {
    std::string r;
    std::vector<pugi::xml_node> pila;
    for (auto n = radice.last_child(); n; n = n.previous_sibling()) pila.push_back(n);
    while (!pila.empty()) {
        const pugi::xml_node n = pila.back();
        pila.pop_back();
        const std::string_view nome = n.name();
        if (nome == "rPh") continue;
        if (nome == "t") {
            r += n.text().get();
            continue;
        }
        for (auto f = n.last_child(); f; f = f.previous_sibling())
            if (f.type() == pugi::node_element) pila.push_back(f);
    }
    return r;
}

// At least as many as the items of the tree the XML parser makes of testo,
// told from its bytes alone: an element (or another markup node) begins at
// every "<" not followed by "/", a text right after a ">" (or at the start),
// an attribute holds a "=".
std::size_t ElementiXml(const std::vector<char>& testo) {
    std::size_t n = 1;
    const char* const fine = testo.data() + testo.size();
    for (const char* p = testo.data(); p != fine; ++p) {
        const bool ultimo = p + 1 == fine;
        if (*p == '<') n += ultimo || p[1] != '/';
        else if (*p == '>') n += ultimo || p[1] != '<';
        else if (*p == '=') ++n;
    }
    return n;
}

// The local name of an XML element (without its namespace prefix).
std::string_view NomeLocale(const pugi::xml_node& n) {
    std::string_view s = n.name();
    const auto p = s.find(':');
    return p == std::string_view::npos ? s : s.substr(p + 1);
}

pugi::xml_node FiglioLocale(const pugi::xml_node& n, std::string_view nome) {
    for (auto f = n.first_child(); f; f = f.next_sibling())
        if (NomeLocale(f) == nome) return f;
    return {};
}

// v rounded to 15 significant digits: the digits a spreadsheet shows, and
// the most a double always gives back as written.
double QuindiciCifre(double v) {
    char buf[32];
    const auto scritto = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double r = v;
    if (scritto.ec != std::errc() || std::from_chars(buf, scritto.ptr, r).ec != std::errc()) return v;
    return r;
}

}  // namespace

std::string TestoNumeroExcel(double v) {
    if (!std::isfinite(v)) return {};
    // A whole number keeps all its digits (a code); the noise of binary
    // fractions (0.30000000000000004) goes.
    if (v != std::trunc(v)) v = QuindiciCifre(v);
    if (v == 0) return "0";
    char buf[400];
    // Codes and descriptions are written out in full, in the shortest fixed
    // form that reads back the same. Only magnitudes no code or text holds
    // keep the exponent form.
    const double a = std::fabs(v);
    const auto forma = a >= 1e-6 && a < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    const auto [fine, errore] = std::to_chars(buf, buf + sizeof buf, v, forma);
    if (errore != std::errc()) return {};
    std::string r(buf, fine);
    if (r.size() > 2 && r.compare(r.size() - 2, 2, ".0") == 0) r.resize(r.size() - 2);
    return r;
}

// ---- TFoglioExcel -----------------------------------------------------------------------------

TFoglioExcel::TFoglioExcel(std::string nome, std::vector<std::string> intestazioni,
                           std::vector<std::vector<std::string>> righe)
    : nome_(std::move(nome)), intestazioni_(std::move(intestazioni)), righe_(std::move(righe)) {
    Ripara(nome_);
    for (auto& i : intestazioni_) {
        Ripara(i);
        i = Trim(i);
        minuscole_.push_back(Minuscolo(i));
    }
    for (std::size_t r = 0; r < righe_.size(); ++r) {
        bool riparata = false;
        for (auto& c : righe_[r]) riparata |= Ripara(c);
        if (riparata) riparate_.push_back(r);
    }
}

bool TFoglioExcel::RigaRiparata(std::size_t riga) const {
    return std::binary_search(riparate_.begin(), riparate_.end(), riga);
}

int TFoglioExcel::Colonna(const std::string& nome) const {
    const std::string cerca = Minuscolo(Trim(nome));
    for (std::size_t i = 0; i < minuscole_.size(); ++i)
        if (minuscole_[i] == cerca) return static_cast<int>(i);
    return -1;
}

const std::string& TFoglioExcel::Cella(std::size_t riga, int colonna) const {
    if (riga >= righe_.size() || colonna < 0) return kVuota;
    const auto& r = righe_[riga];
    return static_cast<std::size_t>(colonna) < r.size() ? r[static_cast<std::size_t>(colonna)] : kVuota;
}

const std::string& TFoglioExcel::Cella(std::size_t riga, const std::string& nomeColonna) const {
    return Cella(riga, Colonna(nomeColonna));
}

// Rows read into a grid, with the limits checked as they grow.
void GrigliaExcel::Imposta(std::size_t riga, std::size_t colonna, std::string valore) {
    if (riga >= limiti.righe + 1) throw ErroreCartella("Foglio Excel con troppe righe");
    if (colonna >= limiti.colonne) throw ErroreCartella("Foglio Excel con troppe colonne");
    if (valore.empty()) return;
    if (righe.size() <= riga) righe.resize(riga + 1);
    auto& r = righe[riga];
    if (r.size() <= colonna) {
        // A row holds every cell up to its last one: one cell far to the right costs the whole width.
        celle += colonna + 1 - r.size();
        if (celle > limiti.celle) throw ErroreCartella("Foglio Excel con troppe celle");
        r.resize(colonna + 1);
    }
    r[colonna] = std::move(valore);
}

TFoglioExcel GrigliaExcel::Foglio(const std::string& nome) && {
    // The first non-empty row gives the names; data rows follow it.
    std::size_t prima = 0;
    while (prima < righe.size() && righe[prima].empty()) ++prima;
    if (prima >= righe.size()) return TFoglioExcel(nome, {}, {});
    // Columns count from the first one that holds anything, as rows do: a
    // sheet written from its column B reads as one written from column A.
    std::size_t colonna = limiti.colonne;
    for (const auto& r : righe) {
        std::size_t c = 0;
        while (c < r.size() && c < colonna && r[c].empty()) ++c;
        if (c < r.size()) colonna = std::min(colonna, c);
    }
    for (auto& r : righe) r.erase(r.begin(), r.begin() + static_cast<long>(std::min(colonna, r.size())));
    std::vector<std::string> intestazioni = std::move(righe[prima]);
    std::vector<std::vector<std::string>> dati(std::make_move_iterator(righe.begin() + static_cast<long>(prima) + 1),
                                               std::make_move_iterator(righe.end()));
    return TFoglioExcel(nome, std::move(intestazioni), std::move(dati));
}

// ---- The workbook -----------------------------------------------------------------------------

namespace {

// ".xlsx": a zip archive of XML parts.
class CartellaXlsx final : public TCartellaExcel::Impl {
public:
    CartellaXlsx(std::string dati, const LimitiCartella& limiti) : dati_(std::move(dati)), limiti_(limiti) {
        zip_error_t errore;
        zip_error_init(&errore);
        zip_source_t* src = zip_source_buffer_create(dati_.data(), dati_.size(), 0, &errore);
        if (src) zip_.reset(zip_open_from_source(src, ZIP_RDONLY, &errore));
        if (src && !zip_) zip_source_free(src);
        zip_error_fini(&errore);
        if (!zip_) throw ErroreCartella("File Excel danneggiato (archivio non leggibile)");
        LeggiCartella();
        LeggiStringhe();
    }
    CartellaXlsx(const CartellaXlsx&) = delete;
    CartellaXlsx& operator=(const CartellaXlsx&) = delete;

    const char* Tipo() const override { return "xlsx"; }
    std::vector<std::string> NomiFogli() const override {
        std::vector<std::string> r;
        for (const auto& f : fogli_) r.push_back(f.first);
        return r;
    }

    TFoglioExcel Leggi(std::size_t i) override {
        const auto& [nome, parte] = fogli_.at(i);
        ParteXml xml;
        Xml(parte, true, xml);
        const pugi::xml_node dati = FiglioLocale(xml.doc.document_element(), "sheetData");
        GrigliaExcel g{limiti_};
        std::size_t riga = 0;
        for (auto r = dati.first_child(); r; r = r.next_sibling()) {
            if (NomeLocale(r) != "row") continue;
            if (const auto a = r.attribute("r")) {
                const unsigned long long n = a.as_ullong();
                if (n < 1 || n > limiti_.righe + 1) throw ErroreCartella("Foglio Excel con troppe righe");
                riga = static_cast<std::size_t>(n - 1);
            }
            std::size_t colonna = 0;
            for (auto c = r.first_child(); c; c = c.next_sibling()) {
                if (NomeLocale(c) != "c") continue;
                if (const auto a = c.attribute("r")) {
                    const int n = ColonnaDaRiferimento(a.value());
                    if (n < 0) throw ErroreCartella("File Excel danneggiato (riferimento di cella errato)");
                    colonna = static_cast<std::size_t>(n);
                }
                g.Imposta(riga, colonna, Valore(c));
                ++colonna;
            }
            ++riga;
        }
        return std::move(g).Foglio(nome);
    }

private:
    // A part of the archive, refused beyond the part limit; empty when missing and not obbligatoria.
    std::vector<char> Parte(const std::string& nome, bool obbligatoria) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_.get(), nome.c_str(), 0, &st) != 0) {
            if (obbligatoria) throw ErroreCartella("File Excel danneggiato (manca " + nome + ")");
            return {};
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw ErroreCartella("File Excel protetto da password");
        if ((st.valid & ZIP_STAT_SIZE) && st.size > limiti_.byteParte)
            throw ErroreCartella("File Excel troppo grande (" + nome + ")");
        zip_file_t* f = zip_fopen(zip_.get(), nome.c_str(), 0);
        if (!f) throw ErroreCartella("File Excel danneggiato (" + nome + " non leggibile)");
        // A part that inflates past its declared size lies about it: it is
        // refused there, before its excess reaches memory.
        std::size_t limite = limiti_.byteParte;
        if (st.valid & ZIP_STAT_SIZE) limite = std::min<std::size_t>(limite, st.size);
        std::vector<char> r;
        // Inflated straight into its place: one allocation, no copies as it grows.
        r.reserve(limite + 1);
        zip_int64_t n = 0;
        for (;;) {
            const std::size_t letti = r.size();
            r.resize(std::min(limite, letti + 65536) + 1);
            n = zip_fread(f, r.data() + letti, r.size() - letti);
            if (n <= 0) {
                r.resize(letti);
                break;
            }
            r.resize(letti + static_cast<std::size_t>(n));
            if (r.size() > limite) {
                zip_fclose(f);
                throw ErroreCartella("File Excel troppo grande (" + nome + ")");
            }
        }
        zip_fclose(f);
        if (n < 0) throw ErroreCartella("File Excel danneggiato (" + nome + " non leggibile)");
        return r;
    }

    // A part parsed in place: the document points into the text, so both live together.
    struct ParteXml {
        std::vector<char> testo;
        pugi::xml_document doc;
    };

    void Xml(const std::string& nome, bool obbligatoria, ParteXml& parte) {
        parte.testo = Parte(nome, obbligatoria);
        if (parte.testo.empty() && !obbligatoria) return;
        // The tree costs tens of bytes an item, however few bytes of the part
        // made it ("<si/>" is five): refused before it is built.
        if (ElementiXml(parte.testo) > limiti_.nodiXml) throw ErroreCartella("File Excel troppo grande (" + nome + ")");
        if (!parte.doc.load_buffer_inplace(parte.testo.data(), parte.testo.size(),
                                           pugi::parse_default | pugi::parse_ws_pcdata_single))
            throw ErroreCartella("File Excel danneggiato (" + nome + " non valido)");
    }

    // Sheet names and their parts, through the workbook's relationships.
    void LeggiCartella() {
        ParteXml rels;
        Xml("xl/_rels/workbook.xml.rels", true, rels);
        std::map<std::string, std::string> destinazioni;
        for (auto r = rels.doc.document_element().first_child(); r; r = r.next_sibling()) {
            std::string d = r.attribute("Target").value();
            d = d.rfind('/', 0) == 0 ? d.substr(1) : "xl/" + d;
            destinazioni[r.attribute("Id").value()] = d;
        }
        ParteXml wb;
        Xml("xl/workbook.xml", true, wb);
        const pugi::xml_node fogli = FiglioLocale(wb.doc.document_element(), "sheets");
        for (auto s = fogli.first_child(); s; s = s.next_sibling()) {
            std::string id;
            for (auto a = s.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view n = a.name();
                if (n.size() >= 3 && n.substr(n.size() - 3) == ":id") id = a.value();
            }
            const auto d = destinazioni.find(id);
            if (d == destinazioni.end()) throw ErroreCartella("File Excel danneggiato (foglio senza parte)");
            fogli_.emplace_back(s.attribute("name").value(), d->second);
        }
    }

    void LeggiStringhe() {
        ParteXml xml;
        Xml("xl/sharedStrings.xml", false, xml);
        std::size_t celle = 0;
        for (auto si = xml.doc.document_element().first_child(); si; si = si.next_sibling()) {
            if (NomeLocale(si) != "si") continue;
            if (++celle > limiti_.celle) throw ErroreCartella("File Excel con troppe stringhe");
            stringhe_.push_back(TestoRuns(si));
        }
    }

    // A cell as the sheet shows it.
    std::string Valore(const pugi::xml_node& c) const {
        const std::string_view tipo = c.attribute("t").value();
        const pugi::xml_node v = FiglioLocale(c, "v");
        if (tipo == "inlineStr") return TestoRuns(FiglioLocale(c, "is"));
        if (!v) return {};
        const std::string_view testo = v.text().get();
        if (tipo == "s") {
            const auto i = InteroControllato<std::size_t>(testo);
            if (!i || *i >= stringhe_.size())
                throw ErroreCartella("File Excel danneggiato (stringa condivisa inesistente)");
            return stringhe_[*i];
        }
        if (tipo == "b") return testo == "1" ? "TRUE" : "FALSE";
        if (tipo == "str" || tipo == "e") return std::string(testo);
        // A number (dates included, as the serial number the sheet stores).
        const auto n = DecimaleControllato(testo);
        return n ? TestoNumeroExcel(*n) : Trim(testo);
    }

    std::string dati_;
    LimitiCartella limiti_;
    // Owned from the start: a constructor that throws after opening must not leak it.
    struct ChiudiZip {
        void operator()(zip_t* z) const { zip_discard(z); }
    };
    std::unique_ptr<zip_t, ChiudiZip> zip_;
    std::vector<std::pair<std::string, std::string>> fogli_;  // (name, part)
    std::vector<std::string> stringhe_;
};

}  // namespace

TCartellaExcel::TCartellaExcel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TCartellaExcel::TCartellaExcel(TCartellaExcel&&) noexcept = default;
TCartellaExcel& TCartellaExcel::operator=(TCartellaExcel&&) noexcept = default;
TCartellaExcel::~TCartellaExcel() = default;

TCartellaExcel TCartellaExcel::Apri(const std::string& path, const LimitiCartella& limiti) {
    std::string dati = LeggiFile(path, limiti.byteFile);
    const std::string tipo = TipoDaFirma(dati);
    if (tipo == "xlsx") return TCartellaExcel(std::make_unique<CartellaXlsx>(std::move(dati), limiti));
    if (tipo == "xls") return TCartellaExcel(ApriXlsEsterno(path, limiti));
    throw ErroreCartella("Il file non è una cartella Excel: " + path);
}

std::vector<std::string> TCartellaExcel::NomiFogli() const {
    std::vector<std::string> nomi = impl_->NomiFogli();
    for (auto& n : nomi) Ripara(n);
    return nomi;
}

bool TCartellaExcel::HaFoglio(const std::string& nome) const {
    const std::string cerca = Minuscolo(nome);
    for (const auto& n : NomiFogli())
        if (Minuscolo(n) == cerca) return true;
    return false;
}

const TFoglioExcel& TCartellaExcel::Foglio(const std::string& nome) {
    const auto nomi = NomiFogli();
    const std::string cerca = Minuscolo(nome);
    for (std::size_t i = 0; i < nomi.size(); ++i) {
        if (Minuscolo(nomi[i]) != cerca) continue;
        auto it = impl_->letti.find(i);
        if (it == impl_->letti.end()) it = impl_->letti.emplace(i, impl_->Leggi(i)).first;
        return it->second;
    }
    throw ErroreCartella("Foglio " + nome + " non trovato");
}

const char* TCartellaExcel::Tipo() const { return impl_->Tipo(); }

std::string TipoCartellaDaFirma(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char buf[8] = {};
    in.read(buf, sizeof buf);
    return TipoDaFirma(std::string_view(buf, static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount()))));
}

}  // namespace sorvi
