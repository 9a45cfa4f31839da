// The whole-list text import: a file in the export's layout read back into
// the open list. The characteristics section, when the file has one, rebuilds
// the list's tree; then each compound the file names replaces the list's
// compound of that code, in one transaction of its own. The import log
// "sorvi.log" is written anew beside the imported file.
//
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <string>

namespace sorvi {

class TDMMain;

// The extra ordering values Val2 to Val9 of an OrdineCodici row.
using TOrdinamentiExtra = std::array<int, 8>;

// The name of the import log, written in the folder of the imported file.
inline constexpr char FileLogImportazione[] = "sorvi.log";

// True when the file begins with the UTF-8 signature EF BB BF; false for any
// other start, a shorter file or a file that cannot be read.
bool IsFileUTF8(const std::string& nome);

// Reads the whole file: versione := -1 when it has no line, otherwise the
// number after "Versione_tabelle=" on its first line (0 when the first line
// is no version line or holds no number). Answers the number of lines that
// begin with "Progr=" (the compounds).
int LeggiVersioneFile(const std::string& nome, int& versione);

// Finds the characteristic described desCar and its value described desVal.
// False, nothing set, when the characteristic is missing; false with only
// codCar set when the value is missing; true with both set.
bool CercaCodiciDaDescrizione(TDMMain& dm, const std::string& desCar, const std::string& desVal, int& codCar,
                              int& codVal);

// Inserts one OrdineCodici row (Val2 to Val9 from altri from table version
// 17). Answers whether it went in; no message.
bool InserisciOrdinamento(TDMMain& dm, const std::string& cod, int valPri, int valSec, int ordine,
                          const TOrdinamentiExtra& altri);

// Imports nomeFile (UTF-8 path) into the list open in dm.
// - idLingua picks the ";"-part of descriptions (0: the first).
// - desDaDB takes compound descriptions from the article library where it
//   has one; soloNuovi leaves the list's existing compounds as they are.
// - imm_esterna has no effect.
// A missing file returns at once, silently. A file of another table version
// shows a message and changes nothing. dm.TotaleImportati counts the
// compounds that went in (their transaction committed).
// Each compound (from its "+Cod=" or "-Cod=" line to the next) is written in
// one transaction: when one of its statements fails, or one of its lines is
// malformed in a way that would store wrong data (a date that cannot be
// read), nothing of it is kept and the failure is logged. A malformed line
// that stores nothing (a link or number that is not one) is logged and
// skipped. Objects and versioned pictures go in after their compound.
// The log holds the date, "Listino : " alias, "Importazione file : " file,
// "Inizio inserimento ora : " time, the section lines, one line per compound,
// the failures, and "Fine inserimento ora : " time; it is 8-bit (system code
// page) with CR LF. A log or file that cannot be written or read ends the
// import with an exception (the log keeps what was written).
void ImportaTuttoUTF8(TDMMain& dm, const std::string& nomeFile, int idLingua, bool imm_esterna, bool desDaDB,
                      bool soloNuovi);

}  // namespace sorvi
