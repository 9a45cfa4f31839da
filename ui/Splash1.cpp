#include "ui/Splash1.h"
#include "ui/DialoghiQt.h"
#include "ui/FineQt.h"
#include "ui/PosizioneForm.h"

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "platform/Dialoghi.h"
#include "ui/TestoQt.h"

namespace sorvi {

// --- StatoSplash -------------------------------------------------------------------

StatoSplash::StatoSplash(int massimo, std::string testo)
    : massimo_(std::max(massimo, 1)), testo_(std::move(testo)), didascalia_(testo_) {}

void StatoSplash::Step(int quanti) {
    SetPos(static_cast<int>(std::clamp<long long>(static_cast<long long>(posizione_) + quanti, Minimo(), massimo_)));
}

void StatoSplash::SetPos(int quanti) {
    posizione_ = std::clamp(quanti, Minimo(), massimo_);
    didascalia_ = testo_ + " (" + std::to_string(posizione_) + "/" + std::to_string(massimo_) + ")";
}

// --- TOpenSplash ------------------------------------------------------------------

TOpenSplash::TOpenSplash(QWidget* padre, int massimo, const std::string& testo)
    // No Qt parent: a child window would go with its owner's layout and
    // state. It is kept over the owner as a transient window instead.
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      stato_(massimo, testo),
      padre_(padre) {
    setWindowTitle(Q(stato_.Didascalia()));
    setCursor(Qt::WaitCursor);
    PB = new QProgressBar(this);  // owned by the window
    PB->setTextVisible(false);
    PB->setRange(stato_.Minimo(), stato_.Massimo());
    PB->setValue(stato_.Posizione());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PB);
    setFixedSize(301, 20);
    Mostra();
}

void TOpenSplash::Mostra() {
    if (padre_ && padre_->screen()) setScreen(padre_->screen());
    TieniNelloSchermo(*this, Centro::Schermo);
    if (padre_) {
        if (QWindow* sopra = padre_->window()->windowHandle()) {
            winId();  // makes the native window, to give it its owner
            windowHandle()->setTransientParent(sopra);
        }
    }
    // Not modal: the owner stays as it is.
    show();
}

TOpenSplash::~TOpenSplash() = default;

void TOpenSplash::Step(int quanti) {
    stato_.Step(quanti);
    PB->setValue(stato_.Posizione());
    setWindowTitle(Q(stato_.Didascalia()));
    // Last: a handler run here may close this window.
    QCoreApplication::processEvents();
}

void TOpenSplash::SetPosSplash(int quanti) {
    stato_.SetPos(quanti);
    PB->setValue(stato_.Posizione());
    setWindowTitle(Q(stato_.Didascalia()));
    QCoreApplication::processEvents();
}

void TOpenSplash::Riparti(int massimo, const std::string& testo) {
    stato_ = StatoSplash(massimo, testo);
    PB->setRange(stato_.Minimo(), stato_.Massimo());
    PB->setValue(stato_.Posizione());
    setWindowTitle(Q(stato_.Didascalia()));
}

// --- The process-wide window --------------------------------------------------------

namespace {

// Owned here; closed before the application quits.
TOpenSplash*& Aperta() {
    static TOpenSplash* f = nullptr;
    return f;
}

}  // namespace

TOpenSplash* FormSplash() { return Aperta(); }

void ApriSplash(QWidget* padre, int massimo, const std::string& testo) {
    ChiudiSplash();
    if (!PuoMostrare("Splash")) return;
    TOpenSplash* f = std::make_unique<TOpenSplash>(padre, massimo, testo).release();
    Aperta() = f;
    RegistraFinestraProcesso(&ChiudiSplash);
    // The window is the connection's context: the connection goes with it,
    // never left pointing into an unloaded library.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, f, [] { ChiudiSplash(); });
}

void StepSplash(int quanti) {
    if (TOpenSplash* f = Aperta()) f->Step(quanti);
}

void PosSplash(int quanti) {
    if (TOpenSplash* f = Aperta()) f->SetPosSplash(quanti);
}

void ChiudiSplash() {
    std::unique_ptr<TOpenSplash> f(std::exchange(Aperta(), nullptr));
    // Once the process is exiting Qt may be gone: the window goes with the process.
    if (f && !QtUsabile()) LasciaAllaFine(f.release());
}

namespace {

// The process-wide window behind IAvanzamento.
class TAvanzamentoFinestra final : public IAvanzamento {
public:
    // Restarts the open window in place, else opens one without owner.
    void Inizia(int massimo, const std::string& testo) override {
        if (TOpenSplash* f = FormSplash())
            f->Riparti(massimo, testo);
        else
            ApriSplash(nullptr, massimo, testo);
    }
    void Passo(int quanti) override { StepSplash(quanti); }
    void Posizione(int posizione) override { PosSplash(posizione); }
    // Replaces the window's title; nothing without a window.
    void Didascalia(const std::string& testo) override {
        if (TOpenSplash* f = FormSplash()) f->setWindowTitle(Q(testo));
    }
    void Fine() override { ChiudiSplash(); }
};

}  // namespace

IAvanzamento& AvanzamentoFinestra() {
    static TAvanzamentoFinestra a;
    return a;
}

}  // namespace sorvi
