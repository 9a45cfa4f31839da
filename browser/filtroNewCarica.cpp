// Loading the lists into the tab tree: each database list in one statement
// (every value of the primary characteristic with its codes), the sub-tabs of
// each value from the further-characteristic links (ragni2) at any depth, the
// order of the codes (OrdineCodici), the value-path cache that spares the
// statements of empty branches, and the tree of a web list from its XML text.
//
// Web tree XML: the first element is the root; its "Linguetta" children are
// the primary tabs (attributes CodCar, CodVal, Descrizione), nested
// "Linguetta" elements are sub-tabs, "Composto" elements are codes
// (attributes Codice, Des, U1..U5, D1..D10, Fi, FiM, FiE, Azioni).
#include <pugixml.hpp>
#include "platform/FileEsterno.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "foundation/WebSorvi.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"
#include "platform/FileEsterno.h"

namespace sorvi {

namespace {

using Orologio = std::chrono::steady_clock;

// Command time-out of the statements that read a whole level, in seconds.
constexpr int TimeoutCaricamento = 120;
// The largest value-path cache file read.
constexpr std::size_t LimiteFileCache = std::size_t{64} << 20;


char MinuscolaAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::int64_t Millisecondi(Orologio::time_point inizio) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - inizio).count();
}

// The time since inizio as "ss.zzz": seconds within the minute and milliseconds.
std::string TempoSsZzz(Orologio::time_point inizio) {
    const std::int64_t ms = Millisecondi(inizio);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%03d", static_cast<int>((ms / 1000) % 60), static_cast<int>(ms % 1000));
    return buf;
}

// A whole decimal number (optional sign, blanks around it); nothing otherwise.
std::optional<std::int32_t> InteroStretto(std::string_view testo) { return InteroControllato<std::int32_t>(testo); }

std::int32_t InteroOErrore(std::string_view testo, const std::string& dove) {
    if (auto n = InteroStretto(testo)) return *n;
    throw std::runtime_error("\"" + Trim(testo) + "\" non è un numero intero valido (" + dove + ")");
}

// A text file's content as UTF-8: a Unicode signature chooses UTF-8 or
// UTF-16; without one the file is 8-bit text of the system code page.
std::string TestoFile(const std::string& dati) {
    auto inizia = [&](std::string_view firma) { return dati.compare(0, firma.size(), firma) == 0; };
    if (inizia("\xEF\xBB\xBF")) return dati.substr(3);
    const bool le = inizia("\xFF\xFE"), be = inizia("\xFE\xFF");
    if (le || be) {
        std::u16string u;
        for (std::size_t i = 2; i + 1 < dati.size(); i += 2) {
            const auto a = static_cast<unsigned char>(dati[i]), b = static_cast<unsigned char>(dati[i + 1]);
            u.push_back(static_cast<char16_t>(le ? (b << 8 | a) : (a << 8 | b)));
        }
        return Utf16ToUtf8(u);
    }
    return AnsiToUtf8(dati);
}

// The lines of a text (CR LF, LF or CR); a final line break adds no empty line.
std::vector<std::string> Righe(const std::string& testo) {
    std::vector<std::string> righe;
    std::size_t i = 0;
    while (i < testo.size()) {
        const std::size_t fine = testo.find_first_of("\r\n", i);
        if (fine == std::string::npos) {
            righe.push_back(testo.substr(i));
            break;
        }
        righe.push_back(testo.substr(i, fine - i));
        i = fine + (testo.compare(fine, 2, "\r\n") == 0 ? 2 : 1);
    }
    return righe;
}

std::unique_ptr<TBraskQuery2> NuovaQuery(TDMMain& dm, const std::string& testo) {
    std::unique_ptr<TBraskQuery2> q = dm.GetQuery();
    if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
    q->SQL()->SetText(testo);
    return q;
}

// Column i of the current row, read straight from the statement (the loader reads each row once).
Variant Colonna(const TDataSet& ds, int i) {
    const TCampo* campo = ds.Field(i);
    if (!campo) throw EDatabaseError("Colonna " + IntToAnsi(i) + " mancante");
    return campo->Value();
}

// An integer key column as an equality test sees it: a whole number, or
// nothing (Null, text, a fraction) for a value no key equals.
std::optional<std::int64_t> Chiave(const Variant& v) {
    switch (v.tipo()) {
        case Variant::Tipo::Intero:
        case Variant::Tipo::Booleano: return v.AsInteger();
        case Variant::Tipo::Reale:
            if (std::fabs(v.Reale()) < 9e18 && v.Reale() == std::trunc(v.Reale()))
                return static_cast<std::int64_t>(v.Reale());
            return std::nullopt;
        default: return std::nullopt;
    }
}

// Order of values as the database sorts a column: Null, numbers, texts (by
// bytes), blobs.
int Classe(const Variant& v) {
    switch (v.tipo()) {
        case Variant::Tipo::Null: return 0;
        case Variant::Tipo::Testo: return 2;
        case Variant::Tipo::Blob: return 3;
        default: return 1;
    }
}

bool PrimaNellOrdine(const Variant& a, const Variant& b) {
    const int ca = Classe(a), cb = Classe(b);
    if (ca != cb) return ca < cb;
    if (ca == 1) return a.AsFloat() < b.AsFloat();
    if (ca == 2) return a.Testo() < b.Testo();
    if (ca == 3) return a.Bytes() < b.Bytes();
    return false;
}

// The ordering rows a tab of the tree reads: ValSec equal, ValPri equal (or
// also 0), and each of Val2.. that val names equal; the columns beyond are
// not looked at.
struct SelezioneOrdine {
    std::int64_t valSec = 0;
    std::int64_t valPri = 0;
    bool ancheValPriZero = false;
    std::vector<std::int32_t> val;  // Val2, Val3, ...

    // A primary tab: the rows of its own value only.
    static SelezioneOrdine Primaria(std::int32_t valore) { return {0, valore, false, {}}; }
    // A sub-tab reached by percorso (the primary value first, at least two
    // values): rows whose ValPri is the primary value or 0; from version 17
    // ValSec is the first-level value and Val2.. the deeper ones of the path,
    // before it ValSec is the tab's own value.
    static SelezioneOrdine Secondaria(const std::vector<std::int32_t>& percorso, bool perPercorso) {
        SelezioneOrdine s{perPercorso ? percorso[1] : percorso.back(), percorso.front(), true, {}};
        if (perPercorso) s.val.assign(percorso.begin() + 2, percorso.end());
        return s;
    }
};

// One row of the ordering table.
struct RigaOrdine {
    std::int64_t valPri = 0;
    std::array<std::optional<std::int64_t>, 8> val{};  // Val2..Val9; nothing for Null or a missing column
    Variant ordine;
    std::string codice;
};

// The ordering table of a list, read once, by ValSec.
class OrdiniListino {
public:
    explicit OrdiniListino(TDMMain& dm) {
        std::unique_ptr<TBraskQuery2> q = NuovaQuery(dm, "select * from " + dm.GetDBAux() + "OrdineCodici");
        q->ApriAvanti();
        TDataSet& ds = *q->Fields();
        TCampo* const valPri = ds.FieldByName("ValPri");
        TCampo* const valSec = ds.FieldByName("ValSec");
        TCampo* const codice = ds.FieldByName("Codice");
        TCampo* const ordine = ds.FieldByName("Ordine");
        std::array<TCampo*, 8> val{};
        for (std::size_t i = 0; i < val.size(); ++i) val[i] = ds.FindField("Val" + IntToAnsi(static_cast<int>(i + 2)));
        for (; !q->Eof(); q->Next()) {
            const auto pri = Chiave(valPri->Value()), sec = Chiave(valSec->Value());
            if (!pri || !sec) continue;  // no key names a Null
            RigaOrdine r;
            r.valPri = *pri;
            for (std::size_t i = 0; i < val.size(); ++i)
                if (val[i]) r.val[i] = Chiave(val[i]->Value());
            r.ordine = ordine->Value();
            r.codice = codice->AsString();
            perValSec_[*sec].push_back(std::move(r));
        }
    }

    // The rows selection s takes, in the statement's order: by Ordine, rows
    // of equal Ordine in the order of the table's key (ValPri, Codice, Val2..).
    std::vector<const RigaOrdine*> Righe(const SelezioneOrdine& s) const {
        std::vector<const RigaOrdine*> r;
        const auto it = perValSec_.find(s.valSec);
        if (it == perValSec_.end()) return r;
        for (const RigaOrdine& riga : it->second) {
            if (riga.valPri != s.valPri && !(s.ancheValPriZero && riga.valPri == 0)) continue;
            bool uguale = true;
            for (std::size_t i = 0; i < s.val.size() && i < riga.val.size() && uguale; ++i)
                uguale = riga.val[i] == std::optional<std::int64_t>(s.val[i]);
            if (uguale) r.push_back(&riga);
        }
        std::sort(r.begin(), r.end(), [](const RigaOrdine* a, const RigaOrdine* b) {
            if (a->valPri != b->valPri) return a->valPri < b->valPri;
            if (a->codice != b->codice) return a->codice < b->codice;
            return a->val < b->val;
        });
        std::stable_sort(r.begin(), r.end(),
                         [](const RigaOrdine* a, const RigaOrdine* b) { return PrimaNellOrdine(a->ordine, b->ordine); });
        return r;
    }

private:
    std::unordered_map<std::int64_t, std::vector<RigaOrdine>> perValSec_;
};

// An integer key column of the current row, read in place when the cursor
// can: as Chiave sees the column's value.
std::optional<std::int64_t> ChiaveColonna(const TDataSet& ds, int c) {
    qr::NumeroColonna n;
    if (!ds.NumeroDiretto(c, n)) return Chiave(Colonna(ds, c));
    switch (n.tipo) {
        case qr::NumeroColonna::Tipo::Intero: return n.intero;
        case qr::NumeroColonna::Tipo::Reale: return Chiave(Variant(n.reale));
        default: return std::nullopt;
    }
}

// The codes linked to each value of the characteristics of sub-tab levels
// (those ragni2 names), read once: the links in one list ordered by
// characteristic, value and code, the codes' texts in one block.
class LegamiListino {
public:
    struct Legame {
        std::int32_t caratt;
        std::int32_t valore;
        std::size_t inizio;  // the code's bytes in the block
        std::size_t lunghezza;
        std::size_t hash;  // of the code without regard to case, made once for every level that looks it up
    };
    // The links of one characteristic.
    class Caratteristica {
    public:
        Caratteristica(std::span<const Legame> legami, const std::string& testi) : legami_(legami), testi_(&testi) {}
        // The links of value v, in code order.
        std::span<const Legame> Codici(std::int32_t v) const {
            const auto [da, a] = std::equal_range(legami_.begin(), legami_.end(), v, PerValore{});
            return {da, a};
        }
        std::string_view Codice(const Legame& l) const { return {testi_->data() + l.inizio, l.lunghezza}; }

    private:
        std::span<const Legame> legami_;
        const std::string* testi_;
    };

    explicit LegamiListino(TDMMain& dm) {
        std::unique_ptr<TBraskQuery2> q =
            NuovaQuery(dm, "select CodCaratt, CodValori, Codice from " + dm.GetDBAux() +
                               "legami where CodCaratt in (select CodCaratt from " + dm.GetDBAux() + "ragni2)");
        q->SetTimeout(TimeoutCaricamento);
        q->ApriAvanti();
        TDataSet& ds = *q->Fields();
        std::string appoggio;
        for (; !q->Eof(); q->Next()) {
            const auto car = ChiaveColonna(ds, 0), val = ChiaveColonna(ds, 1);
            if (!car || !val) continue;
            const std::string_view cod = ds.Testo(2, appoggio);
            legami_.push_back({static_cast<std::int32_t>(*car), static_cast<std::int32_t>(*val), testi_.size(),
                               cod.size(), TGestore::HashSenzaMaiuscole{}(cod)});
            testi_.append(cod);
        }
        // By value; each value's codes are sorted only when they did not come in order.
        std::stable_sort(legami_.begin(), legami_.end(), [](const Legame& a, const Legame& b) {
            return a.caratt != b.caratt ? a.caratt < b.caratt : a.valore < b.valore;
        });
        auto perCodice = [this](const Legame& a, const Legame& b) { return Codice(a) < Codice(b); };
        for (auto da = legami_.begin(); da != legami_.end();) {
            const auto a = std::find_if(da, legami_.end(), [&](const Legame& l) {
                return l.caratt != da->caratt || l.valore != da->valore;
            });
            if (!std::is_sorted(da, a, perCodice)) std::sort(da, a, perCodice);
            da = a;
        }
    }

    // The links of characteristic car.
    Caratteristica DiCaratteristica(std::int32_t car) const {
        const auto [da, a] = std::equal_range(legami_.begin(), legami_.end(), car, PerCaratteristica{});
        return Caratteristica({da, a}, testi_);
    }

private:
    struct PerCaratteristica {
        bool operator()(const Legame& l, std::int32_t c) const { return l.caratt < c; }
        bool operator()(std::int32_t c, const Legame& l) const { return c < l.caratt; }
    };
    struct PerValore {
        bool operator()(const Legame& l, std::int32_t v) const { return l.valore < v; }
        bool operator()(std::int32_t v, const Legame& l) const { return v < l.valore; }
    };
    std::string_view Codice(const Legame& l) const { return {testi_.data() + l.inizio, l.lunghezza}; }

    std::vector<Legame> legami_;
    std::string testi_;
};

// One row of the sub-values below a value: a value with several further
// characteristics comes once for each, and each row makes its own sub-tab.
struct SottoValore {
    std::int32_t caratt = 0;
    std::int32_t valore = 0;
    std::string descrizione;
    std::string descrizioneLingua;
    TTraduzioni traduzioni;
    std::int32_t ulteriore = -1;  // a further characteristic of its own, or -1
};

// The technical fields of a code, in the columns of the main statement.
struct CampoTecnico {
    const char* nome;
    int colonna;
    bool numero;  // a number, kept when above 0.01 in absolute value; else a text, kept when not empty
};
constexpr CampoTecnico CampiTecniciListino[] = {
    {"CodProduttore", 10, false}, {"XReale", 11, true},  {"YReale", 12, true},         {"ZReale", 13, true},
    {"Prezzo", 14, true},         {"CodLavorazione", 15, false}, {"XLav", 16, true}, {"YLav", 17, true},
    {"ZLav", 18, true},           {"FileSat", 19, false}, {"Nota", 20, false},
};

bool SulPercorso(const std::vector<std::int32_t>& percorso, std::int32_t valore) {
    return std::find(percorso.begin(), percorso.end(), valore) != percorso.end();
}

// ---- Web tree ------------------------------------------------------------------------

bool NomeIs(const pugi::xml_node& n, const char* nome) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == nome;
}

std::string Attributo(const pugi::xml_node& n, const std::string& nome) {
    return n.attribute(nome.c_str()).value();
}

std::int32_t AttributoIntero(const pugi::xml_node& n, const char* nome) {
    return InteroOErrore(n.attribute(nome).value(), std::string("attributo ") + nome + " di <" + n.name() + ">");
}

// A "Composto" element: the code is made in the primary tab unless it has it
// already, then listed by the sub-tab when one is given.
void AggiungiCompostoWeb(TVistiPri& pri, TVistiSec* sec, const pugi::xml_node& node) {
    if (!NomeIs(node, "Composto")) return;
    const std::string cod = Attributo(node, "Codice");
    TCodMdl* cm = pri.TrovaCodice(cod);
    if (!cm) {
        const std::string des = Attributo(node, "Des");
        TUser user;
        for (int i = 1; i <= TUser::Numero; ++i) user[i] = Attributo(node, "U" + IntToAnsi(i));
        TTraduzioni trad;
        for (int i = 1; i <= MaxLingue; ++i) trad[i] = Attributo(node, "D" + IntToAnsi(i));
        std::string filtro = Attributo(node, "Fi");
        const std::string modalita = Attributo(node, "FiM");
        if (!modalita.empty()) filtro += " (M=" + modalita + ")";
        filtro += Attributo(node, "FiE");
        cm = pri.AddCarvalNoCheck(cod, des, filtro, "", false, false, user, Attributo(node, "Azioni"), trad, "", des,
                                  false, pri.m_isogivo);
    }
    if (sec) sec->AddCarvalNoCheck(cm);
}

void CodiciWeb(TVistiPri& pri, TVistiSec* sec, const pugi::xml_node& node) {
    for (const pugi::xml_node& figlio : node.children()) AggiungiCompostoWeb(pri, sec, figlio);
}

// The "Linguetta" children of node become sub-tabs below secPadre (below pri
// when nil); percorso is the value-code path down to node.
void AggiungiLinguettaWeb(TGestore& g, const pugi::xml_node& node, TVistiPri& pri, TVistiSec* secPadre,
                          std::int32_t& glb_idP, const std::vector<std::int32_t>& percorso) {
    for (const pugi::xml_node& figlio : node.children()) {
        if (!NomeIs(figlio, "Linguetta")) continue;
        const std::int32_t car = AttributoIntero(figlio, "CodCar"), val = AttributoIntero(figlio, "CodVal");
        if (SulPercorso(percorso, val)) continue;  // a loop back to a tab above
        ++glb_idP;
        const std::string des = Attributo(figlio, "Descrizione");
        TVistiSec* sec = secPadre ? secPadre->InsSec(car, val, glb_idP, des, "", TTraduzioni{})
                                  : pri.InsSec(car, val, glb_idP, des, "", TTraduzioni{});
        std::vector<std::int32_t> sotto = percorso;
        sotto.push_back(val);
        const bool haFigli = static_cast<bool>(figlio.child("Linguetta"));
        if (haFigli && static_cast<int>(sotto.size()) < TGestore::MaxValoriPercorso)
            AggiungiLinguettaWeb(g, figlio, pri, sec, glb_idP, sotto);
        else
            CodiciWeb(pri, sec, figlio);
    }
}

}  // namespace

// ---- Rows read once per load --------------------------------------------------------------

struct TGestore::LettureCaricamento {
    const TDMMain* dm = nullptr;
    std::optional<OrdiniListino> ordini;
    std::optional<LegamiListino> legami;
};

// Keeps the rows read once while the outermost loading step runs.
class TGestore::AmbitoLetture {
public:
    explicit AmbitoLetture(TGestore& g) : g_(g), esterno_(!g.m_Letture) {
        if (esterno_) g_.m_Letture = std::make_shared<LettureCaricamento>();
    }
    ~AmbitoLetture() {
        if (esterno_) g_.m_Letture.reset();
    }
    AmbitoLetture(const AmbitoLetture&) = delete;
    AmbitoLetture& operator=(const AmbitoLetture&) = delete;

private:
    TGestore& g_;
    bool esterno_;
};

TGestore::LettureCaricamento& TGestore::Letture(TDMMain& dm) {
    if (!m_Letture) throw std::logic_error("rows of a load asked outside the load");
    if (m_Letture->dm != &dm) *m_Letture = LettureCaricamento{&dm, std::nullopt, std::nullopt};
    return *m_Letture;
}

namespace {

// Orders a tab's codes by the ordering rows selection s takes: the position
// of a code's last row is its key; codes without a row keep theirs.
void OrdinaCodici(TListaCodici& lista, const OrdiniListino& ordini, const SelezioneOrdine& s) {
    const std::vector<const RigaOrdine*> righe = ordini.Righe(s);
    if (righe.empty()) return;
    std::unordered_map<std::string_view, std::int32_t> posizione;
    std::int32_t n = 0;
    for (const RigaOrdine* r : righe) posizione[r->codice] = n++;
    for (TCodMdl* cm : lista.Codici())
        if (auto it = posizione.find(cm->cod); it != posizione.end()) cm->m_IdOrdine = it->second;
    lista.OrdinaPerIdOrdine();
}

}  // namespace

// ---- Value-path cache ----------------------------------------------------------------

bool TGestore::MinoreSenzaMaiuscole::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return MinuscolaAscii(x) < MinuscolaAscii(y); });
}

std::size_t TGestore::HashSenzaMaiuscole::operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037ull;  // FNV-1a over the lower-case bytes
    for (char c : s) h = (h ^ static_cast<unsigned char>(MinuscolaAscii(c))) * 1099511628211ull;
    return h;
}

bool TGestore::UgualeSenzaMaiuscole::operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return MinuscolaAscii(x) == MinuscolaAscii(y); });
}

std::size_t TGestore::TInsiemeCodici::Cerca(std::string_view cod, std::size_t hash) const {
    const std::size_t maschera = m_Numero - 1;
    std::size_t i = hash & maschera;
    for (; m_Posti[i].testo.data(); i = (i + 1) & maschera)
        if (m_Posti[i].hash == hash && UgualeSenzaMaiuscole{}(m_Posti[i].testo, cod)) break;
    return i;
}

const std::string_view* TGestore::TInsiemeCodici::Trova(std::string_view cod) const {
    std::size_t hash = 0;
    return Trova(cod, hash);
}

const std::string_view* TGestore::TInsiemeCodici::Trova(std::string_view cod, std::size_t& hash,
                                                       TCodMdl** codice) const {
    hash = HashSenzaMaiuscole{}(cod);
    return TrovaConHash(cod, hash, codice);
}

const std::string_view* TGestore::TInsiemeCodici::TrovaConHash(std::string_view cod, std::size_t hash,
                                                              TCodMdl** codice) const {
    if (m_Pieni == 0) return nullptr;
    const Posto& p = m_Posti[Cerca(cod, hash)];
    if (!p.testo.data()) return nullptr;
    if (codice) *codice = p.codice;
    return &p.testo;
}

void TGestore::TInsiemeCodici::Riserva(std::size_t n) {
    std::size_t numero = std::max<std::size_t>(16, m_Numero);
    while (numero < n * 2) numero *= 2;
    if (numero == m_Numero) return;
    std::unique_ptr<Posto[]> vecchi = std::exchange(m_Posti, std::make_unique<Posto[]>(numero));
    const std::size_t vecchiNumero = std::exchange(m_Numero, numero);
    for (std::size_t i = 0; i < vecchiNumero; ++i)
        if (vecchi[i].testo.data()) m_Posti[Cerca(vecchi[i].testo, vecchi[i].hash)] = vecchi[i];
}

bool TGestore::TInsiemeCodici::Inserisci(std::string_view cod, std::size_t hash, TCodMdl* codice) {
    if (!cod.data()) cod = std::string_view("", 0);  // a nil view would read as a free slot
    if ((m_Pieni + 1) * 2 > m_Numero) Riserva(std::max<std::size_t>(8, m_Pieni * 2));
    Posto& p = m_Posti[Cerca(cod, hash)];
    if (p.testo.data()) return false;
    p = {cod, hash, codice};
    ++m_Pieni;
    return true;
}

void TGestore::TInsiemeCodici::clear() {
    m_Posti.reset();
    m_Numero = 0;
    m_Pieni = 0;
}

std::string TGestore::ChiaveListaId(const std::vector<std::int32_t>& ListaId) {
    std::string chiave;
    for (std::int32_t v : ListaId) chiave += IntToAnsi(v) + "-";
    return chiave;
}

void TGestore::CaricaMappaCache(const std::string& file) {
    m_MappaCache.clear();
    if (file.empty()) return;
    std::string dati;
    try {
        dati = LeggiFileEsterno(file, LimiteFileCache);
    } catch (const std::system_error& e) {
        // Without the file every path counts as having something below.
        if (e.code().value() != ENOENT) LogHost(std::string("File cache non letto: ") + e.what());
        return;
    }
    std::vector<std::string> chiavi;
    for (const std::string& riga : Righe(TestoFile(dati))) {
        if (Trim(riga).empty()) continue;  // carries no key
        const std::size_t uguale = riga.find('=');
        const std::string dopo = uguale == std::string::npos ? std::string() : riga.substr(uguale + 1);
        const std::string conteggio = dopo.substr(0, dopo.find('='));
        if (InteroOErrore(conteggio, file) > 0) chiavi.push_back(Trim(riga.substr(0, uguale)));
    }
    // Sorted for bisection; the keys hold digits and "-" only, so case hardly matters.
    std::stable_sort(chiavi.begin(), chiavi.end(), MinoreSenzaMaiuscole{});
    m_MappaCache = std::move(chiavi);
}

bool TGestore::InMappaCache(const std::string& chiave) const {
    return m_MappaCache.empty() ||
           std::binary_search(m_MappaCache.begin(), m_MappaCache.end(), chiave, MinoreSenzaMaiuscole{});
}

// ---- Statements -------------------------------------------------------------------------

std::string TGestore::ComponiQueryListino(const TDMMain& DM) const {
    const std::string& P = DM.GetDBAux();
    const std::string J = m_MettiCartelleVuote ? "left" : "inner";
    const int L = DM.GetIdLingua();
    const int versione = DM.GetVersioneTabelle();
    std::string s =
        " select v.Codice as CodValPri , v.Descrizione as DesValPri , c.Codice, c.DescrEstesa, c.Filtro, "
        "c.FiltroP4, c.FiltroModalita, c.FiltroEsteso , infcomp.Azioni, infcomp.Connessioni , "
        "infaus.CodProduttore, infaus.XReale, infaus.YReale, infaus.ZReale, infaus.Prezzo, infaus.CodLavorazione, "
        "infaus.XLav, infaus.YLav, infaus.ZLav, infaus.FileSat, infaus.Nota, infaus.User1, infaus.User2, "
        "infaus.User3, infaus.User4, infaus.User5 , infaus.TipoFoto, infaus.TipoSchedaTecnica ";
    for (int n = 1; n <= MaxLingue; ++n) s += ", infaus.Descr" + IntToAnsi(n);
    s += L == 0 ? ", '' as DesValPriLingua " : ", v.Descr" + IntToAnsi(L) + " as DesValPriLingua ";
    for (int n = 1; n <= MaxLingue; ++n) s += ", v.Descr" + IntToAnsi(n) + " as DesValPri" + IntToAnsi(n);
    s += versione > 10 ? ", c.Attributo" : ", '' as Attributo";
    s += versione > 13 ? ", c.TipoBitMap" : ", '' as TipoBitMap";
    s += DM.IsGenericiEnabled() ? ", c.Generico " : ", 0 as Generico ";
    s += " from ((((" + P + "valori v " + J + " join " + P + "legami l on v.Codice = l.CodValori) ";
    s += "\t" + J + " " + " join composti c on c.Codice = l.Codice) ";
    s += "\tleft  join infaus on infaus.Codice=l.Codice) ";
    s += "\tleft  join infcomp on infcomp.Codice=l.Codice) ";
    if (DM.IsNuovoOrdinamento())
        s += "  left join " + P + "OrdineCodici oc on (oc.Codice=l.Codice and oc.ValPri = l.CodValori and oc.ValSec=0)  ";
    else
        s += "  left join " + P + "OrdineCodici oc on (oc.Codice=l.Codice and oc.ValSec = l.CodValori)  ";
    s += " where v.Caratt = " + IntToAnsi(DM.GetIdxPrimaria()) + " ";
    s += " order by v.Ordine, oc.Ordine, l.Codice ";
    return s;
}

// ---- Loading ---------------------------------------------------------------------------

bool TGestore::ripristina_da_database() {
    std::int32_t glb_idP = -1;
    for (int id = 0; id < ContaDMMain(); ++id) {
        TDMMain& dm = *GetDMMain(id);
        if (dm.GetTipoListino() == TL_WEB) {
            ripristina_da_web(id, glb_idP, dm);
            continue;
        }
        try {
            if (!dm.Connetti()) throw EDatabaseError("Listino Elettronico: Connessione fallita");
        } catch (const std::exception& e) {
            const std::string suffisso = dm.m_IsOgivos ? "Ogivo" : id == 0 ? "0" : "Secondario" + IntToAnsi(id);
            Dialoghi().Messaggio("Sorviatore",
                                 "Apertura listino fallita caricando AliasListino" + suffisso + "\r\n" + e.what(),
                                 IconaDialogo::Errore, Pulsanti::Ok);
            break;
        }
        ripristina_da_tab_new(id, glb_idP, dm);
    }
    return true;
}

void TGestore::ripristina_da_tab_new(int id_database, std::int32_t& glb_idP, TDMMain& DMMainLocale) {
    const auto inizio = Orologio::now();
    TDMMain& dm = DMMainLocale;
    auto chiusura = [] { LogHost("  TGestore.ripristina_da_tab_new debug 1"); };
    auto fine = [&inizio] { LogHost("// TGestore.ripristina_da_tab_new fine " + TempoSsZzz(inizio)); };
    if (dm.GetIdxPrimaria() <= 0) {
        // No primary characteristic, no tab: say so, the tree alone would not.
        LogHost("Listino " + IntToAnsi(id_database) + ": caratteristica primaria (IdxPrimaria) mancante o non "
                "valida (" + IntToAnsi(dm.GetIdxPrimaria()) + "), nessuna linguetta");
        chiusura();
        fine();
        return;
    }
    try {
        CaricaMappaCache(dm.m_file_cache);
        AmbitoLetture letture(*this);
        std::unique_ptr<TBraskQuery2> q = NuovaQuery(dm, ComponiQueryListino(dm));
        q->SetTimeout(TimeoutCaricamento);
        q->ApriAvanti();
        TDataSet& ds = *q->Fields();
        const int L = dm.GetIdLingua();
        const std::int32_t caratt = dm.GetIdxPrimaria();

        TInsiemeCodici CodiciPadre;
        TVistiPri* pPri = nullptr;
        TVistiSec* nessuna = nullptr;
        std::int32_t carPrec = -1, valPrec = -1;
        std::unordered_set<TVistiPri*> costruite;  // tabs whose sub-tabs were built
        // Each change of value closes the open tab. Rows of values that share
        // a position alternate: a tab met again keeps the sub-tabs (and ids)
        // of its first close, and they take the codes of all its rows.
        auto chiudi = [&] {
            if (pPri && costruite.insert(pPri).second) {
                AggiungiSecondarieAlternativa(pPri->ValPri(), pPri, nullptr, glb_idP, dm, CodiciPadre,
                                              {pPri->ValPri()}, 1);
            } else if (pPri) {
                TInsiemeCodici tutti;
                for (TCodMdl* cm : pPri->m_ListaCodici.Codici()) tutti.Inserisci(cm);
                CostruisciSecondarie(pPri->ValPri(), pPri, nullptr, glb_idP, dm, tutti, {pPri->ValPri()}, 1, true);
            }
            if (pPri) pPri->m_ListaCodici.Compatta();  // its rows are read
            CodiciPadre.clear();
        };
        // Text columns are read in place; a column's text lasts until the next row.
        std::vector<std::string> appoggi(static_cast<std::size_t>(ds.FieldCount()));
        auto testo = [&](int i) { return ds.Testo(i, appoggi.at(static_cast<std::size_t>(i))); };
        std::string filtro, campi;  // made anew for each row in the same room
        const int colonnaGenerico = ds.FieldByName("Generico")->Index();

        for (q->First(); !q->Eof(); q->Next()) {
            const auto valore = static_cast<std::int32_t>(ds.Intero(0).value_or(0));
            if (caratt != carPrec || valore != valPrec) {
                chiudi();
                ++glb_idP;
                TTraduzioni tradTab;
                for (int n = 1; n <= MaxLingue; ++n) tradTab[n] = testo(38 + n);
                TrovaOInserisciPri(caratt, valore, -1, -1, glb_idP, -1, std::string(testo(1)), std::string(testo(38)), "", "", pPri, nessuna,
                                   id_database, tradTab, dm.m_IsOgivos);
                carPrec = caratt;
                valPrec = valore;
            }
            const std::string_view cod = testo(2);
            if (cod.empty()) continue;  // a value without codes (left join)

            const std::string_view descrOri = testo(3);
            std::string_view descr = descrOri;
            if (L > 0) {
                const std::string_view tradotta = testo(27 + L);
                if (!tradotta.empty()) descr = tradotta;
            }
            bool haFoto = false, haScheda = false;
            if (m_gestionescheda) {
                try {
                    haFoto = !testo(26).empty() && !Utf8ToAnsi(testo(26)).empty();
                    haScheda = !testo(27).empty() && !Utf8ToAnsi(testo(27)).empty();
                } catch (const std::exception&) {
                    haFoto = haScheda = false;
                    m_gestionescheda = false;
                }
            }
            TestiCodice::Valori testi{};
            testi[TestiCodice::Descr] = descr;
            testi[TestiCodice::DescrOri] = descrOri;
            testi[TestiCodice::FiltroAux] = testo(5);
            for (int n = 1; n <= TUser::Numero; ++n)
                testi[TestiCodice::User1 + static_cast<unsigned>(n - 1)] = Rifila(testo(20 + n));
            for (int n = 1; n <= MaxLingue; ++n)
                testi[TestiCodice::Traduzione1 + static_cast<unsigned>(n - 1)] = Rifila(testo(27 + n));
            testi[TestiCodice::Azioni] = testo(8);
            testi[TestiCodice::Attributo] = testo(49);
            testi[TestiCodice::TipoBitMap] = Rifila(testo(50));
            filtro.assign(testo(4));
            if (const std::string_view modalita = Rifila(testo(6)); !modalita.empty())
                filtro.append(" (M=").append(modalita).append(")");
            filtro.append(Rifila(testo(7)));
            campi.clear();
            for (const CampoTecnico& c : CampiTecniciListino) {
                if (c.numero) {
                    if (const std::optional<double> n = ds.Reale(c.colonna)) TCodMdl::CampoTecnicoNumero(campi, c.nome, *n);
                } else {
                    TCodMdl::CampoTecnicoTesto(campi, c.nome, testo(c.colonna));
                }
            }
            testi[TestiCodice::CampiTecnici] = campi;
            const bool generico = ds.Intero(colonnaGenerico).value_or(0) > 0;

            TCodMdl* cm = pPri->AddCarvalNoCheck(cod, filtro, testi, haFoto, haScheda, generico, dm.m_IsOgivos);
            CodiciPadre.Inserisci(cm);
        }
        chiudi();
        chiusura();
    } catch (const std::exception& e) {
        Dialoghi().Messaggio("Listino Elettronico",
                             "Errore caricando listino " + IntToAnsi(id_database) + " " + e.what(),
                             IconaDialogo::Nessuna, Pulsanti::Ok);
        LogHost("// TGestore.ripristina_da_tab_new " + IntToAnsi(id_database) + " Eccezione " + e.what());
    }
    fine();
}

void TGestore::AggiungiSecondarieAlternativa(std::int32_t CodValore, TVistiPri* pPri, TVistiSec* pSecPadre,
                                             std::int32_t& glb_idP, TDMMain& DMMainLocale,
                                             const TInsiemeCodici& CodiciPadre,
                                             const std::vector<std::int32_t>& ListaId, int Level) {
    CostruisciSecondarie(CodValore, pPri, pSecPadre, glb_idP, DMMainLocale, CodiciPadre, ListaId, Level, false);
}

void TGestore::CostruisciSecondarie(std::int32_t CodValore, TVistiPri* pPri, TVistiSec* pSecPadre,
                                    std::int32_t& glb_idP, TDMMain& dm, const TInsiemeCodici& CodiciPadre,
                                    const std::vector<std::int32_t>& ListaId, int Level, bool rifai) {
    if (!InMappaCache(ChiaveListaId(ListaId))) return;  // the editor found nothing below
    AmbitoLetture letture(*this);
    const auto inizio = Orologio::now();
    const std::string rientro(static_cast<std::size_t>(2 * Level), ' ');
    if (m_logtimecaricamento)
        LogHost(rientro + "{ Listino.aggiungiSec  Vlr=" + IntToAnsi(pPri->ValPri()));
    const std::string& P = dm.GetDBAux();
    const int L = dm.GetIdLingua();
    // A link of CodValore to its own characteristic would make its siblings
    // its children, and hide it with its codes: that link alone is skipped.
    const std::int32_t carattValore = pSecPadre ? pSecPadre->CarSec() : pPri->CarPri();
    std::unordered_set<std::int32_t> anelliSegnalati;
    auto anello = [&](std::int32_t valore, std::int32_t caratt) {
        if (anelliSegnalati.insert(valore).second)
            LogHost("ragni2: il valore " + IntToAnsi(valore) + " rimanda alla sua caratteristica " + IntToAnsi(caratt) +
                    ", legame ignorato");
    };

    // The values that ragni2 attaches to CodValore, once for each further characteristic of their own.
    const std::string testo1 = " select v.* , rex.CodCaratt as UlterioreSec from ((" + P + "ragni2 r2 inner join " + P +
                               "valori v on v.Caratt = r2.CodCaratt) left join " + P +
                               "ragni2 rex on rex.CodValore = v.Codice) " +
                               " where r2.CodValore = :CodValore order by v.Ordine, v.Codice ";
    std::vector<SottoValore> sotto;
    {
        std::unique_ptr<TBraskQuery2> q1 = NuovaQuery(dm, testo1);
        q1->SetParamByName("CodValore", Variant(static_cast<int>(CodValore)));
        q1->SetTimeout(TimeoutCaricamento);
        q1->ApriAvanti();
        if (m_logtimecaricamento)
            LogHost(rientro + "- Listino.aggiungiSec afterling " + IntToAnsi(Millisecondi(inizio)) + " ms " + testo1);
        for (q1->First(); !q1->Eof(); q1->Next()) {
            auto campo = [&](const std::string& nome) { return q1->GetFieldValue(nome); };
            const auto valore = static_cast<std::int32_t>(campo("Codice").AsInteger());
            const auto caratt = static_cast<std::int32_t>(campo("Caratt").AsInteger());
            if (caratt == carattValore) {
                anello(CodValore, caratt);
                continue;
            }
            const Variant ulteriore = campo("UlterioreSec");
            SottoValore sv;
            sv.caratt = caratt;
            sv.valore = valore;
            if (!ulteriore.IsNull() && ulteriore.AsInteger() != caratt)
                sv.ulteriore = static_cast<std::int32_t>(ulteriore.AsInteger());
            else if (!ulteriore.IsNull())
                anello(valore, caratt);  // it would only come back to itself: it does not go down
            sv.descrizione = campo("Descrizione").AsString();
            for (int n = 1; n <= MaxLingue; ++n) sv.traduzioni[n] = campo("Descr" + IntToAnsi(n)).AsString();
            if (L > 0) sv.descrizioneLingua = sv.traduzioni[L];
            sotto.push_back(std::move(sv));
        }
    }

    const std::int32_t carSec = sotto.empty() ? 0 : sotto.front().caratt;
    std::size_t fatte = 0;
    if (!sotto.empty()) {
        // The codes of every value of carSec; those of the parent tab (all
        // linked to the primary value) stay below it.
        LettureCaricamento& lette = Letture(dm);
        if (!lette.legami) lette.legami.emplace(dm);
        const LegamiListino::Caratteristica legami = lette.legami->DiCaratteristica(carSec);
        const TLinguettaAlbero& padre = pSecPadre ? static_cast<const TLinguettaAlbero&>(*pSecPadre) : *pPri;

        for (const SottoValore& sv : sotto) {
            if (SulPercorso(ListaId, sv.valore)) continue;  // a loop back to a tab above
            TVistiSec* sec = nullptr;
            if (rifai && fatte < padre.Figli().size()) {
                // Made before in this same order: it takes its codes anew.
                sec = padre.Figli()[fatte].get();
                sec->m_ListaCodici.Clear();
            } else {
                ++glb_idP;
                sec = pSecPadre ? pSecPadre->InsSec(sv.caratt, sv.valore, glb_idP, sv.descrizione,
                                                    sv.descrizioneLingua, sv.traduzioni)
                                : pPri->InsSec(sv.caratt, sv.valore, glb_idP, sv.descrizione, sv.descrizioneLingua,
                                               sv.traduzioni);
            }
            ++fatte;
            std::vector<std::int32_t> percorso = ListaId;
            percorso.push_back(sv.valore);
            const bool scende = sv.ulteriore > 0 && static_cast<int>(percorso.size()) < MaxValoriPercorso;
            TInsiemeCodici propri;
            if (const std::span<const LegamiListino::Legame> codici = legami.Codici(sv.valore); !codici.empty()) {
                // Room for all only where the set is the parent of a level below.
                if (scende) propri.Riserva(std::min(codici.size(), CodiciPadre.size()));
                for (const LegamiListino::Legame& l : codici) {
                    const std::string_view cod = legami.Codice(l);
                    TCodMdl* primo = nullptr;  // the parent's first code of that spelling but for case
                    if (const std::string_view* padreCod = CodiciPadre.TrovaConHash(cod, l.hash, &primo);
                        padreCod && propri.Inserisci(*padreCod, l.hash, primo)) {
                        // The primary tab's first code of exactly that spelling.
                        TCodMdl* cm = primo && primo->cod == cod ? primo : pPri->TrovaCodice(std::string(cod));
                        if (cm) sec->AddCarvalNoCheck(cm);
                    }
                }
            }
            sec->m_ListaCodici.Compatta();
            if (scende)
                CostruisciSecondarie(sv.valore, pPri, sec, glb_idP, dm, propri, percorso, Level + 1, rifai);
            else if (sec->m_ListaCodici.Count() > 0)
                sec->Ordina(pPri->ValPri(), sv.valore, percorso);
        }
    }
    // No sub-tab below this value, at whatever level: the primary tab's codes are ordered.
    if (fatte == 0) OrdinaPri(*pPri);
    if (m_logtimecaricamento)
        LogHost(rientro + "} Listino.aggiungiSec fine " + IntToAnsi(Millisecondi(inizio)) + " ms Crt=" +
                IntToAnsi(carSec));
}

void TGestore::OrdinaCodici(TListaCodici& lista, TDMMain& dm, const std::vector<std::int32_t>& percorso) {
    if (percorso.empty()) return;
    AmbitoLetture letture(*this);
    LettureCaricamento& lette = Letture(dm);
    if (!lette.ordini) lette.ordini.emplace(dm);
    sorvi::OrdinaCodici(lista, *lette.ordini,
                        percorso.size() == 1 ? SelezioneOrdine::Primaria(percorso.front())
                                             : SelezioneOrdine::Secondaria(percorso, dm.IsNuovoOrdinamento()));
}

void TGestore::OrdinaPri(TVistiPri& pri) {
    if (TDMMain* dm = GetDMMain(pri.GetIdListino())) OrdinaCodici(pri.m_ListaCodici, *dm, {pri.ValPri()});
}

void TVistiSec::Ordina(std::int32_t ValPri, std::int32_t ValSec, const std::vector<std::int32_t>& ListaId) {
    TDMMain* dm = m_Gestore->GetDMMain(m_Padre->GetIdListino());
    if (!dm) return;
    // The path down to this tab; a caller without one names the primary value and this tab's own.
    std::vector<std::int32_t> percorso = ListaId;
    if (percorso.size() < 2) percorso = {ValPri, ValSec};
    m_Gestore->OrdinaCodici(m_ListaCodici, *dm, percorso);
}

// ---- Web lists ---------------------------------------------------------------------------

void TGestore::ripristina_da_web(int id, std::int32_t& glb_idP, TDMMain& DM) {
    LogHost("{ TGestore.ripristina_da_tab_new");
    const auto inizio = Orologio::now();
    const std::string testo = GetTreeWeb(DM.GetDatiWeb(), [&DM] {
        DM.m_lingue.Update(DM.GetVersioneTabelle(), nullptr, true);
        DM.m_lingue.SettaLinguaDaPelmor();
        return DM.GetIdLingua();
    });
    CaricaAlberoWeb(testo, id, glb_idP, DM);
    LogHost("}// TGestore.ripristina_da_tab_new " + TempoSsZzz(inizio));
}

void TGestore::CaricaAlberoWeb(const std::string& testo, int id, std::int32_t& glb_idP, const TDMMain& DM) {
    if (Trim(testo).empty()) {
        LogHost("Listino web " + IntToAnsi(id) + ": albero vuoto");
        return;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result esito = doc.load_buffer(testo.data(), testo.size(), pugi::parse_default,
                                                         pugi::encoding_utf8);
    if (!esito)
        throw std::runtime_error("Albero del listino web non valido: " + std::string(esito.description()) +
                                 " (posizione " + IntToAnsi(esito.offset) + ")");
    // The root is the first element: a declaration or comment before it is no tab.
    const pugi::xml_node radice = doc.document_element();

    TVistiPri* pPri = nullptr;
    TVistiSec* nessuna = nullptr;
    std::int32_t carPrec = -1, valPrec = -1;
    pugi::xml_node precedente;  // the last "Linguetta": its sub-tabs are built when its tab closes
    for (const pugi::xml_node& node : radice.children()) {
        if (!NomeIs(node, "Linguetta")) continue;
        const std::int32_t car = AttributoIntero(node, "CodCar"), val = AttributoIntero(node, "CodVal");
        if (car != carPrec || val != valPrec) {
            if (pPri) AggiungiLinguettaWeb(*this, precedente, *pPri, nullptr, glb_idP, {pPri->ValPri()});
            ++glb_idP;
            TrovaOInserisciPri(car, val, -1, -1, glb_idP, -1, Attributo(node, "Descrizione"), "", "", "", pPri,
                               nessuna, id, TTraduzioni{}, DM.m_IsOgivos);
            carPrec = car;
            valPrec = val;
        }
        CodiciWeb(*pPri, nullptr, node);
        precedente = node;
    }
    if (pPri) AggiungiLinguettaWeb(*this, precedente, *pPri, nullptr, glb_idP, {pPri->ValPri()});
}

}  // namespace sorvi
