/*
 * Keeps one row as value vectors. valori_ holds the values read or last posted; an edit works on a
 * copy, modificati_, with one changed flag per column in cambiate_. Post moves the copy into
 * valori_ and the flags into postate_, which holds them only while DopoPost runs. Every change of
 * state ends in Cambiato.
 */
#include "ui/editor/TabellaRecord.h"

#include <algorithm>

#include "foundation/Utility.h"

namespace sorvi::editor {

namespace {
// A static Null, so out-of-range reads can return a reference.
const Variant kNullo;
}

void TTabellaRecord::Copia(const TDataSet& ds) {
    std::vector<Colonna> colonne;
    std::vector<Variant> valori;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TCampo* c = ds.Field(i);
        colonne.push_back({c->FieldName(), c->DataType()});
        valori.push_back(ds.IsEmpty() ? Variant() : c->Value());
    }
    Apri(std::move(colonne), std::move(valori));
}

void TTabellaRecord::Apri(std::vector<Colonna> colonne, std::vector<Variant> valori) {
    // A shorter values list is padded with Null, and a longer one is cut to the number of columns.
    valori.resize(colonne.size());
    colonne_ = std::move(colonne);
    valori_ = std::move(valori);
    modificati_.clear();
    cambiate_.clear();
    modifica_ = false;
    attiva_ = true;
    Cambiato();
}

void TTabellaRecord::Chiudi() {
    colonne_.clear();
    valori_.clear();
    modificati_.clear();
    cambiate_.clear();
    attiva_ = modifica_ = false;
    Cambiato();
}

int TTabellaRecord::Indice(const std::string& nome) const {
    const std::string n = Minuscolo(nome);
    for (std::size_t i = 0; i < colonne_.size(); ++i)
        if (Minuscolo(colonne_[i].nome) == n) return static_cast<int>(i);
    return -1;
}

const Variant& TTabellaRecord::Valore(int i) const {
    if (i < 0 || i >= ContaColonne()) return kNullo;
    return (modifica_ ? modificati_ : valori_)[static_cast<std::size_t>(i)];
}

Variant TTabellaRecord::Valore(const std::string& nome) const { return Valore(Indice(nome)); }

void TTabellaRecord::Edit() {
    if (!attiva_ || modifica_) return;
    modificati_ = valori_;
    cambiate_.assign(valori_.size(), false);
    modifica_ = true;
    Cambiato();
}

void TTabellaRecord::Imposta(int i, const Variant& v) {
    // An index out of range is ignored. On a closed buffer Edit does nothing, so the value is
    // dropped.
    if (i < 0 || i >= ContaColonne()) return;
    Edit();
    if (!modifica_) return;
    const auto k = static_cast<std::size_t>(i);
    modificati_[k] = v;
    // A value set back to the one read is no change.
    cambiate_[k] = !(v == valori_[k]);
    Cambiato();
}

bool TTabellaRecord::Cambiata(int i) const {
    const std::vector<bool>& c = modifica_ ? cambiate_ : postate_;
    return i >= 0 && static_cast<std::size_t>(i) < c.size() && c[static_cast<std::size_t>(i)];
}

void TTabellaRecord::Imposta(const std::string& nome, const Variant& v) { Imposta(Indice(nome), v); }

void TTabellaRecord::Post() {
    if (!modifica_) return;
    // Read before cambiate_ is moved away.
    const bool cambiato = std::find(cambiate_.begin(), cambiate_.end(), true) != cambiate_.end();
    // valori_ and modifica_ are updated before DopoPost, so the callback reads the posted values
    // and Cambiata reads postate_. Clearing postate_ afterwards makes Cambiata false again.
    valori_ = std::move(modificati_);
    modificati_.clear();
    postate_ = std::move(cambiate_);
    cambiate_.clear();
    modifica_ = false;
    if (cambiato && DopoPost) DopoPost();
    postate_.clear();
    Cambiato();
}

void TTabellaRecord::Cancel() {
    if (!modifica_) return;
    modificati_.clear();
    cambiate_.clear();
    modifica_ = false;
    Cambiato();
}

}  // namespace sorvi::editor
