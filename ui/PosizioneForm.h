// Window positions kept in the settings file ("Top", "Left" and optionally
// "Height", "Width" of a section named after the window), and the one helper
// that keeps every window the program places inside its screen.
#pragma once

#include <string>

#include <QRect>

#include "platform/IniFile.h"

class QWidget;

namespace sorvi {

// Where a window goes when TieniNelloSchermo finds it: where it was put, at
// the centre of its screen, or at the centre of the window it belongs to.
enum class Centro { Lascia, Schermo, Padre };

// Puts form wholly inside the available geometry of its screen (the one its
// parent window is on while that is shown, else its own): first centred as
// centro says, then moved in from every edge it passes, and made smaller
// (never below its minimum size) where it is larger than that area. A window
// the program never moved is centred even with Lascia (over its parent
// window, else on the screen): the window manager might put it anywhere,
// also partly off the screen. The frame
// counts: the window manager's once the window is framed, else that of the
// other framed windows, else room for a title bar. Meant for the window's
// show event, before it reaches the screen; also safe on a shown window.
void TieniNelloSchermo(QWidget& form, Centro centro = Centro::Lascia);

// The arithmetic of it: cornice (a window's frame) cut down to area's size
// and moved inside area, keeping its place where it already fits.
QRect DentroArea(QRect cornice, const QRect& area);

// Moves form to the stored "Top" and "Left" of sezione when both are above 0;
// with conDimensioni it then sets the stored "Height" and "Width" when both
// are above 10. Then the form is kept inside its screen (TieniNelloSchermo),
// centred as seManca says when no position was stored. True when a stored
// position was applied. In the process's settings file (GetIniFile) or in ini.
bool LeggiPosizioneForm(const std::string& sezione, QWidget& form, bool conDimensioni,
                        Centro seManca = Centro::Lascia);
bool LeggiPosizioneForm(TIniFile& ini, const std::string& sezione, QWidget& form, bool conDimensioni,
                        Centro seManca = Centro::Lascia);

// Writes form's "Top" and "Left", with conDimensioni also "Height" and "Width".
void SalvaPosizioneForm(const std::string& sezione, const QWidget& form, bool conDimensioni);
void SalvaPosizioneForm(TIniFile& ini, const std::string& sezione, const QWidget& form, bool conDimensioni);

// The width of w inside the splitter that holds it (-1 when none does), and
// setting it: in a splitter of two, the other widget takes the rest.
int LarghezzaNelDivisore(const QWidget& w);
void ImpostaLarghezzaNelDivisore(QWidget& w, int larghezza);

// The clamping along one side: valore when it is less than schermo -
// dimensione, otherwise schermo - dimensione.
int PosizioneNelloSchermo(int valore, int schermo, int dimensione);

}  // namespace sorvi
