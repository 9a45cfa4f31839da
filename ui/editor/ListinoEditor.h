// The list an editor page works on (the main list, or the auxiliary list
// under its table prefix in the same database) and the statement helpers its
// operations share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UnitQrListino.h"
#include "foundation/Variant.h"

namespace sorvi {

// One list shown in the editor. The connection is the editor's and outlives
// this record; the prefix names the tree tables (caratt, valori, legami,
// ragni, ragni2, OrdineCodici, gruppi) of an auxiliary list, empty for the
// main list, exactly as the tab tree reads them.
struct ListinoEditor {
    TBraskConnection* db = nullptr;
    std::string prefisso;
    int versione = 0;      // table version (opzioni.PathRec)
    int idPrimaria = 0;    // primary characteristic
    std::string fileCache; // value-path cache file; empty for none (and for the auxiliary list)

    // Checks the prefix ([A-Za-z0-9_]*): std::invalid_argument otherwise.
    ListinoEditor(TBraskConnection& conn, std::string prefisso, int versione, int idPrimaria,
                  std::string fileCache = {});
    // The prefixed name of a tree table.
    std::string T(const char* tabella) const { return prefisso + tabella; }
    // True while the connection is open.
    bool Connesso() const { return db && db->Connected(); }
};

// A new statement on db with the text and the parameters bound in order of
// appearance, opened. Throws EDatabaseError when it cannot run.
std::unique_ptr<TBraskQuery2> ApriQuery(TBraskConnection& db, const std::string& testo,
                                        const std::vector<Variant>& parametri = {});
// As ApriQuery, opened for one forward pass (rows read as Next moves, not buffered).
std::unique_ptr<TBraskQuery2> LeggiQuery(TBraskConnection& db, const std::string& testo,
                                         const std::vector<Variant>& parametri = {});
// Runs a statement without rows; a failure shows the statement layer's
// message when conMessaggio. Answers whether it ran.
bool EseguiQuery(TBraskConnection& db, const std::string& testo, const std::vector<Variant>& parametri,
                 bool conMessaggio);
// The first column of the first row, or nothing (no row, or Null).
std::optional<std::int64_t> PrimoIntero(TBraskConnection& db, const std::string& testo,
                                        const std::vector<Variant>& parametri = {});

// Texts of the editor's window (section "FormEdit") and messages ("MSG").
std::string TrForm(const std::string& testo);
std::string TrMsg(const std::string& testo);
// A text with each "%s" replaced in turn by the arguments.
std::string Riempi(std::string formato, const std::vector<std::string>& argomenti);

}  // namespace sorvi
