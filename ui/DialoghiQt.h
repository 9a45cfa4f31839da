// The dialogs seam over real Qt dialogs, and the application object they need.
// The plug-in installs this form at start-up (ImpostaDialoghiPredefiniti).
#pragma once

#include <memory>
#include <string>

#include "platform/Dialoghi.h"

class QInputDialog;
class QMessageBox;
class QString;
class QWidget;

namespace sorvi {

// The Qt form of the dialogs seam: real message boxes and file dialogs.
TDialoghi& DialoghiFinestre();

// The caption a box shows: titolo, or the product's (TitoloProdotto) when it
// is empty; never the process's name, which Qt would put there.
QString Didascalia(const std::string& titolo);

// The boxes the Qt form shows, made over padre and not yet shown (window
// tests and the screenshot program show them offscreen). Both open inside
// their screen (TieniNelloSchermo). In a message box a word too long for a
// line (a code, a path) is cut where it must wrap, and one of several lines'
// length is shortened in its middle with an ellipsis; of a text taller than
// the screen allows, the box shows as much as fits, then an ellipsis, and
// the whole text under "Show Details"; the text is plain (no markup). An
// input box is wide enough for its caption on a title bar and for a code of
// usual length in its field.
std::unique_ptr<QMessageBox> CasellaMessaggio(const std::string& titolo, const std::string& testo,
                                              IconaDialogo icona, Pulsanti pulsanti, QWidget* padre);
std::unique_ptr<QInputDialog> CasellaInput(const std::string& titolo, const std::string& domanda,
                                           const std::string& valore, QWidget* padre);

// The window that has the keyboard focus now, or the active window, or nullptr:
// the owner of a message box.
QWidget* FinestraAttiva();

// Makes the QApplication when the host has none (the plug-in lives in a host
// that may not be a Qt program), watches for its end (FineQt.h) and installs
// Qt's own translations (CaricaTraduzioniQt). Safe to call often. False,
// making nothing, when no window can be shown (SchermoDisponibile).
bool AssicuraApplicazione();

// For a window about to be shown: true when it may be (the application is
// made); false, with a log line naming the window, when no display exists, or
// when a call from the host (ChiamataDalHost) would open it where nobody can
// see it (the offscreen and minimal platforms).
bool PuoMostrare(const std::string& finestra);

}  // namespace sorvi
