// The article library of the management system, named by the host variable
// "InOutDll": article descriptions (also per language), article filters and
// the test whether a code belongs to the management system.
//
// One library per process, loaded at the first use that needs it and kept
// until ScaricaInOutDll. Texts are UTF-8 on this side; codes and language
// codes cross to the library as 8-bit (Windows-1252) texts, descriptions come
// back as UTF-8 when the library has both "_UTF8" description entries and as
// 8-bit texts otherwise. Everything runs on the user-interface thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sorvi {

class TBraskQuery2;
class TLingue;

// Where the article library stands.
enum class StatoInOutDll {
    NonProvata = 0,  // not yet tried (or unloaded)
    NonUsabile = 1,  // tried and not usable
    Testi8bit = 2,   // loaded, descriptions in 8-bit texts
    TestiUtf8 = 3,   // loaded, descriptions in UTF-8
};

// Loads the library once; true when it is usable. Without the host engine,
// without the host variable "InOutDll" or when the library cannot be loaded
// the answer is false for the rest of the process; a library without any
// description entry stays loaded and unusable until ScaricaInOutDll. The
// name is loaded as the host's own 8-bit bytes; one of more than 1024 is refused. Installs ScaricaInOutDll as the
// start-up unit's article-library unloader (Moduli) when none is installed.
bool CaricaInOutDll();
// Unloads the library when one is loaded (the next use loads it again);
// nothing otherwise.
void ScaricaInOutDll();
StatoInOutDll StatoLibreriaArticoli();

// The article's description, trimmed; empty when the library is not usable
// or does not know the code.
std::string DesArticolo(const std::string& codice);
// The article's description in the language with management code lingua;
// empty when the library has no language entry or does not know the code.
// An 8-bit answer is not trimmed, a UTF-8 one is.
std::string DesArticolo2(const std::string& codice, const std::string& lingua);
// lista := one line per language of lingue (positions 1..ContaLingue), the
// description in that language or empty. True when any line is not empty.
bool DescrizioniLingue(const std::string& codice, const TLingue& lingue, std::vector<std::string>& lista);
// The article's filter text (up to 10000 bytes of 8-bit text from the
// library, answered in UTF-8); empty when the library or its filter entry is missing or the code
// is unknown.
std::string FiltroArticolo(const std::string& codice);
// True when the library says the code belongs to the management system;
// false when the library or its entry is missing.
bool IsCodGestionale(const std::string& codice);
// True when the library is usable and offers IsCodGestionale.
bool OffreIsCodGestionale();

// Fills infaus (Descr1..Descr10) of codice with its per-language
// descriptions, making the row when missing; nothing when there is none.
// Takes Q (a statement on the list) and frees it in every case; a failing
// statement throws EDatabaseError.
void AggiornaDescrizioniInfaus(std::unique_ptr<TBraskQuery2> Q, const std::string& codice, const TLingue& lingue);

// Test hook: unloads the library and forgets a lasting failure, so that the
// next use tries again.
void ReimpostaInOutDllPerProva();

}  // namespace sorvi
