// The binding to the host engine, the settings file, the host log and the
// message box: how every other unit reaches the host and the user.
#pragma once

#include <optional>
#include <string>

#include "platform/IniFile.h"

namespace sorvi {

// Binds the engine library ("orvane.dll") once; a second call while bound does nothing.
void CaricaHost();
// True when the engine's entry was found and it handed out "IStatus".
bool HostAttivo();

// The one settings file "sorvi.ini" of the process (made on first call, never freed by callers).
TIniFile& GetIniFile();

// One line in the host's log (level 7) when the engine handed out "ILogBase"; UTF-8 text.
void LogHost(const std::string& testo);

// A modal message box captioned "Sorvi" with one OK button.
void Messaggio(const std::string& testo);

// Host variables (through IVarsFind.TrovaVariabile; nothing without the engine).
std::optional<std::string> VariabileTesto(const std::string& nome);
std::optional<double> VariabileNumero(const std::string& nome);
// A numeric flag: set when its value is above 0.5.
bool FlagHost(const std::string& nome);

}  // namespace sorvi
