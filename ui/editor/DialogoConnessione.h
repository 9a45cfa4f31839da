// The editor's own small connection dialog ("Carica listino ADO"): the kind
// of list and its fields, answered as a connection string.
#pragma once

#include <string>

class QWidget;

namespace sorvi::editor {

struct DatiConnessione {
    enum class Tipo { SQLite, SqlServer, Odbc } tipo = Tipo::SQLite;
    std::string file;       // SQLite
    std::string server;     // SQL Server
    std::string database;   // SQL Server
    std::string utente;     // SQL Server (empty: integrated security)
    std::string password;   // SQL Server
    std::string odbc;       // an ODBC connection string as typed (kind Odbc)
};

// What d lacks for its kind, or the field holding ";" (it would add fields
// to the string), as a message naming the field as the dialog shows it;
// empty when d is complete.
std::string DifettoConnessione(const DatiConnessione& d);
// The connection string of d; empty when d has a defect.
std::string ComponiConnessione(const DatiConnessione& d);

// Shows the dialog modally; the connection string, or empty when cancelled.
// An entry with a defect is told and the dialog stays.
std::string ChiediConnessione(QWidget* owner);

}  // namespace sorvi::editor
