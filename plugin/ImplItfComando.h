// The container's Command slot: one line of text from the host, a verb and
// its arguments, run through a fixed table of verbs (tab and filter
// housekeeping, events to the host, user tabs and favourites, compounds and
// objects captured from the host, a folder on list 0, SQLite copies, the JSON
// dump of the tree, answers written into host variables).
//
// The line is 8-bit (Windows-1252) text; it is converted to UTF-8 before
// anything else, so verbs, arguments and the files they name are UTF-8
// inside. Answers: 0 when the verb was carried out; -1 when the verb is not
// known, when the call is nested in another Command of the same container,
// or when the verb's operation failed; 0 for any line while the container has
// no tab manager; "CaricaOggetto" answers 1 on failure and "CreaCartella" the
// folder creation's own answer. What a verb throws is logged as
// "Eccezione in Command " + the message, and the answer stays as the verb had
// left it (-1 for most verbs).
//
// A file a verb writes takes its name through PulisciNomeFile and is written
// in the folder the host named, never elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace sorvi {

class TGestore;
class TSorviContainer;

namespace Comando {

// What the verbs reach of the container that runs them. Refers into the
// container, which outlives the call.
struct Contesto {
    TSorviContainer& container;
    // The container's manager at the start of the call; nil before the first tree build.
    TGestore* gestore;
    // True while a Command of this container runs.
    bool& InCommand;
    // Handed to the next manager the container makes.
    bool& logtimecaricamento;
    // The folder creation by value code that "CreaCartella" hands its work to:
    // (idPadre, descrizione UTF-8) -> the folder's value code, 0 on failure.
    // Empty: the verb answers 0.
    std::function<std::int32_t(std::int32_t idPadre, const std::string& descrizione)> CreaCartella;
};

// One command line taken apart. Texts UTF-8.
struct Richiesta {
    std::string verbo;      // the text before the first blank (double quotes kept)
    std::string argomenti;  // the whole rest after it, every double quote removed

    // Field n (from 1) of the arguments cut at "|", trimmed; "" when missing.
    std::string Campo(int n) const;
    // That field as a whole number; 0 when it is not one.
    std::int32_t Numero(int n) const;
};

// riga (UTF-8) trimmed of blanks and control characters at both ends, then
// split at its first blank; without a blank the verb is the whole line.
Richiesta Dividi(std::string_view riga);

// How a table entry matches a verb: the whole verb, or the verb's beginning.
enum class Confronto { Esatto, Prefisso };

// A verb's work. risposta comes in as -1; the verb sets it as it goes, so
// that what it throws leaves the answer it had reached.
using Esecutore = void (*)(Contesto& ctx, const Richiesta& r, std::int32_t& risposta);

struct Verbo {
    std::string_view testo;
    Confronto confronto;
    Esecutore esegui;
};

// The verbs in the order they are tried (case matters).
std::span<const Verbo> Verbi();
// The first entry of Verbi() matching verbo; nil when none does.
const Verbo* TrovaVerbo(std::string_view verbo);

// The body of slot 41: runs szParametri (8-bit, nil reads as "") as described
// above. Never throws.
std::int32_t Command(Contesto& ctx, const char* szParametri) noexcept;

}  // namespace Comando
}  // namespace sorvi
