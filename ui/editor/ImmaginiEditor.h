// What the editor does with the files and pictures of a compound: its
// technical sheet (a stored file or a link), its picture (from a file, from
// the host's print or renderer, saved to a file or as PNG, deleted, converted
// for the HTML print), its objects and versioned pictures, the export of the
// codes shown and the opening of the guided window. No widgets here: the
// pages of the editor window bind theirs to this class, and tests drive it.
//
// Every store, replacement and deletion runs in one transaction of the
// list's connection: a failure leaves the old row. Questions go through the
// dialogs seam, messages through Messaggio. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ImmagineRGBA.h"

namespace sorvi {

class TDMMain;
class TImageDB;

// The text a link stored inside the host's installation folder begins with.
inline constexpr char SegnapostoInstallazione[] = "%install_dir%";

// The stored text of a sheet chosen as a link: "%install_dir%" followed by
// the rest of the name when file lies inside the installation folder (compared
// without regard to case or to the direction of slashes), file otherwise.
std::string CollegamentoScheda(const std::string& file, const std::string& cartellaInstallazione);

// The file or address a stored link names: a link beginning with
// "%install_dir%" resolved against the installation folder (its "\" turned
// into "/", one "/" between folder and rest), any other link unchanged.
std::string RisolviCollegamento(const std::string& collegamento, const std::string& cartellaInstallazione);

// One row of the objects page.
struct RigaOggetto {
    std::string nome, tipo, kbyte;
};

// One versioned picture: its version, its type and its thumbnail (empty when
// the picture cannot be drawn).
struct ImmagineVersione {
    std::string versione, tipo;
    ImmagineRGBA miniatura;
};

// Side of the versioned pictures' thumbnails.
inline constexpr int LatoMiniatura = 100;

// Opens the guided import, export and maintenance window on a connection
// string; set by whoever provides that window.
using ApriGuidata = std::function<void(const std::string& connessione)>;
void ImpostaApriGuidata(ApriGuidata apri);

class TImmaginiEditor {
public:
    // dm is the editor's data module (connection, table version, prefix); it
    // must outlive this object.
    explicit TImmaginiEditor(TDMMain& dm);

    // The picture box the picture commands fill and empty (may be nullptr);
    // owned by the window.
    void ImpostaRiquadro(TImageDB* riquadro) { riquadro_ = riquadro; }
    // The table prefix of the active list (by default the data module's auxiliary prefix).
    void ImpostaPrefisso(std::string prefisso) { prefisso_ = std::move(prefisso); }
    // Called with the code after a command changed its record, so that the
    // window reloads it.
    std::function<void(const std::string& codice)> OnRecordCambiato;
    // Opens a document; the default opens it with the desktop's program. Tests replace it.
    std::function<bool(const std::string& file)> ApriFile;

    // ---- Technical sheet (infaus.SchedaTecnica / TipoSchedaTecnica) ----------

    // "Inserisci": picks a file, asks whether to store only the link, stores.
    bool InserisciScheda(const std::string& codice);
    // "Inserisci collegamento": asks for a web link and stores it.
    bool InserisciCollegamento(const std::string& codice);
    // "Visualizza": writes a stored sheet into a new temporary file (or
    // resolves a link) and opens it. Answers what was opened, "" when nothing.
    // Executable types are refused with a message.
    std::string VisualizzaScheda(const std::string& codice);
    // "Elimina": empties the sheet.
    bool EliminaScheda(const std::string& codice);

    // ---- Picture of the compound (composti.BitMap / TipoBitMap) -------------

    // The one writer of the picture: stores file as the picture of codice and
    // shows it in the picture box. False when the file is missing or cannot be
    // stored (the old picture then stays).
    bool SalvaImmagineComposto(const std::string& codice, const std::string& file);
    // Shows the stored picture of codice in the picture box (empty when it has
    // none or it cannot be decoded).
    void MostraImmagine(const std::string& codice);
    bool PrelevaImmagineDaFile(const std::string& codice);
    // From the host's print; perHtml converts it for the HTML print first.
    bool PrelevaImmagineDaStampa(const std::string& codice, bool perHtml);
    bool PrelevaImmagineDaFulgo(const std::string& codice);
    // "Salva immagine su file": the stored bytes into a file the user picks.
    bool SalvaImmagineSuFile(const std::string& codice);
    // "Salva in formato PNG": the picture box's picture at 100 x 100.
    bool SalvaPng(const std::string& codice);
    // "Elimina": after confirmation, empties the picture of each code (one
    // transaction each) and empties the picture box.
    bool EliminaImmagini(const std::vector<std::string>& codici);
    // "Genera Immagine Html" for each code.
    void GeneraImmagineHtml(const std::vector<std::string>& codici);

    // ---- Objects and versioned pictures ---------------------------------------

    std::vector<RigaOggetto> CaricaOggetti(const std::string& codice);
    // nullopt (after the message) on a list without versioned pictures.
    std::optional<std::vector<ImmagineVersione>> CaricaImmaginiVersione(const std::string& codice);
    // "Aggiungi Immagine": asks the version and the file, stores them.
    bool AggiungiImmagine(const std::string& codice);
    // "Elimina Immagine Selezionata".
    bool EliminaImmagineVersione(const std::string& codice, const std::string& versione);

    // ---- Whole list ---------------------------------------------------------------

    // "Esporta codici maschera su file": every code given, in order, into a folder the user picks.
    bool EsportaCodici(const std::vector<std::string>& codici);
    // "Importa, Confronta, Esporta ": the guided window on this list; false
    // when not connected or when no window was provided.
    bool ApriFinestraGuidata();

private:
    bool Connesso() const;
    std::string Prefisso() const;
    bool ScriviScheda(const std::string& codice, const std::string* dati, const std::string& tipo);
    void Cambiato(const std::string& codice);

    TDMMain& dm_;
    TImageDB* riquadro_ = nullptr;
    std::optional<std::string> prefisso_;
};

}  // namespace sorvi
