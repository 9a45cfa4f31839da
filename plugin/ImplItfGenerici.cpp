// The container's generic codes (see ImplItfGenerici.h).
#include "plugin/ImplItfGenerici.h"
#include "platform/RifCom.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser/ConfineHost.h"
#include "plugin/ImplItfCodice.h"
#include "browser/UFiltri.h"
#include "browser/UGenerici.h"
#include "browser/USorviCodici.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"

namespace sorvi::QueryGenerici {

namespace {

// The value description that hands a tag to the generic-prices library.
constexpr std::string_view ValoreEldom = "ELDOM";


// A host text (8-bit; nil reads as "") as UTF-8.
std::string DaHost(const char* testo) { return AnsiToUtf8(TestoHost(testo)); }

// Fills the entry's generic characteristics and the list's filter list from
// the code's rows of legami_generici (ordered by characteristic).
void RiempiCarattGeneriche(TBraskQuery2& q, TCodiceListino& voce, TSorviFiltri& filtri) {
    // Rows come ordered by CodCaratt, so each change of characteristic opens a new group; a first
    // row with CodCaratt 0 matches this start value, keeps caratt nullptr and is skipped.
    std::int32_t precedente = 0;
    TZuvCaratt* caratt = nullptr;
    TCodiceCaratt* filtro = nullptr;
    for (; !q.Eof(); q.Next()) {
        const auto codCaratt = static_cast<std::int32_t>(q.GetFieldValue("CodCaratt").AsInteger());
        const auto codValori = static_cast<std::int32_t>(q.GetFieldValue("CodValori").AsInteger());
        // Example: rows (5,1), (5,2), (7,3) call AddCaratt(5) once with two values under it, then
        // AddCaratt(7) with one.
        if (codCaratt != precedente) {
            precedente = codCaratt;
            caratt = voce.m_FiltriGenerici->AddCaratt(codCaratt);
            // Reset so that a characteristic AddCaratt refuses never adds values to the previous
            // characteristic's filter.
            filtro = nullptr;
            if (caratt) {
                filtro = filtri.TrovaCodice(codCaratt);
                // The filter list belongs to the whole list, so a characteristic already added for
                // another code is reused; otherwise it is added with its descriptions 0 and 1.
                if (!filtro) filtro = filtri.AggiungiFiltro(codCaratt, caratt->Descrizione(0), caratt->Descrizione(1));
            }
        }
        if (!caratt) continue;  // not in caratt: its rows are left out
        // The value goes into the filter's values only when the entry's characteristic accepts it.
        if (const TZuvValore* valore = caratt->AddValore(codValori))
            filtro->Valori().AggiungiFiltro(codValori, valore->Descrizione(0), valore->Descrizione(1));
    }
}

// The library's entries whose value text is the untranslated description of
// one of the tag's values, appended to lista.
void AggiungiDaCovantri(ICovantri& cov, const TListaCarattGenerici& tag, TSorviCodici& lista) {
    // Entries are read by index; an index LeggiElementoCovantri answers nothing for is skipped.
    const std::int32_t n = cov.Conta();
    for (std::int32_t i = 0; i < n; ++i) {
        std::optional<ElementoCovantri> e = LeggiElementoCovantri(cov, i);
        if (!e || !tag.HaValore(e->valore)) continue;
        // Library entries belong to no list (id 0, no data module); only the code, description and
        // price are filled.
        TCodiceListino* voce = lista.Aggiungi(std::make_unique<TCodiceListino>(0, nullptr));
        voce->m_codice = std::move(e->codice);
        voce->m_descrizione = std::move(e->descrizione);
        voce->m_prezzo = e->prezzo;
    }
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------------

TDMMain* ListinoGenerici(TGestore* g) {
    // Only list 0 serves generic codes, and only while it is connected with generics enabled; the
    // slots answer their neutral result when this gives nullptr.
    TDMMain* dm = g ? g->GetDMMain(0) : nullptr;
    return dm && dm->GetDatabase().Connected() && dm->IsGenericiEnabled() ? dm : nullptr;
}

std::unique_ptr<TCodiceListino> GeneraDaCodMdl(const TGestore* g, const TCodMdl& pCM, TDMMain* DMMainLoc) {
    auto c = std::make_unique<TCodiceListino>(pCM.GetIdListino(), DMMainLoc);
    c->m_codice = pCM.cod;
    c->m_descrizione = pCM.Descr();
    // The description becomes the translation in the language of the code's own list when that
    // translation is not empty; an empty one keeps Descr().
    if (const TDMMain* dm = g ? g->GetDMMain(pCM.GetIdListino()) : nullptr) {
        const int lingua = dm->m_lingue.GetIdLinguaPelmor();
        if (!pCM.Traduzione(lingua).empty()) c->m_descrizione = pCM.Traduzione(lingua);
    }
    c->m_descrizione_ori = pCM.DescrizioneOri();
    c->m_ha_scheda = pCM.ha_scheda;
    c->m_ha_foto = pCM.ha_foto;
    c->m_attributo = pCM.Attributo();
    c->m_isgenerico = pCM.m_isgenerico;
    c->m_isogivo = pCM.m_isogivo;
    c->m_user = pCM.Users();
    c->m_azioni = pCM.Azioni();
    c->m_filtro = pCM.filtro;
    c->m_traduzioni = pCM.Traduzioni();
    return c;
}

// Answers retcodici's count, entries present before the call included; an empty statement or a
// query that does not open leaves the count unchanged.
std::int32_t TrovaCodiciGenericiPerCaratt(TGestore& g, TDMMain& DMMainLoc, const TListaCarattGenerici& listaCaratt,
                                          bool TrovaGenerici, bool /*MettiDistinctCaratt*/, TSorviCodici& retcodici) {
    std::vector<Variant> parametri;
    const std::string sql = TestoCodiciPerCaratt(listaCaratt, parametri);
    if (sql.empty()) return retcodici.Conta();
    std::unique_ptr<TBraskQuery2> q;
    if (!DMMainLoc.ApriQueryDaLiberare(sql, parametri, q)) return retcodici.Conta();
    std::set<std::string> aggiunti;  // a code linked to two values of one characteristic comes twice
    for (; !q->Eof(); q->Next()) {
        const std::string cod = q->GetFieldValue("Codice").AsString();
        if (aggiunti.contains(cod)) continue;
        const TCodMdl* cm = g.CercaCodice(cod, true);
        // Only codes whose generic flag equals TrovaGenerici are kept, so passing false collects
        // the specific codes.
        if (!cm || cm->m_isgenerico != TrovaGenerici) continue;
        // Entries from the characteristics carry a price of 0.
        retcodici.Aggiungi(GeneraDaCodMdl(&g, *cm, &DMMainLoc))->m_prezzo = 0.0;
        aggiunti.insert(cod);
    }
    return retcodici.Conta();
}

// ---- Slots ------------------------------------------------------------------------

ISorviCodiciGenerici* GetCodiciLegatiGenerici(TGestore* g, TSorviContainer* container, const char* codice) {
    TDMMain* dm = ListinoGenerici(g);
    if (!dm) return nullptr;
    const TCodMdl* cm = QueryCodice::CercaCodice(g, DaHost(codice));
    // nullptr when the code is unknown or not generic, so the host gets no list for specific
    // codes.
    if (!cm || !cm->m_isgenerico) return nullptr;

    // The list holds its reference until release() hands it to the host.
    RifCom<TSorviCodiciGenerici> lista(TSorviCodiciGenerici::Crea(container));
    std::unique_ptr<TBraskQuery2> q;
    // The code's entry is added only when the query opens; otherwise the host gets an empty list.
    if (dm->ApriQueryDaLiberare("select CodCaratt, CodValori from legami_generici "
                                " where Codice = :Codice "
                                " order by CodCaratt ",
                                {Variant(cm->cod)}, q)) {
        TCodiceListino* voce = lista->Aggiungi(GeneraDaCodMdl(g, *cm, dm));
        RiempiCarattGeneriche(*q, *voce, lista->Filtri());
    }
    return lista.release();
}

ISorviCodiciGenerici* GetCodiciLegatiSpecifici(TGestore* g, TSorviContainer* container, const char* tag) {
    TDMMain* dm = ListinoGenerici(g);
    if (!dm) return nullptr;
    RifCom<TSorviCodiciGenerici> lista(TSorviCodiciGenerici::Crea(container));
    const std::unique_ptr<TListaCarattGenerici> caratt = LeggiTag(*dm, DaHost(tag));
    // A tag with the ELDOM value takes its entries from the generic-prices library; any other tag
    // collects the specific codes of list 0 that share its characteristics.
    if (caratt->HaValore(ValoreEldom)) {
        // Without the library the list stays empty.
        if (RifCom<ICovantri> cov{DammiCovantri()}) AggiungiDaCovantri(*cov, *caratt, *lista);
    } else {
        TrovaCodiciGenericiPerCaratt(*g, *dm, *caratt, false, false, *lista);
    }
    return lista.release();
}

void AggiornaPrezziGenerici(TGestore* g, const char* Fascia, ISorviCodici* codici) {
    // Nothing happens without a generics list or without codes to update.
    if (!ListinoGenerici(g) || !codici) return;
    if (RifCom<ICovantri> cov{DammiCovantri()}) cov->AggiornaPrezzi(TestoHost(Fascia), codici);
}

// Answers 0 without a generics list, 1 for a tag without ELDOM, else 2; only in that last case
// does the library's substitution text, when there is one, go to the host variable
// CMP_GENERIC_ELDOM.
std::int32_t GetTipoSostGenerici(TGestore* g, const char* tag, const char* scod) {
    TDMMain* dm = ListinoGenerici(g);
    if (!dm) return 0;
    if (!LeggiTag(*dm, DaHost(tag))->HaValore(ValoreEldom)) return 1;
    if (RifCom<ICovantri> cov{DammiCovantri()}) {
        if (std::optional<std::string> testo = TipoSostituzioneCovantri(*cov, scod))
            ImpostaVariabileTesto("CMP_GENERIC_ELDOM", *testo);
    }
    return 2;
}

}  // namespace sorvi::QueryGenerici
