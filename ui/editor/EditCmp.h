// The compound-body editor "Modifica Composto": a modeless window, one per
// editor window, in which the user edits a body as text and saves it through
// the callback its opener registers. Its rules live in TEditCmpModello.
#pragma once

#include <QWidget>

#include "ui/editor/EditCmpModello.h"

class QAction;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace sorvi {

class TEditCmp : public QWidget {
    Q_OBJECT
public:
    explicit TEditCmp(QWidget* parent = nullptr);

    TEditCmpModello& Modello() { return modello_; }
    void SettaChiamaSuSalva(TChiamaSuSalva f) { modello_.SettaChiamaSuSalva(std::move(f)); }
    // Fills the text with a stored body for codice and sets the caption to
    // the code, a blank and its description; nothing to save afterwards.
    void Apri(const std::string& codice, const std::string& descrizione, const std::string& corpo);
    // The opener disables saving when the current code changes.
    void DisabilitaSalva();
    // The current code became codice: shows its body unless the text holds
    // unsaved changes of that same code (TEditCmpModello::CambiaCodice).
    // With no current code the text stays, detached (Stacca).
    void Segui(const std::string& codice, const std::string& descrizione, const std::string& corpo);
    // Whether the window may go: asks while the text holds unsaved changes.
    bool PuoChiudere();
    // Whether the list may be opened again or replaced (TEditCmpModello::LasciaListino).
    bool LasciaListino();
    // Another list was opened, or no code is current: the text stays to be
    // read, but belongs to no code any more and cannot be edited or saved.
    void Stacca();

    QAction* ActSalva() const { return actSalva_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* BPreleva() const { return bPreleva_; }
    QSpinBox* UDFont() const { return udFont_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void TestoCambiato();
    void Salva();
    void Preleva();
    void MostraTesto();
    void ImpostaFont(int dimensione);

    TEditCmpModello modello_;
    QAction* actSalva_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* bPreleva_ = nullptr;
    QSpinBox* udFont_ = nullptr;
    bool riempimento_ = false;  // the text is being filled by the program
};

}  // namespace sorvi
