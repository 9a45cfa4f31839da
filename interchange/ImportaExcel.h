// The Excel import of articles: the sheet "Articoli" of a workbook turned
// into compounds of the open list, each with its record, action letters,
// picture, a short body placing one host element, and links into a tree of
// up to five levels of characteristic values (values, lower characteristics
// and their group "CarattImportate" made as needed).
//
// Each row is written in one transaction: a row that fails leaves nothing of
// itself. Every notable event goes to the import log "sorvi.log" beside the
// workbook. Runs on the caller's thread.
#pragma once

#include <string>

#include "foundation/Avanzamento.h"

namespace sorvi {

class LogImportazione;
class TDMMain;

// What an Excel import answers: its outcome and its counts.
struct EsitoImportazione {
    Esito esito;
    int TotaleImportati = 0;  // rows written (articles, duplicates' links included) / codes imported (generics)
    int DaImportare = 0;      // rows or codes read that were to be imported
    int Duplicati = 0;        // codes met again in the same workbook
    int NonInseriti = 0;      // rows whose compound could not be written
    std::string fileLog;      // the import log written (empty when none was)
    bool mostrato = false;    // the failure was already shown to the user
};

// The options of the import of articles.
struct OpzioniImportaExcel {
    // Folder of the pictures named by c_immagine_sorvi; names ("\\" or "/" between
    // sub-folders) and extensions are matched without regard to case. Empty:
    // no picture is found (each one named is logged as not found).
    std::string pathImmagini;
    std::string extImmagini;   // extension added to picture names, without the dot (empty: names as they are)
    std::string azione;        // default action letters
    bool desDaDB = false;        // descriptions from the article library
    bool desDaDBLingua = false;  // also the per-language descriptions from it
    bool soloNuovi = false;      // skip the codes the list already holds
    // Ask at the end whether to show the log (Yes opens it with xdg-open).
    bool chiediLog = true;
};

// Imports the sheet "Articoli" of nomeFileExcel (UTF-8 path) into the list
// open in dm. dm.TotaleImportati gets the rows written (a duplicate code's
// row, which only links, included). A workbook that cannot be read, has no
// sheet "Articoli" or lacks the column c_articolo or c_archetipo imports
// nothing and answers an error (also shown in a box). Levels are read from
// the first down to the first empty one. A row that fails is undone whole,
// logged and counted in NonInseriti. A cancellation through avanzamento
// stops before the next row (the rows written stay). A row counts once
// committed: rows the list itself undoes (a full disk) are not counted, the
// log says how many, and the import ends with an error. The log ends with the
// summary; with chiediLog the closing question offers to open it.
EsitoImportazione ImportaExcel(TDMMain& dm, const std::string& nomeFileExcel, const OpzioniImportaExcel& opzioni,
                               IAvanzamento& avanzamento = AvanzamentoCorrente());

// A workbook or sheet an Excel import cannot read: the reason goes to the
// log, to esito (shown) and to an error box.
void CartellaIlleggibile(LogImportazione& log, EsitoImportazione& esito, const std::string& motivo);

// ---- Data-module steps of the import ------------------------------------------

// Inserts a composti row (DataCreazione := now without milliseconds from
// table version 13). False with err set when it fails.
bool InsComposto(TDMMain& dm, const std::string& cod, const std::string& model, const std::string& desRid,
                 const std::string& desEstesa, const std::string& fil, const std::string& filP4,
                 const std::string& filModal, const std::string& filEst, std::string& err);
// Adds the action letters to the compound's infcomp row (made with model "_"
// when missing); letters already there are not added twice. False with err
// set when it fails.
bool EditAzione(TDMMain& dm, const std::string& cod, const std::string& azione, std::string& err);
// Inserts an infcomp row. False with err set when it fails.
bool InsInfComp(TDMMain& dm, const std::string& cod, const std::string& model, const std::string& azioni,
                const std::string& connessioni, std::string& err);
// The code of the characteristic described descCaratPadre; -1 when none.
// Database errors reach the caller.
int GetIdxCarattFiglie(TDMMain& dm, const std::string& descCaratPadre);
// The characteristic under value codValore (ragni2); -1 when none. Database
// errors reach the caller.
int GetCarattFiglia(TDMMain& dm, int codValore);
// Makes the characteristic DescCarat in group idxGrpImp with the next free
// code; answers the code, -1 when it fails.
int CreaGruppoCarattFiglie(TDMMain& dm, const std::string& descCarat, int idxGrpImp);

}  // namespace sorvi
