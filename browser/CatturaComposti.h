// What comes from outside into a price list: compounds captured from the
// host's current composition into the auxiliary list (as the host's own
// command script or as a preconfigured part), their deletion, the host's
// print and renderer pictures, and objects and pictures imported from files.
//
// Texts are UTF-8 on this side (the host's 8-bit texts are converted by the
// engine binding and the command dispatcher). Outside texts reach the list
// only as bound parameters. Everything runs on the user-interface thread.
#pragma once

#include <string>

#include "browser/ScriptComposti.h"

namespace sorvi {

class TBraskQuery2;
class TDMMain;
class TGestore;

// ---- Texts the capture verbs leave in CMP_CREA_ERRORE -------------------------

inline constexpr char ErroreNoAusiliario[] = "Listino Ausiliario non presente";
inline constexpr char ErroreNoDesValPri[] = "Non trovo CMP_CREA_DESVALPRI";
inline constexpr char ErroreLinguetta[] = "Non trovo su Db la linguetta ";  // + the description
inline constexpr char ErroreCodicePresente[] = "Codice gia presente";
inline constexpr char ErroreComandi[] = "Impossibile creare il composto Pelmor ha segnalato un errore sui comandi";
// A code that is empty or holds a double quote (it could not cross the
// host's quoted command arguments).
inline constexpr char ErroreCodiceNonValido[] = "Codice non valido";
// What ImportaOggetto / ImportaImmagine answer for a missing file.
inline constexpr char ErroreFileNonPresente[] = "File non presente";

// The fixed files in CartellaTemp(): the captured compound's script, the renderer picture.
inline constexpr char FileScriptCattura[] = "zuvdll.cmp";
inline constexpr char FileImmagineFulgo[] = "sorvi.png";

// ---- The auxiliary list ---------------------------------------------------------

// The list that receives compounds made in the host: list 0 of the manager,
// or, with the engine present and the host number variable
// CMP_CREA_IDLISTINO set, the list of that number (rounded to the nearest
// whole number, halves to the even one). nullptr without a manager or when
// there is no such list. Owned by the manager.
TDMMain* GetDMMainLoc(const TGestore* gestore);

// ---- Capture verbs ("SalvaCompostoGlb", "SalvaPcfGlb", "EliminaCompostoGlb") ----
//
// Their report is the host text variable CMP_CREA_ERRORE: emptied at the start
// (after the check for the auxiliary list), set at the first failure. The
// list is changed in one transaction: a failure leaves it as it was.

// argomenti: "code|description|actions|filter" (fields trimmed, missing ones
// empty). Without the host engine nothing is done. Has the host store its
// compound ("esegui OnCmpStore", then rec_cmp into FileScriptCattura) and
// writes the compound (with the host's print picture when its file exists),
// its links to the tabs named by CMP_CREA_DESVALPRI and, when set,
// CMP_CREA_DESVALSEC, and its actions. An existing code is refused with
// ErroreCodicePresente and changes nothing. A database or file error is also
// left in CMP_CREA_ERRORE, then thrown on.
void CreaCompostoDaComandi(TDMMain* dm, const std::string& argomenti);

// As CreaCompostoDaComandi with "code|description|actions|filter|template":
// the actions get a leading "E" when they hold none; the host runs "esegui
// OnPcfStore" and the compound's script is the preconfigured-part file
// written by ScriviPcf from the template (mostra shows the size dialog).
void CreaCompostoDaPcf(TDMMain* dm, const std::string& argomenti, const MostraIngombro& mostra = MostraIngombroQt);

// Deletes the compound codice (trimmed) from every table of dm in one
// transaction; "Codice <code> non trovato" when composti lacks it.
void EliminaCompostoAux(TDMMain* dm, const std::string& codice);

// ---- Pictures from the host ---------------------------------------------------------

// Has the host print its picture ("P4_PRINT -nopreview" between the events
// "OnCmpPrePrelevaWmf" and "OnCmpPostPrelevaWmf") and answers the file name
// it left in its settings file (section "SettaggiStampa", key "ultimoDis"; at
// most 1024 bytes), or "". Whether the file exists is for the caller to test.
// "" without the host engine.
std::string PrelevaWmf();

// Has the host's renderer draw the composition into CartellaTemp() +
// FileImmagineFulgo (removed first) with the preset of CMP_PRESETFULGO
// ("sorvi" when unset, empty or holding a double quote), between the events
// "OnCmpPrePrelevaFulgo" and "OnCmpPostPrelevaFulgo". Answers the file, or ""
// when the renderer left none and without the host engine.
std::string PrelevaFulgo();

// ---- Objects and pictures from files ------------------------------------------------

// Stores the file as the object nome of codice (replacing one of that name;
// TipoOggetto is the file's extension with its dot). False with errore set
// when the file is missing (ErroreFileNonPresente) or a statement fails (the
// old object then stays).
bool ImportaOggetto(TDMMain& dm, const std::string& codice, const std::string& nome, const std::string& file,
                    std::string& errore);

// Stores the file as picture version versione of codice in immagini
// (replacing it; TipoImmagine is the extension with its dot). False with
// errore set when the file is missing or a statement fails (the old picture
// then stays).
bool ImportaImmagine(TDMMain& dm, const std::string& codice, const std::string& versione, const std::string& file,
                     std::string& errore);

// Stores the file as a versioned picture through Q (a statement on the list,
// owned by the caller; its text is replaced). With codice empty, code and
// version come from the file's name "CODE_VERSION.ext" and the code must be
// in composti; a given code is used as it is. TipoImmagine is the extension
// without its dot. False when code or version is missing, the code is not a
// compound, the file cannot be read or a statement fails (the old picture of
// that version then stays: delete and insert are one transaction, so Q's
// connection must not be inside another); never throws for those.
bool ImportaImmagineDaFile(TBraskQuery2& Q, const std::string& file, const std::string& codice,
                           const std::string& versione);

}  // namespace sorvi
