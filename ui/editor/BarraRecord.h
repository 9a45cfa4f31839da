// The record-browsing bar of a record grid: edit, post, cancel and refresh
// over the record the grid shows (TTabellaRecord); append is shown, never
// enabled, since the grid edits the one record shown.
//
// Edit and post are offered while the record is shown, post and cancel while
// it is being edited; refresh only when no edit is pending, so reading again
// never drops or writes what the user typed. Post first takes in what an
// open cell editor holds (a text that is no number stops it, the editor
// open); cancel drops it with the rest of the edit, so the stored record
// stays as it was. Texts are Italian, for the window's
// translator.
#pragma once

#include <QPointer>
#include <QToolBar>
#include <functional>

class QAction;

namespace sorvi::editor {

class TGrigliaRecord;
class TTabellaRecord;

class TBarraRecord : public QToolBar {
    Q_OBJECT
public:
    // The bar of record, shown by griglia (neither owned; record outlives the
    // bar, the grid may go first); its commands are entries of the window
    // whose texts are under sezione (a string literal).
    TBarraRecord(TTabellaRecord& record, TGrigliaRecord& griglia, const char* sezione, QWidget* parent = nullptr);

    // Reads the shown record again (refresh); empty: refresh stays disabled.
    std::function<void()> Rileggi;
    // Enables the commands by the state of the grid's record; its owner calls
    // it whenever the record changes.
    void Aggiorna();

private:
    // Closes the grid's open cell editor, first taking in what it holds when
    // registra; false when what it holds is no value (told, left open).
    bool ChiudiEditor(bool registra);

    TTabellaRecord& record_;
    QPointer<TGrigliaRecord> griglia_;
    QAction* aggiungi_ = nullptr;
    QAction* modifica_ = nullptr;
    QAction* registra_ = nullptr;
    QAction* annulla_ = nullptr;
    QAction* aggiorna_ = nullptr;
};

}  // namespace sorvi::editor
