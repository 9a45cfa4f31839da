// The whole-list text import: a file in the export's layout read back into
// the open list. The characteristics section, when the file has one, rebuilds
// the list's tree in one transaction; then each compound the file names
// replaces the list's compound of that code, whole or not at all. The import
// log "sorvi.log" is written anew beside the imported file.
//
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "foundation/Avanzamento.h"
#include "foundation/LimiteCodice.h"

namespace sorvi {

class TDMMain;

// The extra ordering values Val2 to Val9 of an OrdineCodici row.
using TOrdinamentiExtra = std::array<int, 8>;

// The name of the import log, written in the folder of the imported file.
inline constexpr char FileLogImportazione[] = "sorvi.log";

// The longest code and the longest other field (a description, a filter, a
// technical value) a text import stores: a block holding a longer one is
// refused whole, with a log line naming its line.
inline constexpr std::size_t MassimoCodiceImportato = LunghezzaMassimaCodice;  // characters, LimiteCodice.h
inline constexpr std::size_t MassimoCampoImportato = 8192;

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

// What an import answers: its outcome, and the compounds that really went in
// (their blocks committed; deletions not counted).
struct EsitoImportazioneTesto : Esito {
    int importati = 0;
    bool mostrato = false;  // the failure was already shown to the user
};

// Imports nomeFile (UTF-8 path) into the list open in dm.
// - idLingua picks the ";"-part of descriptions (0: the first).
// - desDaDB takes compound descriptions from the article library where it
//   has one; soloNuovi leaves the list's existing compounds as they are.
// - imm_esterna has no effect.
// Refused before anything changes, with Errore: a missing file (silently); a
// file of another table version, a characteristics section that the file
// ends in (no separator line after it), or a tree rebuild that fails (rolled
// back, the old tree kept, the database's reason given): these three show
// their message and log it. A value line whose characteristic the section
// lacks is passed over with a log line.
// dm.TotaleImportati counts the compounds that went in (their transaction
// committed). A commit that fails, a failure after which the list itself
// undid its open transaction (a full disk), or an undo of a compound that
// fails ends the import with Errore naming the step that failed with the
// database's reason (and the undo's, when that failed too): the compounds not
// yet committed are logged as lost and not counted.
// Each "*=*" line of a block replaces what the block wrote before it.
// Each compound block (from its "+Cod=" or "-Cod=" line to its separator
// line) is written whole or not at all (a savepoint inside a transaction
// committed every few thousand compounds on a SQLite list, a transaction of
// its own on other lists; on a SQLite list a code it does not hold takes no
// savepoint, its rows being deleted again when its block fails): when one
// of its statements fails, one
// of its lines is malformed in a way that would store wrong data (a date that
// cannot be read: a day that does not exist included), or the block never
// reaches its separator (the next "+Cod=" or "-Cod=", or the end of the file,
// comes first), nothing of it is kept and the failure is logged. A malformed
// line that stores nothing (a link or number that is not one) is logged and
// skipped; a link or ordering line repeating a row of the compound is
// ignored with a log line. Objects and versioned pictures go in after their
// compound; a versioned picture's file may carry the type after a doubled
// dot (X_V2..png is version V2). An empty "DataCreazione=" stores no date.
// A line longer than LunghezzaMassimaRiga is never held whole: in the
// characteristics section it refuses the import, in a block it fails the
// block. An empty code, a code longer than MassimoCodiceImportato, or one
// holding a control character (a NUL among them), refuses its block; a
// longer field than MassimoCampoImportato fails it (the value of a key the
// import does not read is not measured); both are logged with the line's
// number.
// Lines: a UTF-8 file's bytes that are not UTF-8 become "?"; in a file whose
// lines end with CR LF a lone CR or LF belongs to the field it stands in and
// becomes a blank; both are logged with the line's number.
// Failures and refusals of one kind are logged a number of times, then
// counted (LogImportazione::Riga with a kind).
// Progress goes to avanzamento (Fine at the end, also on failure); when it
// answers Annullato the import stops between two compounds (Annullato, with
// what went in so far). A log or file that cannot be written or read ends the
// import: Errore with its text (the log keeps what was written).
// The log holds the date, "Listino : " alias, "Importazione file : " file,
// "Inizio inserimento ora : " time, the section lines, one line per compound,
// the failures, and "Fine inserimento ora : " time; it is 8-bit (system code
// page) with CR LF.
EsitoImportazioneTesto ImportaTuttoUTF8(TDMMain& dm, const std::string& nomeFile, int idLingua, bool imm_esterna,
                                   bool desDaDB, bool soloNuovi, IAvanzamento& avanzamento = AvanzamentoCorrente());

}  // namespace sorvi
