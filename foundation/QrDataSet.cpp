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

void TCampo::SetValue(const Variant& v) { ds_.ImpostaCorrente(indice_, v); }

DataOra TCampo::AsDateTime() const {
    Variant v = Value();
    if (v.tipo() == Variant::Tipo::DataOra) return v.Data();
    if (v.tipo() == Variant::Tipo::Testo)
        if (auto d = qr::TestoInDataOra(v.Testo())) return *d;
    return DataOra{v.AsFloat()};
}

Blob TCampo::AsBytes() const {
    Variant v = Value();
    if (v.tipo() == Variant::Tipo::Blob) return v.Bytes();
    std::string s = v.AsString();
    return Blob(s.begin(), s.end());
}

// ---- TDataSet ----

void TDataSet::Apri(std::vector<ColonnaRisultato> colonne, std::vector<std::vector<Variant>> righe,
                    TScrittoreRighe* scrittore) {
    Chiudi();
    colonne_ = std::move(colonne);
    righe_ = std::move(righe);
    scrittore_ = scrittore;
    for (std::size_t i = 0; i < colonne_.size(); ++i)
        campi_.push_back(std::make_unique<TCampo>(*this, static_cast<int>(i), colonne_[i].nome, colonne_[i].tipo));
    stato_ = TDataSetState::dsBrowse;
    First();
}

void TDataSet::Chiudi() {
    stato_ = TDataSetState::dsInactive;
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
    if (stato_ == TDataSetState::dsEdit || stato_ == TDataSetState::dsInsert) Post();
    const int n = RecordCount();
    eof_ = bof_ = false;
    if (n == 0) {
        pos_ = 0;
        eof_ = bof_ = true;
        return;
    }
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
    Sposta(0);
    bof_ = true;
}

void TDataSet::Last() {
    if (!Active()) return;
    Sposta(RecordCount() - 1);
    eof_ = true;
}

void TDataSet::Next() {
    if (Active()) Sposta(pos_ + 1);
}

void TDataSet::Prior() {
    if (Active()) Sposta(pos_ - 1);
}

void TDataSet::MoveBy(int distanza) {
    if (Active() && distanza != 0) Sposta(pos_ + distanza);
}

namespace {

std::vector<std::string> DividiCampi(const std::string& s) {
    std::vector<std::string> r;
    std::size_t a = 0;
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
    if (chiave.IsNull() || campo.IsNull()) return chiave.IsNull() && campo.IsNull();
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
    if (opzioni & loPartialKey) return a.compare(0, b.size(), b) == 0;
    return a == b;
}

}  // namespace

bool TDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& valori, unsigned opzioni) {
    if (!Active()) return false;
    std::vector<int> colonne;
    for (const auto& nome : DividiCampi(keyFields)) colonne.push_back(FieldByName(nome)->Index());
    if (colonne.empty() || colonne.size() != valori.size())
        throw EDatabaseError("Locate: " + std::to_string(colonne.size()) + " fields and " +
                             std::to_string(valori.size()) + " values");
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
    return false;
}

void TDataSet::Edit() {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
    if (stato_ != TDataSetState::dsBrowse) return;
    if (righe_.empty()) {
        Append();
        return;
    }
    buffer_ = righe_[pos_];
    cambiate_.assign(colonne_.size(), false);
    stato_ = TDataSetState::dsEdit;
}

void TDataSet::Append() {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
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
    if (scrittore_ && (nuova || std::find(cambiate_.begin(), cambiate_.end(), true) != cambiate_.end()))
        scrittore_->ScriviRiga(riga, nuova ? nullptr : &righe_[pos_], cambiate_);
    if (nuova) {
        righe_.push_back(std::move(riga));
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
    if (stato_ == TDataSetState::dsEdit || stato_ == TDataSetState::dsInsert) return buffer_.at(c);
    if (!Active() || righe_.empty()) return Variant();
    return righe_[pos_].at(c);
}

void TDataSet::ImpostaCorrente(int c, const Variant& v) {
    if (stato_ != TDataSetState::dsEdit && stato_ != TDataSetState::dsInsert)
        throw EDatabaseError("Dataset not in edit or insert mode");
    buffer_.at(c) = v;
    cambiate_.at(c) = true;
}

// ---- TLineeSQL ----

void TLineeSQL::SetText(const std::string& testo) {
    linee_.clear();
    std::size_t a = 0;
    while (a < testo.size()) {
        std::size_t b = testo.find('\n', a);
        if (b == std::string::npos) b = testo.size();
        std::string r = testo.substr(a, b - a);
        if (!r.empty() && r.back() == '\r') r.pop_back();
        linee_.push_back(std::move(r));
        a = b + 1;
    }
}

std::string TLineeSQL::Text() const {
    std::string t;
    for (std::size_t i = 0; i < linee_.size(); ++i) {
        if (i) t += '\n';
        t += linee_[i];
    }
    return t;
}

namespace qr {

AssegnaParametri::AssegnaParametri(const std::vector<ValoreParametro>& parametri) {
    for (const auto& p : parametri) {
        if (p.nome.empty())
            posizionali_.push_back(&p);
        else
            perNome_.emplace(Minuscolo(p.nome), &p);
    }
}

const ValoreParametro* AssegnaParametri::Prossimo(const std::string& nome) {
    if (nome.empty()) {
        const ValoreParametro* p = prossimo_ < posizionali_.size() ? posizionali_[prossimo_] : nullptr;
        ++prossimo_;
        return p;
    }
    auto it = perNome_.find(Minuscolo(nome));
    return it != perNome_.end() ? it->second : nullptr;
}


ParametriSql ScansionaParametri(const std::string& sql) {
    ParametriSql r;
    const std::size_t n = sql.size();
    auto nomeCar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        // Literals, quoted names and comments are copied untouched.
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const char fine = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            while (j < n) {
                if (sql[j] == fine) {
                    if (fine != ']' && j + 1 < n && sql[j + 1] == fine) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
            r.testoPunti.append(sql, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            std::size_t j = sql.find('\n', i);
            j = j == std::string::npos ? n : j;
            r.testoPunti.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            std::size_t j = sql.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            r.testoPunti.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && nomeCar(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
            std::size_t j = i + 1;
            while (j < n && nomeCar(sql[j])) ++j;
            r.occorrenze.push_back(sql.substr(i + 1, j - i - 1));
            r.testoPunti += '?';
            i = j;
        } else if (c == '?') {
            r.occorrenze.emplace_back();
            r.testoPunti += '?';
            ++i;
        } else {
            r.testoPunti += c;
            ++i;
        }
    }
    return r;
}

TFieldType TipoDaDichiarato(const std::string& dichiarato) {
    const std::string d = Minuscolo(dichiarato);
    auto ha = [&](const char* s) { return d.find(s) != std::string::npos; };
    if (d.empty()) return ftUnknown;
    if (ha("bit") || ha("bool")) return ftBoolean;
    if (ha("date") || ha("time")) return ftDateTime;  // DATE, DATETIME, TIME, TIMESTAMP
    if (ha("blob") || ha("image") || ha("binary") || ha("object")) return ftBlob;
    if (ha("int")) return ftInteger;  // INTEGER, SMALLINT, BIGINT, TINYINT
    if (ha("float") || ha("real") || ha("double") || ha("numeric") || ha("decimal") || ha("money") ||
        ha("currency"))
        return ftFloat;
    if (ha("memo") || ha("text") || ha("clob")) return ftMemo;
    return ftString;
}

namespace {

// Days from 1970-01-01 of a civil date, and back.
long long GiorniDaCivile(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivileDaGiorni(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

constexpr long long kGiorniEpoca = -25569;  // 1899-12-30 from 1970-01-01
constexpr long long kMsGiorno = 86400000;

}  // namespace

PartiData ScomponiData(DataOra d) {
    // The integer part counts days; the fraction, taken unsigned, is the time.
    double giorno = std::trunc(d.giorni);
    long long ms = std::llround(std::fabs(d.giorni - giorno) * kMsGiorno);
    long long g = static_cast<long long>(giorno);
    if (ms >= kMsGiorno) {
        ms -= kMsGiorno;
        g += d.giorni < 0 ? -1 : 1;
    }
    PartiData p{};
    CivileDaGiorni(g + kGiorniEpoca, p.anno, p.mese, p.giorno);
    p.ora = static_cast<int>(ms / 3600000);
    p.minuto = static_cast<int>(ms / 60000 % 60);
    p.secondo = static_cast<int>(ms / 1000 % 60);
    p.milli = static_cast<int>(ms % 1000);
    return p;
}

DataOra ComponiData(const PartiData& p) {
    const long long g = GiorniDaCivile(p.anno, static_cast<unsigned>(p.mese), static_cast<unsigned>(p.giorno)) -
                        kGiorniEpoca;
    const double frazione =
        ((p.ora * 60.0 + p.minuto) * 60.0 + p.secondo + p.milli / 1000.0) / 86400.0;
    return DataOra{g < 0 ? static_cast<double>(g) - frazione : static_cast<double>(g) + frazione};
}

bool GiornoEsistente(int anno, int mese, int giorno) {
    if (anno < 1 || anno > 9999 || mese < 1 || mese > 12 || giorno < 1 || giorno > 31) return false;
    // A day past the month's end comes back as a day of the next month.
    int a = 0, m = 0, g = 0;
    CivileDaGiorni(GiorniDaCivile(anno, static_cast<unsigned>(mese), static_cast<unsigned>(giorno)), a, m, g);
    return a == anno && m == mese && g == giorno;
}

bool DataLeggibile(DataOra d) {
    // 0001-01-01 and 9999-12-31 as days since 1899-12-30.
    return std::isfinite(d.giorni) && d.giorni >= -693593.0 && d.giorni < 2958466.0;
}

std::string DataOraInTesto(DataOra d) {
    const PartiData p = ScomponiData(d);
    char buf[48];
    if (p.milli)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.anno, p.mese, p.giorno, p.ora,
                      p.minuto, p.secondo, p.milli);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.anno, p.mese, p.giorno, p.ora, p.minuto,
                      p.secondo);
    return buf;
}

std::optional<DataOra> TestoInDataOra(const std::string& s) {
    PartiData p{};
    p.anno = p.mese = p.giorno = 0;
    char sep = 0;
    double sec = 0;
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%lf", &p.anno, &p.mese, &p.giorno, &sep, &p.ora,
                        &p.minuto, &sec);
    if (n < 3) {
        // A time alone.
        p = PartiData{1899, 12, 30, 0, 0, 0, 0};
        if (std::sscanf(s.c_str(), "%2d:%2d:%lf", &p.ora, &p.minuto, &sec) < 2) return std::nullopt;
    } else if (n != 3 && n < 6) {
        return std::nullopt;
    }
    if ((n >= 3 && !GiornoEsistente(p.anno, p.mese, p.giorno)) || p.ora < 0 || p.ora > 23 || p.minuto < 0 ||
        p.minuto > 59 || sec < 0 || sec >= 61)
        return std::nullopt;
    const long long ms = std::llround(sec * 1000);
    p.secondo = static_cast<int>(ms / 1000);
    p.milli = static_cast<int>(ms % 1000);
    return ComponiData(p);
}

}  // namespace qr

}  // namespace sorvi
