// The rows of an Excel import or of the bulk update, each in a transaction of
// its own (TransazioniRighe), counted only once committed: the rows of a
// batch the list loses (SQLite undoes its open transaction after a full disk
// or an I/O error, a commit fails) are not counted, a log line says how many
// were lost, and the loss ends the import, since nothing more can be written
// in the transaction the rows after them would rely on.
#pragma once

#include "interchange/TransazioniRighe.h"

namespace sorvi {

class LogImportazione;
class TDMMain;

// What a loss ends the import with.
inline constexpr char RighePerse[] = "Scrittura non riuscita: il listino ha annullato le righe non ancora salvate";

class RigheImportate {
public:
    // importate grows by the rows committed.
    RigheImportate(TDMMain& dm, LogImportazione& log, int& importate);
    // Undoes an open row and commits the confirmed ones (counting them); a failure is logged only.
    ~RigheImportate();
    RigheImportate(const RigheImportate&) = delete;
    RigheImportate& operator=(const RigheImportate&) = delete;

    // A row starts (semplice: as TransazioniRighe::IniziaSemplice).
    void Inizia(bool semplice = false);
    // The open row is kept; with conta it counts once committed. Throws
    // EDatabaseError, the rows not yet committed lost, when the list lost them.
    void Conferma(bool conta = true);
    // The open row is undone (after its failure was logged). Throws
    // EDatabaseError when the list itself undid its batch.
    void Annulla();
    // Commits the confirmed rows (the end of the import), as Conferma when that fails.
    void Fine();

private:
    // Runs a step of the transaction: when it fails, or the list lost the
    // batch meanwhile, the rows not yet committed are lost.
    template <class F>
    void Transazione(F&& passo);
    void Perdi();
    void Conta();

    TransazioniRighe trans_;
    LogImportazione& log_;
    int& importate_;
    int inLotto_ = 0;  // rows confirmed, not yet committed
    bool aperta_ = false;
};

}  // namespace sorvi
