// Window positions kept in the settings file: "Top", "Left" and optionally
// "Height", "Width" of a section named after the window.
#pragma once

#include <string>

#include "platform/IniFile.h"

class QWidget;

namespace sorvi {

// Moves form to the stored "Top" and "Left" of sezione when both are above 0,
// held inside the screen (a position past its bottom or right edge puts the
// form's edge on the screen's edge, by the form's size before any stored size
// is applied). With conDimensioni it then sets the stored "Height" and
// "Width" when both are above 10. In the process's settings file (GetIniFile)
// or in ini.
void LeggiPosizioneForm(const std::string& sezione, QWidget& form, bool conDimensioni);
void LeggiPosizioneForm(TIniFile& ini, const std::string& sezione, QWidget& form, bool conDimensioni);

// Writes form's "Top" and "Left", with conDimensioni also "Height" and "Width".
void SalvaPosizioneForm(const std::string& sezione, const QWidget& form, bool conDimensioni);
void SalvaPosizioneForm(TIniFile& ini, const std::string& sezione, const QWidget& form, bool conDimensioni);

// The width of w inside the splitter that holds it (-1 when none does), and
// setting it: in a splitter of two, the other widget takes the rest.
int LarghezzaNelDivisore(const QWidget& w);
void ImpostaLarghezzaNelDivisore(QWidget& w, int larghezza);

// The clamping: valore when it is less than schermo - dimensione, otherwise
// schermo - dimensione.
int PosizioneNelloSchermo(int valore, int schermo, int dimensione);

}  // namespace sorvi
