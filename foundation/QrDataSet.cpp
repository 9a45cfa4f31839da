// The buffered data set of a statement, its columns, and the statement text
// helpers shared by the SQLite and ODBC sides.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/QrBackend.h"
#include "foundation/Utility.h"
#include "foundation/UnitQrListino.h"

namespace sorvi {

// ---- TCampo ----

Variant TCampo::Value() const { return ds_.ValoreCorrente(indice_); }

// ImpostaCorrente throws unless the data set is in edit or insert mode.
void TCampo::SetValue(const Variant& v) { ds_.ImpostaCorrente(indice_, v); }

DataOra TCampo::AsDateTime() const {
    Variant v = Value();
    if (v.tipo() == Variant::Tipo::DataOra) return v.Data();
    if (v.tipo() == Variant::Tipo::Testo)
        if (auto d = TestoInDataOra(v.Testo())) return *d;
    // Any other value, such as a number, is read as its float form.
    return DataOra{v.AsFloat()};
}

Blob TCampo::AsBytes() const {
    Variant v = Value();
    if (v.tipo() == Variant::Tipo::Blob) return v.Bytes();
    std::string s = v.AsString();
    return Blob(s.begin(), s.end());
}

// ---- TDataSet ----

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

void TDataSet::SoloAvanti(const char* operazione) const {
    // An open cursor means the rows can only be read forward, so any move back, edit or search is
    // refused.
    if (cursore_) throw EDatabaseError(std::string(operazione) + ": the dataset is forward-only");
}

void TDataSet::ApriAvanti(std::unique_ptr<qr::TCursore> cursore) {
    Chiudi();
    colonne_ = cursore->Colonne();
    for (std::size_t i = 0; i < colonne_.size(); ++i)
        campi_.push_back(std::make_unique<TCampo>(*this, static_cast<int>(i), colonne_[i].nome, colonne_[i].tipo));
    cursore_ = std::move(cursore);
    stato_ = TDataSetState::dsBrowse;
    // The first row is read at once, so an empty result opens with eof_ true and pos_ at 0.
    eof_ = !cursore_->Avanza();
    bof_ = true;
}

void TDataSet::Apri(std::vector<ColonnaRisultato> colonne, std::vector<std::vector<Variant>> righe,
                    TScrittoreRighe* scrittore) {
    Chiudi();
    colonne_ = std::move(colonne);
    righe_ = std::move(righe);
    scrittore_ = scrittore;
    for (std::size_t i = 0; i < colonne_.size(); ++i)
        campi_.push_back(std::make_unique<TCampo>(*this, static_cast<int>(i), colonne_[i].nome, colonne_[i].tipo));
    stato_ = TDataSetState::dsBrowse;
    // First places the position on row 0, or sets both eof_ and bof_ when there are no rows.
    First();
}

void TDataSet::Chiudi() {
    stato_ = TDataSetState::dsInactive;
    cursore_.reset();
    campi_.clear();
    colonne_.clear();
    righe_.clear();
    buffer_.clear();
    cambiate_.clear();
    pos_ = 0;
    eof_ = bof_ = true;
    scrittore_ = nullptr;
}

void TDataSet::Sposta(int pos) {
    // A pending edit or insert is posted before every move, so leaving a row commits it.
    if (stato_ == TDataSetState::dsEdit || stato_ == TDataSetState::dsInsert) Post();
    const int n = RecordCount();
    eof_ = bof_ = false;
    if (n == 0) {
        pos_ = 0;
        eof_ = bof_ = true;
        return;
    }
    // Out-of-range positions are clamped. For example, with 3 rows Sposta(5) stays on row 2 with
    // eof_ set, and Sposta(-1) goes to row 0 with bof_ set.
    if (pos >= n) {
        pos_ = n - 1;
        eof_ = true;
    } else if (pos < 0) {
        pos_ = 0;
        bof_ = true;
    } else {
        pos_ = pos;
    }
}

void TDataSet::First() {
    if (!Active()) return;
    if (cursore_) {
        // A cursor cannot rewind, so First is allowed only while still on the first row.
        if (pos_ != 0) SoloAvanti("First");
        return;
    }
    Sposta(0);
    bof_ = true;
}

void TDataSet::Last() {
    if (!Active()) return;
    SoloAvanti("Last");
    Sposta(RecordCount() - 1);
    eof_ = true;
}

void TDataSet::Next() {
    if (!Active()) return;
    if (!cursore_) {
        // On the last row, Sposta clamps back to that row and sets eof_.
        Sposta(pos_ + 1);
        return;
    }
    if (eof_) return;
    bof_ = false;
    if (cursore_->Avanza())
        ++pos_;
    else
        eof_ = true;
}

void TDataSet::Prior() {
    // This check is made before the Active test, so on a cursor the call throws even when the data
    // set is inactive.
    SoloAvanti("Prior");
    if (Active()) Sposta(pos_ - 1);
}

void TDataSet::MoveBy(int distanza) {
    // A forward move on a cursor is a run of Next calls that stops at the end. A backward move
    // throws, and a distance of 0 does nothing.
    if (cursore_ && distanza > 0) {
        while (distanza-- > 0 && !Eof()) Next();
        return;
    }
    if (distanza != 0) SoloAvanti("MoveBy");
    if (Active() && distanza != 0) Sposta(pos_ + distanza);
}

namespace {

std::vector<std::string> DividiCampi(const std::string& s) {
    std::vector<std::string> r;
    std::size_t a = 0;
    // Using <= lets the text after the last ";" be read. Blank pieces are dropped, so "a; ;b"
    // gives {"a","b"} and "" gives nothing.
    while (a <= s.size()) {
        std::size_t b = s.find(';', a);
        if (b == std::string::npos) b = s.size();
        std::string c = s.substr(a, b - a);
        c.erase(0, c.find_first_not_of(" \t"));
        c.erase(c.find_last_not_of(" \t") + 1);
        if (!c.empty()) r.push_back(c);
        a = b + 1;
    }
    return r;
}

bool Corrisponde(const Variant& campo, const Variant& chiave, unsigned opzioni) {
    // Null matches only null.
    if (chiave.IsNull() || campo.IsNull()) return chiave.IsNull() && campo.IsNull();
    // A numeric key compares as a float with a numeric or boolean field, so true matches 1.
    if (chiave.IsNumero() && (campo.IsNumero() || campo.tipo() == Variant::Tipo::Booleano))
        return campo.AsFloat() == chiave.AsFloat();
    if (chiave.tipo() == Variant::Tipo::Booleano) return campo.AsBoolean() == chiave.Booleano();
    if (chiave.tipo() == Variant::Tipo::DataOra || campo.tipo() == Variant::Tipo::DataOra)
        return campo.AsFloat() == chiave.AsFloat();
    std::string a = campo.AsString(), b = chiave.AsString();
    if (opzioni & loCaseInsensitive) {
        a = Minuscolo(a);
        b = Minuscolo(b);
    }
    // With loPartialKey the key only has to be a prefix, so "ab" matches "abc". Case folding, when
    // asked for, is applied first.
    if (opzioni & loPartialKey) return a.compare(0, b.size(), b) == 0;
    return a == b;
}

}  // namespace

bool TDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& valori, unsigned opzioni) {
    if (!Active()) return false;
    SoloAvanti("Locate");
    std::vector<int> colonne;
    // FieldByName throws on an unknown field name.
    for (const auto& nome : DividiCampi(keyFields)) colonne.push_back(FieldByName(nome)->Index());
    if (colonne.empty() || colonne.size() != valori.size())
        throw EDatabaseError("Locate: " + std::to_string(colonne.size()) + " fields and " +
                             std::to_string(valori.size()) + " values");
    // Pending edits are posted first, so the search also sees the row being edited.
    if (stato_ != TDataSetState::dsBrowse) Post();
    for (int r = 0; r < RecordCount(); ++r) {
        bool ok = true;
        for (std::size_t k = 0; ok && k < colonne.size(); ++k)
            ok = Corrisponde(righe_[r][colonne[k]], valori[k], opzioni);
        if (ok) {
            Sposta(r);
            return true;
        }
    }
    // When nothing matches, the position is left unchanged.
    return false;
}

void TDataSet::Edit() {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
    SoloAvanti("Edit");
    if (stato_ != TDataSetState::dsBrowse) return;
    // Editing an empty data set starts an insert instead.
    if (righe_.empty()) {
        Append();
        return;
    }
    // The edit works on a copy of the row. The row itself changes only on Post.
    buffer_ = righe_[pos_];
    cambiate_.assign(colonne_.size(), false);
    stato_ = TDataSetState::dsEdit;
}

void TDataSet::Append() {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
    SoloAvanti("Append");
    if (stato_ != TDataSetState::dsBrowse) Post();
    buffer_.assign(colonne_.size(), Variant());
    cambiate_.assign(colonne_.size(), false);
    stato_ = TDataSetState::dsInsert;
}

void TDataSet::Cancel() {
    if (stato_ != TDataSetState::dsEdit && stato_ != TDataSetState::dsInsert) return;
    buffer_.clear();
    cambiate_.clear();
    stato_ = TDataSetState::dsBrowse;
}

void TDataSet::Post() {
    if (stato_ != TDataSetState::dsEdit && stato_ != TDataSetState::dsInsert) return;
    const bool nuova = stato_ == TDataSetState::dsInsert;
    std::vector<Variant> riga = buffer_;
    if (readOnly_ && scrittore_) throw EDatabaseError("Cannot modify a read-only dataset");
    // The writer is called only for a new row or when at least one column was changed. It receives
    // nullptr as the old row for an insert. If it throws, the buffer and the mode are kept.
    if (scrittore_ && (nuova || std::find(cambiate_.begin(), cambiate_.end(), true) != cambiate_.end()))
        scrittore_->ScriviRiga(riga, nuova ? nullptr : &righe_[pos_], cambiate_);
    if (nuova) {
        righe_.push_back(std::move(riga));
        // An inserted row is always added at the end, and the position moves to it.
        pos_ = RecordCount() - 1;
    } else {
        righe_[pos_] = std::move(riga);
    }
    eof_ = bof_ = false;
    buffer_.clear();
    cambiate_.clear();
    stato_ = TDataSetState::dsBrowse;
}

TCampo* TDataSet::Field(int i) const {
    return i >= 0 && i < FieldCount() ? campi_[i].get() : nullptr;
}

TCampo* TDataSet::FindField(const std::string& nome) const {
    const std::string n = Minuscolo(nome);
    for (const auto& c : campi_)
        if (Minuscolo(c->FieldName()) == n) return c.get();
    return nullptr;
}

TCampo* TDataSet::FieldByName(const std::string& nome) const {
    TCampo* c = FindField(nome);
    if (!c) throw EDatabaseError("Field '" + nome + "' not found");
    return c;
}

Variant TDataSet::ValoreCorrente(int c) const {
    // The edit buffer takes precedence over the stored row and the cursor.
    if (stato_ == TDataSetState::dsEdit || stato_ == TDataSetState::dsInsert) return buffer_.at(c);
    if (cursore_) {
        // A cursor past its last row yields null, as does an empty or closed buffered data set.
        if (eof_) return Variant();
        return cursore_->Valore(c);
    }
    if (!Active() || righe_.empty()) return Variant();
    return righe_[pos_].at(c);
}

bool TDataSet::TestoDiretto(int c, std::string_view& testo) const {
    // Direct reads are tried only in browse mode on a cursor that has not reached the end.
    // Otherwise callers fall back to ValoreCorrente.
    return cursore_ && !eof_ && stato_ == TDataSetState::dsBrowse && cursore_->TestoDiretto(c, testo);
}

bool TDataSet::Nullo(int c) const {
    if (cursore_ && !eof_ && stato_ == TDataSetState::dsBrowse) return cursore_->Nullo(c);
    return ValoreCorrente(c).IsNull();
}

bool TDataSet::NumeroDiretto(int c, qr::NumeroColonna& numero) const {
    return cursore_ && !eof_ && stato_ == TDataSetState::dsBrowse && cursore_->NumeroDiretto(c, numero);
}

std::optional<double> TDataSet::Reale(int c) const {
    qr::NumeroColonna n;
    // The typed value from the cursor is used when it is available, and the Variant conversion is
    // used otherwise.
    if (NumeroDiretto(c, n)) {
        switch (n.tipo) {
            case qr::NumeroColonna::Tipo::Null: return std::nullopt;
            case qr::NumeroColonna::Tipo::Intero: return static_cast<double>(n.intero);
            case qr::NumeroColonna::Tipo::Reale: return n.reale;
        }
    }
    const Variant v = ValoreCorrente(c);
    if (v.IsNull()) return std::nullopt;
    return v.AsFloat();
}

std::optional<std::int64_t> TDataSet::Intero(int c) const {
    qr::NumeroColonna n;
    if (NumeroDiretto(c, n)) {
        switch (n.tipo) {
            case qr::NumeroColonna::Tipo::Null: return std::nullopt;
            case qr::NumeroColonna::Tipo::Intero: return n.intero;
            // A real value is converted through Variant, so it follows the same rule as AsInteger
            // below.
            case qr::NumeroColonna::Tipo::Reale: return Variant(n.reale).AsInteger();
        }
    }
    const Variant v = ValoreCorrente(c);
    if (v.IsNull()) return std::nullopt;
    return v.AsInteger();
}

std::string_view TDataSet::Testo(int c, std::string& appoggio) const {
    std::string_view testo;
    if (cursore_ && !eof_ && stato_ == TDataSetState::dsBrowse && cursore_->TestoONulloDiretto(c, testo))
        return testo;
    // A converted value is stored in appoggio, and the returned view points into it, so the view
    // stays valid only while appoggio is unchanged.
    appoggio = ValoreCorrente(c).AsString();
    return appoggio;
}

void TDataSet::ImpostaCorrente(int c, const Variant& v) {
    if (stato_ != TDataSetState::dsEdit && stato_ != TDataSetState::dsInsert)
        throw EDatabaseError("Dataset not in edit or insert mode");
    buffer_.at(c) = v;
    // The changed flag tells Post and the writer which columns to write.
    cambiate_.at(c) = true;
}

// ---- TLineeSQL ----

void TLineeSQL::Clear() {
    linee_.clear();
    testo_.clear();
}

void TLineeSQL::Add(const std::string& riga) {
    // testo_ holds the lines joined by "\n", kept in step with linee_.
    if (!linee_.empty()) testo_ += '\n';
    testo_ += riga;
    linee_.push_back(riga);
}

void TLineeSQL::SetText(const std::string& testo) {
    // Clear would otherwise empty the argument before it is read.
    if (&testo == &testo_) return;  // its own text: already cut
    Clear();
    std::size_t a = 0;
    while (a < testo.size()) {
        std::size_t b = testo.find('\n', a);
        if (b == std::string::npos) b = testo.size();
        std::string_view r(testo.data() + a, b - a);
        // One trailing "\r" is dropped from each line, and a final "\n" adds no empty line. For
        // example, "a\r\nb\n" gives {"a","b"}.
        if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
        Add(std::string(r));
        a = b + 1;
    }
}

}  // namespace sorvi
