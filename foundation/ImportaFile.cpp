// Objects and pictures imported from files into a list.
#include "foundation/ImportaFile.h"
#include "platform/FileEsterno.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"
#include "platform/FileEsterno.h"

namespace sorvi {

namespace fs = std::filesystem;

namespace {

// The largest file read as an object or a picture of a list.
constexpr std::size_t LimiteFileImportato = std::size_t{512} << 20;

}  // namespace

namespace importa {

// A new statement of the lines righe with its named parameters bound.
std::unique_ptr<TBraskQuery2> Statement(TDMMain& dm, const std::vector<std::string>& righe,
                                        const std::vector<std::pair<std::string, Variant>>& parametri) {
    // The statement belongs to the returned pointer; the lines are added in order, then the
    // parameters are bound.
    auto q = dm.GetQuery();
    if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
    for (const std::string& r : righe) q->SQL()->Add(r);
    for (const auto& [nome, valore] : parametri) q->SetParamByName(nome, valore);
    return q;
}

// Runs a statement without rows; a failure throws, saying why.
void Esegui(TBraskQuery2& q) {
    std::string motivo;
    // motivo is filled by EseguiSQL and goes into the message together with the statement text.
    if (!q.EseguiSQL(false, &motivo)) throw EDatabaseError(IstruzioneNonEseguita(q.SQL()->Text(), motivo));
}

// The whole file as bytes; throws when it cannot be read.
std::string LeggiFile(const std::string& file) { return LeggiFileEsterno(file, LimiteFileImportato); }

Blob ComeBlob(const std::string& dati) { return Blob(dati.begin(), dati.end()); }

bool FileEsiste(const std::string& file) {
    std::error_code ec;
    // The error_code overload turns a path that cannot be examined into false instead of an
    // exception. An empty name answers false without touching the file system.
    return !file.empty() && fs::is_regular_file(file, ec);
}

// The file's extension with its dot ("" when none).
std::string Estensione(const std::string& file) { return fs::path(file).extension().string(); }

}  // namespace importa

using namespace importa;

// ---- Objects and pictures from files ------------------------------------------------

namespace {

// The whole file, or false with errore set.
bool LeggiPerImportare(const std::string& file, std::string& dati, std::string& errore) {
    if (!FileEsiste(file)) {
        // The fixed text lets callers recognise a missing file by comparing errore with
        // ErroreFileNonPresente.
        errore = ErroreFileNonPresente;
        return false;
    }
    try {
        dati = LeggiFile(file);
        return true;
    } catch (const std::exception& e) {
        // A read failure becomes the message in errore; nothing is thrown to the caller.
        errore = e.what();
        return false;
    }
}

}  // namespace

bool ImportaOggetto(TDMMain& dm, const std::string& codice, const std::string& nome, const std::string& file,
                    std::string& errore) {
    std::string dati;
    // The stored-content overload runs only after the file was read.
    return LeggiPerImportare(file, dati, errore) && ImportaOggetto(dm, codice, nome, file, dati, errore);
}

bool ImportaOggetto(TDMMain& dm, const std::string& codice, const std::string& nome, const std::string& file,
                    const std::string& contenuto, std::string& errore) {
    try {
        // Checked before the delete, so a missing insert statement leaves the old object
        // untouched.
        if (!dm.QueryInsertOggetto) throw EDatabaseError("Listino non connesso");
        const Blob dati = ComeBlob(contenuto);
        // Delete and insert together: a failed insert keeps the old object.
        TransazioneConnessione t(dm.GetDatabase());
        Esegui(*Statement(dm, {"delete from oggetti where Codice=:Codice and NomeOggetto=:NomeOggetto"},
                          {{"Codice", codice}, {"NomeOggetto", nome}}));
        TBraskQuery2& q = *dm.QueryInsertOggetto;
        // QueryInsertOggetto lives on dm and is reused across calls, so it is closed before being
        // bound again.
        q.Close();
        q.SetParamByName("Codice", codice);
        q.SetParamByName("Modello", "_");
        q.SetParamByName("NomeOggetto", nome);
        // The extension keeps its dot: "manuale.pdf" gives ".pdf".
        q.SetParamByName("TipoOggetto", Estensione(file));
        q.SetParamByName("Oggetto", dati, ftBlob);
        Esegui(q);
        // Confirmed only after both the delete and the insert have run.
        t.Conferma();
        return true;
    } catch (const std::exception& e) {
        errore = e.what();
        return false;
    }
}

bool ImportaImmagine(TDMMain& dm, const std::string& codice, const std::string& versione, const std::string& file,
                     std::string& errore) {
    std::string dati;
    return LeggiPerImportare(file, dati, errore) && ImportaImmagine(dm, codice, versione, file, dati, errore);
}

bool ImportaImmagine(TDMMain& dm, const std::string& codice, const std::string& versione, const std::string& file,
                     const std::string& contenuto, std::string& errore) {
    try {
        const Blob dati = ComeBlob(contenuto);
        TransazioneConnessione t(dm.GetDatabase());
        Esegui(*Statement(dm, {"delete from immagini where Codice=:Codice and Versione=:Versione"},
                          {{"Codice", codice}, {"Versione", versione}}));
        Esegui(*Statement(dm,
                          {"insert into immagini (Codice, Versione, TipoImmagine, Immagine)",
                           " values (:Codice, :Versione, :TipoImmagine, :Immagine)"},
                          {{"Codice", codice}, {"Versione", versione}, {"TipoImmagine", Estensione(file)},
                           {"Immagine", dati}}));
        t.Conferma();
        return true;
    } catch (const std::exception& e) {
        errore = e.what();
        return false;
    }
}

bool ImportaImmagineDaFile(TBraskQuery2& Q, const std::string& file, const std::string& codice,
                           const std::string& versione) {
    std::string dati;
    try {
        // Any read failure answers false, with no message.
        dati = LeggiFile(file);
    } catch (const std::exception&) {
        return false;
    }
    return ImportaImmagineDaFile(Q, file, codice, versione, dati);
}

bool ImportaImmagineDaFile(TBraskQuery2& Q, const std::string& file, const std::string& codice,
                           const std::string& versione, const std::string& contenuto) {
    if (!Q.SQL()) return false;
    try {
        std::string cod = codice, ver = versione;
        // With no code given, "ABC_2.jpg" yields code ABC and version field "2.jpg", which the
        // next steps cut to "2".
        if (cod.empty()) {
            // A name in 8-bit letters must still find its compound.
            const std::string nome = TestoDaByte(fs::path(file).filename().string());
            cod = EstraiCampo("_", nome, 1);
            ver = EstraiCampo("_", nome, 2);
            // A version field without a dot is kept whole, since find then answers npos.
            ver = ver.substr(0, ver.find('.'));
            if (cod.empty() || ver.empty()) return false;
            Q.Close();
            Q.ClearParams();
            Q.SQL()->SetText("select Codice from composti where Codice=:Codice");
            Q.SetParamByName("Codice", cod);
            // A false answer stops the import before anything is deleted.
            if (!Q.preparaQuery0()) return false;
        }
        const std::string est = TestoDaByte(Estensione(file));
        const Blob dati = ComeBlob(contenuto);
        // Delete and insert together: a failed insert keeps the old picture.
        TransazioneConnessione t(Q.Connessione());
        // Closing and clearing the parameters before each new text stops values from the lookup or
        // the delete from staying bound.
        Q.Close();
        Q.ClearParams();
        Q.SQL()->SetText("delete from immagini where Codice=:Codice and Versione=:Versione");
        Q.SetParamByName("Codice", cod);
        Q.SetParamByName("Versione", ver);
        // A failed delete returns before Conferma, so the transaction is never confirmed.
        if (!Q.EseguiSQL(false)) return false;
        Q.Close();
        Q.ClearParams();
        Q.SQL()->Clear();
        Q.SQL()->Add("insert into immagini (Codice, Versione, TipoImmagine, Immagine)");
        Q.SQL()->Add(" values (:Codice, :Versione, :TipoImmagine, :Immagine)");
        Q.SetParamByName("Codice", cod);
        Q.SetParamByName("Versione", ver);
        // The dot is dropped: ".jpg" becomes "jpg"; a name without an extension stores an empty
        // type.
        Q.SetParamByName("TipoImmagine", est.empty() ? est : est.substr(1));
        Q.SetParamByName("Immagine", dati, ftBlob);
        if (!Q.EseguiSQL(false)) return false;
        t.Conferma();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace sorvi
