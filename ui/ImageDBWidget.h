// The window side of the picture control: a widget that shows a TImageDB at
// the control's bounds, stretched when the control says so (a metafile is
// then drawn afresh at the widget's size).
#pragma once

#include <QImage>
#include <QWidget>

#include "foundation/ImageDB.h"

namespace sorvi {

// A copy of the picture as a QImage (RGBA, not premultiplied); null when empty.
QImage InQImage(const ImmagineRGBA& im);

class TImageDBWidget : public QWidget {
    Q_OBJECT
public:
    explicit TImageDBWidget(QWidget* parent = nullptr);
    ~TImageDBWidget() override;

    // The control shown; its bounds place this widget on its parent and every
    // change repaints it.
    TImageDB& Modello() { return modello_; }
    const TImageDB& Modello() const { return modello_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Sincronizza();

    TImageDB modello_;
    QImage immagine_;
    QImage disegno_;        // a stretched metafile drawn at the widget's size
    QSize latiDisegno_;     // the size disegno_ was asked for (empty: not yet)
};

}  // namespace sorvi
