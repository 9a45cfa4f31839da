// The tab tree model: codes, code lists, tabs, and the manager's look-ups by
// id, by value-code path and by code.
#include "browser/filtroNew.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "foundation/LimiteCodice.h"
#include "foundation/Utility.h"

namespace sorvi {

namespace {

// The text after a path's first "\" is read only this far.
constexpr std::size_t LunghezzaMassimaRestoPath = 100;



// Splits a value-code path at its first "\": head before it, at most 100
// characters of the rest after it.
void DividiPath(std::string_view path, std::string_view& testa, std::string_view& resto) {
    // Example: "12\34\5" splits into head "12" and rest "34\5". A path with no "\" is all head
    // with an empty rest, and that empty rest is what ends the walk in getIdLinguettaPerPelmor.
    const std::size_t pos = path.find('\\');
    if (pos == std::string_view::npos) {
        testa = path;
        resto = {};
    } else {
        testa = path.substr(0, pos);
        // pos + 1 is at most the size here, so substr cannot throw. The count cuts the rest to 100
        // characters, so the caller's walk never sees segments beyond them.
        resto = path.substr(pos + 1, LunghezzaMassimaRestoPath);
    }
}

// Counts the codes whose m_Visible is set. ContaCodiciP and ContaCodiciS pass this back through
// totfiltrati, next to the full count.
int Visibili(const TListaCodici& lista) {
    return static_cast<int>(
        std::count_if(lista.Codici().begin(), lista.Codici().end(), [](const TCodMdl* c) { return c->m_Visible; }));
}

}  // namespace

// The temporary band is tested first and ends where the preferred band starts. The preferred band
// spans 100000 ids. Example: DeltaLinguettePreferiti + 7 gives {LIN_PREFERITI, 7}. Any id outside
// both bands is a normal tab id, returned unchanged.
IdLinguettaDecodificato DecodificaIdLinguetta(std::int32_t id) {
    if (id >= DeltaLinguetteTemporanee && id < DeltaLinguettePreferiti)
        return {LIN_TEMPORANEE, id - DeltaLinguetteTemporanee};
    if (id >= DeltaLinguettePreferiti && id < DeltaLinguettePreferiti + 100000)
        return {LIN_PREFERITI, id - DeltaLinguettePreferiti};
    return {LIN_NORMALE, id};
}

// ---- TCodMdl ---------------------------------------------------------------------

TestiCodice::Campo TCodMdl::PosUser(int pos) {
    // Maps user field 1..Numero onto consecutive slots from User1, so field 1 is User1 itself. Any
    // other position throws, and reads and writes alike go through this check.
    if (pos < 1 || pos > TUser::Numero) throw std::out_of_range("TCodMdl: user field " + std::to_string(pos));
    return static_cast<TestiCodice::Campo>(TestiCodice::User1 + static_cast<unsigned>(pos - 1));
}

// While m_OriComeDescr is set, the untranslated text is not stored; it is read as the description
// (see ComponiTesti). So before the description is overwritten, its current value is copied out
// and written to DescrOri, and the flag is cleared.
void TCodMdl::SetDescr(std::string_view testo) {
    // The untranslated description stays what it was.
    if (m_OriComeDescr) {
        const std::string ori(Descr());
        m_OriComeDescr = false;
        m_Testi.Scrivi(TestiCodice::DescrOri, ori);
    }
    m_Testi.Scrivi(TestiCodice::Descr, testo);
}

// Clearing the flag makes DescrOri's own slot the untranslated text from now on, even when it
// equals the description.
void TCodMdl::SetDescrizioneOri(std::string_view testo) {
    m_OriComeDescr = false;
    m_Testi.Scrivi(TestiCodice::DescrOri, testo);
}

// Copies fields 1..Numero through User, so the copy holds each field as User reads it.
TUser TCodMdl::Users() const {
    TUser u;
    for (int i = 1; i <= TUser::Numero; ++i) u[i] = User(i);
    return u;
}

// Each field goes through SetUser. That includes empty ones, which overwrite what was there.
void TCodMdl::SetUsers(const TUser& user) {
    for (int i = 1; i <= TUser::Numero; ++i) SetUser(i, user[i]);
}

// Once set explicitly, the shown code is kept in its own slot and is no longer taken as equal to
// the code.
void TCodMdl::SetCodview(std::string_view testo) {
    m_CodviewComeCod = false;
    m_Testi.Scrivi(TestiCodice::Codview, testo);
}

// Out of range answers an empty text. SetTraduzione instead throws for the same positions.
std::string_view TCodMdl::Traduzione(int pos) const {
    if (pos < 1 || pos > MaxLingue) return {};
    return m_Testi.Leggi(static_cast<TestiCodice::Campo>(TestiCodice::Traduzione1 + static_cast<unsigned>(pos - 1)));
}

void TCodMdl::SetTraduzione(int pos, std::string_view testo) {
    if (pos < 1 || pos > MaxLingue) throw std::out_of_range("TCodMdl: translation " + std::to_string(pos));
    m_Testi.Scrivi(static_cast<TestiCodice::Campo>(TestiCodice::Traduzione1 + static_cast<unsigned>(pos - 1)), testo);
}

TTraduzioni TCodMdl::Traduzioni() const {
    TTraduzioni t;
    for (int i = 1; i <= MaxLingue; ++i) t[i] = Traduzione(i);
    return t;
}

// Writes all MaxLingue slots, so an empty entry in trad clears that translation.
void TCodMdl::SetTraduzioni(const TTraduzioni& trad) {
    for (int i = 1; i <= MaxLingue; ++i) SetTraduzione(i, trad[i]);
}

// Replaces the whole technical list with the one composed from campi. The AggCampoTecnico methods
// instead append to it.
void TCodMdl::SetCampiTecnici(const std::vector<std::string>& campi) {
    m_Testi.Scrivi(TestiCodice::CampiTecnici, TestiCodice::ComponiLista(campi));
}

// Texts equal to what they would default to are not stored; a flag records the equality instead.
// Example: code "AB#1" with shown code "AB" keeps "AB", while code "AB" with shown code "AB" sets
// m_CodviewComeCod and stores nothing. A DescrOri equal to Descr, both empty included, is handled
// the same way. valori is a copy, so the caller's array is untouched.
void TCodMdl::ComponiTesti(TestiCodice::Valori valori) {
    m_CodviewComeCod = valori[TestiCodice::Codview] == cod;
    if (m_CodviewComeCod) valori[TestiCodice::Codview] = {};
    m_OriComeDescr = valori[TestiCodice::DescrOri] == valori[TestiCodice::Descr];
    if (m_OriComeDescr) valori[TestiCodice::DescrOri] = {};
    m_Testi.Componi(valori);
}

// An empty text adds nothing. The callers rely on this: they detect an addition by the list's size
// changing.
void TCodMdl::CampoTecnicoTesto(std::string& lista, std::string_view campo, std::string_view testo) {
    if (!testo.empty()) TestiCodice::AggiungiCampo(lista, campo, testo);
}

// Values with magnitude up to 0.01 are skipped. So is NaN, because the comparison is false for it.
// Infinities pass this test.
void TCodMdl::CampoTecnicoNumero(std::string& lista, std::string_view campo, double numero) {
    if (!(std::fabs(numero) > 0.01)) return;
    // Without an exponent "%g" is the shortest general form to 15 digits:
    // written in place, as Formatta would.
    char buf[64];
    // The general format with 15 significant digits fits well within 64 characters. testo views
    // buf, so later edits to buf show through it.
    const auto fine = std::to_chars(buf, buf + sizeof buf, numero, std::chars_format::general, 15).ptr;
    std::string_view testo(buf, static_cast<std::size_t>(fine - buf));
    // Non-finite values, and any value the general form writes with an exponent (for example
    // 1e+20), fall back to Formatta("%g").
    if (!std::isfinite(numero) || testo.find('e') != std::string_view::npos)
        return CampoTecnicoTesto(lista, campo, Formatta("%g", {numero}));
    // Only the first '.' is replaced with SeparatoreDecimale, and the change is made in buf under
    // testo. Example: 1234.5 gives "1234.5", or "1234,5" with a comma separator.
    if (const std::size_t punto = testo.find('.'); punto != std::string_view::npos) buf[punto] = SeparatoreDecimale();
    CampoTecnicoTesto(lista, campo, testo);
}

// A null value adds nothing. The list is written back only when its size grew, that is, when the
// text was not empty.
void TCodMdl::AggCampoTecnicoString(const std::string& campo, const Variant& valore) {
    if (valore.IsNull()) return;
    std::string lista(m_Testi.Leggi(TestiCodice::CampiTecnici));
    const std::size_t prima = lista.size();
    CampoTecnicoTesto(lista, campo, valore.AsString());
    if (lista.size() != prima) m_Testi.Scrivi(TestiCodice::CampiTecnici, lista);
}

// Same pattern as the string form. Null values, values within ±0.01 and NaN leave the stored list
// unwritten.
void TCodMdl::AggCampoTecnicoDouble(const std::string& campo, const Variant& valore) {
    if (valore.IsNull()) return;
    std::string lista(m_Testi.Leggi(TestiCodice::CampiTecnici));
    const std::size_t prima = lista.size();
    CampoTecnicoNumero(lista, campo, valore.AsFloat());
    if (lista.size() != prima) m_Testi.Scrivi(TestiCodice::CampiTecnici, lista);
}

// ---- TListaCodici ------------------------------------------------------------------

TCodMdl* TListaCodici::Aggiungi(std::unique_ptr<TCodMdl> cm) {
    // Only an owner list (m_IsPri) takes codes over. m_Possedute holds ownership, and m_Codici
    // holds the order as plain pointers. The index is extended only when it already exists; an
    // empty index is rebuilt in full on the next TrovaPerCodice.
    if (!m_IsPri) throw std::logic_error("TListaCodici: a list that does not own its codes cannot take one over");
    if (!cm) throw std::invalid_argument("TListaCodici: no code");
    TCodMdl* p = cm.get();
    m_Possedute.push_back(std::move(cm));
    m_Codici.push_back(p);
    if (!m_Indice.Vuoto()) Indicizza(m_Codici.size() - 1);
    return p;
}

// The counterpart for non-owner lists. The caller keeps ownership, and the code must outlive this
// list.
void TListaCodici::Aggiungi(TCodMdl* cm) {
    if (m_IsPri) throw std::logic_error("TListaCodici: an owner list takes codes over, not references");
    if (!cm) throw std::invalid_argument("TListaCodici: no code");
    m_Codici.push_back(cm);
    if (!m_Indice.Vuoto()) Indicizza(m_Codici.size() - 1);
}

// Records the code text of entry pos together with its position. Positions go stale whenever
// m_Codici is reordered or cleared.
void TListaCodici::Indicizza(std::size_t pos) const {
    m_Indice.Inserisci(m_Codici[pos]->cod, pos, CodiceIn());
}

// The index is emptied together with m_Codici, so no stale position survives. The owned codes are
// freed last, after the plain pointers to them are gone.
void TListaCodici::Clear() {
    m_Indice.Clear();
    m_Codici.clear();
    m_Possedute.clear();
}

void TListaCodici::Compatta() {
    m_Codici.shrink_to_fit();
    m_Possedute.shrink_to_fit();
}

// Nil for a negative i or one at or past Count.
TCodMdl* TListaCodici::DammiElemento(int i) const {
    return i >= 0 && i < Count() ? m_Codici[static_cast<std::size_t>(i)] : nullptr;
}

// An empty list answers nil without building anything. Otherwise the index is built on the first
// look-up after it was emptied: at start, by Clear, or by OrdinaPerIdOrdine. That is why a const
// method fills it.
TCodMdl* TListaCodici::TrovaPerCodice(const std::string& cod) const {
    if (m_Codici.empty()) return nullptr;
    if (m_Indice.Vuoto()) {
        m_Indice.Riserva(m_Codici.size() + 1);
        for (std::size_t i = 0; i < m_Codici.size(); ++i) Indicizza(i);
    }
    const IndiceTesti::Pos i = m_Indice.Trova(cod, CodiceIn());
    return i == IndiceTesti::Nessuna ? nullptr : m_Codici[i];
}

void TListaCodici::VisTutti() {
    for (TCodMdl* c : m_Codici) c->m_Visible = true;
}

// The set holds case-insensitive views into lista, which outlives it. A code can only go from
// visible to hidden, so VisTutti must run first for a fresh filter. Example: visible "A", "b", "C"
// against {"B", "c"} hides only "A".
void TListaCodici::NacondiNonPresenti(const std::vector<std::string>& lista) {
    std::unordered_set<std::string_view, TGestore::HashSenzaMaiuscole, TGestore::UgualeSenzaMaiuscole> presenti(
        lista.begin(), lista.end());
    for (TCodMdl* c : m_Codici)
        if (c->m_Visible) c->m_Visible = presenti.count(c->cod) > 0;
}

// The stable sort keeps codes with equal m_IdOrdine in their previous order. Every stored position
// has moved, so the index is dropped and rebuilt on the next look-up.
void TListaCodici::OrdinaPerIdOrdine() {
    std::stable_sort(m_Codici.begin(), m_Codici.end(),
                     [](const TCodMdl* a, const TCodMdl* b) { return a->m_IdOrdine < b->m_IdOrdine; });
    // "First in list order" may have changed for codes listed twice.
    m_Indice.Clear();
}

// ---- TLinguettaAlbero ----------------------------------------------------------------

TLinguettaAlbero::TLinguettaAlbero(TGestore& gestore, bool possiedeCodici, std::int32_t valore,
                                   const TTraduzioni& trad)
    : m_Gestore(&gestore), m_ListaCodici(possiedeCodici), m_traduzioni(trad), m_Valore(valore) {}

TLinguettaAlbero::~TLinguettaAlbero() = default;

// Answers the child first registered with that value (AggiungiFiglio uses try_emplace). A later
// child with the same value is still a child, but cannot be found this way.
TVistiSec* TLinguettaAlbero::FiglioPerValore(std::int32_t val) const {
    const auto it = m_FiglioPerValore.find(val);
    return it == m_FiglioPerValore.end() ? nullptr : it->second;
}

// ---- TVistiPri -----------------------------------------------------------------------

TVistiPri::TVistiPri(ChiaveLinguetta, TGestore& gestore, std::int32_t carP, std::int32_t valP, std::int32_t idP,
                     std::string desP, std::string desPLingua, std::int32_t IdListino, const TTraduzioni& trad,
                     bool IsOgivo)
    : TLinguettaAlbero(gestore, true, valP, trad),
      desValPriOri(std::move(desP)),
      desValPriLingua(std::move(desPLingua)),
      m_MettiCartelleVuote(gestore.m_MettiCartelleVuote),
      m_isogivo(IsOgivo),
      m_CarPri(carP),
      m_ValPri(valP),
      m_IndexPri(idP),
      m_IdListino(IdListino) {}

// A negative id makes no tab and answers nil. The new secondary is owned by figli, which belong to
// the primary or to a secondary. It always records this primary as m_Padre and padreSec as its
// parent. Its id is registered with the manager as primary plus secondary.
TVistiSec* TVistiPri::AggiungiFiglio(std::vector<std::unique_ptr<TVistiSec>>& figli,
                                     std::unordered_map<std::int32_t, TVistiSec*>& perValore, TVistiSec* padreSec,
                                     std::int32_t carS, std::int32_t valS, std::int32_t idS, std::string desS,
                                     std::string desSLingua, const TTraduzioni& trad) {
    if (idS < 0) return nullptr;
    auto sec = std::make_unique<TVistiSec>(ChiaveLinguetta{}, *m_Gestore, *this, padreSec, carS, valS, idS,
                                           std::move(desS), std::move(desSLingua), trad);
    TVistiSec* p = sec.get();
    figli.push_back(std::move(sec));
    perValore.try_emplace(valS, p);
    m_Gestore->RegistraId(idS, this, p);
    return p;
}

// Secondaries inserted here sit directly under the primary, so they have no parent secondary.
TVistiSec* TVistiPri::InsSec(std::int32_t carS, std::int32_t valS, std::int32_t idS, std::string desS,
                             std::string desSLingua, const TTraduzioni& trad) {
    return AggiungiFiglio(m_Figli, m_FiglioPerValore, nullptr, carS, valS, idS, std::move(desS),
                          std::move(desSLingua), trad);
}

// Packs the separate fields into the text array. The array starts with every slot empty, so slots
// not set here, such as Codview, start empty; the other overload fills Codview.
TCodMdl* TVistiPri::AddCarvalNoCheck(std::string_view cod, std::string_view descr, std::string_view filtro,
                                     std::string_view filtroAux, bool ha_foto, bool ha_scheda, const TUser& user,
                                     std::string_view azioni, const TTraduzioni& trad, std::string_view attributo,
                                     std::string_view descr_ori, bool IsGenerico, bool IsOgivo) {
    TestiCodice::Valori testi{};
    testi[TestiCodice::Descr] = descr;
    testi[TestiCodice::FiltroAux] = filtroAux;
    for (int i = 1; i <= TUser::Numero; ++i) testi[TestiCodice::User1 + static_cast<unsigned>(i - 1)] = user[i];
    testi[TestiCodice::Azioni] = azioni;
    for (int i = 1; i <= MaxLingue; ++i) testi[TestiCodice::Traduzione1 + static_cast<unsigned>(i - 1)] = trad[i];
    testi[TestiCodice::Attributo] = attributo;
    testi[TestiCodice::DescrOri] = descr_ori;
    return AddCarvalNoCheck(cod, filtro, testi, ha_foto, ha_scheda, IsGenerico, IsOgivo);
}

// The shown code is set here and the attribute is passed through Rifila. ComponiTesti then decides
// which texts are stored. The code goes into this primary's owner list, and the answer is the
// pointer that list keeps.
TCodMdl* TVistiPri::AddCarvalNoCheck(std::string_view cod, std::string_view filtro, TestiCodice::Valori testi,
                                     bool ha_foto, bool ha_scheda, bool IsGenerico, bool IsOgivo) {
    auto cm = std::make_unique<TCodMdl>();
    cm->cod = cod;
    cm->filtro = filtro;
    cm->ha_foto = ha_foto;
    cm->ha_scheda = ha_scheda;
    cm->m_IdListino = m_IdListino;
    cm->m_isgenerico = IsGenerico;
    cm->m_isogivo = IsOgivo;
    // Example: "ABC#12" gives "ABC". A code with no "#" gets find's npos, so the whole code is
    // taken; ComponiTesti then sees it equal to the code and stores nothing.
    testi[TestiCodice::Codview] = std::string_view(cod).substr(0, cod.find('#'));  // CodiceBase(cod)
    testi[TestiCodice::Attributo] = Rifila(testi[TestiCodice::Attributo]);
    cm->ComponiTesti(testi);
    return m_ListaCodici.Aggiungi(std::move(cm));
}

// When HaFigli() holds, the primary answers 0 and 0 visible, even if its own list holds codes.
// Otherwise it answers the total, with the visible ones through totfiltrati.
int TVistiPri::ContaCodiciP(int& totfiltrati) const {
    totfiltrati = 0;
    if (HaFigli()) return 0;
    totfiltrati = Visibili(m_ListaCodici);
    return m_ListaCodici.Count();
}

// ---- TVistiSec -------------------------------------------------------------------------

TVistiSec::TVistiSec(ChiaveLinguetta, TGestore& gestore, TVistiPri& padre, TVistiSec* padreSec, std::int32_t carS,
                     std::int32_t valS, std::int32_t idS, std::string desS, std::string desSLingua,
                     const TTraduzioni& trad)
    : TLinguettaAlbero(gestore, false, valS, trad),
      desValSecOri(std::move(desS)),
      desValSecLingua(std::move(desSLingua)),
      m_CarSec(carS),
      m_ValSec(valS),
      m_IndexSec(idS),
      m_Padre(&padre),
      m_PadreSec(padreSec) {}

// The child goes into this secondary's own children. The primary builds it, so the child keeps the
// primary as m_Padre and is registered by id.
TVistiSec* TVistiSec::InsSec(std::int32_t carS, std::int32_t valS, std::int32_t idS, std::string desS,
                             std::string desSLingua, const TTraduzioni& trad) {
    return m_Padre->AggiungiFiglio(m_Figli, m_FiglioPerValore, this, carS, valS, idS, std::move(desS),
                                   std::move(desSLingua), trad);
}

// Collects values from this secondary up through its parent secondaries, then writes them from the
// top down after the primary's value. Example: primary 10, secondary 20, child 30 gives
// "10\20\30", the form getIdLinguettaPerPelmor reads back.
std::string TVistiSec::GetPathLinguetta() const {
    std::vector<std::int32_t> valori;
    for (const TVistiSec* s = this; s; s = s->m_PadreSec) valori.push_back(s->m_ValSec);
    std::string path = IntToAnsi(m_Padre->ValPri());
    for (auto it = valori.rbegin(); it != valori.rend(); ++it) path += "\\" + IntToAnsi(*it);
    return path;
}

// Unlike ContaCodiciP, a secondary counts its own list even when it has children.
int TVistiSec::ContaCodiciS(int& totfiltrati) const {
    totfiltrati = Visibili(m_ListaCodici);
    return m_ListaCodici.Count();
}

// ---- TGestore: building and reading the tree ----------------------------------------------

TVistiPri* TGestore::TrovaOInserisciPri(std::int32_t carP, std::int32_t valP, std::int32_t carS, std::int32_t valS,
                                        std::int32_t idP, std::int32_t idS, const std::string& desP,
                                        const std::string& desPLingua, const std::string& desS,
                                        const std::string& desSLingua, TVistiPri*& pPri, TVistiSec*& pSec,
                                        std::int32_t IdListino, const TTraduzioni& trad, bool IsOgivo) {
    // A primary is keyed by list, characteristic and value. For a key already seen, idP, the
    // descriptions, trad and IsOgivo of the call are ignored. m_PriPerValore keeps the first
    // primary with each value, across lists and characteristics.
    const ChiavePri chiave{IdListino, carP, valP};
    auto it = m_PriPerChiave.find(chiave);
    if (it == m_PriPerChiave.end()) {
        m_Primarie.push_back(std::make_unique<TVistiPri>(ChiaveLinguetta{}, *this, carP, valP, idP, desP,
                                                         desPLingua, IdListino, trad, IsOgivo));
        TVistiPri* nuova = m_Primarie.back().get();
        it = m_PriPerChiave.emplace(chiave, nuova).first;
        m_PriPerValore.try_emplace(valP, nuova);
        RegistraId(idP, nuova, nullptr);
    }
    pPri = it->second;
    // pSec is written only when carS > 0, and even then it is nil for a negative idS. Otherwise it
    // keeps whatever the caller passed in.
    if (carS > 0) pSec = pPri->InsSec(carS, valS, idS, desS, desSLingua, trad);
    return pPri;
}

// Answers primaries in creation order and advances the cursor. Nil once iteraOKValoriPri says the
// cursor is done.
TVistiPri* TGestore::iteraValoriPriOgg() {
    if (!iteraOKValoriPri()) return nullptr;
    return m_Primarie[m_IteraValoriPri++].get();
}

// The first registration of an id is kept. A repeat only marks it ripetuto, and from then on
// look-ups for that id search the tree instead of trusting the map.
void TGestore::RegistraId(std::int32_t id, TVistiPri* pri, TVistiSec* sec) {
    auto [it, nuovo] = m_PerId.try_emplace(id, RifLinguetta{pri, sec, false});
    if (!nuovo) it->second.ripetuto = true;
}

// pSec is left as it was when a primary matches, so callers clear it first. std::function lets the
// lambda call itself.
bool TGestore::CercaIdInAlbero(std::int32_t Id, TVistiPri*& pPri, TVistiSec*& pSec) const {
    // Depth-first pre-order: a tab's own id, then its descendants, then its next sibling.
    std::function<TVistiSec*(const std::vector<std::unique_ptr<TVistiSec>>&)> cerca =
        [&](const std::vector<std::unique_ptr<TVistiSec>>& figli) -> TVistiSec* {
        for (const auto& f : figli) {
            if (f->getIdSec() == Id) return f.get();
            if (TVistiSec* s = cerca(f->Figli())) return s;
        }
        return nullptr;
    };
    for (const auto& p : m_Primarie) {
        if (p->getIdPri() == Id) {
            pPri = p.get();
            return true;
        }
        // Each primary's whole subtree is searched before the next primary's own id is checked.
        if (TVistiSec* s = cerca(p->Figli())) {
            pPri = p.get();
            pSec = s;
            return true;
        }
    }
    return false;
}

// Both outputs are cleared first, so an unknown id leaves them nil. For an id registered more than
// once, the answer follows tree order: primaries in creation order, then pre-order. That order
// need not match the order of registration.
bool TGestore::getLinguettaPerId(std::int32_t Id, TVistiPri*& pPri, TVistiSec*& pSec) const {
    pPri = nullptr;
    pSec = nullptr;
    const auto it = m_PerId.find(Id);
    if (it == m_PerId.end()) return false;
    if (it->second.ripetuto) return CercaIdInAlbero(Id, pPri, pSec);
    pPri = it->second.pri;
    pSec = it->second.sec;
    return true;
}

// An unknown id leaves car and vlr at -1. Otherwise a secondary answers its own characteristic and
// value, and a primary answers its own.
void TGestore::getCodLinguetta(std::int32_t Id, std::int32_t& car, std::int32_t& vlr) const {
    car = vlr = -1;
    TVistiPri* pri;
    TVistiSec* sec;
    if (!getLinguettaPerId(Id, pri, sec)) return;
    if (sec) {
        car = sec->CarSec();
        vlr = sec->ValSec();
    } else {
        car = pri->CarPri();
        vlr = pri->ValPri();
    }
}

// Only a secondary has a parent: a nested one answers its parent secondary, and a top one answers
// its primary. A primary or an unknown id leaves all three outputs at -1.
void TGestore::getCodPadreLinguetta(std::int32_t Id, std::int32_t& car, std::int32_t& vlr,
                                    std::int32_t& IdPadre) const {
    car = vlr = IdPadre = -1;
    TVistiPri* pri;
    TVistiSec* sec;
    if (!getLinguettaPerId(Id, pri, sec) || !sec) return;
    if (const TVistiSec* padre = sec->PadreSec()) {
        car = padre->CarSec();
        vlr = padre->ValSec();
        IdPadre = padre->getIdSec();
    } else {
        car = pri->CarPri();
        vlr = pri->ValPri();
        IdPadre = pri->getIdPri();
    }
}

// Example: "10\20\30" takes the first primary with value 10, then its child with value 20, then
// that child's child with value 30, and answers that tab's id. "10" or "10\" answers the primary's
// id, since the rest is empty. Any missing step answers -1.
std::int32_t TGestore::getIdLinguettaPerPelmor(std::string_view path) const {
    std::string_view testa, resto;
    DividiPath(path, testa, resto);
    const auto it = m_PriPerValore.find(AnsiToInt(testa));
    if (it == m_PriPerValore.end()) return -1;
    const TVistiPri* pri = it->second;
    const TVistiSec* sec = nullptr;
    while (!resto.empty()) {
        DividiPath(resto, testa, resto);
        const std::int32_t val = AnsiToInt(testa);
        sec = sec ? sec->FiglioPerValore(val) : pri->FiglioPerValore(val);
        if (!sec) return -1;
    }
    return sec ? sec->getIdSec() : pri->getIdPri();
}

void TGestore::settaAtt(std::int32_t idP, std::int32_t idS, const std::string& filtrodaesterno) {
    m_InclusoFiltroEsterno = true;
    m_FiltroEsterno = filtrodaesterno;
    // A leading "!" turns the filter into an exclusion and is removed. Example: "!abc" gives
    // filter "abc" with m_InclusoFiltroEsterno false.
    if (!m_FiltroEsterno.empty() && m_FiltroEsterno.front() == '!') {
        m_InclusoFiltroEsterno = false;
        m_FiltroEsterno.erase(0, 1);
    }
    // The secondary id wins whenever it is non-negative. Temporary and preferred tabs store only
    // their number in m_AttualeLinguettaId. A normal id sets the current tab pointers, which
    // become nil when the id is unknown.
    const std::int32_t id = idS >= 0 ? idS : idP;
    const IdLinguettaDecodificato d = DecodificaIdLinguetta(id);
    m_AttualeIsTemporanea = d.tipo == LIN_TEMPORANEE;
    m_AttualeIsPreferita = d.tipo == LIN_PREFERITI;
    if (d.tipo != LIN_NORMALE)
        m_AttualeLinguettaId = d.numero;
    else
        getLinguettaPerId(id, m_pAttualePri, m_pAttualeSec);
}

// Uses the same id choice as settaAtt. An unknown id answers 0, with 0 visible.
int TGestore::ContaCodiciGes(std::int32_t idP, std::int32_t idS, int& totfiltrati) const {
    totfiltrati = 0;
    TVistiPri* pri;
    TVistiSec* sec;
    if (!getLinguettaPerId(idS >= 0 ? idS : idP, pri, sec)) return 0;
    return sec ? sec->ContaCodiciS(totfiltrati) : pri->ContaCodiciP(totfiltrati);
}

// ---- TGestore: codes ---------------------------------------------------------------------------

void TGestore::AggiornaDatiCodice(const std::string& cod, const std::string& descr, const std::string& filtro,
                                  const std::string& filtroAux, const TUser& user, const std::string& azioni,
                                  const TTraduzioni& trad, const std::string& attributo, bool IsGenerico) {
    // Every primary whose TrovaCodice finds the code is updated, not just the first. Empty
    // arguments leave the old texts, but m_isgenerico is always overwritten.
    for (const auto& p : m_Primarie) {
        TCodMdl* cm = p->TrovaCodice(cod);
        if (!cm) continue;
        // SetDescr keeps the untranslated description before replacing the shown one.
        if (!descr.empty()) cm->SetDescr(descr);
        if (!filtro.empty()) cm->filtro = filtro;
        if (!filtroAux.empty()) cm->SetFiltroAux(filtroAux);
        for (int i = 1; i <= TUser::Numero; ++i)
            if (!user[i].empty()) cm->SetUser(i, user[i]);
        for (int i = 1; i <= MaxLingue; ++i)
            if (!trad[i].empty()) cm->SetTraduzione(i, trad[i]);
        if (!azioni.empty()) cm->SetAzioni(azioni);
        if (!attributo.empty()) cm->SetAttributo(attributo);
        cm->m_isgenerico = IsGenerico;
    }
}

// A code outside CodiceEntroLimite answers nil before any search. Otherwise the first primary in
// creation order that holds the code answers. The invisible-code loader is tried only when
// SuInvisibili is set.
TCodMdl* TGestore::CercaCodice(const std::string& cod, bool SuInvisibili) {
    if (!CodiceEntroLimite(cod)) return nullptr;
    for (const auto& p : m_Primarie)
        if (TCodMdl* cm = p->TrovaCodice(cod)) return cm;
    return SuInvisibili ? CaricaCodiceInvisibile(cod) : nullptr;
}

}  // namespace sorvi
