// The characteristics tree of a list rebuilt from the section of a whole-list
// text file: groups, characteristics, values, the nesting tables ragni and
// ragni2, the primary characteristic and the display attributes. Compounds
// and their links are not touched.
//
// Everything runs on the user-interface thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvi {

class TDMMain;

// A whole decimal number (blanks around it allowed) in valore; false, valore
// untouched, for anything else (empty, letters, beyond 32 bits).
bool LeggiIntero(std::string_view testo, int& valore);

// Replaces the tree of the list in dm with the section's lines (the values
// after "Grp=", "Car=", "Val=" and "Attributo="). When grp, car or val is
// empty nothing happens. Otherwise ragni2, ragni, attributi (version 11 and
// above), valori, caratt and gruppi are emptied; every value line goes in
// through AggVal with the order 1, 2, 3 ... of its line; then the nesting
// rows, the primary characteristic (";P", the last such line wins) and the
// attribute lines. idLingua picks the ";"-part of a characteristic's
// description. Failing inserts show the database layer's message and the
// rebuild goes on; an attribute line with an unknown column or a failing
// insert ends the attribute step.
void SistemaPriSecOrdNew(TDMMain& dm, const std::vector<std::string>& grp, const std::vector<std::string>& car,
                         const std::vector<std::string>& val, const std::vector<std::string>& attr, int idLingua);

// Inserts the group, characteristic and value of one value line, each only
// when its code is not in its table yet, the value with Ordine := ordine.
// A line whose codes are not whole numbers, whose characteristic has no line
// or no description, or whose description is empty is passed over: false.
// True when the line was carried through; ordine is then advanced by one.
bool AggVal(TDMMain& dm, const std::string& rigaVal, const std::vector<std::string>& grp,
            const std::vector<std::string>& car, int idLingua, int& ordine);

}  // namespace sorvi
