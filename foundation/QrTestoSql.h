// Statement text helpers shared by the SQLite and ODBC sides: placeholders
// and the column type of a declared type name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/UnitQrListino.h"

namespace sorvi::qr {

// The parameters of a statement in order of occurrence (":name" gives "name",
// "?" gives ""), outside literals, quoted names and comments; and the text with
// each of them replaced by "?"; and whether a ";" parts statements there.
struct ParametriSql {
    std::string testoPunti;
    std::vector<std::string> occorrenze;
    bool separatore = false;
};
ParametriSql ScansionaParametri(const std::string& sql);

// Hands out the values of a statement's placeholders in the order they occur:
// a named one by its name (any case), an unnamed one by taking the next
// positional value. nullptr when there is no value for it (bound as Null).
class AssegnaParametri {
public:
    explicit AssegnaParametri(const std::vector<ValoreParametro>& parametri);
    // nome without its ":" prefix; empty for "?".
    const ValoreParametro* Prossimo(const std::string& nome);

private:
    std::map<std::string, const ValoreParametro*> perNome_;
    std::vector<const ValoreParametro*> posizionali_;
    std::size_t prossimo_ = 0;
};

// The column type for a declared type name ("BIT", "DATETIME", "IMAGE", "INTEGER" ...).
TFieldType TipoDaDichiarato(const std::string& dichiarato);

}  // namespace sorvi::qr
