// The translation of a window's texts, over the translator of
// foundation/UnitTraduciMdb.h.
#pragma once

#include <functional>
#include <string>

class QObject;
class QString;
class QWidget;

namespace sorvi {

// Translates the texts of a window in place, under the window's object name:
// its title, then the texts of every object it holds, chosen by exact class
// name (a subclass under another name is left alone):
//   QLabel text; QPushButton and QToolButton text, and tool tip when not
//   empty; QCheckBox text; QGroupBox title; QAction text; QTreeWidget header
//   texts; QTabWidget tab texts; and the classes registered below.
void TraduciForm(QWidget& form);

// Installs Qt's own translations (qtbase: standard buttons, file dialogs) for
// the interface language (Italian when none is set, as the program's own
// texts) into the application, and replaces them when the language changed;
// nothing without a Qt application, and Qt's English texts stay where no
// translation file is installed. TraduciForm and AssicuraApplicazione (so
// every window and dialog the library opens) call it.
void CaricaTraduzioniQt();

// How the texts of objects of one more exact class are translated by
// TraduciForm (for the program's own widgets, such as the record grid's rows):
// f receives the object and the translation of one text under the window's
// name. A second registration of the same class replaces the first; an empty
// f removes the class (the built-in ones too).
using TraduciOggetto = std::function<void(QObject& oggetto, const std::function<QString(const QString&)>& tr)>;
void RegistraClasseTraducibile(const std::string& nomeClasse, TraduciOggetto f);

}  // namespace sorvi
