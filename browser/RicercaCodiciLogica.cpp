// The search of the code search window.
#include "browser/RicercaCodiciLogica.h"

#include "browser/Maschera.h"
#include "browser/USorviCodici.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ImageDB.h"
#include "foundation/ModNB.h"
#include "foundation/UnitTraduciMdb.h"
#include "platform/Dialoghi.h"
#include "platform/RifCom.h"

namespace sorvi {

// Mode 0 wraps the text in asterisks so it matches anywhere, e.g. Testo "AB" gives "*AB*"; any
// other mode searches Testo exactly as typed.
std::string TRicercaCodiciLogica::Maschera() const { return ImmagineBottone == 0 ? "*" + Testo + "*" : Testo; }

bool TRicercaCodiciLogica::EseguiRicerca() {
    // An empty text keeps the previous rows and answers false.
    if (Testo.empty()) return false;
    m_Righe.clear();
    // A list of our own, made without a container.
    RifCom<TSorviCodici> trovati(TSorviCodici::Crea(nullptr));
    // A malformed mask throws ErroreMaschera: it is logged and shown, and the answer is still true
    // with the rows already cleared, so the window shows an empty list.
    try {
        m_Gestore->FindCodici(trovati.get(), Maschera(), SuDescrizione);
    } catch (const ErroreMaschera& e) {
        LogHost(std::string("Ricerca codici: ") + e.what());
        Dialoghi().Messaggio(TitoloProdotto,
                             TraduciTesto("MSG", "Maschera di ricerca non valida") + ": " + Maschera(),
                             IconaDialogo::Errore, Pulsanti::Ok);
        return true;
    }
    for (int i = 0; i < trovati->Conta(); ++i) {
        const TCodiceListino& c = *trovati->CodiceListino(i);
        m_Righe.push_back({c.m_codice, c.m_descrizione, c.m_IdLinguetta, c.m_id_listino});
    }
    return true;
}

bool TRicercaCodiciLogica::Immagine(int riga, int W, int H, ImmagineRGBA& bmp) const {
    if (riga < 0 || riga >= static_cast<int>(m_Righe.size())) return false;
    const RigaRicerca& r = m_Righe[static_cast<std::size_t>(riga)];
    // The picture comes from the list of the row's own idListino; a list the manager doesn't
    // return gives false.
    TDMMain* dm = m_Gestore->GetDMMain(r.idListino);
    return dm && GetBitmapCodice(*dm, r.codice, W, H, bmp);
}

bool TRicercaCodiciLogica::Scegli(const std::vector<int>& righe, std::vector<std::string>& lista) const {
    std::vector<std::string> scelti;
    for (int r : righe)
        if (r >= 0 && r < static_cast<int>(m_Righe.size())) scelti.push_back(m_Righe[static_cast<std::size_t>(r)].codice);
    // Out-of-range rows are dropped first, so lista grows only when at least one valid row
    // remains.
    if (scelti.empty()) {
        Dialoghi().Messaggio(TraduciTesto("MSG", "Attenzione"), TraduciTesto("MSG", "Nessun codice selezionato"),
                             IconaDialogo::Avviso, Pulsanti::Ok);
        return false;
    }
    lista.insert(lista.end(), scelti.begin(), scelti.end());
    return true;
}

}  // namespace sorvi
