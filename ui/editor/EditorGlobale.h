// The one editor window of the process and its plugging into the host entry
// operations (showSorviLess, showCdc, showCpreconf, destroySorvi).
#pragma once

namespace sorvi::editor {

class TFormEdit;

// The editor window, or nullptr (none made yet, or freed by destroySorvi).
TFormEdit* EditorGlobale();

// Opens the editor: makes the window when there is none, shows it and brings
// it to the front. Without a display it only logs that the editor cannot be
// shown. May throw (the host entry wrappers catch).
void MostraEditor();
// Frees the window when it exists; the next MostraEditor makes a new one.
void LiberaEditor();

// The user-interface set-up the editor needs (the application object), once
// until AzzeraInizializzazioneComponenti.
void InizializzaComponenti();
void AzzeraInizializzazioneComponenti();

// Installs MostraEditor and LiberaEditor as the start-up unit's editor hooks
// and registers the editor's pages; called once when the plug-in loads.
void InstallaEditor();

}  // namespace sorvi::editor
