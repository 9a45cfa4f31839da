// One transaction per imported row, cheaply: on a SQLite list each row is a
// savepoint inside a batch transaction committed every RighePerLotto rows (a
// commit waits for the disk: one per row, or per few hundred rows, would make
// an import of a whole list wait far longer than it works); on other lists
// each row is a transaction of its own. Either way a row that is undone
// leaves nothing of itself, and a row that is confirmed stays.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/UnitQrListino.h"
#include "interchange/IstruzioniTenute.h"

namespace sorvi {

class TDMMain;
class Variant;

// The rows of a batch on a SQLite list.
inline constexpr int RighePerLotto = 5000;

// A failure that ends one imported row: its transaction is undone. Its kind
// groups it in the import log with failures alike (LogImportazione::Riga):
// its text unless given.
class ErroreRiga : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ErroreRiga(const std::string& testo, std::string tipo) : std::runtime_error(testo), tipo_(std::move(tipo)) {}
    std::string Tipo() const { return tipo_.empty() ? what() : tipo_; }

private:
    std::string tipo_;
};

// Runs s with its parameters (the database layer shows its message on a
// failure); a failure throws ErroreRiga with testo.
void EseguiRiga(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri, const std::string& testo);

class TransazioniRighe {
public:
    explicit TransazioniRighe(TDMMain& dm);
    // Undoes an open row and commits the confirmed ones.
    ~TransazioniRighe();
    TransazioniRighe(const TransazioniRighe&) = delete;
    TransazioniRighe& operator=(const TransazioniRighe&) = delete;

    // A row starts.
    void Inizia();
    // A row starts whose statements each stand whole on their own, the caller
    // undoing by itself what a failure leaves: on a SQLite list it takes no
    // savepoint (whose copies of the pages it touches cost more than the row),
    // and Annulla then undoes nothing; on other lists it is Inizia.
    void IniziaSemplice();
    // Whether the open row took no savepoint: its undoing is then the caller's.
    bool SenzaSavepoint() const { return rigaAperta_ && semplice_; }
    // The row is kept. True when the confirmed rows are now committed (each
    // row on other lists, a whole batch on SQLite); until then a failed
    // commit can still undo them.
    bool Conferma();
    // The row is undone.
    void Annulla();
    // Undoes the open row and every confirmed row not yet committed (after a
    // failure of the transaction itself, when nothing of it can be trusted).
    void Abbandona();
    // Commits the confirmed rows now (the end of the import). A commit that
    // fails throws with them undone and no transaction left open.
    void Fine();
    // True when the list itself undid the open batch (SQLite does after a
    // full disk or an I/O error): the open row and the confirmed rows not yet
    // committed are gone, and nothing is left for Annulla to undo.
    bool Persa();

private:
    // The savepoint commands.
    enum Comandi { Salva, Rilascia, Ritorna, NumComandi };
    void Comando(Comandi c);
    // Runs a command of the transaction; EDatabaseError when it fails.
    void Comando(const char* sql);

    TDMMain& dm_;
    bool savepoint_;
    bool rigaAperta_ = false;
    bool semplice_ = false;  // the open row took no savepoint
    int confermate_ = 0;
    std::unique_ptr<TransazioneConnessione> lotto_, riga_;
    IstruzioniTenute comandi_;  // each made at its first use and run again for every row
};

// Commits t; EDatabaseError naming the step ("Salvataggio non riuscito") when it fails.
void SalvaTransazione(TransazioneConnessione& t);

}  // namespace sorvi
