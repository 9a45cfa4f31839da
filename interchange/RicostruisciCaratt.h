// The characteristics tree of a list rebuilt from the section of a whole-list
// text file: groups, characteristics, values, the nesting tables ragni and
// ragni2, the primary characteristic and the display attributes. Compounds
// and their links are not touched.
//
// Everything runs on the user-interface thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Avanzamento.h"
#include "interchange/LogImportazione.h"

namespace sorvi {

class TDMMain;

// A whole decimal number (blanks around it allowed) in valore; false, valore
// untouched, for anything else (empty, letters, beyond 32 bits).
bool LeggiIntero(std::string_view testo, int& valore);

// Replaces the tree of the list in dm with the section's lines (the values
// after "Grp=", "Car=", "Val=" and "Attributo="). When any of grp, car and
// val is empty, nothing happens (Ok). Otherwise, in one transaction:
// ragni2, ragni, attributi (version 11 and above), valori, caratt and gruppi
// are emptied; every value line goes in through AggVal with the order 1, 2,
// 3 ... of its line (a value line whose characteristic has no "Car=" line
// is passed over and named in log); then the nesting rows, the primary
// characteristic (";P", the last such line wins) and the attribute lines.
// idLingua picks the ";"-part of a characteristic's description. A statement
// that fails rolls everything back (the old tree stays): Errore with the
// statement and the database's reason. An attribute line that cannot go in
// (an unknown column, a failing insert) is passed to log with the reason,
// and the lines after it go on.
Esito SistemaPriSecOrdNew(TDMMain& dm, const std::vector<std::string>& grp, const std::vector<std::string>& car,
                          const std::vector<std::string>& val, const std::vector<std::string>& attr, int idLingua,
                          const NotaLog& log = {});

// Inserts the group, characteristic and value of one value line, each only
// when its code is not in its table yet, the value with Ordine := ordine.
// A line whose codes are not whole numbers, whose characteristic has no line
// or no description, or whose description is empty is passed over: false.
// True when the line was carried through; ordine is then advanced by one.
// A failing statement throws EDatabaseError.
bool AggVal(TDMMain& dm, const std::string& rigaVal, const std::vector<std::string>& grp,
            const std::vector<std::string>& car, int idLingua, int& ordine);

}  // namespace sorvi
