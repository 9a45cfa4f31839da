/*
 * Translates a window's texts in place. TraduciForm first makes sure Qt's own translator for the
 * interface language is installed. It then builds a translation function keyed by the window's
 * object name and walks every object the window holds, picking a handler from a table by exact
 * class name. The table starts with the built-in handlers and RegistraClasseTraducibile adds,
 * replaces or removes entries. CaricaTraduzioniQt keeps one translator and the language it was
 * loaded for in function statics, so a repeated call with an unchanged language does nothing.
 */
#include "ui/TraduciForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <map>

#include "foundation/UnitTraduciMdb.h"
#include "ui/TestoQt.h"

namespace sorvi {

namespace {

using Tr = std::function<QString(const QString&)>;

// The tool tip goes through the translator only when one is set, so an empty tip never becomes a
// lookup.
void TraduciPulsante(QAbstractButton& b, const Tr& tr) {
    b.setText(tr(b.text()));
    if (!b.toolTip().isEmpty()) b.setToolTip(tr(b.toolTip()));
}

// A function-local static, so the built-in handlers exist before the first registration, and a
// registration can replace them.
std::map<std::string, TraduciOggetto>& Classi() {
    static std::map<std::string, TraduciOggetto> classi = {
        {"QLabel", [](QObject& o, const Tr& tr) { auto& w = static_cast<QLabel&>(o); w.setText(tr(w.text())); }},
        {"QPushButton", [](QObject& o, const Tr& tr) { TraduciPulsante(static_cast<QPushButton&>(o), tr); }},
        {"QToolButton", [](QObject& o, const Tr& tr) { TraduciPulsante(static_cast<QToolButton&>(o), tr); }},
        {"QCheckBox", [](QObject& o, const Tr& tr) { auto& w = static_cast<QCheckBox&>(o); w.setText(tr(w.text())); }},
        {"QGroupBox", [](QObject& o, const Tr& tr) { auto& w = static_cast<QGroupBox&>(o); w.setTitle(tr(w.title())); }},
        {"QAction", [](QObject& o, const Tr& tr) { auto& a = static_cast<QAction&>(o); a.setText(tr(a.text())); }},
        {"QTreeWidget",
         [](QObject& o, const Tr& tr) {
             auto& w = static_cast<QTreeWidget&>(o);
             QTreeWidgetItem* h = w.headerItem();
             // h is tested on each pass, so a tree without a header item is skipped.
             for (int i = 0; h && i < h->columnCount(); ++i) h->setText(i, tr(h->text(i)));
         }},
        {"QTabWidget",
         [](QObject& o, const Tr& tr) {
             auto& w = static_cast<QTabWidget&>(o);
             for (int i = 0; i < w.count(); ++i) w.setTabText(i, tr(w.tabText(i)));
         }},
    };
    return classi;
}

}  // namespace

void RegistraClasseTraducibile(const std::string& nomeClasse, TraduciOggetto f) {
    if (f)
        Classi()[nomeClasse] = std::move(f);
    else
        Classi().erase(nomeClasse);
}

void CaricaTraduzioniQt() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One translator for the process, owned by the application; the language it holds.
    static QPointer<QTranslator> traduttore;
    static std::string lingua;
    // The program's own texts are Italian: with no interface language, Qt's are too.
    const std::string codice = LinguaInterfaccia().empty() ? std::string("it") : LinguaInterfaccia();
    // The QPointer turns null if the application deleted the translator, and then a new one is
    // loaded even for the same language.
    if (traduttore && codice == lingua) return;
    if (traduttore) {
        QCoreApplication::removeTranslator(traduttore);
        // The application is its Qt parent, but it is deleted here so the replaced translator does
        // not stay until the application ends.
        delete traduttore.data();
    }
    lingua = codice;
    auto* t = new QTranslator(app);
    // Looks in Qt's translations folder for the prefix "qtbase", the separator "_" and the
    // locale's names; for "it" that is qtbase_it.qm.
    if (t->load(QLocale(Q(codice)), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t);
        traduttore = t;
    } else {
        // traduttore stays null, so the next call tries again even though lingua already holds
        // this code.
        delete t;
    }
}

void TraduciForm(QWidget& form) {
    CaricaTraduzioniQt();
    const std::string sezione = S(form.objectName());
    // sezione is captured by reference, so tr must not outlive this call.
    const Tr tr = [&sezione](const QString& t) {
        return Q(TraduciTesto(sezione, S(t)));
    };
    form.setWindowTitle(tr(form.windowTitle()));
    const auto& classi = Classi();
    for (QObject* o : form.findChildren<QObject*>()) {
        // className gives the most derived class, so a subclass of QLabel under another name finds
        // no entry.
        auto it = classi.find(o->metaObject()->className());
        if (it != classi.end()) it->second(*o, tr);
    }
}

}  // namespace sorvi
