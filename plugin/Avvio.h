// Start-up and unload of the plug-in, the process-wide values they reset, and
// the host entry operations behind ISorvi: the created state, the editor
// window, the compatibility list.
//
// AvvioLibreria runs once when the host loads the plug-in, ChiusuraLibreria
// once when it unloads it (plugin/ImplItf.cpp); everything else runs on the
// host's user-interface thread in between.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/ValoriProcesso.h"

namespace sorvi {

class TSorviObject;
class TSorviEvent;
class IStatusNotifyImpl;

// ---- Start-up and unload -----------------------------------------------------------

// Binds the host engine, makes SorviGlobale, EventoGlobale and SinkGlobale,
// sets the process-wide values to their start and hands the compatibility
// mode to the languages. Reads no settings file, registry value, host variable
// or database. Never throws.
void AvvioLibreria() noexcept;

// In this order: frees the translator and the settings file, unloads the
// article library, frees EventoGlobale (releasing the host's sink), SorviGlobale (releasing the
// container kept for the compatibility mode) and SinkGlobale (unregistered
// first, so that the engine never calls a freed sink); empties the
// process-wide values; releases the engine's interfaces last. Never throws.
void ChiusuraLibreria() noexcept;

// The temporary folder is CartellaTemp() (platform/CartellaTemp.h): private
// to the user and checked at each use, so nothing is fixed at load.

// The process-wide objects; nullptr before the start-up and after unload.
TSorviObject* SorviGlobale();
TSorviEvent* EventoGlobale();
IStatusNotifyImpl* SinkGlobale();

// True while the host loads an order (between its status actions 13 and 41),
// as the status sink saw it.
bool CaricamentoOrdine();

// ---- Host entry operations (behind ISorvi; each may throw) ---------------------------------

// When already in the created state: false and nothing else; else createSorvi2.
// The window handle is not used.
bool createSorvi(void* hw);
// Enters the created state between the log lines "{ createSorvi2" and
// "}// createSorvi2"; true when it was not yet in it.
bool createSorvi2();
// Frees the editor window (in either state); when in the created state also
// unloads the article library, frees the translator and leaves the state.
// Logged between "{ destroySorvi" and "}// destroySorvi"; true when it was
// in the created state.
bool destroySorvi();
// Opens the editor window between "{ showSorviLess" and "}// showSorviLess"
// (the closing line also when opening fails, which then throws on). False
// when there is no editor.
bool showSorviLess();
// Has the host run "esegui OnOpenDialogCMP" (its answer ignored), then opens
// the editor window; true.
bool showCdc();
// Has the host run "esegui OnOpenDialogPCF" when prec is not 0, else
// "esegui OnOpenDialogCOMP", then opens the editor window; true.
bool showCpreconf(std::int32_t prec);
// In compatibility mode keeps nome (8-bit, as the host gave it) as
// ListinoISorvi and calls apriListino of ContainerISorvi with it: true when
// that answered more than 0 (false without a container). Otherwise shows
// "apriListinoString Obsoleta" and answers false.
bool apriListinoString(const std::string& nome);

}  // namespace sorvi
