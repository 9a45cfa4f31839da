/*
 * Sizes, places and shows the process's single enlarged-picture popup. TIngrLogica holds the
 * arithmetic: the largest side (the setting capped by the screen, or half the screen), the popup's
 * size in the picture's proportions, and the shift that keeps it on the screen. TIngr is a
 * frameless tool window that takes no focus, with a white panel around a stretched picture widget.
 * The popup lives in a function-local unique_ptr: MostraIngrandimento makes it only when none
 * exists, and ChiudiIngrandimento or the application's aboutToQuit frees it.
 */
#include "ui/DialoghiQt.h"
#include "ui/Ingrands.h"
#include "ui/PosizioneForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/Host.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {

QSize SchermoPrincipale() {
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->size();
    // With no primary screen the size is 0 x 0, and LatoMassimo then keeps the setting unchanged.
    return {0, 0};
}

std::unique_ptr<TIngr>& Popup() {
    static std::unique_ptr<TIngr> popup;
    return popup;
}

// A largest side from the settings file above the screen's longer side
// shows nothing more, and would cost the popup's memory: the side is taken.
int LatoMassimo(int maxDim, int schermoW, int schermoH) {
    const int latoSchermo = std::max(schermoW, schermoH);
    // Example: MAXDIM 4000 on a 1920 x 1080 screen gives 1920; a screen of 0 x 0 leaves 4000.
    return latoSchermo > 0 ? std::min(maxDim, latoSchermo) : maxDim;
}

}  // namespace

// ---- TIngrLogica ----

TIngrLogica::TIngrLogica(int maxDim, int schermoW, int schermoH)
    : maxW_(maxDim >= 1 ? LatoMassimo(maxDim, schermoW, schermoH) : schermoW / 2),
      maxH_(maxDim >= 1 ? LatoMassimo(maxDim, schermoW, schermoH) : schermoH / 2),
      schermoW_(schermoW),
      schermoH_(schermoH) {}

std::optional<Dimensioni> TIngrLogica::DimensioniPopup(int pw, int ph) const {
    if (pw <= 0 || ph <= 0) return std::nullopt;
    // The product is taken in 64 bits so it cannot overflow int; e.g. maxW_ 800 for a 1200 x 900
    // picture gives 800 x 600 (800 * 900 / 1200, truncated).
    if (pw > ph) return Dimensioni{maxW_, static_cast<int>(std::trunc(static_cast<double>(std::int64_t{maxW_} * ph) / pw))};
    return Dimensioni{static_cast<int>(std::trunc(static_cast<double>(std::int64_t{maxH_} * pw) / ph)), maxH_};
}

QPoint TIngrLogica::TieniSulloSchermo(QPoint pos, int w, int h) const {
    int left = pos.x(), top = pos.y();
    if (left + w > schermoW_) {
        left -= w;
        // Example: screen width 1280, popup 1000 asked at x 400: 1400 passes the edge, 400 - 1000
        // is negative, so left becomes 640 - 500 = 140.
        if (left < 0) left = schermoW_ / 2 - w / 2;
    }
    if (top + h > schermoH_) {
        top -= h;
        if (top < 0) top = schermoH_ / 2 - h / 2;
    }
    return {left, top};
}

// ---- TIngr ----

TIngr::TIngr(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      layout_(this),
      panel1_(this),
      image_(&panel1_) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    layout_.setContentsMargins(0, 0, 0, 0);
    layout_.addWidget(&panel1_);
    panel1_.setAutoFillBackground(true);
    QPalette bianco = panel1_.palette();
    bianco.setColor(QPalette::Window, Qt::white);
    panel1_.setPalette(bianco);
    // Stretched, the picture fills whatever size AssegnaImmagine gives the widget.
    image_.Modello().SetStretch(true);
}

TIngr::~TIngr() = default;

bool TIngr::AssegnaImmagine(const TPicture& Pic) {
    TImageDB& img = image_.Modello();
    const QSize schermo = SchermoPrincipale();
    // The setting is read on every call, so a changed MAXDIM takes effect at the next popup.
    const TIngrLogica logica(GetIniFile().ReadInteger("Ingrand", "MAXDIM", 0), schermo.width(), schermo.height());
    const auto dim = logica.DimensioniPopup(Pic.Width(), Pic.Height());
    if (!dim) {
        img.Libera();
        return false;
    }
    img.SetBounds(0, 0, dim->width, dim->height);
    resize(dim->width, dim->height);
    img.AssegnaPicture(Pic);
    return true;
}

void TIngr::FormShow() {
    const QSize schermo = SchermoPrincipale();
    // maxDim 0: only the screen's sides are used here.
    const TIngrLogica logica(0, schermo.width(), schermo.height());
    move(logica.TieniSulloSchermo(pos(), width(), height()));
    // The frame is then also kept inside the screen's available area.
    TieniNelloSchermo(*this);
}

void TIngr::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

// ---- the one popup ----

void MostraIngrandimento(QPoint punto, const TPicture& Pic) {
    auto& popup = Popup();
    // While a popup exists, a new call does nothing, even with another picture.
    if (popup) return;
    if (!PuoMostrare("Ingrandimento")) return;
    // Static, so the quit handler is connected once per process; PuoMostrare has made the
    // application qApp refers to.
    static const bool chiusuraInUscita =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { ChiudiIngrandimento(); });
    (void)chiusuraInUscita;
    popup = std::make_unique<TIngr>();
    popup->move(punto);
    // A popup whose picture was refused stays in Popup(), so it blocks new popups until it is
    // closed.
    if (popup->AssegnaImmagine(Pic)) popup->show();
}

void ChiudiIngrandimento() { Popup().reset(); }

TIngr* IngrandimentoAttivo() { return Popup().get(); }

}  // namespace sorvi
