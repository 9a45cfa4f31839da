// The one value type of database columns, parameters and host values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sorvi {

// A date-time as the platform keeps it: days since 1899-12-30, with the time
// of day as the fraction.
struct DataOra {
    double giorni = 0;
    bool operator==(const DataOra&) const = default;
};

using Blob = std::vector<std::uint8_t>;

class Variant {
public:
    enum class Tipo { Null, Booleano, Intero, Reale, DataOra, Testo, Blob };

    Variant() = default;  // Null
    Variant(std::nullptr_t) {}
    Variant(bool b) : v_(b) {}
    Variant(int i) : v_(static_cast<std::int64_t>(i)) {}
    Variant(std::int64_t i) : v_(i) {}
    Variant(double d) : v_(d) {}
    Variant(DataOra d) : v_(d) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(const char* s) : v_(std::string(s)) {}
    Variant(sorvi::Blob b) : v_(std::move(b)) {}

    Tipo tipo() const { return static_cast<Tipo>(v_.index()); }
    bool IsNull() const { return tipo() == Tipo::Null; }
    bool IsNumero() const { return tipo() == Tipo::Intero || tipo() == Tipo::Reale; }

    // Exact accessors: throw std::bad_variant_access on another kind.
    bool Booleano() const { return std::get<bool>(v_); }
    std::int64_t Intero() const { return std::get<std::int64_t>(v_); }
    double Reale() const { return std::get<double>(v_); }
    sorvi::DataOra Data() const { return std::get<sorvi::DataOra>(v_); }
    const std::string& Testo() const { return std::get<std::string>(v_); }
    const sorvi::Blob& Bytes() const { return std::get<sorvi::Blob>(v_); }

    // Converting readers, as the platform's field accessors convert:
    // Null gives 0 / "" / false; texts are parsed; a blob reads as its bytes.
    std::int64_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    std::string AsString() const;  // "." as decimal separator; booleans "True"/"False"

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, sorvi::DataOra, std::string, sorvi::Blob> v_;
};

// DataOra <-> "YYYY-MM-DD HH:MM:SS[.zzz]" (nothing when the text is no date).
std::string DataOraInTesto(DataOra d);
std::optional<DataOra> TestoInDataOra(const std::string& s);
// Calendar parts of a DataOra and back.
struct PartiData {
    int anno, mese, giorno, ora, minuto, secondo, milli;
};
PartiData ScomponiData(DataOra d);
DataOra ComponiData(const PartiData& p);
// True when giorno/mese/anno is a day of the calendar (31/02 and 29/02 of a
// common year are not), with the year from 1 to 9999.
bool GiornoEsistente(int anno, int mese, int giorno);
// True when d lies between the years 1 and 9999 (so its parts can be read).
bool DataLeggibile(DataOra d);

}  // namespace sorvi
