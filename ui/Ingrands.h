// The enlarged-picture popup: a borderless window that shows a picture large
// while the user holds the mouse button down on it. At most one in the process.
#pragma once

#include <QPoint>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "foundation/DecodificaImmagini.h"
#include "ui/ImageDBWidget.h"

namespace sorvi {

// The popup's sizing and placing, without widgets.
class TIngrLogica {
public:
    // maxDim: "MAXDIM" of section "Ingrand" (below 1: half the screen; above
    // the screen's longer side: that side); the screen's size in pixels.
    TIngrLogica(int maxDim, int schermoW, int schermoH);

    // The popup's client size for a pw x ph picture: a landscape picture gets
    // the largest width, a portrait or square one the largest height, the other
    // side in proportion (small pictures are enlarged). nullopt for a zero side.
    std::optional<Dimensioni> DimensioniPopup(int pw, int ph) const;

    // Where a popup of w x h asked at pos goes: to the left of / above the point
    // when it would pass the screen's right / bottom edge, centred when that
    // leaves the screen too.
    QPoint TieniSulloSchermo(QPoint pos, int w, int h) const;

private:
    int maxW_, maxH_, schermoW_, schermoH_;
};

class TIngr : public QWidget {
    Q_OBJECT
public:
    explicit TIngr(QWidget* parent = nullptr);
    ~TIngr() override;

    // Sizes the popup for Pic ("MAXDIM" from the settings file, else half the
    // screen) and copies Pic into Image. False, Image emptied, for a zero side.
    bool AssegnaImmagine(const TPicture& Pic);
    // Keeps the popup on the screen; run when it is shown.
    void FormShow();

    QWidget* Panel1() { return &panel1_; }
    TImageDBWidget* Image() { return &image_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QVBoxLayout layout_;
    QWidget panel1_;
    TImageDBWidget image_;
};

// Opens the popup at the screen point with Pic, unless one is open already.
// When the picture has a zero side the popup is made but stays hidden until
// ChiudiIngrandimento.
void MostraIngrandimento(QPoint punto, const TPicture& Pic);
// Closes and frees the popup, if any.
void ChiudiIngrandimento();
// The popup now open, or nullptr.
TIngr* IngrandimentoAttivo();

}  // namespace sorvi
