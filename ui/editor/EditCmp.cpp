// The compound-body editor window.
#include "ui/editor/EditCmp.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/Host.h"
#include "ui/PosizioneForm.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/EntrataFinestra.h"
#include "ui/TraduciForm.h"

namespace sorvi {

namespace {
constexpr char Sezione[] = "TEditCmp";
constexpr int FontPredefinito = 8;
}  // namespace

// Saving starts disabled and no code is set, so nothing can be saved until Apri or Segui gives the
// window a body.
TEditCmp::TEditCmp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("EditCmp");
    setWindowTitle("Modifica Composto");
    resize(640, 480);

    actSalva_ = new QAction("Salva", this);
    actSalva_->setObjectName("ActSalva");
    // F5 works anywhere in this window, because the action is added to the window itself with a
    // window shortcut context.
    actSalva_->setShortcut(QKeySequence(Qt::Key_F5));
    actSalva_->setShortcutContext(Qt::WindowShortcut);
    actSalva_->setEnabled(false);
    addAction(actSalva_);
    connect(actSalva_, &QAction::triggered, this, Protetta("FormEdit", [this] { Salva(); }));

    auto* salva = new QToolButton(this);
    salva->setDefaultAction(actSalva_);
    auto* annulla = new QPushButton("Annulla", this);
    annulla->setVisible(false);
    bPreleva_ = new QPushButton("Preleva da Pelmor", this);
    bPreleva_->setObjectName("BPreleva");
    bPreleva_->setVisible(false);
    connect(bPreleva_, &QPushButton::clicked, this, Protetta("FormEdit", [this] { Preleva(); }));
    udFont_ = new QSpinBox(this);
    udFont_->setObjectName("UDFont");
    udFont_->setRange(6, 24);
    udFont_->setValue(FontPredefinito);
    if (auto* riga = udFont_->findChild<QLineEdit*>()) riga->setReadOnly(true);  // only the arrows change it
    // Each arrow step changes the memo's font at once; the size is written to the settings only
    // when the window is hidden.
    connect(udFont_, &QSpinBox::valueChanged, this, &TEditCmp::ImpostaFont);

    auto* barra = new QHBoxLayout;
    barra->addWidget(salva);
    barra->addWidget(annulla);
    barra->addWidget(bPreleva_);
    barra->addStretch();
    barra->addWidget(new QLabel("Font Size", this));
    barra->addWidget(udFont_);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo");
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The spin box got its value before its signal was connected, while memo_ was still null; the
    // memo's first font is set here instead.
    ImpostaFont(FontPredefinito);
    connect(memo_, &QPlainTextEdit::textChanged, this, &TEditCmp::TestoCambiato);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    layout->addWidget(memo_, 1);
    TraduciForm(*this);
}

void TEditCmp::Apri(const std::string& codice, const std::string& descrizione, const std::string& corpo) {
    modello_.Codice = codice;
    // Carica clears the unsaved flag, so MostraTesto below leaves the save action disabled.
    modello_.Carica(corpo);
    setWindowTitle(codice.empty() ? QStringLiteral("Modifica Composto")
                                  : QString::fromStdString(codice + " " + descrizione));
    MostraTesto();
    // Without a code there is nowhere to save to.
    memo_->setReadOnly(codice.empty());
}

void TEditCmp::Stacca() {
    modello_.Codice.clear();
    DisabilitaSalva();
    memo_->setReadOnly(true);
    setWindowTitle(QStringLiteral("Modifica Composto"));
}

void TEditCmp::DisabilitaSalva() {
    modello_.DisabilitaSalva();
    actSalva_->setEnabled(false);
}

void TEditCmp::Segui(const std::string& codice, const std::string& descrizione, const std::string& corpo) {
    // False means the text stays: it is unsaved text of this same code, or text its code refused
    // on saving; only the action follows the flag. True with an empty code detaches, otherwise the
    // new body replaces the text.
    if (!modello_.CambiaCodice(codice))
        actSalva_->setEnabled(modello_.SalvaAbilitato());
    else if (codice.empty())
        Stacca();
    else
        Apri(codice, descrizione, corpo);
}

bool TEditCmp::PuoChiudere() {
    const bool puo = modello_.PuoChiudere();
    actSalva_->setEnabled(modello_.SalvaAbilitato());
    return puo;
}

bool TEditCmp::LasciaListino() {
    const bool puo = modello_.LasciaListino();
    actSalva_->setEnabled(modello_.SalvaAbilitato());
    return puo;
}

void TEditCmp::MostraTesto() {
    // riempimento_ makes TestoCambiato ignore the textChanged that setPlainText emits, so loading
    // a body does not count as an edit or enable saving.
    riempimento_ = true;
    // The stored body's CR LF and lone CR become LF for the widget.
    memo_->setPlainText(QString::fromStdString(TEditCmpModello::PerFinestra(modello_.Testo())));
    riempimento_ = false;
    actSalva_->setEnabled(modello_.SalvaAbilitato());
}

void TEditCmp::TestoCambiato() {
    if (riempimento_) return;
    // The body keeps the line ends the list stores it with.
    modello_.Cambia(TEditCmpModello::DaFinestra(memo_->toPlainText().toStdString(), modello_.Testo()));
    // Any change enables saving, even one that restores the loaded text exactly.
    actSalva_->setEnabled(true);
}

void TEditCmp::Salva() {
    // The action then follows the model: a save the callback refuses leaves it enabled, so the
    // user can try again.
    modello_.Salva();
    actSalva_->setEnabled(modello_.SalvaAbilitato());
}

void TEditCmp::Preleva() {
    // The text is redrawn only when the fetch succeeded; the fetched body is already an unsaved
    // change, so the save action ends up enabled.
    if (modello_.PrelevaDaPelmor()) MostraTesto();
}

void TEditCmp::ImpostaFont(int dimensione) {
    // Courier New is asked for by name; the monospace hint lets Qt fall back to another
    // fixed-width font where that one is missing.
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(dimensione);
    memo_->setFont(font);
}

void TEditCmp::showEvent(QShowEvent* e) {
    // Never placed before: over the editor it belongs to.
    LeggiPosizioneForm(Sezione, *this, true, Centro::Padre);
    // The stored size goes through the spin box, which clamps it to 6..24; ImpostaFont is then
    // called explicitly because setValue emits nothing when the value does not change.
    udFont_->setValue(GetIniFile().ReadInteger(Sezione, "FontSize", FontPredefinito));
    ImpostaFont(udFont_->value());
    QWidget::showEvent(e);
}

void TEditCmp::hideEvent(QHideEvent* e) {
    // Position and font size are stored on every hide and read back on the next show.
    SalvaPosizioneForm(Sezione, *this, true);
    GetIniFile().WriteInteger(Sezione, "FontSize", udFont_->value());
    QWidget::hideEvent(e);
}

void TEditCmp::closeEvent(QCloseEvent* e) {
    // Closing with unsaved text asks first; answering No ignores the event and the window stays
    // open with its text.
    if (PuoChiudere())
        e->accept();
    else
        e->ignore();
}

}  // namespace sorvi
