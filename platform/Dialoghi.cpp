#include "platform/Dialoghi.h"

#include <cstdlib>

#include <QGuiApplication>

namespace sorvi {

namespace {

// The form before the windows layer installs its own: no window to ask, so
// every question is cancelled (Ok alone is answered Ok).
class DialoghiMuti final : public TDialoghi {
public:
    Risposta Messaggio(const std::string&, const std::string&, IconaDialogo, Pulsanti pulsanti) override {
        return pulsanti == Pulsanti::Ok ? Risposta::Ok : Risposta::Annulla;
    }
    bool Input(const std::string&, const std::string&, std::string&) override { return false; }
    bool ApriFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool SalvaFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool ScegliCartella(const std::string&, std::string&) override { return false; }
};

TDialoghi*& Installati() {
    static TDialoghi* d = nullptr;
    return d;
}

TDialoghi*& Predefiniti() {
    static TDialoghi* d = nullptr;
    return d;
}

}  // namespace

TDialoghi& Dialoghi() {
    static DialoghiMuti muti;
    if (Installati()) return *Installati();
    return Predefiniti() ? *Predefiniti() : muti;
}

void ImpostaDialoghi(TDialoghi* d) { Installati() = d; }

void ImpostaDialoghiPredefiniti(TDialoghi* d) { Predefiniti() = d; }

bool SchermoDisponibile() {
    if (QGuiApplication::instance()) return true;
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* valore = std::getenv(v);
        if (valore && *valore) return true;
    }
    return false;
}

}  // namespace sorvi
