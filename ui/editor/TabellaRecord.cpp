#include "ui/editor/TabellaRecord.h"

#include "foundation/Utility.h"

namespace sorvi::editor {

namespace {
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
    valori.resize(colonne.size());
    colonne_ = std::move(colonne);
    valori_ = std::move(valori);
    modificati_.clear();
    modifica_ = false;
    attiva_ = true;
    Cambiato();
}

void TTabellaRecord::Chiudi() {
    colonne_.clear();
    valori_.clear();
    modificati_.clear();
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
    modifica_ = true;
}

void TTabellaRecord::Imposta(int i, const Variant& v) {
    if (i < 0 || i >= ContaColonne()) return;
    Edit();
    if (!modifica_) return;
    modificati_[static_cast<std::size_t>(i)] = v;
    Cambiato();
}

void TTabellaRecord::Imposta(const std::string& nome, const Variant& v) { Imposta(Indice(nome), v); }

void TTabellaRecord::Post() {
    if (!modifica_) return;
    valori_ = std::move(modificati_);
    modificati_.clear();
    modifica_ = false;
    if (DopoPost) DopoPost();
    Cambiato();
}

void TTabellaRecord::Cancel() {
    if (!modifica_) return;
    modificati_.clear();
    modifica_ = false;
    Cambiato();
}

}  // namespace sorvi::editor
