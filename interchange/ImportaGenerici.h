// The Excel import of generic links and the bulk update of compounds.
//
// The generic-links import reads the sheet "Generici": its first data row
// names characteristics of the group 'GENERICI', its second their values, and
// each later row a compound code with "X" under the values it takes. The old
// links of those characteristics are removed for the listed codes only (not
// for generic compounds), once per code before its first row; then every row
// adds the links it marks, so a code listed on several rows gets them all;
// flag "2" re-creates the compound row first.
//
// The bulk update reads a ";"-separated text file, one compound per line
// (code; description; filter; actions; connections; user texts 1 to 5), and
// writes the non-empty fields over existing rows.
//
// Both write the import log "sorvi.log" beside the file they read and run
// on the caller's thread.
#pragma once

#include <string>

#include "foundation/Avanzamento.h"
#include "interchange/ImportaExcel.h"

namespace sorvi {

class TDMMain;

// Imports the sheet "Generici" of nomeFileExcel into the list open in dm.
// TotaleImportati (also left in dm.TotaleImportati) counts the codes
// imported, DaImportare the codes read. A workbook that cannot be read, or
// headings that name no characteristic or value of 'GENERICI', import
// nothing and answer an error. Each code's row is one transaction, counted
// once committed (as the import of articles). With chiediLog the closing
// question offers the log.
EsitoImportazione ImportaExcelGenericiNew(TDMMain& dm, const std::string& nomeFileExcel, bool chiediLog = true,
                                          IAvanzamento& avanzamento = AvanzamentoCorrente());

// The code of the characteristic of group 'GENERICI' described descrizione; 0 when none.
int CercaCarattGenerica(TDMMain& dm, const std::string& descrizione);
// The code of value descrizione of characteristic caratt of group 'GENERICI'; 0 when none.
int CercaValoreGenerico(TDMMain& dm, int caratt, const std::string& descrizione);

// Updates the compounds named by nomeFile (UTF-8 when it starts with the
// UTF-8 signature, otherwise 7-bit text). Nothing happens when the file does
// not exist (answers success). Each line is one transaction; a line whose
// statements fail is logged and left out, and the run goes on; the answer is
// then an error naming how many lines and the log. Lines the list itself
// undoes (a full disk) are logged as lost and end the run by an exception. A
// cancellation stops before the next line.
Esito ImportaDati(TDMMain& dm, const std::string& nomeFile, IAvanzamento& avanzamento = AvanzamentoCorrente());

}  // namespace sorvi
