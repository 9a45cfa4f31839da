// The searches over the tab tree: codes by mask (code, description or user
// fields) and the codes that share a code as seen by the user ("A1", "A1#2").
#include <algorithm>

#include "browser/Maschera.h"
#include "browser/USorviCodici.h"
#include "browser/filtroNew.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/Utility.h"

namespace sorvi {

namespace {

// The state of one mask search.
class Ricerca {
public:
    Ricerca(TGestore& g, TSorviCodici& risultato, const std::string& impronta, bool suDescrizione)
        : g_(g), risultato_(risultato), maschera_(impronta), suDescrizione_(suDescrizione) {}

    // Visits the tabs in tree order; false once the result is full.
    bool Visita(TVistiPri& pri) {
        // A leaf primary scans its own codes; otherwise each sub-tree in order, and a false stops
        // the whole walk.
        if (!pri.HaFigli()) return VisitaCodici(pri.m_ListaCodici, pri, nullptr);
        for (const auto& f : pri.Figli())
            if (!Visita(pri, *f)) return false;
        return true;
    }

private:
    bool Visita(TVistiPri& pri, TVistiSec& sec) {
        if (!sec.HaFigli()) return VisitaCodici(sec.m_ListaCodici, pri, &sec);
        for (const auto& f : sec.Figli())
            if (!Visita(pri, *f)) return false;
        return true;
    }

    bool VisitaCodici(const TListaCodici& lista, TVistiPri& pri, TVistiSec* sec) {
        for (TCodMdl* cm : lista.Codici()) {
            // Checked before each code, so the result never grows past MassimoRicerca; a value of
            // 0 or below means no limit.
            if (Pieno()) return false;
            AggiungiSeTrovato(*cm, pri, sec);
        }
        return !Pieno();
    }

    bool Pieno() const { return MassimoRicerca > 0 && risultato_.Conta() >= MassimoRicerca; }

    // The description the host sees: the translation in the list's active
    // language when there is one, else the description.
    std::string Descrizione(const TCodMdl& cm, const TDMMain* dm) const {
        // A code whose list is missing is treated as having no active language.
        const int lingua = dm ? dm->GetIdLingua() : 0;
        if (const std::string_view t = cm.Traduzione(lingua); !t.empty()) return std::string(t);
        return std::string(cm.Descr());
    }

    bool Corrisponde(const TCodMdl& cm, const std::string& des) const {
        // The mask is tried on the description or on the code; user fields are tried too only when
        // CercaSuUser is set.
        if (maschera_.Corrisponde(suDescrizione_ ? des : cm.cod)) return true;
        if (!CercaSuUser) return false;
        for (int i = 1; i <= TUser::Numero; ++i)
            if (maschera_.Corrisponde(std::string(cm.User(i)))) return true;
        return false;
    }

    void AggiungiSeTrovato(TCodMdl& cm, TVistiPri& pri, TVistiSec* sec) {
        const TDMMain* dm = g_.GetDMMain(cm.GetIdListino());
        const std::string des = Descrizione(cm, dm);
        if (!Corrisponde(cm, des)) return;

        // What the code's list is exempt from (a list of the object product from all).
        const bool ogivo = dm && dm->m_IsOgivos;
        // An empty model text means no model filter for this code.
        const std::string modello = ogivo || (dm && dm->m_EsclusoDaFiltroMod) ? std::string() : g_.m_filtroAtt;
        const bool libreria = g_.m_con_filtro_dll && !ogivo && !(dm && dm->m_EsclusoDaFiltroDll);
        const bool esteso = g_.m_con_filtro_esteso && !ogivo && !(dm && dm->m_EsclusoDaFiltroEsteso);
        // The extended filter drops a code outright, whatever the other filters say.
        if (esteso && !g_.OkFiltroEsteso(cm.filtro)) return;

        // The library filter, when it applies, takes the place of the model filter.
        bool attivo = true;
        if (libreria)
            attivo = g_.OkFiltroDaDll2(cm) != 0;
        else if (!modello.empty())
            attivo = g_.OkFiltroModello(modello, cm.filtro);
        // A code the filter rejects is still listed, marked inactive, when
        // m_CercaNonVisibiliSuModello is set and the code equals its own CodiceBase.
        if (!attivo && !(g_.m_CercaNonVisibiliSuModello && cm.cod == CodiceBase(cm.cod))) return;

        // Codes met in a sub-tab carry the sub-tab's id, so a hidden sub-tab hides them even when
        // its primary is shown.
        const std::int32_t idLinguetta = sec ? sec->getIdSec() : pri.getIdPri();
        if (g_.IsLinguettaNascosta(idLinguetta, pri.GetIdListino())) return;
        AggiungiAlRisultato(cm, pri.GetIdListino(), idLinguetta, des, attivo);
    }

    void AggiungiAlRisultato(const TCodMdl& cm, std::int32_t idListino, std::int32_t idLinguetta,
                             const std::string& des, bool attivo) {
        auto e = std::make_unique<TCodiceListino>(idListino, nullptr);
        e->m_codice = cm.cod;
        e->m_descrizione = des;
        e->m_IdLinguetta = idLinguetta;
        e->m_descrizione_ori = cm.DescrizioneOri();
        e->m_is_attivo_in_modello = attivo;
        e->m_user = cm.Users();
        e->m_azioni = cm.Azioni();
        e->m_filtro = cm.filtro;
        e->m_ha_foto = cm.ha_foto;
        e->m_ha_scheda = cm.ha_scheda;
        e->m_attributo = cm.Attributo();
        e->m_isgenerico = cm.m_isgenerico;
        e->m_isogivo = cm.m_isogivo;
        e->m_traduzioni = cm.Traduzioni();
        risultato_.Aggiungi(std::move(e));
    }

    TGestore& g_;
    TSorviCodici& risultato_;
    TMaschera maschera_;
    bool suDescrizione_;
};

}  // namespace

void TGestore::FindCodici(TSorviCodici* CodiciTrovati, const std::string& impronta, bool suDescrizione) {
    if (!CodiciTrovati) return;
    // The search settings are kept on the manager along with the result list, which the caller
    // owns.
    m_Impronta = impronta;
    m_SuDes = suDescrizione;
    m_CodiciTrovati = CodiciTrovati;
    Ricerca ricerca(*this, *CodiciTrovati, impronta, suDescrizione);
    // The walk stops at the first primary that finds the result full.
    for (const auto& p : m_Primarie)
        if (!ricerca.Visita(*p)) break;
}

std::vector<std::string> TGestore::CercaCodiciCancelletto(const std::string& codice_view, std::int32_t IdCampoUser,
                                                          const std::string& valore) const {
    std::vector<std::string> codici;
    // A code beyond the limit gives no codes.
    if (!CodiceEntroLimite(codice_view)) return codici;
    // "A1" matches A1 and A1#2 but not A10, because the prefix includes the #.
    const std::string prefisso = codice_view + "#";
    // A field number outside 1 to TUser::Numero means no user field is compared.
    const bool perCampo = IdCampoUser >= 1 && IdCampoUser <= TUser::Numero;
    // Only the code list held directly by each primary tab is scanned.
    for (const auto& p : m_Primarie)
        for (const TCodMdl* cm : p->m_ListaCodici.Codici()) {
            if (cm->cod != codice_view && cm->cod.rfind(prefisso, 0) != 0) continue;
            if (perCampo && cm->User(IdCampoUser) != valore) continue;
            codici.push_back(cm->cod);
        }
    return codici;
}

}  // namespace sorvi
