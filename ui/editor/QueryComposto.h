// The statements of the codes list and of the compound record, decided by
// the table version of the list: plain functions and one planner, tested
// without widgets. Outside text (codes, search text) only ever enters a
// statement as a bound parameter; prefixes are checked by the data module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/UnitQrListino.h"
#include "foundation/Variant.h"

namespace sorvi::editor {

// ---- Version gates ----------------------------------------------------------------

// What a list of one table version shows of the record and the lower pages.
struct GatesVersione {
    bool dataCreazione;      // row "Data Creazione" (from 13)
    bool radice;             // row "Radice", composti.Generico (from 18)
    bool immaginiVersione;   // page "Immagini Versione" (from 19)
    bool righeRadice;        // rows "Ordine misure", "Default 1..3" (from 23)
    bool attributi;          // row "Attributi" (from 11)
    bool etichetteGenerici;  // page "Etichette Generici" (from 21)
};
GatesVersione GatesPerVersione(int versione);

// ---- Statements -----------------------------------------------------------------------

// A statement with its parameters by name.
struct Istruzione {
    std::string sql;
    struct Parametro {
        std::string nome;
        Variant valore;
        TFieldType tipo = ftUnknown;
    };
    std::vector<Parametro> parametri;
};

// The compound-data statement (parameter :Codice): the composti columns
// first, then the infcomp group from Azioni, then the infaus group from
// CodProduttore; the key columns all begin with "Codice".
std::string TestoDatiComposto(int versione);

// The codes of the tab reached by percorso (value ids from the top down),
// in the stored order and then by code; columns Codice, DescrEstesa, Attributo.
std::string TestoCodiciLinguetta(const std::vector<std::int32_t>& percorso, int versione, const std::string& prefisso);

// The search of the codes list.
enum class CampoRicerca { Codice, Descrizione, Filtro, Azioni, Archetipo };
struct Ricerca {
    std::string testo;
    CampoRicerca campo = CampoRicerca::Codice;
    bool uguale = false;   // "equal" mode (else "like")
    bool negata = false;   // codes that do NOT match
    bool sqlServer = false;
};
// The search statement with its text bound as :Valore. In "like" mode "*"
// becomes "%" and a text without "%" is searched anywhere.
Istruzione IstruzioneRicerca(const Ricerca& r, int versione);

// The codes no tab shows: no label of the primary characteristic.
std::string TestoCodiciInvisibili(const std::string& prefisso, int idPrimaria);

// ---- Write-back ------------------------------------------------------------------------

// One column of the record buffer, in the compound-data statement's order.
struct ColonnaRecord {
    std::string nome;
    Variant valore;
    TFieldType tipo = ftUnknown;
    bool cambiata = true;  // the user changed it: only such columns are written
};

// Decides the statements that write a record back: one update per table
// group (composti, infcomp from "Azioni", infaus from "CodProduttore"), each
// holding the group's changed columns, a column the user emptied as Null;
// key columns (names starting "Codice") are never written, "Generico" only
// above version 17, and a group with nothing to write gives no statement.
// SchedaTecnica goes as formatted text when TipoSchedaTecnica is "lnk", as a
// blob otherwise.
class TPianoScrittura {
public:
    static std::vector<Istruzione> Pianifica(const std::vector<ColonnaRecord>& colonne, const std::string& codice,
                                             int versione);
};

// False for an empty code, one holding " * , : < > ? or backslash, or one
// past the limit of code lengths (LimiteCodice.h).
bool CodiceValido(const std::string& codice);

}  // namespace sorvi::editor
