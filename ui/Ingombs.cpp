/*
 * Builds the Qt form of the size dialog and carries its six texts between the fields and
 * TIngombLogica around each action. Before every call into the logic (the copy buttons, showing,
 * OK, closing) the fields are written into it, and after the call they are read back, so the logic
 * works on what the user typed and the user sees what the logic changed. MostraIngombroQt runs the
 * form modally over the active window.
 */
#include "ui/Ingombs.h"
#include "ui/DialoghiQt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "browser/ScriptComposti.h"
#include "foundation/Host.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"
#include "ui/PosizioneForm.h"
#include "ui/TestoQt.h"

namespace sorvi {

namespace {


}  // namespace

// ---- TIngomb -----------------------------------------------------------------------

TIngomb::TIngomb(TIngombLogica& logica, QWidget* parent) : QDialog(parent), logica_(logica) {
    setObjectName("Ingombro");
    setWindowTitle("Ingombro");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* griglia = new QGridLayout(this);
    // SetFixedSize makes the dialog take the layout's size and refuse resizing.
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
    // Real2Nom (">>") sits in the X row and Nom2Real ("<<") in the Z row, in the column between
    // the real and nominal fields.
    griglia->addWidget(real2Nom, 1, 2);
    griglia->addWidget(nom2Real, 3, 2);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    griglia->addWidget(ok, 4, 0, 1, 4, Qt::AlignCenter);

    connect(real2Nom, &QToolButton::clicked, this, [this] { Real2Nom(); });
    connect(nom2Real, &QToolButton::clicked, this, [this] { Nom2Real(); });
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    // The fields hold the logic's texts from construction, before any show.
    DaLogica();
}

void TIngomb::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    TieniNelloSchermo(*this, Centro::Schermo);
    // The typed texts go to the logic before FormShow and come back after it, since FormShow may
    // change them.
    ALogica();
    logica_.FormShow();
    DaLogica();
}

// done runs for accept, reject and the close button alike, so every way of closing stores the
// texts shown.
void TIngomb::done(int r) {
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
    // When the logic refuses, the dialog stays open with the texts as typed.
    if (logica_.OKBtnClick()) accept();
}

void MostraIngombroQt(TIngombLogica& logica) {
    // Where no window can be shown nothing opens and the logic keeps its texts.
    if (!PuoMostrare("Ingombri")) return;
    TIngomb dialogo(logica, FinestraAttiva());
    // exec blocks until the dialog closes; the dialog is on the stack and is freed on return.
    dialogo.exec();
}

}  // namespace sorvi
