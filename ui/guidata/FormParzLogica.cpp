/*
 * Implements the guided window's tasks on a data module that SettaConnString opens into dm_; until
 * it connects, most tasks return Annullato without doing anything. Each task checks its input,
 * showing a warning through NonFatto when something is missing. It then runs the work inside
 * Protetto, which turns a thrown exception into an error box through Fallita. Text and Excel
 * imports leave a summary line in risultato_. The Excel tasks also record in campo_ which field
 * was at fault. Excel and data-update work goes through the callables in excel, and
 * OperazioniExcelPredefinite builds a set of them that forwards to the library functions.
 */
#include "ui/guidata/FormParzLogica.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/ConvertiSQLite.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaGenerici.h"
#include "interchange/ImportaTesto.h"
#include "platform/CartellaTemp.h"
#include "platform/Dialoghi.h"
#include "platform/FileAtomico.h"
#include "platform/Processi.h"

namespace fs = std::filesystem;

namespace sorvi {

namespace {

// True when nome names an existing regular file.
bool EsisteFile(const std::string& nome) {
    // The error_code overload makes a path that cannot be checked read as false instead of
    // throwing.
    std::error_code ec;
    return !nome.empty() && fs::is_regular_file(nome, ec);
}

// A message box of the window: the product's caption, unless the window's opening gives its own.
void Mostra(const std::string& testo, IconaDialogo icona = IconaDialogo::Informazione,
            const std::string& titolo = TitoloProdotto) {
    Dialoghi().Messaggio(titolo, testo, icona, Pulsanti::Ok);
}

// Writes the lines, each ended by CR LF, into file at once (FileAtomico.h), so
// that no reader ever sees half a script. Throws std::runtime_error when it cannot.
void ScriviRighe(const std::string& file, const std::vector<std::string>& righe) {
    // Every line gets its own ending, the last included: {"a","b"} becomes "a\r\nb\r\n".
    std::string testo;
    for (const auto& r : righe) testo += r + "\r\n";
    try {
        SostituisciFile(file, testo);
    } catch (const std::system_error&) {
        throw std::runtime_error("Impossibile scrivere il file " + file);
    }
}

}  // namespace

// The three lambdas adapt the library calls to OperazioniExcelParz in positional order: Excel
// import, generics import, data update.
OperazioniExcelParz OperazioniExcelPredefinite() {
    return {[](TDMMain& dm, const std::string& file, const OpzioniImportaExcel& o, IAvanzamento& a) {
                return sorvi::ImportaExcel(dm, file, o, a);
            },
            [](TDMMain& dm, const std::string& file, bool chiediLog, IAvanzamento& a) {
                return ImportaExcelGenericiNew(dm, file, chiediLog, a);
            },
            [](TDMMain& dm, const std::string& file, IAvanzamento& a) { return ImportaDati(dm, file, a); }};
}

// apriDocumento can be replaced or cleared, because AggiornaStruttura calls it only when set.
// avanzamento_ is held by reference and must outlive the object.
TLogicaParz::TLogicaParz(IAvanzamento& avanzamento) : apriDocumento(ApriDocumento), avanzamento_(avanzamento) {}

TLogicaParz::~TLogicaParz() = default;

// ---- Opening ----------------------------------------------------------------------

bool TLogicaParz::SettaConnString(const std::string& conn) {
    // Each call drops any previous module and starts a fresh one; the string is kept even when the
    // connection then fails.
    connString_ = conn;
    dm_ = std::make_unique<TDMMain>();
    try {
        dm_->SettaReadOnly(false);
        dm_->SettaConnessione(conn, 0);
        // A false return is turned into an exception so both kinds of failure take the same log,
        // box and disconnect path.
        if (!dm_->Connetti()) throw std::runtime_error("Listino Elettronico: Connessione fallita");
        return true;
    } catch (const std::exception& e) {
        LogHost(std::string("Apertura listino fallita ") + e.what());
        Mostra(std::string("Apertura listino fallita caricando AliasListino\r\n") + e.what(), IconaDialogo::Errore,
               "Sorviatore");
        // dm_ stays allocated but disconnected, so Connesso is false and the tasks that check
        // Pronto return Annullato.
        dm_->DisConnetti();
        return false;
    }
}

bool TLogicaParz::Connesso() const { return dm_ && dm_->GetDatabase().Connected(); }

bool TLogicaParz::Pronto() const { return Connesso(); }

// Without a module this gives 0, so TestoVersione reads "Versione attuale 0".
int TLogicaParz::VersioneTabelle() const { return dm_ ? dm_->GetVersioneTabelle() : 0; }

bool TLogicaParz::PaginaGenericiVisibile() const { return dm_ && dm_->IsGenericiEnabled(); }

bool TLogicaParz::PaginaImmaginiVersioneVisibile() const { return dm_ && dm_->IsImmaginiVersione(); }

std::string TLogicaParz::TestoAggiorna() {
    return "Effettua aggiornamento alla versione " + std::to_string(VersioneTabelleProgramma);
}

std::string TLogicaParz::TestoVersione() const { return "Versione attuale " + std::to_string(VersioneTabelle()); }

std::string TLogicaParz::DescrizioneEsportazione() {
    return TraduciTesto("MSG", "Crea file di testo che permette una completa ricostruzione del listino.");
}

// Logs the text, shows it as an error box and returns it as an Errore, so callers can just return
// this.
Esito TLogicaParz::Fallita(const std::string& testo) {
    LogHost(testo);
    Mostra(testo, IconaDialogo::Errore);
    return Esito::Errore(testo);
}

// totale writes the import total into risultato_ after the work. The Excel tasks pass true, while
// Importa passes false because it calls RisultatoImportazione itself with the restore flag.
Esito TLogicaParz::Protetto(const std::function<Esito()>& lavoro, bool totale) {
    Esito esito = Esito::Ok();
    try {
        esito = lavoro();
    } catch (const std::exception& e) {
        esito = Fallita(e.what());
    }
    if (totale) RisultatoImportazione(esito, false);
    return esito;
}

Esito TLogicaParz::EsitoExcel(const EsitoImportazione& r) {
    // An error the import already showed (mostrato) is not shown again; cancelled or successful
    // results pass through silently.
    if (r.esito.stato == Esito::Stato::Errore && !r.mostrato) Fallita(r.esito.testo);
    return r.esito;
}

// ---- Esporta/Confronta ------------------------------------------------------------

std::string TLogicaParz::CartellaEsportazione(const std::string& cartella) {
    // "C:\\dati" becomes "C:\\dati/", while "dati/" and "" come back unchanged.
    if (cartella.empty() || cartella.back() == '/' || cartella.back() == '\\') return cartella;
    return cartella + "/";
}

Esito TLogicaParz::Esporta(const OpzioniEsportaParz& o) {
    // A missing connection or blank folder cancels with no message at all.
    if (!Pronto() || Trim(o.cartella).empty()) return Esito::Annullato();
    Esito esito;
    try {
        esito = EsportaTuttoUTF8(*dm_, CartellaEsportazione(o.cartella), o.descrizioneDaDB ? tsDESDADB : tsNESSUNA,
                                 o.senzaImmagini, o.soloComposti, o.codiceComeImmagine, o.codici, avanzamento_);
    } catch (const std::exception& e) {
        return Fallita(e.what());
    }
    // Only errors get a box; a cancelled export returns quietly and only success shows
    // "Esportazione terminata".
    if (esito.stato == Esito::Stato::Errore) return Fallita(esito.testo);
    if (!esito.Riuscito()) return esito;
    Mostra("Esportazione terminata");
    return Esito::Ok();
}

std::string TLogicaParz::NomeFileSQLite(const std::string& file) {
    // "listino" becomes "listino.sqlite"; "listino.db" is kept as it is.
    if (file.empty() || fs::path(file).has_extension()) return file;
    return file + ".sqlite";
}

Esito TLogicaParz::EsportaSQLite(const std::string& file) {
    // This checks only that a module exists, not that it is connected: the conversion works from
    // the module's connection string.
    if (!dm_ || Trim(file).empty()) return Esito::Annullato();
    const EsitoConversione esito = ConvertiInSQLite(dm_->GetConnectionString(), file, avanzamento_);
    if (!esito.Riuscito()) return Fallita(esito.Testo());
    Mostra("Esportazione terminata");
    return Esito::Ok();
}

// ---- Aggiorna/Importa, Cambia dati ----------------------------------------------------

Esito TLogicaParz::NonFatto(const std::string& testo) {
    Mostra(testo, IconaDialogo::Avviso);
    return Esito::Annullato(testo);
}

Esito TLogicaParz::Importa(const OpzioniImportaParz& o) {
    // Cleared first, so an early refusal leaves no total from an earlier run on the page.
    risultato_.clear();
    if (!Pronto()) return Esito::Annullato();
    if (Trim(o.file).empty()) return NonFatto("Scegliere il file da importare");
    if (!EsisteFile(o.file)) return NonFatto("File non trovato: " + o.file);
    return Protetto([&] {
        // Emptying first only for a file the import will take: one of another
        // version would be refused after the list was already gone.
        int versione = 0;
        // The return value is ignored; only versione takes part in the comparison below.
        LeggiVersioneFile(o.file, versione);
        const bool svuota = o.svuota && versione == dm_->GetVersioneTabelle();
        if (svuota && Dialoghi().Messaggio(TitoloProdotto,
                                           "Tutti i codici del listino saranno cancellati prima dell'importazione. "
                                           "Svuotare il listino?",
                                           IconaDialogo::Domanda, Pulsanti::SiNo) != Risposta::Si)
            return Esito::Annullato();
        // On SQLite the emptying and the import are one transaction: an import
        // that does not end well gives the list back as it was.
        std::optional<TransazioneConnessione> tutto;
        if (svuota) {
            // Only tcExpress gets the covering transaction; on other database types the emptying
            // stays even if the import then fails.
            if (dm_->GetDatabase().Tipo() == tcExpress) tutto.emplace(dm_->GetDatabase());
            dm_->SvuotaDatabase("");
        }
        // Reset so the total shown counts this import alone.
        dm_->TotaleImportati = 0;
        EsitoImportazioneTesto r;
        try {
            r = ImportaTuttoUTF8(*dm_, o.file, o.traduzioni ? 1 : 0, false, o.descrizioneDaDB, o.soloNuovi,
                                 avanzamento_);
            if (tutto && r.Riuscito()) tutto->Conferma();
        } catch (const std::exception& e) {
            // Any partial result is discarded and only the exception's text is kept as the error.
            r = {};
            static_cast<Esito&>(r) = Esito::Errore(e.what());
        }
        // Destroying the transaction without Conferma gives the list back. The module is then
        // initialised again because its data changed under it.
        const bool ripristinato = tutto && !r.Riuscito();
        if (ripristinato) {
            tutto.reset();
            dm_->InizializzaDopoConnessione();
        }
        RisultatoImportazione(r, ripristinato);
        // The import shows its own refusals; every other failure is shown here.
        if (r.stato == Esito::Stato::Errore && !r.mostrato) Fallita(r.testo);
        // Only the Esito part of the text import's result is returned.
        return static_cast<const Esito&>(r);
    }, false);
}

void TLogicaParz::RisultatoImportazione(const Esito& esito, bool ripristinato) {
    const bool annullata = esito.stato == Esito::Stato::Annullato;
    // With a restore this reads "Totale codici importati : 0 (importazione non riuscita: il
    // listino è rimasto com'era)". A cancelled run that imported 12 codes without a restore reads
    // "Totale codici importati : 12 (importazione annullata)".
    risultato_ = "Totale codici importati : " + std::to_string(ripristinato ? 0 : dm_->TotaleImportati);
    if (esito.Riuscito()) return;
    risultato_ += annullata ? " (importazione annullata" : " (importazione non riuscita";
    risultato_ += ripristinato ? ": il listino è rimasto com'era)" : ")";
}

Esito TLogicaParz::AggiornaDati(const std::string& file) {
    if (!Pronto()) return Esito::Annullato();
    if (Trim(file).empty()) return NonFatto("Scegliere il file da importare");
    if (!EsisteFile(file)) return NonFatto("File non trovato: " + file);
    return Protetto([&] {
        // Errors are shown through Fallita; a success or a cancellation gets its own information
        // box.
        const Esito esito = excel.importaDati(*dm_, file, avanzamento_);
        if (esito.stato == Esito::Stato::Errore) return Fallita(esito.testo);
        Mostra(esito.Riuscito() ? "Aggiornamento dati terminato" : "Aggiornamento dati annullato");
        return esito;
    }, false);
}

// ---- Excel ----------------------------------------------------------------------

std::string TLogicaParz::AzioneExcel(const std::string& testo) {
    // "Aggiorna: descrizioni" gives "Aggiorna"; text without a colon is returned whole and
    // untrimmed.
    const std::size_t p = testo.find(':');
    return p == std::string::npos ? testo : Trim(testo.substr(0, p));
}

Esito TLogicaParz::ImportaExcel(const OpzioniExcelParz& o) {
    // Reset on every call. The validation errors below show no box; they only set campo_ so the
    // window can point at the wrong field.
    campo_ = CampoParz::Nessuno;
    if (!Pronto()) return Esito::Annullato();
    std::error_code ec;
    if (!EsisteFile(o.file)) {
        campo_ = CampoParz::FileExcel;
        return Esito::Errore("File Excel non trovato");
    }
    // An empty folder is accepted as no pictures. A folder that cannot be checked reads as not
    // found.
    if (!o.cartellaImmagini.empty() && !fs::is_directory(o.cartellaImmagini, ec)) {
        campo_ = CampoParz::CartellaImmaginiExcel;
        return Esito::Errore("Cartella immagini non trovata");
    }
    OpzioniImportaExcel opzioni;
    opzioni.pathImmagini = o.cartellaImmagini;
    opzioni.extImmagini = o.estensione;
    opzioni.azione = AzioneExcel(o.azione);
    opzioni.desDaDB = o.descrizioneDaDB;
    opzioni.desDaDBLingua = o.descrizioneLinguaDaDB;
    opzioni.soloNuovi = o.soloNuovi;
    return Protetto([&] { return EsitoExcel(excel.importaExcel(*dm_, o.file, opzioni, avanzamento_)); }, true);
}

Esito TLogicaParz::ImportaGenerici(const std::string& file) {
    campo_ = CampoParz::Nessuno;
    if (!Pronto()) return Esito::Annullato();
    if (!EsisteFile(file)) {
        campo_ = CampoParz::FileGenerici;
        return Esito::Errore("File Excel non trovato");
    }
    return Protetto([&] { return EsitoExcel(excel.importaGenerici(*dm_, file, true, avanzamento_)); }, true);
}

// ---- Sistemazione Struttura --------------------------------------------------------

Esito TLogicaParz::AggiornaStruttura(bool esegui, std::string& messaggi) {
    // Needs only the module, not a live connection. The irreversible-change confirmation is asked
    // only when esegui is true.
    if (!dm_) return Esito::Annullato();
    if (esegui &&
        Dialoghi().Messaggio("ATTENZIONE",
                             "L'operazione non è reversibile e potrebbe danneggiare il database, si consiglia di "
                             "effettuare un backup. Procedere con l'aggiornamento?",
                             IconaDialogo::Avviso, Pulsanti::SiNo) != Risposta::Si)
        return Esito::Annullato();
    std::vector<std::string> preScript;
    const Esito esito = dm_->AggiornaStruttura(messaggi, preScript, esegui, avanzamento_);
    if (!esito.Riuscito()) return Fallita(esito.testo);
    // With no pre-script lines there is nothing to write, so this reports that no changes are
    // needed and stops.
    if (preScript.empty()) {
        Mostra("Nessuna modifica richiesta");
        return Esito::Ok();
    }
    try {
        // The pre-script goes into the temporary folder and is opened for the user when
        // apriDocumento is set; a write failure becomes an error box.
        const std::string file = CartellaTemp() + FilePreScript;
        ScriviRighe(file, preScript);
        if (apriDocumento) apriDocumento(file);
    } catch (const std::exception& e) {
        return Fallita(e.what());
    }
    // The restart warning appears only after a real run, not after a check-only pass.
    if (esegui)
        Mostra("Aggiornamento Completato alla versione " + std::to_string(VersioneTabelleProgramma) +
               " Riavviare Pelmor prima di fare qualsiasi operazione ");
    return Esito::Ok();
}

}  // namespace sorvi
