#include "ui/ImageDBWidget.h"

#include <QPainter>

namespace sorvi {

QImage InQImage(const ImmagineRGBA& im) {
    if (im.Vuota()) return {};
    QImage q(im.Riga(0), im.Width(), im.Height(), static_cast<qsizetype>(im.Stride()), QImage::Format_RGBA8888);
    return q.copy();  // the wrapper above does not own the pixels
}

TImageDBWidget::TImageDBWidget(QWidget* parent) : QWidget(parent) {
    modello_.OnChange = [this] { Sincronizza(); };
}

TImageDBWidget::~TImageDBWidget() { modello_.OnChange = nullptr; }

void TImageDBWidget::Sincronizza() {
    setGeometry(modello_.Left(), modello_.Top(), modello_.Width(), modello_.Height());
    immagine_ = InQImage(modello_.Picture().Pixel());
    disegno_ = {};
    latiDisegno_ = {};
    update();
}

void TImageDBWidget::paintEvent(QPaintEvent*) {
    if (immagine_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!modello_.Stretch()) {
        p.drawImage(QPoint(0, 0), immagine_);
        return;
    }
    // A metafile is drawn afresh once for each size (the helper runs then);
    // should that fail, its own drawing is stretched.
    if (modello_.tipo() == imdbMetafile && latiDisegno_ != size()) {
        latiDisegno_ = size();
        ImmagineRGBA im;
        disegno_ = modello_.GetBitmapBmp(height(), width(), im) ? InQImage(im) : QImage();
    }
    p.drawImage(rect(), disegno_.isNull() ? immagine_ : disegno_);
}

}  // namespace sorvi
