// Plugs the pictures, objects and bodies of a compound into the editor
// window: the lower pages "Oggetti" and "Immagini Versione", the codes
// list's menus of pictures, bodies, article library and export, the sheet
// menu of the record grid, the guided window in "Utility" and the body
// editor behind "Editor corpo composti".
#pragma once

namespace sorvi::editor {

class TFormEdit;

// Adds the pages and commands to form (a page factory).
void AggiungiPagineImmagini(TFormEdit& form);
// Registers AggiungiPagineImmagini with the window's page factories (once).
void RegistraPagineImmagini();

}  // namespace sorvi::editor
