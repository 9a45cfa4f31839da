// The command scripts of compounds as the program hands them to the host:
// naming a body after its code and list, the default creation script, the
// script file of a code, and the preconfigured-part file ("pcf") written from
// the host's composition.
//
// Texts are UTF-8 inside; the files written here are 8-bit (Windows-1252)
// with lines ending CR LF, and the template is read as 8-bit. Numbers in a pcf
// file are written with "." whatever the process setting.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/Host.h"

namespace sorvi {

class TDMMain;
class TIngombLogica;

// ---- Bodies and script files ---------------------------------------------------

// Names a body after its code and list, in place: replaces the body's first
// SET_NAME line (or inserts the naming lines before its "COMPONENDO 0" line),
// unless an ASK line comes first. listino is the list's description (written
// with every password value masked). Does nothing while escludiSist (the
// process-wide EscludiSist) holds.
void ImpostaNomeScript(std::vector<std::string>& righe, const std::string& codice, bool generico,
                       const std::string& listino, bool escludiSist);

// Appends the ten lines of the default creation script to righe; codice is not
// used by the lines. nomeNonGraficato is the process-wide NomeNonGraficato.
void ScriptCreazioneDaListino(std::vector<std::string>& righe, const std::string& codice,
                              const std::string& nomeNonGraficato);

// The lines of an 8-bit text (CR LF, LF or CR end a line; a final line break
// adds no empty line), converted to UTF-8.
std::vector<std::string> LeggiRighe8bit(const std::string& file);
// Writes righe to file as 8-bit text, every line ending CR LF; a line break
// inside a line (CR LF, LF or CR) is written as CR LF. Replaces the file.
// Throws std::runtime_error when the file cannot be written.
void SalvaRighe8bit(const std::string& file, const std::vector<std::string>& righe);

// What getCompostoDB reads of the code's data module.
struct CorpoListino {
    // The list is a web list (TL_WEB).
    bool web = false;
    // Web list: puts the cached body of codice into file (GetFileWeb, kind 0);
    // false when it could not.
    std::function<bool(const std::string& codice, const std::string& file)> fileWeb;
    // Other lists (LeggiBlobNew): 0 no such code, 1 a code with an empty body,
    // 2 body read into righe; generico is set with the body.
    std::function<int(const std::string& codice, std::vector<std::string>& righe, bool& generico)> leggiBlob;
    // The list's DesDBListino.
    std::string desDBListino;
};

// The process-wide values the script writer reads.
struct StatoScript {
    bool creato = false;        // SorviCreato
    bool escludiSist = false;   // EscludiSist
    std::string nomeNonGraficato = "NonGraficato";
};

// Writes the named script of codice into file; only in the created state and
// with a code and a data module. Answers -1 when a list's body (or the default
// creation script for an empty one) was written, 0 otherwise (a web list's
// cached body is named in place and answers 0). An error reading the body or
// writing the file goes on to the caller, after the closing log line.
std::int32_t getCompostoDB(const std::string& codice, const std::string& file, const CorpoListino* dm,
                           const StatoScript& stato);

// The body reader of a list's data module (which must outlive it): web or
// not by its kind, the web cache, LeggiBlobNew and DesDBListino.
CorpoListino CorpoDaDMMain(TDMMain& dm);
// getCompostoDB on the code's data module (nil: nothing is done, answer 0).
std::int32_t getCompostoDB(const std::string& codice, const std::string& file, TDMMain* dm,
                           const StatoScript& stato);

// ---- Preconfigured parts ---------------------------------------------------------

// True when exactly one element of the composition is at top level.
bool UnSoloTopLevel();

// The size accumulators of an element block and of what hangs from it.
struct MisurePcf {
    float x = 0;
    float y = 0;
    float z = 0;
};

// Shows the size dialog modally over the given logic (already filled).
using MostraIngombro = std::function<void(TIngombLogica&)>;
// The size dialog installed at start-up (by the plug-in: the Qt dialog
// TIngomb); without one the sizes stay as the composition gave them.
void MostraIngombroInstallato(TIngombLogica& logica);
// Installs the size dialog MostraIngombroInstallato shows (empty: none).
void ImpostaMostraIngombro(MostraIngombro mostra);

// Writes the preconfigured-part file fileOut for nome from the host's
// composition and the template fileModello; the user confirms the overall
// size in the dialog mostra shows. On return pcf2 holds (after what it held)
// the template's section 2 lines rewritten with the nominal sizes. False,
// writing nothing, when the template is missing or the composition is empty.
// Throws std::runtime_error when the file cannot be written; the process's
// decimal separator is restored in every case.
bool ScriviPcf(const std::string& nome, const std::string& fileModello, const std::string& fileOut,
               std::vector<std::string>& pcf2, const MostraIngombro& mostra = MostraIngombroInstallato);

// Writes the block of elemento (numbered numero, hanging from the element
// numbered padre, -1 at top level) and then the blocks of the elements hanging
// from it, depth first; numero counts on, misure and larghezze take the sizes.
// Stops at an element already on the path and below ten levels.
void ScriviElementoPcf(std::ostream& file, Struttura* elemento, std::int32_t padre, std::int32_t& numero,
                       MisurePcf& misure, std::string& larghezze, const std::vector<std::string>& sezione1);

// Copies the template's head into file and adds its section 1 and section 2
// lines to pcf1 and pcf2. False, doing nothing, when the template is missing.
bool LeggiSezioniPcf(const std::string& fileModello, std::ostream& file, std::vector<std::string>& pcf1,
                     std::vector<std::string>& pcf2);

// The first variable of the engine list lista (items: VariabileHost) named
// exactly nome: its value (monostate for a kind not read); false when none.
bool ValoreVariabile(const Link* lista, const std::string& nome, ValoreHost& valore);

// Writes the element's relative-reference lines from the host, unchanged.
void ScriviRigheRelative(std::ostream& file, Struttura* elemento);

// In every line holding "X_pcf" the text from there to the end becomes x;
// then likewise "Y_pcf" with y and "Z_pcf" with z.
void AggiornaRighePcf2(std::vector<std::string>& pcf2, const std::string& x, const std::string& y,
                       const std::string& z);

// The text of the first entry of the menu table tabella whose value is within
// 0.1 of valore; false when there is no such table or entry.
bool RealeANominale(const std::string& tabella, float valore, std::string& testo);
// The value of the first entry of the menu table tabella whose text is testo
// exactly; false when there is none.
bool NominaleAReale(const std::string& tabella, const std::string& testo, float& valore);

}  // namespace sorvi
