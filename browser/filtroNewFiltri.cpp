// The characteristic filters of the tabs (a characteristic and one of its
// values hide the codes of a tab that lack that value), the filters offered to
// the host, and the hidden tabs. Every statement here runs on list 0.
#include <algorithm>
#include <exception>

#include "browser/UFiltri.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"

namespace sorvi {

namespace {

// A list whose tables can be read: not a web list, and connected.
bool Leggibile(TDMMain& dm) { return dm.GetTipoListino() != TL_WEB && dm.GetDatabase().Connected(); }

// Opens s with its parameters on dm; true when it stands on a first row (q
// then owns the statement). A failing statement counts as no row.
bool ApriSenzaErrori(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri,
                     std::unique_ptr<TBraskQuery2>& q) {
    try {
        return dm.preparaQueryDaLiberare(s, parametri, q);
    } catch (const std::exception& e) {
        LogHost(std::string("Filtri: ") + e.what());
        q.reset();
        return false;
    }
}

// The codes linked to (car, Val) in list 0, sorted; empty when none, or when
// they cannot be read.
std::vector<std::string> CodiciLegati(TGestore& g, std::int32_t car, std::int32_t Val) {
    // Only list 0 is asked, and an empty result is handed as is to NacondiNonPresenti by Filtra,
    // so a missing list, a failed read and a pair with no links all look the same to the caller.
    std::vector<std::string> codici;
    TDMMain* dm = g.GetDMMain(0);
    if (!dm) return codici;
    std::unique_ptr<TBraskQuery2> q;
    // The pair is bound as parameters rather than written into the text; the order by Codice gives
    // the sorted order the callers receive.
    const std::string s = "select Codice from " + dm->GetDBAux() +
                          "legami where CodCaratt = :CodCaratt and CodValori = :CodValori order by Codice";
    if (!ApriSenzaErrori(*dm, s, {Variant(car), Variant(Val)}, q)) return codici;
    for (; !q->Eof(); q->Next()) codici.push_back(q->GetFieldValue("Codice").AsString());
    return codici;
}

// The characteristic and value codes of the descriptions in list 0 (in the
// active language's column when it has one). False when either is not found.
bool CodiciPerDescrizione(TGestore& g, const std::string& desCar, const std::string& desVal, std::int32_t& codcar,
                          std::int32_t& codVal) {
    TDMMain* dm = g.GetDMMain(0);
    if (!dm) return false;
    // The column follows the list's language: language 3 searches Descr3, language 0 or below
    // searches Descrizione, for both the characteristic and the value.
    const int lingua = dm->GetIdLingua();
    const std::string colonna = lingua > 0 ? "Descr" + IntToAnsi(lingua) : std::string("Descrizione");
    const std::string& p = dm->GetDBAux();
    std::unique_ptr<TBraskQuery2> q;
    // Only the first row is read, so when several characteristics share a description the first
    // one the database returns is used.
    if (!ApriSenzaErrori(*dm, "select Codice from " + p + "caratt where " + colonna + " = :Descrizione", {desCar},
                         q))
        return false;
    // Kept in a local so that codcar and codVal are written only after both lookups succeed; on
    // false the caller's values stay as they were.
    const std::int32_t car = AnsiToInt(q->GetFieldValue("Codice").AsString());
    // The value is searched only within characteristic car, so an equal description under another
    // characteristic is not taken; q is reused and the first statement's rows are no longer
    // needed.
    if (!ApriSenzaErrori(*dm,
                         "select Codice from " + p + "valori where " + colonna +
                             " = :Descrizione and Caratt = :Caratt",
                         {desVal, Variant(car)}, q))
        return false;
    codcar = car;
    codVal = AnsiToInt(q->GetFieldValue("Codice").AsString());
    return true;
}

// Keeps visible only the visible codes of lista linked to (car, Val).
void Filtra(TGestore& g, TListaCodici& lista, std::int32_t car, std::int32_t Val) {
    // The links are read from the database afresh on every call; nothing is cached between
    // filters.
    lista.NacondiNonPresenti(CodiciLegati(g, car, Val));
}

// Creates the tab's list on first use and fills it for Val; null only when list 0 is missing. A
// list left uninitialised because its database was not readable is read again on a later call,
// since the flag stays false.
TListaCarattFiltri* CaricaLista(TGestore& g, std::unique_ptr<TListaCarattFiltri>& lista, std::int32_t Val) {
    TDMMain* dm = g.GetDMMain(0);
    if (!dm) return nullptr;
    if (!lista) lista = std::make_unique<TListaCarattFiltri>();
    if (!lista->m_isInizializzata) lista->RiempiListaCarattFiltri(*dm, Val);
    return lista.get();
}

}  // namespace

// ---- TListaCarattFiltri ------------------------------------------------------------

void TListaCarattFiltri::RiempiListaCarattFiltri(TDMMain& DM, std::int32_t Val) {
    // A web list has no tables to read, so it is marked initialised with no characteristics and
    // every later filter check on it is false.
    if (DM.GetTipoListino() == TL_WEB) {
        m_isInizializzata = true;
        return;
    }
    // Not open yet: read at the next need.
    if (!Leggibile(DM)) return;
    // Without a query or its SQL object the list stays uninitialised, so the next call tries
    // again.
    std::unique_ptr<TBraskQuery2> q = DM.GetQuery();
    if (!q || !q->SQL()) return;
    // Each row of ragni for this value names one characteristic that may filter the tab; the codes
    // are appended as read, duplicates included.
    q->SQL()->SetText("select CodCaratt from " + DM.GetDBAux() + "ragni where CodValore = :CodValore");
    q->SetParamByName("CodValore", Variant(Val));
    q->Open();
    for (; !q->Eof(); q->Next()) m_listaCaratt.push_back(AnsiToInt(q->GetFieldValue("CodCaratt").AsString()));
    // Set only after the rows are read, so a list marked initialised holds everything that was
    // read.
    m_isInizializzata = true;
}

// A linear search over the characteristic codes read for the tab's value.
bool TListaCarattFiltri::IsPresente(std::int32_t codcar) const {
    return std::find(m_listaCaratt.begin(), m_listaCaratt.end(), codcar) != m_listaCaratt.end();
}

// For codes 3 and 17 the result is "3,17"; no codes gives an empty string, which DammiFiltriAtt
// takes as nothing to offer.
std::string TListaCarattFiltri::GetElenco() const {
    std::string elenco;
    for (std::int32_t c : m_listaCaratt) {
        if (!elenco.empty()) elenco += ",";
        elenco += IntToAnsi(c);
    }
    return elenco;
}

// ---- TLinguettaAlbero -----------------------------------------------------------------

TListaCarattFiltri* TLinguettaAlbero::CaricaCarattFiltri() {
    // The tab's own value m_Valore chooses which characteristics can filter it.
    return CaricaLista(*m_Gestore, m_ListaCarattFiltriPriv, m_Valore);
}

bool TLinguettaAlbero::IsFiltroPresente(std::int32_t codcar) {
    const TListaCarattFiltri* l = CaricaCarattFiltri();
    // False also when list 0 is missing and no list could be made.
    return l && l->IsPresente(codcar);
}

std::string TLinguettaAlbero::GetElencoFiltri() {
    // A tab with children offers no characteristics of its own; only leaf tabs read ragni.
    if (HaFigli()) return {};
    const TListaCarattFiltri* l = CaricaCarattFiltri();
    return l ? l->GetElenco() : std::string();
}

// Filters go down the tree and only leaf tabs hide codes, and only when car is one of the
// characteristics of their value; other leaves keep all their codes.
void TLinguettaAlbero::Filtra(std::int32_t car, std::int32_t Val) {
    if (HaFigli()) {
        for (const auto& f : m_Figli) f->Filtra(car, Val);
        return;
    }
    // Qualified so the free function in the anonymous namespace is called, not this member.
    if (IsFiltroPresente(car)) sorvi::Filtra(*m_Gestore, m_ListaCodici, car, Val);
}

// Shows every code again in this tab and in all tabs below it.
void TLinguettaAlbero::VisTutti() {
    m_ListaCodici.VisTutti();
    for (const auto& f : m_Figli) f->VisTutti();
}

// ---- TVistiPri ---------------------------------------------------------------------

void TVistiPri::AggTuttiFil() {
    // Rebuilds the visibility from nothing: all codes shown, then each applied filter in list
    // order. Needed after a filter is changed or removed, because the hiding of one filter cannot
    // be undone on its own.
    VisTutti();
    for (const TCoppia& f : m_lista_filtri_applicati) SettaFiltroPri(f.c, f.v);
}

void TVistiPri::AggAttFil(std::int32_t codcar, std::int32_t codVal, const std::string& desCar,
                          const std::string& desVal) {
    // A negative codcar means only descriptions were given (AggAttFilDes passes -1); the codes are
    // looked up in list 0, and when either is not found nothing changes.
    if (codcar < 0 && !CodiciPerDescrizione(*m_Gestore, desCar, desVal, codcar, codVal)) return;
    // At most one value per characteristic: a new value for a characteristic already applied
    // replaces the old one, and the full rebuild undoes the old value's hiding.
    for (TCoppia& f : m_lista_filtri_applicati) {
        if (f.c != codcar) continue;
        f.v = codVal;
        f.desV = desVal;
        AggTuttiFil();
        return;
    }
    // A new characteristic only narrows what is already visible, so applying its filter alone on
    // top is enough.
    m_lista_filtri_applicati.push_back({codcar, codVal, desCar, desVal});
    SettaFiltroPri(codcar, codVal);
}

void TVistiPri::ElAttFil(const std::string& desCar, const std::string& desVal) {
    auto& l = m_lista_filtri_applicati;
    // Matches on both descriptions; only the first matching entry is removed, and an unknown pair
    // changes nothing.
    const auto it =
        std::find_if(l.begin(), l.end(), [&](const TCoppia& f) { return f.desC == desCar && f.desV == desVal; });
    if (it == l.end()) return;
    l.erase(it);
    AggTuttiFil();
}

void TVistiPri::ElAttFilCod(std::int32_t codcar, std::int32_t codVal) {
    auto& l = m_lista_filtri_applicati;
    // The same as ElAttFil but matched on the codes, so an entry added with codes and other
    // descriptions can still be removed.
    const auto it = std::find_if(l.begin(), l.end(), [&](const TCoppia& f) { return f.c == codcar && f.v == codVal; });
    if (it == l.end()) return;
    l.erase(it);
    AggTuttiFil();
}

void TVistiPri::ElTuttiFil() {
    // Clearing the list before showing all keeps a later AggTuttiFil from bringing the old filters
    // back.
    m_lista_filtri_applicati.clear();
    VisTutti();
}

// ---- TGestore: characteristic filters ---------------------------------------------------

void TGestore::AggAttFil(std::int32_t codcar, std::int32_t codVal, const std::string& desCar,
                         const std::string& desVal) {
    // Every primary tab receives the filter; with codcar -1 each of them looks the descriptions up
    // on its own.
    for (const auto& p : m_Primarie) p->AggAttFil(codcar, codVal, desCar, desVal);
}

void TGestore::AggAttFilDes(const std::string& desCar, const std::string& desVal) {
    // -1 for both codes is the signal that AggAttFil must find the codes from the descriptions.
    AggAttFil(-1, -1, desCar, desVal);
}

void TGestore::ElAttFil(const std::string& desCar, const std::string& desVal) {
    for (const auto& p : m_Primarie) p->ElAttFil(desCar, desVal);
}

void TGestore::ElAttFilCod(std::int32_t codcar, std::int32_t codVal) {
    for (const auto& p : m_Primarie) p->ElAttFilCod(codcar, codVal);
}

void TGestore::ElTuttiFil() {
    for (const auto& p : m_Primarie) p->ElTuttiFil();
}

namespace {

// A characteristic entry of filtri, its nested list flagged as a list of values.
TCodiceCaratt* AggiungiCaratt(TSorviFiltri& filtri, std::int32_t codice, const std::string& des,
                              const std::string& desLingua) {
    TCodiceCaratt* car = filtri.AggiungiFiltro(codice, des, desLingua);
    // The nested list is flagged as holding values, not characteristics, before values are added
    // to it.
    car->Valori().SettaIsCaratt(false);
    return car;
}

// The text of a column; empty for Null.
std::string Testo(TBraskQuery2& q, const std::string& campo) { return q.GetFieldValue(campo).AsString(); }

}  // namespace

void TGestore::DammiFiltriAtt(TSorviFiltri& filtri) {
    // A user tab has no characteristics; the tab before it is no longer current.
    if (!m_pAttualePri || m_AttualeIsTemporanea || m_AttualeIsPreferita) return;
    // The current sub-tab, when there is one, decides which characteristics are offered, else the
    // primary.
    const std::string elenco = m_pAttualeSec ? m_pAttualeSec->GetElencoFiltri() : m_pAttualePri->GetElencoFiltri();
    TDMMain* dm = GetDMMain(0);
    if (elenco.empty() || !dm || dm->GetTipoListino() == TL_WEB) return;
    const int lingua = dm->GetIdLingua();
    const std::string& p = dm->GetDBAux();
    // elenco holds only decimal codes.
    std::string s = "select c.Codice as codcar , c.Descrizione as descar , v.Codice as codval, v.Descrizione as desval ";
    // With language 2 the statement also reads c.Descr2 and v.Descr2 under fixed aliases, so the
    // reading loop needs no language in its column names.
    if (lingua > 0) {
        const std::string l = IntToAnsi(lingua);
        s += " , c.Descr" + l + " as DescrLinguaCar, v.Descr" + l + " as DescrLinguaVal ";
    }
    s += " from " + p + "caratt c inner join " + p + "valori v on c.Codice = v.Caratt where c.Codice in (" + elenco +
         ") order by c.Codice, v.Ordine";
    std::unique_ptr<TBraskQuery2> q;
    if (!ApriSenzaErrori(*dm, s, {}, q)) return;
    // Falls back to the default description when no language is active or the translation is
    // empty.
    auto inLingua = [&](const std::string& campo, const std::string& predefinita) {
        if (lingua <= 0) return predefinita;
        const std::string t = Testo(*q, campo);
        return t.empty() ? predefinita : t;
    };
    TCodiceCaratt* car = nullptr;
    for (; !q->Eof(); q->Next()) {
        const std::int32_t codcar = AnsiToInt(Testo(*q, "codcar"));
        // A new entry starts only when the code changes, which relies on the order by c.Codice:
        // rows (5,a), (5,b), (7,c) give characteristic 5 with two values and 7 with one.
        if (!car || car->m_codice != codcar) {
            const std::string descar = Testo(*q, "descar");
            car = AggiungiCaratt(filtri, codcar, descar, inLingua("DescrLinguaCar", descar));
        }
        const std::string desval = Testo(*q, "desval");
        car->Valori().AggiungiFiltro(AnsiToInt(Testo(*q, "codval")), desval, inLingua("DescrLinguaVal", desval));
    }
}

// The applied filters of the current primary, limited to the characteristics the current tab
// offers; each becomes its own entry with one value, its stored descriptions used as both plain
// and language text.
void TGestore::DammiFiltriSettatiAtt(TSorviFiltri& filtri) {
    if (!m_pAttualePri || m_AttualeIsTemporanea || m_AttualeIsPreferita) return;
    for (const TCoppia& f : m_pAttualePri->m_lista_filtri_applicati) {
        const bool presente =
            m_pAttualeSec ? m_pAttualeSec->IsFiltroPresente(f.c) : m_pAttualePri->IsFiltroPresente(f.c);
        if (!presente) continue;
        AggiungiCaratt(filtri, f.c, f.desC, f.desC)->Valori().AggiungiFiltro(f.v, f.desV, f.desV);
    }
}

// ---- Hidden tabs ----------------------------------------------------------------------------

void TLinguetteNascoste::Aggiungi(std::int32_t IdListino, const std::string& Descrizione) {
    // An entry by description only; its empty path never matches in IsNascosta.
    m_Linguette.push_back({IdListino, Descrizione, ""});
}

void TLinguetteNascoste::AggiungiPath(std::int32_t IdListino, const std::string& path) {
    m_Linguette.push_back({IdListino, "", path});
}

bool TLinguetteNascoste::IsNascosta(std::int32_t IdListino, const std::string& Descrizione,
                                    const std::string& path) const {
    // The first entry that matches by description or path decides: with entries ("X", list 2) and
    // then ("X", -1), asking for X in list 1 returns false, since the first entry matched and
    // named another list.
    for (const TLinguettaNascosta& l : m_Linguette) {
        const bool perDescrizione = !l.m_Descrizione.empty() && l.m_Descrizione == Descrizione;
        const bool perPath = !l.m_PathLS.empty() && l.m_PathLS == path;
        // An entry with list -1 hides the tab in every list.
        if (perDescrizione || perPath) return l.m_IdListino == -1 || l.m_IdListino == IdListino;
    }
    return false;
}

bool TGestore::IsLinguettaNascosta(std::int32_t Id, std::int32_t IdListino) const {
    TVistiPri* pri;
    TVistiSec* sec;
    // An unknown tab id is never hidden.
    if (!getLinguettaPerId(Id, pri, sec)) return false;
    // A primary tab is checked by its original description and by its value in decimal as path;
    // then the sub-tab and each of its parents up the tree.
    if (m_LinguetteNascoste.IsNascosta(IdListino, pri->getDesPriOri(), IntToAnsi(pri->ValPri()))) return true;
    for (const TVistiSec* s = sec; s; s = s->PadreSec())
        if (m_LinguetteNascoste.IsNascosta(IdListino, s->getDesSecOri(), s->GetPathLinguetta())) return true;
    return false;
}

bool TGestore::IsLinguettaNascostaDescr(const std::string& desc) const {
    // Matches only by description, and since -1 is passed as the list, only entries added with
    // IdListino -1 can return true.
    return m_LinguetteNascoste.IsNascosta(-1, desc, "");
}

}  // namespace sorvi
