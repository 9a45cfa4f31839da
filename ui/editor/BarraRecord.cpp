/*
 * A toolbar of record commands over a TTabellaRecord, each action run through Protetta under the
 * given section. Saving first commits the grid's open cell editor and posts only if that succeeds,
 * while cancelling drops the editor and then cancels the record. Aggiorna sets which actions are
 * enabled from the record's state and whether Rileggi is set. It runs once at the end of the
 * constructor, and later changes need another call.
 */
#include "ui/editor/BarraRecord.h"

#include <QAction>

#include "ui/EntrataFinestra.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/TabellaRecord.h"

namespace sorvi::editor {

TBarraRecord::TBarraRecord(TTabellaRecord& record, TGrigliaRecord& griglia, const char* sezione, QWidget* parent)
    : QToolBar(parent), record_(record), griglia_(&griglia) {
    setObjectName(QStringLiteral("BarraRecord"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Captures sezione by reference, which is safe because the lambda is used only inside the
    // constructor.
    auto comando = [&](const char* nome, const char* testo, auto&& f) {
        QAction* a = addAction(QString::fromUtf8(testo));
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, Protetta(sezione, std::forward<decltype(f)>(f)));
        return a;
    };
    // Does nothing, and Aggiorna always keeps it disabled.
    aggiungi_ = comando("NavAggiungi", "Aggiungi", [] {});
    modifica_ = comando("NavModifica", "Modifica", [this] { record_.Edit(); });
    registra_ = comando("NavRegistra", "Salva", [this] {
        if (ChiudiEditor(true)) record_.Post();
    });
    annulla_ = comando("NavAnnulla", "Annulla", [this] {
        ChiudiEditor(false);
        record_.Cancel();
    });
    aggiorna_ = comando("NavAggiorna", "Aggiorna", [this] {
        // What an open cell editor holds is taken in, not dropped: it then
        // waits in the edit, and nothing is read again.
        if (ChiudiEditor(true) && Rileggi && !record_.InModifica()) Rileggi();
    });
    Aggiorna();
}

// Without a grid, the editor counts as closed.
bool TBarraRecord::ChiudiEditor(bool registra) { return !griglia_ || griglia_->ChiudiEditor(registra); }

void TBarraRecord::Aggiorna() {
    const bool attivo = record_.Attiva();
    const bool inModifica = attivo && record_.InModifica();
    aggiungi_->setEnabled(false);
    modifica_->setEnabled(attivo && !inModifica);
    registra_->setEnabled(inModifica);
    annulla_->setEnabled(inModifica);
    aggiorna_->setEnabled(attivo && !inModifica && static_cast<bool>(Rileggi));
}

}  // namespace sorvi::editor
