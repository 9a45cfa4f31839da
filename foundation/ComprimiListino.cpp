#include "foundation/ComprimiListino.h"

#include <memory>
#include <stdexcept>

#include "foundation/UnitQrListino.h"

namespace sorvi {

EsitoCompressione ComprimiListinoSQLite(const std::string& file, std::string& messaggio) {
    if (file.rfind("\\\\", 0) == 0 || file.rfind("//", 0) == 0) {
        messaggio = "Listino di rete: compressione non eseguita";
        return EsitoCompressione::FileDiRete;
    }
    try {
        // The list's own connection: its statements run under the list's bounds.
        TBraskConnection db(false);
        db.SettaSenzaMessaggi(true);
        db.SetConnectionString("Provider=sqlite;Database=" + file);
        if (!db.ConnettiConProvider()) throw std::runtime_error(db.UltimoErrore());
        std::unique_ptr<TBraskQuery2> q = db.GetQuery();
        q->SQL()->SetText("PRAGMA integrity_check");
        q->Open();
        messaggio.clear();
        for (; !q->Eof(); q->Next()) messaggio += (messaggio.empty() ? "" : "\n") + q->DataSet()->Field(0)->AsString();
        q->Close();
        if (messaggio != "ok") return EsitoCompressione::IntegritaFallita;
        // In place, in SQLite's own transaction: the file stays the one that
        // other connections (the host's lists) hold, with its mode and links;
        // while one of them reads, the compaction fails instead.
        q->SQL()->SetText("VACUUM");
        std::string errore;
        if (!q->EseguiSQL(false, &errore)) throw std::runtime_error(errore);
        return EsitoCompressione::Fatto;
    } catch (const std::exception& e) {
        messaggio = e.what();
        return EsitoCompressione::Errore;
    }
}

}  // namespace sorvi
