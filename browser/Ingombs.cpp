/*
 * Size dialog: TIngombLogica turns each axis's real size into a menu name and back through that
 * axis's table, and TIngomb is a fixed-size Qt form whose six fields mirror the logic's six
 * strings. Each button handler copies the fields into the logic, runs one logic step and copies
 * the strings back, so the logic holds the only state and the user's edits survive every step.
 * Showing the form recomputes the names from the sizes, and closing it by any path stores the
 * fields last.
 */
#include "browser/Ingombs.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "browser/ScriptComposti.h"
#include "foundation/Host.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {

// One axis: its real-size member, its nominal-name member and the menu table both conversions
// consult; every pass walks Assi in X, Y, Z order.
struct Asse {
    std::string TIngombLogica::*reale;
    std::string TIngombLogica::*nominale;
    const char* tabella;
};

constexpr Asse Assi[] = {
    {&TIngombLogica::X, &TIngombLogica::XN, "MenuX_pcf"},
    {&TIngombLogica::Y, &TIngombLogica::YN, "MenuY_pcf"},
    {&TIngombLogica::Z, &TIngombLogica::ZN, "MenuZ_pcf"},
};

// testo as a number, "," or "." as the separator, blanks around allowed;
// nothing when it is not wholly a finite number.
std::optional<double> Numero(std::string testo) {
    // Only spaces and tabs are trimmed, and an all-blank text is rejected. Example: " 12,5 "
    // becomes "12.5", read as 12.5.
    const std::size_t a = testo.find_first_not_of(" \t");
    const std::size_t b = testo.find_last_not_of(" \t");
    if (a == std::string::npos) return std::nullopt;
    testo = testo.substr(a, b - a + 1);
    for (char& c : testo)
        if (c == ',') c = '.';
    const char* inizio = testo.data();
    const char* fine = inizio + testo.size();
    // from_chars refuses a leading '+', so one is skipped here: "+3" reads 3.
    if (*inizio == '+') ++inizio;
    double v = 0;
    auto [p, ec] = std::from_chars(inizio, fine, v);
    // Rejects trailing characters such as "12cm", out-of-range values, and infinity or NaN.
    if (ec != std::errc() || p != fine || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A menu value as the real field shows it.
std::string TestoReale(float v) { return Formatta("%g", {static_cast<double>(v)}); }

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

// ---- TIngombLogica ---------------------------------------------------------------

bool TIngombLogica::Real2NomClick() {
    for (const Asse& a : Assi) {
        const std::string& reale = this->*a.reale;
        std::string& nominale = this->*a.nominale;
        // The name starts as the real text, so an empty size empties the name, and a size with no
        // menu entry keeps its number as its name.
        nominale = reale;
        if (reale.empty()) continue;
        const std::optional<double> v = Numero(reale);
        // The pass stops at the first bad axis: earlier axes keep their new names, this one holds
        // the bad text, and later ones are untouched.
        if (!v) {
            Dialoghi().Messaggio("Sorvi", "'" + reale + "' is not a valid floating point value", IconaDialogo::Errore,
                                 Pulsanti::Ok);
            return false;
        }
        std::string testo;
        if (RealeANominale(a.tabella, static_cast<float>(*v), testo)) nominale = testo;
    }
    return true;
}

void TIngombLogica::Nom2RealClick() {
    for (const Asse& a : Assi) {
        const std::string& nominale = this->*a.nominale;
        float v = 0;
        if (!nominale.empty() && NominaleAReale(a.tabella, nominale, v)) this->*a.reale = TestoReale(v);
    }
}

bool TIngombLogica::OKBtnClick() {
    for (const Asse& a : Assi) {
        const std::string& nominale = this->*a.nominale;
        float v = 0;
        if (nominale.empty() || !NominaleAReale(a.tabella, nominale, v)) continue;
        // Texts are compared, not numbers, so the entry's value written any other way than
        // TestoReale's form counts as not aligned.
        if (this->*a.reale != TestoReale(v)) {
            Messaggio("Situazione non Allineata");
            return false;
        }
    }
    return true;
}

// ---- TIngomb -----------------------------------------------------------------------

TIngomb::TIngomb(TIngombLogica& logica, QWidget* parent) : QDialog(parent), logica_(logica) {
    setObjectName("Ingombro");
    setWindowTitle("Ingombro");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // Columns hold labels, real fields, arrow buttons and nominal fields; row 0 holds the
    // headings, rows 1 to 3 the axes, and row 4 the OK button.
    auto* griglia = new QGridLayout(this);
    griglia->setSizeConstraint(QLayout::SetFixedSize);
    griglia->addWidget(new QLabel("Reali", this), 0, 1, Qt::AlignCenter);
    griglia->addWidget(new QLabel("Nominali", this), 0, 3, Qt::AlignCenter);

    auto campo = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };
    X_ = campo("X");
    Y_ = campo("Y");
    Z_ = campo("Z");
    XN_ = campo("XN");
    YN_ = campo("YN");
    ZN_ = campo("ZN");
    const char* etichette[] = {"X =", "Y =", "Z = "};
    QLineEdit* reali[] = {X_, Y_, Z_};
    QLineEdit* nominali[] = {XN_, YN_, ZN_};
    for (int i = 0; i < 3; ++i) {
        griglia->addWidget(new QLabel(etichette[i], this), i + 1, 0);
        griglia->addWidget(reali[i], i + 1, 1);
        griglia->addWidget(nominali[i], i + 1, 3);
    }

    auto* nom2Real = new QToolButton(this);
    nom2Real->setObjectName("Nom2Real");
    nom2Real->setText("<<");
    auto* real2Nom = new QToolButton(this);
    real2Nom->setObjectName("Real2Nom");
    real2Nom->setText(">>");
    griglia->addWidget(real2Nom, 1, 2);
    griglia->addWidget(nom2Real, 3, 2);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    griglia->addWidget(ok, 4, 0, 1, 4, Qt::AlignCenter);

    connect(real2Nom, &QToolButton::clicked, this, [this] { Real2Nom(); });
    connect(nom2Real, &QToolButton::clicked, this, [this] { Nom2Real(); });
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    DaLogica();
}

void TIngomb::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the frame on its screen's available area, falling back to the primary screen; with
    // neither, the position stays as it was.
    if (QScreen* schermo = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(schermo->availableGeometry().center());
        move(r.topLeft());
    }
    // The fields go into the logic first, so FormShow works on what is shown; then the recomputed
    // names come back.
    ALogica();
    logica_.FormShow();
    DaLogica();
}

void TIngomb::done(int r) {
    // Whether by OK, reject or the close button, the shown texts are left in the logic.
    ALogica();
    QDialog::done(r);
}

void TIngomb::DaLogica() {
    X_->setText(Q(logica_.X));
    Y_->setText(Q(logica_.Y));
    Z_->setText(Q(logica_.Z));
    XN_->setText(Q(logica_.XN));
    YN_->setText(Q(logica_.YN));
    ZN_->setText(Q(logica_.ZN));
}

void TIngomb::ALogica() {
    logica_.X = S(X_->text());
    logica_.Y = S(Y_->text());
    logica_.Z = S(Z_->text());
    logica_.XN = S(XN_->text());
    logica_.YN = S(YN_->text());
    logica_.ZN = S(ZN_->text());
}

void TIngomb::Real2Nom() {
    // Without this copy the step would use stale strings, and DaLogica would erase the user's
    // edits.
    ALogica();
    logica_.Real2NomClick();
    DaLogica();
}

void TIngomb::Nom2Real() {
    ALogica();
    logica_.Nom2RealClick();
    DaLogica();
}

void TIngomb::Ok() {
    ALogica();
    // accept passes through done, which copies the fields again; on false the dialog stays open as
    // it is.
    if (logica_.OKBtnClick()) accept();
}

void MostraIngombroQt(TIngombLogica& logica) {
    if (!PuoMostrare("Ingombri")) return;
    // Modal, on the stack, over the active window; it is gone when exec returns.
    TIngomb dialogo(logica, FinestraAttiva());
    dialogo.exec();
}

}  // namespace sorvi
