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

class QLineEdit;
class QPushButton;

namespace sorvi {

class TIngombLogica {
public:
    // Real sizes (X, Y, Z) and nominal names (XN, YN, ZN), UTF-8.
    std::string X, Y, Z;
    std::string XN, YN, ZN;

    // On showing: the nominal names from the real sizes.
    void FormShow() { Real2NomClick(); }
    // Axis by axis (X, Y, Z): the nominal text takes the real text, then the
    // menu entry within 0.1 of its value when there is one. A real text that
    // is not a number is reported to the user and stops the pass there;
    // answers false then.
    bool Real2NomClick();
    // For each axis whose nominal text names a menu entry: the real text takes
    // the entry's value (shortest general form).
    void Nom2RealClick();
    // True when every axis whose nominal text names a menu entry has the real
    // text of that entry's value; otherwise shows "Situazione non Allineata"
    // and answers false (the dialog stays open).
    bool OKBtnClick();
};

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

}  // namespace sorvi
