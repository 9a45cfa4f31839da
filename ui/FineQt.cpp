#include "ui/FineQt.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <utility>
#include <vector>

extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);
extern "C" void* __dso_handle;

namespace sorvi {

namespace {

// Plain values: they must outlive every object with a destructor.
bool uscitaIniziata = false;
bool routineRegistrata = false;
QObject* applicazionePropria = nullptr;

std::vector<void (*)()>& Liberatori() {
    static std::vector<void (*)()> l;
    return l;
}

void LiberaFinestre() {
    const std::vector<void (*)()> l = Liberatori();
    for (auto it = l.rbegin(); it != l.rend(); ++it) (*it)();
}

// Qt's post routine: the application object is being destroyed, Qt still works.
void AllaFineApplicazione() {
    routineRegistrata = false;
    LiberaFinestre();
}

}  // namespace

void RegistraFinestraProcesso(void (*libera)()) {
    auto& l = Liberatori();
    if (std::find(l.begin(), l.end(), libera) == l.end()) l.push_back(libera);
}

bool QtUsabile() { return !uscitaIniziata; }

void LasciaAllaFine(QObject* finestra) {
    // Never freed, so the pointers stay reachable to the end.
    static auto* lasciate = new std::vector<QObject*>;
    if (finestra) lasciate->push_back(finestra);
}

void SorvegliaQt() {
    // Exit handlers run last registered first: this one runs before those of
    // whatever Qt made so far (and before the library's unload at exit).
    __cxa_atexit([](void*) { uscitaIniziata = true; }, nullptr, &__dso_handle);
    if (!routineRegistrata && QCoreApplication::instance()) {
        qAddPostRoutine(&AllaFineApplicazione);
        routineRegistrata = true;
    }
}

void ImpostaApplicazionePropria(QObject* app) { applicazionePropria = app; }

void ChiudiQt() {
    if (!QtUsabile()) return;
    LiberaFinestre();
    if (routineRegistrata) {
        qRemovePostRoutine(&AllaFineApplicazione);
        routineRegistrata = false;
    }
    // Made by the library, it would keep pointers into it (its arguments).
    delete std::exchange(applicazionePropria, nullptr);
}

}  // namespace sorvi
