// The container's queries about one compound code: a field, the actions, the
// technical sheet, the picture (to a file or as a blob), an attached object,
// the command script (to a file, as a blob, or loaded into the host), the
// codes sharing a visible code, and the JSON dump of the tree.
//
// Each function is the body of one ISorviContainer slot, over the container's
// tab manager (nil while it has none: the neutral answer). Host texts come in
// as 8-bit (Windows-1252) and are compared as UTF-8 after conversion; text
// answers go back as 8-bit. Paths are the exception: their bytes cross the
// boundary unchanged, both ways (a file name handed in is opened as given; the
// sheet's file name is answered as the system spells it). A code is looked up as the container does
// (TGestore::CercaCodice with the codes of no tab), and a code whose list is
// not open answers the neutral result, except for the fields the tabs hold
// (queryListino, getAzioni). Buffers are host buffers without a size: at most
// DimensioneBufferHost (1025) bytes are written, the zero included, cut on a
// character boundary. Blobs are new with a count of 1 for the caller.
//
// They may throw (database errors are not caught): the container runs each
// through AlConfine and answers the neutral result named on each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sorvi/ItfSorvi.h"
#include "platform/Processi.h"

namespace sorvi {

class TCodMdl;
class TDMMain;
class TGestore;

namespace QueryCodice {

// What the container keeps for these queries between calls.
struct StatoContainerCodice {
    // The last GetCompostiCancelletto answer (8-bit); valid until the next call.
    std::string testoCancelletto;
};

// ---- Look-up --------------------------------------------------------------------

// The code cod (UTF-8, compared exactly) in the tabs, else in the lists'
// databases; nil without a manager or when found nowhere.
TCodMdl* CercaCodice(TGestore* g, const std::string& cod);
// The data module of the code's list when that list is open (a web list, or
// a connected database); nil otherwise. Owned by the manager.
TDMMain* ListinoAperto(TGestore& g, const TCodMdl& cm);

// ---- Slots ------------------------------------------------------------------------

// Slot 37 (neutral 0). The container calls GetSorviTreeExt(0) first, then this.
// 1 when the code exists in an open list. When its actions hold "E":
// CartellaTemp() + "sorvi.bdm" is deleted, the code's command script written
// to it (only in the created state) and the host asked to load it (CaricaBdm).
std::int32_t findCmpName(TGestore* g, const char* pCod);

// Slot 38 (neutral 0). Logs "{ getCompostoDB <code>  <path>"; 1 when the code
// exists in an open list, writing its script to path in the created state
// (ScriptComposti.h); 0 otherwise.
std::int32_t getCompostoDB(TGestore* g, const char* pCod, const char* path);

// Slot 39 (neutral 0; szValore is emptied before anything else). The value of
// field szCampo of the code into szValore, and 1; 0 when the code does not
// exist or no value was found. Names: the eleven technical fields, "User<n>"
// (n 1..5; any other fifth character gives "" and 1), "Filtro",
// "OkFiltroDaDll" ("SI"/"NO"), "SINO", "Azioni", "DescrEstesa" (in the host's
// language of the code's list when translated), "Attributo"; any other name
// is a characteristic's description, whose value for the code is read from the
// code's list (bound parameters; not for a web list or a list not open).
std::int32_t queryListino(TGestore* g, const char* szCod, const char* szCampo, char* szValore);

// Slot 42 (neutral 0). The code's technical sheet: type "lnk" gives
// "lnk:<stored text>"; any other type is written to CartellaTemp() +
// "scheda_sorvi." + the type (cleaned with PulisciNomeFile), whose full name
// goes to nomefile. 1 when a sheet was given; 0 for a missing or empty sheet,
// and for a type the system would run (NomeFileEseguibile), which is never written.
std::int32_t getSchedaTecnica(TGestore* g, const char* cod, char* nomefile);

// Slot 43 (neutral 0). The code's picture written to NomeFileOut: Tipo 0 as
// stored, any other Tipo drawn W x H as a Windows bitmap. Nothing for a code
// without a (readable) picture. Always 0.
std::int32_t getImmagineDB(TGestore* g, std::int32_t Tipo, const char* cod, const char* NomeFileOut,
                           std::int32_t W, std::int32_t H);

// Slot 44 (neutral 0). 1 when the code's list holds the object nome_oggetto.
// With a path_oggetto, an object of more than 10 bytes is written into that
// folder as PulisciNomeFile(codice + "_" + nome_oggetto + stored type) in the
// host's 8-bit bytes (the name the host looks for), so it never leaves it; an
// object the system would run is refused (0, nothing written).
std::int32_t getOggetto(TGestore* g, const char* codice, const char* nome_oggetto, const char* path_oggetto);

// Slot 45 (neutral 0). The code's actions into szRet and 1; 0 when the code
// does not exist (szRet untouched).
std::int32_t getAzioni(TGestore* g, const char* szCod, char* szRet);

// Slot 48 (neutral nullptr). The code's named command script as a text blob
// (UTF-16LE lines ending CR LF): the stored body, or the default creation
// script for an empty one. Needs neither the created state nor a file.
IBlob* getCompostoDBBlob(TGestore* g, const char* pCod);

// Slot 51 (neutral nullptr); slot 49 is getImmagineDBBlobTipo(g, 0, 0, 0, pCod).
// The code's picture as a binary blob (GetStreamCodice: Tipo 0 as stored, 1
// bitmap, 2 PNG, 3 the HTML-print picture); nullptr when there is none.
IBlob* getImmagineDBBlobTipo(TGestore* g, std::int32_t Tipo, std::int32_t H, std::int32_t W, const char* pCod);

// Slot 50 (neutral nullptr). The JSON dump of the tree (TGestore::ScriviGestJson)
// as a text blob; nullptr without a manager.
IBlob* GetSorviTreeJson(TGestore* g);

// Slot 60 (neutral ""). The codes of the tabs sharing the visible code
// codice_vis (optionally only those whose user field IdCampoUser equals
// valore_filtro), as 8-bit comma text kept in stato; "" without a manager.
// The answer points into stato and stays valid until the next call.
const char* GetCompostiCancelletto(TGestore* g, StatoContainerCodice& stato, const char* codice_vis,
                                   std::int32_t IdCampoUser, const char* valore_filtro);

// ---- Helpers -------------------------------------------------------------------------

// The comma text of a string list: items joined by ","; an item holding a
// blank (code 32 and below), a comma or a double quote is enclosed in double
// quotes with inner double quotes doubled.
std::string TestoVirgole(const std::vector<std::string>& voci);

// The executable-type test lives with the process helpers.
using ::sorvi::NomeFileEseguibile;

}  // namespace QueryCodice
}  // namespace sorvi
