#include "ui/PosizioneForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>
#include <numeric>

#include "foundation/Host.h"

namespace sorvi {

int PosizioneNelloSchermo(int valore, int schermo, int dimensione) {
    return valore < schermo - dimensione ? valore : schermo - dimensione;
}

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

void LeggiPosizioneForm(TIniFile& ini, const std::string& sezione, QWidget& form, bool conDimensioni) {
    const int top = ini.ReadInteger(sezione, "Top", -1);
    const int left = ini.ReadInteger(sezione, "Left", -1);
    if (top > 0 && left > 0) {
        QScreen* schermo = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
        if (schermo) {
            const QRect s = schermo->geometry();
            const QRect f = form.frameGeometry();
            form.move(PosizioneNelloSchermo(left, s.x() + s.width(), f.width()),
                      PosizioneNelloSchermo(top, s.y() + s.height(), f.height()));
        } else {
            form.move(left, top);
        }
    }
    if (!conDimensioni) return;
    const int altezza = ini.ReadInteger(sezione, "Height", -1);
    const int larghezza = ini.ReadInteger(sezione, "Width", -1);
    if (altezza > 10 && larghezza > 10) form.resize(larghezza, altezza);
}

void LeggiPosizioneForm(const std::string& sezione, QWidget& form, bool conDimensioni) {
    LeggiPosizioneForm(GetIniFile(), sezione, form, conDimensioni);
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
