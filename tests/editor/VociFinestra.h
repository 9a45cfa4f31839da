// The entries (actions, menus) of the editor's windows as tests look them up.
// An entry that is not there fails the test that looked for it and ends that
// test: the lookup records the failure and throws VoceMancante, which the
// test runner reports; the other tests of the program still run. Only from
// a test's own code: no exception may cross Qt's event loop (slots, timers).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <stdexcept>
#include <string>

namespace sorvi::prova {

class VoceMancante : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How an entry is told: by its whole text, a part of its text, or its object name.
enum class Per { Testo, ParteTesto, Nome };

// Records that what (an entry, a menu) is missing and ends the test.
[[noreturn]] inline void Mancante(const std::string& cosa) {
    ADD_FAILURE() << "missing from the window: " << cosa;
    throw VoceMancante("missing from the window: " + cosa);
}

// The first of azioni told by chiave, or nullptr: for a test that checks an
// entry is not there.
inline QAction* CercaVoce(const QList<QAction*>& azioni, const QString& chiave, Per per = Per::Testo) {
    for (QAction* a : azioni) {
        const bool trovata = per == Per::Nome         ? a->objectName() == chiave
                             : per == Per::ParteTesto ? a->text().contains(chiave)
                                                      : a->text() == chiave;
        if (trovata) return a;
    }
    return nullptr;
}

// The first of azioni told by chiave.
inline QAction* Voce(const QList<QAction*>& azioni, const QString& chiave, Per per = Per::Testo) {
    if (QAction* a = CercaVoce(azioni, chiave, per)) return a;
    Mancante("entry \"" + chiave.toStdString() + "\"");
}

// The actions of menu, each followed by those of its submenu, to any depth.
inline QList<QAction*> ConSottomenu(const QMenu& menu) {
    QList<QAction*> tutte;
    for (QAction* a : menu.actions()) {
        tutte << a;
        if (a->menu()) tutte << ConSottomenu(*a->menu());
    }
    return tutte;
}

// The action named nome among the children of dove, at any depth.
inline QAction* VoceNominata(const QObject& dove, const QString& nome) {
    return Voce(dove.findChildren<QAction*>(), nome, Per::Nome);
}

// The menu named nome among the children of dove, at any depth.
inline QMenu& MenuNominato(const QObject& dove, const QString& nome) {
    QMenu* m = dove.findChild<QMenu*>(nome);
    if (!m) Mancante("menu \"" + nome.toStdString() + "\"");
    return *m;
}

// The actions of the menu titled titolo in the menu bar of f.
inline QList<QAction*> VociBarra(const QMainWindow& f, const QString& titolo) {
    QAction* m = Voce(f.menuBar()->actions(), titolo);
    if (!m->menu()) Mancante("menu \"" + titolo.toStdString() + "\"");
    return m->menu()->actions();
}

}  // namespace sorvi::prova
