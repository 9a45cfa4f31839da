// The size dialog of a preconfigured part ("Ingombro"): the real sizes the
// composition measures and the nominal names of the collection's menu tables
// ("MenuX_pcf", "MenuY_pcf", "MenuZ_pcf"), kept aligned by the user before OK.
//
// TIngombLogica does the work on six texts; the Qt dialog TIngomb binds its
// fields to them. Numbers are read with either separator and written with the
// process's decimal separator. Every question goes through TDialoghi.
#pragma once

#include <string>

#include <QDialog>

#include "browser/IngombsLogica.h"

class QLineEdit;
class QPushButton;

namespace sorvi {

// The Qt form "Ingombro" over a logic that outlives it. Closing it any way
// leaves in the logic the texts shown at that moment.
class TIngomb : public QDialog {
    Q_OBJECT
public:
    explicit TIngomb(TIngombLogica& logica, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void DaLogica();
    void ALogica();
    void Real2Nom();
    void Nom2Real();
    void Ok();

    TIngombLogica& logica_;
    QLineEdit* X_;
    QLineEdit* Y_;
    QLineEdit* Z_;
    QLineEdit* XN_;
    QLineEdit* YN_;
    QLineEdit* ZN_;
};

// The Qt dialog TIngomb, made for this one use and freed after it; installed
// as the size dialog (ImpostaMostraIngombro) at start-up by the plug-in.
void MostraIngombroQt(TIngombLogica& logica);

}  // namespace sorvi
