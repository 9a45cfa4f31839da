// What the favourites window does to the favourites of its manager.
#include "browser/PreferitiLogica.h"

#include <algorithm>

#include "foundation/ValoriProcesso.h"
#include "sorvi/ItfSorvi.h"
#include "browser/UPreferiti.h"
#include "foundation/ImageDB.h"
#include "foundation/ModNB.h"
#include "foundation/UnitTraduciMdb.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {

// Every text of this window is translated under the favourites form's name.
std::string Traduci(const std::string& testo) { return TraduciTesto(NomeFormPreferiti, testo); }

void Errore(const std::string& testo) {
    Dialoghi().Messaggio(Traduci("Errore"), Traduci(testo), IconaDialogo::Errore, Pulsanti::Ok);
}

}  // namespace

TPreferitiLogica::TPreferitiLogica() = default;

// Binds the window to a manager and, optionally, a code waiting to be filed, which goes into a
// folder at DoppioClic or Chiudi. m_LastSelected survives this, and UltimaMostrata checks that it
// still names a folder.
void TPreferitiLogica::Init(TGestore& Gestore, TCodMdl* cm) {
    m_Gestore = &Gestore;
    m_CodMdl = cm;
    m_Dragging = false;
    m_ModificataStrutturaCartella = false;
    m_Selezionata = -1;
    m_Caption = Traduci("Preferiti") + " ";
    m_Stato.clear();
    if (cm) {
        m_Stato = Traduci("Selezionare la cartella dove inserire il composto") + " " + cm->cod + " " + std::string(cm->Descr());
        m_Caption += cm->cod + " " + std::string(cm->Descr());
    }
}

// Unbinds: Cartella then answers null and CaricaAlbero an empty tree, while anything reaching
// Preferiti throws.
void TPreferitiLogica::Dimentica() {
    m_Gestore = nullptr;
    m_CodMdl = nullptr;
    m_Selezionata = -1;
    m_Dragging = false;
}

TLinguetteTemporanee& TPreferitiLogica::Preferiti() const {
    // Callers that may run unbound go through Cartella, which tests m_Gestore before this throw
    // can happen.
    if (!m_Gestore) throw std::logic_error("Preferiti: window not initialised");
    return m_Gestore->LinguettePreferiti();
}

TLinguettaTemporanea* TPreferitiLogica::Cartella(std::int32_t id) const {
    return m_Gestore ? Preferiti().Item(id) : nullptr;
}

bool TPreferitiLogica::HaFiglie(std::int32_t id) const { return Preferiti().ContaLinguetteFiglie(id) > 0; }

void TPreferitiLogica::ErroreFigli() const { Errore("Impossibile inserire codici in cartelle con figli"); }

// ---- Folders ----------------------------------------------------------------------------

std::vector<NodoPreferito> TPreferitiLogica::CaricaAlbero() const {
    std::vector<NodoPreferito> nodi;
    if (!m_Gestore) return nodi;
    const TLinguetteTemporanee& p = Preferiti();
    for (int i = 0; i < p.Count(); ++i) {
        const TLinguettaTemporanea* lin = p.Item(i);
        // One node per folder in list order, with parent -1 for a folder that has none; the last
        // field is 1 for a folder with children, 2 otherwise.
        nodi.push_back({lin->m_Id, lin->m_Padre ? lin->m_Padre->m_Id : -1, lin->m_Descrizione,
                        p.ContaLinguetteFiglie(lin->m_Id) > 0 ? 1 : 2});
    }
    return nodi;
}

// Answers -1 once the last folder shown is no longer found, as after EliminaCartella.
std::int32_t TPreferitiLogica::UltimaMostrata() const { return Cartella(m_LastSelected) ? m_LastSelected : -1; }

void TPreferitiLogica::Seleziona(std::int32_t id) {
    // An unknown id clears the selection but leaves the last shown folder as it was.
    m_Selezionata = Cartella(id) ? id : -1;
    if (m_Selezionata >= 0) m_LastSelected = m_Selezionata;
}

bool TPreferitiLogica::PuoRinominare() const {
    const TLinguettaTemporanea* lin = Cartella(m_Selezionata);
    // Only a folder with a parent qualifies, so the root can be neither renamed nor deleted.
    return lin && lin->m_Padre;
}

bool TPreferitiLogica::ChiediNome(const std::string& domanda, std::string& nome) const {
    for (;;) {
        // nome enters as the text offered, so renaming starts from the old description; a cancel
        // or an empty answer gives false.
        if (!Dialoghi().Input(Traduci("Preferiti"), Traduci(domanda), nome) || nome.empty()) return false;
        if (nome.find('|') == std::string::npos) return true;
        // "|" parts the fields of the favourites file: the name would be cut at the next load.
        Errore("Il nome di una cartella non pu\xC3\xB2 contenere il carattere \"|\", che separa i campi del file "
               "dei preferiti");
    }
}

std::int32_t TPreferitiLogica::AggiungiCartella() {
    if (!Cartella(m_Selezionata)) return -1;
    std::string nome;
    if (!ChiediNome("Inserire descrizione nuova cartella", nome)) return -1;
    // The new folder goes under the selected one; a negative id from Add means nothing was made.
    const std::int32_t id = Preferiti().Add(nome, m_Selezionata);
    if (id < 0) return -1;
    m_ModificataStrutturaCartella = true;
    Seleziona(id);
    return id;
}

bool TPreferitiLogica::RinominaCartella() {
    if (!PuoRinominare()) return false;
    TLinguettaTemporanea* lin = Cartella(m_Selezionata);
    std::string nome = lin->m_Descrizione;
    if (!ChiediNome("Inserire nuova descrizione", nome)) return false;
    lin->m_Descrizione = nome;
    m_ModificataStrutturaCartella = true;
    return true;
}

bool TPreferitiLogica::EliminaCartella() {
    TLinguettaTemporanea* lin = Cartella(m_Selezionata);
    if (!lin || !lin->m_Padre) return false;
    // Only an empty folder goes: no subfolders and no codes.
    if (HaFiglie(m_Selezionata) || lin->ContaCodici() > 0) {
        Errore("Impossibile cancellare cartelle non vuote");
        return false;
    }
    m_ModificataStrutturaCartella = true;
    Preferiti().Rimuovi(lin);
    // Both the selection and the last shown folder are cleared, since that folder has been
    // removed.
    m_Selezionata = -1;
    m_LastSelected = -1;
    return true;
}

// ---- Codes -----------------------------------------------------------------------------------

std::vector<RigaPreferito> TPreferitiLogica::Righe() const {
    std::vector<RigaPreferito> righe;
    const TLinguettaTemporanea* lin = Cartella(m_Selezionata);
    if (!lin) return righe;
    // One row per code in folder order; in image view the label also carries the description after
    // " | ".
    for (TCodMdl* cm : lin->Codici())
        righe.push_back({cm, m_VistaImmagini ? cm->cod + " | " + std::string(cm->Descr()) : cm->cod, std::string(cm->Descr())});
    return righe;
}

bool TPreferitiLogica::Immagine(const TCodMdl& cm, int W, int H, ImmagineRGBA& bmp) const {
    // The data module is the one GetDMMain gives for cm.GetIdListino(); answers false when the
    // window is unbound, when there is no module, or when no bitmap is made.
    TDMMain* dm = m_Gestore ? m_Gestore->GetDMMain(cm.GetIdListino()) : nullptr;
    return dm && GetBitmapCodice(*dm, cm.cod, W, H, bmp);
}

int TPreferitiLogica::AggiungiCodici() {
    if (!Cartella(m_Selezionata) || !RicercaCodici) return 0;
    std::vector<std::string> scelti;
    // RicercaCodici fills scelti, and the count answered is of codes chosen, so 3 chosen with 1
    // unknown answers 3 while only 2 are added.
    RicercaCodici(*m_Gestore, scelti);
    AggiungiCodici(scelti);
    return static_cast<int>(scelti.size());
}

int TPreferitiLogica::AggiungiCodici(const std::vector<std::string>& codici) {
    TLinguettaTemporanea* lin = Cartella(m_Selezionata);
    if (!lin) return 0;
    int trovati = 0;
    // Codes that CercaCodice does not find are skipped; the count is of those added.
    for (const std::string& cod : codici)
        if (TCodMdl* cm = m_Gestore->CercaCodice(cod, false)) {
            lin->AddCodice(cm);
            ++trovati;
        }
    return trovati;
}

std::vector<TCodMdl*> TPreferitiLogica::CodiciDelleRighe(const TLinguettaTemporanea& lin, const std::vector<int>& righe) {
    const std::vector<TCodMdl*> tutti = lin.Codici();
    std::vector<TCodMdl*> codici;
    // Rows index the folder's Codici(), and negative or out-of-range rows are dropped. Collecting
    // the pointers first lets callers delete or move codes without rows shifting under them:
    // deleting rows 0 and 1 one by one would otherwise take old row 2.
    for (int r : righe)
        if (r >= 0 && static_cast<std::size_t>(r) < tutti.size()) codici.push_back(tutti[static_cast<std::size_t>(r)]);
    return codici;
}

int TPreferitiLogica::PosizioneDellaRiga(const TLinguettaTemporanea& lin, int riga) {
    const std::vector<VoceLinguetta>& voci = lin.Voci();
    // Rows count only entries with a code: for entries code, none, code, row 1 is position 2.
    for (std::size_t i = 0; i < voci.size(); ++i)
        if (voci[i].codice && riga-- == 0) return static_cast<int>(i);
    return -1;
}

void TPreferitiLogica::EliminaCodici(const std::vector<int>& righe) {
    TLinguettaTemporanea* lin = Cartella(m_Selezionata);
    if (!lin) return;
    for (const TCodMdl* cm : CodiciDelleRighe(*lin, righe)) lin->DelCodice(cm->cod);
}

bool TPreferitiLogica::DoppioClic(std::int32_t id) {
    TLinguettaTemporanea* lin = Cartella(id);
    if (!m_CodMdl || !lin) return false;
    if (HaFiglie(id)) {
        ErroreFigli();
        return false;
    }
    lin->AddCodice(m_CodMdl);
    // Cleared so that Chiudi does not file the same code a second time.
    m_CodMdl = nullptr;
    return true;
}

// ---- Dragging -------------------------------------------------------------------------------------

bool TPreferitiLogica::PuoRilasciareSu(std::int32_t id) const { return m_Dragging && Cartella(id) && !HaFiglie(id); }

bool TPreferitiLogica::Rilascia(std::int32_t id, const std::vector<int>& righe, bool copia) {
    TLinguettaTemporanea* destinazione = Cartella(id);
    TLinguettaTemporanea* origine = Cartella(m_Selezionata);
    if (!destinazione) return false;
    if (HaFiglie(id)) {
        ErroreFigli();
        return false;
    }
    // The folder-with-children check comes first, so it is reported even when the source is
    // missing; a drop on its own folder does nothing.
    if (!origine || destinazione == origine) return false;
    for (TCodMdl* cm : CodiciDelleRighe(*origine, righe)) {
        destinazione->AddCodice(cm);
        // Without copia the code leaves the source, so the drag moves it.
        if (!copia) origine->DelCodice(cm->cod);
    }
    // The destination becomes selected, so the rows shown are where the codes went.
    Seleziona(id);
    return true;
}

int TPreferitiLogica::Riordina(const std::vector<int>& righe, int destinazione) {
    TLinguettaTemporanea* lin = Cartella(m_Selezionata);
    // Only the first dragged row moves, and dropping it on itself does nothing.
    if (!lin || righe.empty() || righe.front() == destinazione) return -1;
    // Row numbers are turned into positions among all the folder's entries before SettaPosizione
    // moves the code to the target's position.
    const int da = PosizioneDellaRiga(*lin, righe.front());
    const int a = PosizioneDellaRiga(*lin, destinazione);
    if (da < 0 || a < 0) return -1;
    // Among all the folder's codes: those no open list knows keep their places.
    lin->SettaPosizione(lin->DammiCodice(da)->cod, a);
    return destinazione;
}

// ---- Closing -------------------------------------------------------------------------------------

bool TPreferitiLogica::Chiudi() {
    if (!m_Gestore) return false;
    bool ok = true;
    // A code still waiting goes into the selected folder, unless that folder has subfolders. Then
    // the user is told and false is answered, but the favourites are still saved.
    if (TLinguettaTemporanea* lin = Cartella(m_Selezionata); m_CodMdl && lin) {
        if (HaFiglie(m_Selezionata)) {
            ErroreFigli();
            ok = false;
        } else {
            lin->AddCodice(m_CodMdl);
            m_CodMdl = nullptr;
        }
    }
    // Saved before the host hears of the change: it may rebuild its tree, which
    // reads the favourites back from the file.
    TLinguetteTemporanee& p = Preferiti();
    // An empty file name skips saving.
    if (const std::string file = p.GetNomeFile(); !file.empty() && !p.SalvaSuFile(file))
        // What the user arranged would otherwise vanish unseen at the next load.
        Dialoghi().Messaggio(TitoloProdotto,
                             Traduci("Preferiti non salvati in") + " " + TestoMostrabile(file) + ": " +
                                 p.RifiutoSalvataggio(file),
                             IconaDialogo::Errore, Pulsanti::Ok);
    // The host hears of folder-structure changes only when closing succeeded; moving codes alone
    // raises no event.
    if (ok && m_ModificataStrutturaCartella && Moduli().NotificaEvento) Moduli().NotificaEvento(EventoCartelleCambiate, {});
    return ok;
}

}  // namespace sorvi
