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
#include "foundation/ImportaFile.h"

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

// Links codice to the folder (car, val) of dm's tree, in the legami table
// under dm's auxiliary prefix (the one the tab tree reads), unless that link
// exists. Database errors are thrown.
void LegaCartella(TDMMain& dm, const std::string& codice, int car, int val);

// Inserts the compound codice (model "_") into composti of dm with its body,
// description and filter; with the picture of the file immagine when that
// file exists (and its type, the extension without the dot, from table
// version 14), and with the creation time from table version 13. Runs in the
// caller's transaction; a file or database failure throws.
void InserisciComposto(TDMMain& dm, const std::string& codice, const std::string& descrizione,
                       const std::string& filtro, const std::string& corpo, const std::string& immagine);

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
// CMP_CREA_DESVALSEC (tabs and links in the tree tables under dm's
// auxiliary prefix), and its actions. An existing code is refused with
// ErroreCodicePresente, a code past the limit of code lengths with
// CodiceOltreLimite (LimiteCodice.h); either changes nothing. A database or
// file error is also left in CMP_CREA_ERRORE (a statement's with the
// database's reason, IstruzioneNonEseguita), then thrown on.
void CreaCompostoDaComandi(TDMMain* dm, const std::string& argomenti);

// As CreaCompostoDaComandi with "code|description|actions|filter|template":
// the actions get a leading "E" when they hold none; the host runs "esegui
// OnPcfStore" and the compound's script is the preconfigured-part file
// written by ScriviPcf from the template (mostra shows the size dialog). The
// template is a file the host names: its own bytes (FileDaHost).
void CreaCompostoDaPcf(TDMMain* dm, const std::string& argomenti, const MostraIngombro& mostra = MostraIngombroInstallato);

// Deletes the compound codice (trimmed) from every table of dm in one
// transaction; "Codice <code> non trovato" when composti lacks it, and
// "Impossibile eliminare il composto <code>: " + why when a deletion fails.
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

}  // namespace sorvi
