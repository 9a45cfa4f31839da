#include "ui/PosizioneForm.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <numeric>
#include <optional>

#include "foundation/Host.h"

namespace sorvi {

namespace {

// The window form belongs to, or nullptr.
const QWidget* FinestraPadre(const QWidget& form) {
    const QWidget* padre = form.parentWidget();
    return padre ? padre->window() : nullptr;
}

// The screen form opens on: its parent window's while that is shown.
QScreen* SchermoDi(const QWidget& form) {
    const QWidget* padre = FinestraPadre(form);
    if (padre && padre->isVisible() && padre->screen()) return padre->screen();
    return form.screen() ? form.screen() : QGuiApplication::primaryScreen();
}

bool SenzaCornice(const QWidget& form) {
    const Qt::WindowType tipo = form.windowType();
    return (form.windowFlags() & Qt::FramelessWindowHint) || tipo == Qt::Popup || tipo == Qt::ToolTip ||
           tipo == Qt::SplashScreen;
}

QMargins Massimi(const QMargins& a, const QMargins& b) {
    return {std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
            std::max(a.bottom(), b.bottom())};
}

// The frame the window manager puts around form: its own once it is framed;
// before that (the frame comes when the window reaches the screen) as the
// other shown windows are framed; with none, a title bar as the style draws one.
QMargins Cornice(const QWidget& form) {
    if (SenzaCornice(form)) return {};
    if (const QWindow* w = form.windowHandle(); w && !w->frameMargins().isNull()) return w->frameMargins();
    QMargins altre;
    for (const QWidget* t : QApplication::topLevelWidgets())
        if (t != &form && t->isVisible() && t->windowHandle() && !SenzaCornice(*t))
            altre = Massimi(altre, t->windowHandle()->frameMargins());
    if (!altre.isNull()) return altre;
    const int bordo = form.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &form);
    return {bordo, form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form) + bordo, bordo, bordo};
}

// True while form's frame is still to come: the window is made but the
// window manager has not framed it yet, so its position is its client
// area's (on X11 the frame comes once the window is on the screen).
bool CorniceInArrivo(const QWidget& form) {
    return form.testAttribute(Qt::WA_WState_Created) && form.frameGeometry() == form.geometry() &&
           !SenzaCornice(form);
}

void Colloca(QWidget& form, std::optional<QPoint> inizio, Centro centro);

// Watches a window placed before its frame came: when the frame has come,
// the window is placed again where it was meant to be, by the real frame,
// once (the frame guessed may have been a little smaller, and a window
// manager may have put the window elsewhere at first).
class CorniceAttesa final : public QObject {
public:
    static constexpr char Nome[] = "CorniceAttesa";
    CorniceAttesa(QWidget& form, QPoint dove) : QObject(&form), voluto(dove), form_(form) {
        setObjectName(Nome);
        form.installEventFilter(this);
    }
    QPoint voluto;  // where the frame is meant to begin

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        const QEvent::Type t = evento->type();
        // The first paint comes once the window is on the screen, framed.
        if (oggetto == &form_ && (t == QEvent::Paint || t == QEvent::Move || t == QEvent::Resize) &&
            !CorniceInArrivo(form_)) {
            form_.removeEventFilter(this);
            // After the event: the window is not moved inside its own move.
            QMetaObject::invokeMethod(
                &form_, [f = &form_, p = voluto] { Colloca(*f, p, Centro::Lascia); }, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& form_;
};

// Puts form's frame inside its screen's available area: from inizio when
// given, else from where it is, centred as centro says.
void Colloca(QWidget& form, std::optional<QPoint> inizio, Centro centro) {
    if (!form.isWindow()) return;
    QScreen* schermo = SchermoDi(form);
    if (!schermo) return;
    const QRect area = schermo->availableGeometry();
    const QMargins m = Cornice(form);
    const QPoint bordo(m.left(), m.top());
    const QSize bordi(m.left() + m.right(), m.top() + m.bottom());
    const bool inArrivo = CorniceInArrivo(form);
    // A window's position is where its frame begins, once it has one.
    QRect cornice(inizio ? *inizio : inArrivo ? form.pos() - bordo : form.pos(), form.size() + bordi);
    if (inizio)
        centro = Centro::Lascia;
    else if (centro == Centro::Lascia && !form.testAttribute(Qt::WA_Moved))
        centro = Centro::Padre;
    const QWidget* padre = FinestraPadre(form);
    if (centro == Centro::Padre && padre && padre->isVisible())
        cornice.moveCenter(padre->frameGeometry().center());
    else if (centro != Centro::Lascia)
        cornice.moveCenter(area.center());
    const QRect dentro = DentroArea(cornice, area);
    const QSize cliente = (dentro.size() - bordi).expandedTo(form.minimumSize());
    if (cliente != form.size()) form.resize(cliente);
    // Until the frame comes, Qt places the client area: the frame will surround it.
    form.move(inArrivo ? dentro.topLeft() + bordo : dentro.topLeft());
    if (!inArrivo) return;
    auto* attesa = static_cast<CorniceAttesa*>(form.findChild<QObject*>(CorniceAttesa::Nome, Qt::FindDirectChildrenOnly));
    if (attesa)
        attesa->voluto = dentro.topLeft();
    else
        new CorniceAttesa(form, dentro.topLeft());
}

}  // namespace

int PosizioneNelloSchermo(int valore, int schermo, int dimensione) {
    return valore < schermo - dimensione ? valore : schermo - dimensione;
}

QRect DentroArea(QRect cornice, const QRect& area) {
    cornice.setWidth(std::min(cornice.width(), area.width()));
    cornice.setHeight(std::min(cornice.height(), area.height()));
    cornice.moveLeft(std::max(area.left(), PosizioneNelloSchermo(cornice.left(), area.left() + area.width(),
                                                                  cornice.width())));
    cornice.moveTop(std::max(area.top(), PosizioneNelloSchermo(cornice.top(), area.top() + area.height(),
                                                                cornice.height())));
    return cornice;
}

void TieniNelloSchermo(QWidget& form, Centro centro) { Colloca(form, std::nullopt, centro); }

int LarghezzaNelDivisore(const QWidget& w) {
    const auto* d = qobject_cast<const QSplitter*>(w.parentWidget());
    const int k = d ? d->indexOf(const_cast<QWidget*>(&w)) : -1;
    return k < 0 ? -1 : d->sizes()[k];
}

void ImpostaLarghezzaNelDivisore(QWidget& w, int larghezza) {
    auto* d = qobject_cast<QSplitter*>(w.parentWidget());
    const int k = d ? d->indexOf(&w) : -1;
    if (k < 0) return;
    QList<int> l = d->sizes();
    const int totale = std::accumulate(l.begin(), l.end(), 0);
    l[k] = larghezza;
    if (l.size() == 2) l[1 - k] = std::max(50, totale - larghezza);
    d->setSizes(l);
}

bool LeggiPosizioneForm(TIniFile& ini, const std::string& sezione, QWidget& form, bool conDimensioni,
                        Centro seManca) {
    const int top = ini.ReadInteger(sezione, "Top", -1);
    const int left = ini.ReadInteger(sezione, "Left", -1);
    const bool posizione = top > 0 && left > 0;
    if (conDimensioni) {
        const int altezza = ini.ReadInteger(sezione, "Height", -1);
        const int larghezza = ini.ReadInteger(sezione, "Width", -1);
        if (altezza > 10 && larghezza > 10) form.resize(larghezza, altezza);
    }
    // The stored place is the frame's. Held by the size the form now has: a
    // place saved on a larger screen, or on another one, may not fit this one.
    Colloca(form, posizione ? std::optional(QPoint(left, top)) : std::nullopt, seManca);
    return posizione;
}

bool LeggiPosizioneForm(const std::string& sezione, QWidget& form, bool conDimensioni, Centro seManca) {
    return LeggiPosizioneForm(GetIniFile(), sezione, form, conDimensioni, seManca);
}

void SalvaPosizioneForm(TIniFile& ini, const std::string& sezione, const QWidget& form, bool conDimensioni) {
    ini.WriteInteger(sezione, "Top", form.y());
    ini.WriteInteger(sezione, "Left", form.x());
    if (!conDimensioni) return;
    ini.WriteInteger(sezione, "Height", form.height());
    ini.WriteInteger(sezione, "Width", form.width());
}

void SalvaPosizioneForm(const std::string& sezione, const QWidget& form, bool conDimensioni) {
    SalvaPosizioneForm(GetIniFile(), sezione, form, conDimensioni);
}

}  // namespace sorvi
