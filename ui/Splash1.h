// The progress window: one process-wide window that long imports and exports
// drive through ApriSplash, StepSplash, PosSplash and ChiudiSplash.
#pragma once

#include <string>

#include <QPointer>
#include <QWidget>

#include "foundation/Avanzamento.h"

class QProgressBar;

namespace sorvi {

// What the progress window shows, without widgets: a bar from 1 to the
// maximum and the caption "testo (posizione/massimo)" once it has moved.
class StatoSplash {
public:
    // Position 1, the given maximum (at least 1), the caption testo.
    StatoSplash(int massimo, std::string testo);

    // Advances by quanti; the position stays between 1 and the maximum.
    void Step(int quanti);
    // Sets the position to quanti, kept between 1 and the maximum.
    void SetPos(int quanti);

    int Minimo() const { return 1; }
    int Massimo() const { return massimo_; }
    int Posizione() const { return posizione_; }
    const std::string& Testo() const { return testo_; }
    const std::string& Didascalia() const { return didascalia_; }

private:
    int massimo_;
    int posizione_ = 1;
    std::string testo_;
    std::string didascalia_;
};

// The window: a smooth bar filling a 301 x 20 client area, centred on the
// screen, with a caption and no border buttons, an hourglass cursor. It stands
// over its owner without making it modal.
class TOpenSplash final : public QWidget {
public:
    // padre: the owner window (nullptr: none); not owned.
    TOpenSplash(QWidget* padre, int massimo, const std::string& testo);
    ~TOpenSplash() override;

    // Advances the bar by quanti, updates the caption, processes pending events.
    void Step(int quanti);
    // Sets the bar to quanti, updates the caption, processes pending events.
    void SetPosSplash(int quanti);
    // Back to 1 of massimo with the caption testo, in the same window.
    void Riparti(int massimo, const std::string& testo);

    const StatoSplash& Stato() const { return stato_; }
    QProgressBar* PB = nullptr;

private:
    void Mostra();

    StatoSplash stato_;
    QPointer<QWidget> padre_;
};

// The open progress window, or nullptr. Valid until the next ApriSplash or ChiudiSplash.
TOpenSplash* FormSplash();

// Closes any open progress window and opens a new one over padre (nullptr: no
// owner) with the bar at 1 of massimo and the caption testo; not modal. Does
// not process window messages. Makes the QApplication when there is none.
void ApriSplash(QWidget* padre, int massimo, const std::string& testo);
// Step / SetPosSplash of the open window; nothing without one.
void StepSplash(int quanti);
void PosSplash(int quanti);
// Closes the open window; nothing without one.
void ChiudiSplash();

// The process-wide window as a progress sink: Inizia opens it (or restarts the
// open one), Passo / Posizione move it, Didascalia sets its title, Fine closes
// it. Set as AvanzamentoCorrente() at start-up by the plug-in.
IAvanzamento& AvanzamentoFinestra();

}  // namespace sorvi
