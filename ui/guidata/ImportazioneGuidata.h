// The one entry the editor (and the host-facing layer) uses to open the
// guided import, export and maintenance window on a list.
#pragma once

#include <string>

class QWidget;

namespace sorvi {

// Opens the window "Importazione/Esportazione Guidata" modally over padre
// (nullptr: no owner) on the list whose connection string is conn, and
// returns when it is closed: true. Where it cannot be shown (PuoMostrare: no
// display, or a host call on a display nobody sees) the request is logged,
// nothing is shown and the answer is false. Never throws.
bool MostraImportazioneGuidata(const std::string& conn, QWidget* padre = nullptr);

}  // namespace sorvi
