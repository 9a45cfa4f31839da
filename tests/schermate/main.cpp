// The offscreen screenshot program: shows each registered window and saves
// <output folder>/<name>.png (the folder is the first argument, else
// "schermate" in the working folder).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <utility>

#include "foundation/UnitTraduciMdb.h"
#include "tests/schermate/Schermate.h"
#include "tests/support/SchermoProva.h"

namespace sorvi::schermate {

std::vector<Schermata>& Registro() {
    static std::vector<Schermata> r;
    return r;
}

bool RegistraSchermata(std::string nome, CreaFinestra crea) {
    Registro().push_back({std::move(nome), std::move(crea)});
    return true;
}

namespace {

// Lets the window lay itself out and paint.
void Attendi() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Shows one window and saves its picture; false when it could not.
bool Fotografa(const Schermata& s, const QDir& cartella) {
    std::unique_ptr<QWidget> w(s.crea());
    if (!w) {
        std::fprintf(stderr, "%s: no window\n", s.nome.c_str());
        return false;
    }
    w->show();
    Attendi();
    const QString file = cartella.filePath(QString::fromStdString(s.nome) + ".png");
    const bool ok = w->grab().save(file, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s: %s\n", s.nome.c_str(), ok ? "saved" : "not saved");
    w->close();
    return ok;
}

}  // namespace

}  // namespace sorvi::schermate

int main(int argc, char** argv) {
    // Offscreen, on a usual display: the test screen.
    sorvi::prova::SchermoDiProva();
    QApplication app(argc, argv);
    const QString cartella = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("schermate");
    QDir().mkpath(cartella);
    bool tutte = true;
    for (const auto& s : sorvi::schermate::Registro()) tutte = sorvi::schermate::Fotografa(s, QDir(cartella)) && tutte;
    // The windows' texts went through the translator; the plug-in frees it at unload, so do we.
    sorvi::LiberaTraduttore();
    return tutte ? 0 : 1;
}
