// An in-memory table of one record: the edit buffer of a record read from a
// list. It copies the structure and the current row of an open result, is
// edited column by column and, on Post, tells its owner, who writes back the
// columns the edit changed. No Qt and no database: tests drive it directly.
//
// Used by the editor's record grid (TGrigliaRecord) and by the dialogs that
// edit one row of a registry table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/UnitQrListino.h"
#include "foundation/Variant.h"

namespace sorvi::editor {

class TTabellaRecord {
public:
    struct Colonna {
        std::string nome;
        TFieldType tipo = ftUnknown;
    };

    // Called after a Post that changed a column (the values are the posted
    // ones; Cambiata tells which columns changed).
    std::function<void()> DopoPost;
    // Called after every change of the values or of the structure (for views).
    std::function<void()> DopoCambio;

    // Restarts the buffer with the columns and the current row of ds (an
    // empty result gives an open buffer with every column Null).
    void Copia(const TDataSet& ds);
    // Restarts the buffer with the given columns and values (same length).
    void Apri(std::vector<Colonna> colonne, std::vector<Variant> valori);
    // Empties the buffer: no columns, not open.
    void Chiudi();
    bool Attiva() const { return attiva_; }

    int ContaColonne() const { return static_cast<int>(colonne_.size()); }
    const Colonna& ColonnaN(int i) const { return colonne_.at(static_cast<std::size_t>(i)); }
    // The position of the column (no case), or -1.
    int Indice(const std::string& nome) const;
    // The value of column i (in editing: the edited one); Null when unknown.
    const Variant& Valore(int i) const;
    Variant Valore(const std::string& nome) const;

    // Editing: Imposta starts an edit when none is running.
    bool InModifica() const { return modifica_; }
    void Edit();
    void Imposta(int i, const Variant& v);
    void Imposta(const std::string& nome, const Variant& v);
    // Whether the running edit (during DopoPost: the post) holds in column i
    // a value other than the one it started from.
    bool Cambiata(int i) const;
    // Ends the edit keeping its values; calls DopoPost when a column changed.
    // Nothing when not editing.
    void Post();
    // Drops the edited values.
    void Cancel();

private:
    void Cambiato() {
        if (DopoCambio) DopoCambio();
    }
    std::vector<Colonna> colonne_;
    std::vector<Variant> valori_, modificati_;
    std::vector<bool> cambiate_, postate_;
    bool attiva_ = false, modifica_ = false;
};

}  // namespace sorvi::editor
