// The dialogs seam over real Qt dialogs, and the application object they need.
// The plug-in installs this form at start-up (ImpostaDialoghiPredefiniti).
#pragma once

#include <string>

#include "platform/Dialoghi.h"

class QWidget;

namespace sorvi {

// The Qt form of the dialogs seam: real message boxes and file dialogs.
TDialoghi& DialoghiFinestre();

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
