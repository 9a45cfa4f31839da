// The one seam for every modal question the program asks the user. The Qt
// form shows real dialogs; tests install a scripted form that answers from a
// list and fails on a question it did not expect.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvi {

enum class IconaDialogo { Nessuna, Informazione, Avviso, Errore, Domanda };

// The one rule for the caption of a box: its own caption where it was given
// one, else the product's caption. A box asked with an empty caption shows this one.
inline constexpr char TitoloProdotto[] = "Sorvi";

// Buttons of a message box, and the answer: which one was pressed.
enum class Pulsanti { Ok, OkAnnulla, SiNo, SiNoAnnulla };
enum class Risposta { Ok, Annulla, Si, No };

class TDialoghi {
public:
    virtual ~TDialoghi() = default;
    // A message box with caption and text; answers the button pressed.
    virtual Risposta Messaggio(const std::string& titolo, const std::string& testo, IconaDialogo icona,
                               Pulsanti pulsanti) = 0;
    // A one-line input box; false when cancelled (valore then untouched).
    virtual bool Input(const std::string& titolo, const std::string& domanda, std::string& valore) = 0;
    // Open / save file dialogs; filtro in Qt form ("Testo (*.txt)"). False when cancelled.
    virtual bool ApriFile(const std::string& titolo, const std::string& filtro, std::string& file) = 0;
    virtual bool SalvaFile(const std::string& titolo, const std::string& filtro, std::string& file) = 0;
    // Folder browse dialog. False when cancelled.
    virtual bool ScegliCartella(const std::string& titolo, std::string& cartella) = 0;
};

// The process's dialogs: the form a test installed, else the default form
// (the Qt one, ui/DialoghiQt.h, installed by the plug-in at start-up), else a
// silent form that cancels every question.
TDialoghi& Dialoghi();
// Installs d over the default form (nullptr puts the default back). The caller keeps d alive.
void ImpostaDialoghi(TDialoghi* d);
// Sets the default form (nullptr: the silent one). The caller keeps d alive.
void ImpostaDialoghiPredefiniti(TDialoghi* d);

// True when windows can be shown in this process: a QApplication exists, or
// none exists yet (nor any other Qt application object) and the platform Qt
// would pick can really start: a reachable X display (DISPLAY), a reachable
// Wayland socket, or a display-less Qt platform named in QT_QPA_PLATFORM
// ("offscreen", "minimal"). Without one, callers log instead of showing
// anything (Qt would abort the whole host), and nothing makes an application.
bool SchermoDisponibile();

// The Qt platform windows run on ("xcb", "offscreen" ...), or would run on
// once the application is made; empty when no window can be shown.
std::string PiattaformaFinestre();

// True when a person can answer a modal question: windows can be shown and
// the platform is not a display-less one (offscreen, minimal). The Qt form of
// the dialogs logs a question it cannot ask and answers its default.
bool DomandePossibili();

// Held for the length of every call from the host (the host boundary makes
// one; nested calls count): a window that such a call would open needs a
// person to see it, since the host waits on it.
class ChiamataDalHost {
public:
    ChiamataDalHost() noexcept;
    ~ChiamataDalHost();
    ChiamataDalHost(const ChiamataDalHost&) = delete;
    ChiamataDalHost& operator=(const ChiamataDalHost&) = delete;
};
// True while a call from the host runs on this thread.
bool InChiamataDalHost();

// Where the dialogs seam and the window guards write what they did not show
// (the host log; set once by the layer that owns it). Empty: nowhere.
void ImpostaRegistroDialoghi(std::function<void(const std::string&)> registro);
// Writes one line through the registry set above.
void RegistraSenzaSchermo(const std::string& riga);

}  // namespace sorvi
