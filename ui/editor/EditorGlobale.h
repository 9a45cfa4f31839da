// The one editor window of the process and its plugging into the host entry
// operations (showSorviLess, showCdc, showCpreconf, destroySorvi).
#pragma once

namespace sorvi::editor {

class TFormEdit;

// The editor window, or nullptr (none made yet, or freed by destroySorvi).
TFormEdit* EditorGlobale();

// Opens the editor: makes the window when there is none, shows it and brings
// it to the front: true. Where it cannot be shown (PuoMostrare: no display,
// or a host call on a display nobody sees) it only logs that: false. May
// throw (the host entry wrappers catch).
bool MostraEditor();
// Frees the window when it exists; the next MostraEditor makes a new one.
void LiberaEditor();

// The user-interface set-up the editor needs (the application object), once
// until AzzeraInizializzazioneComponenti.
void InizializzaComponenti();
void AzzeraInizializzazioneComponenti();
// Where that state is kept (the plug-in's process-wide values, which its
// start-up and destroySorvi clear); nullptr: a flag of this unit.
void ImpostaStatoComponenti(bool* stato);

}  // namespace sorvi::editor
