// What the guided import, export and maintenance window does to its list,
// without widgets: one data module of its own on the list (read-write), and
// one operation per page. Each operation checks its parameters, runs the work,
// reports through the dialogs seam and answers its outcome; long loops of
// its own move the progress sink they were given and stop at the next item
// when it is cancelled. Every write of these loops is one statement (or one
// transaction per code), so a cancelled or failed run leaves whole rows only.
//
// Texts are UTF-8. Everything runs on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Avanzamento.h"
#include "interchange/ImportaExcel.h"

namespace sorvi {

class TDMMain;

// The section under which the window's texts are translated.
inline constexpr char SezioneFormParz[] = "FormParz";
// The file the structure upgrade writes its script into, in CartellaTemp().
inline constexpr char FilePreScript[] = "sql_pre_script_sorvi.sql.txt";

// Choices of the page "Esporta/Confronta".
struct OpzioniEsportaParz {
    std::string cartella;
    bool descrizioneDaDB = false;     // "Preleva descrizione da DB"
    bool senzaImmagini = false;       // "Senza Immagini"
    bool codiceComeImmagine = true;   // "Usare codice come nome immagine"
    bool soloComposti = false;        // "Esporta solo composti"
    std::vector<std::string> codici;  // empty: the whole list
};

// Choices of the page "Aggiorna/Importa".
struct OpzioniImportaParz {
    std::string file;
    bool svuota = false;            // "Svuota il listino prima di importare"
    bool traduzioni = false;        // "Importa le traduzioni"
    bool descrizioneDaDB = false;   // "Preleva descrizione da DB"
    bool soloNuovi = false;         // "Importa solo codici non presenti"
};

// Choices of the page "Importa da Excel".
struct OpzioniExcelParz {
    std::string file;
    std::string cartellaImmagini;
    std::string estensione;  // "", "Bmp", "Jpg", "Emf", "Wmf"
    std::string azione;      // as typed or chosen ("X : Accessorio")
    bool descrizioneDaDB = false;
    bool descrizioneLinguaDaDB = false;
    bool soloNuovi = false;
};

// The imports of the Excel exchange the window starts, with the signatures of
// the interchange layer's operations, which they are bound to by default;
// tests may replace them.
struct OperazioniExcelParz {
    std::function<EsitoImportazione(TDMMain&, const std::string&, const OpzioniImportaExcel&, IAvanzamento&)>
        importaExcel;
    std::function<EsitoImportazione(TDMMain&, const std::string&, bool, IAvanzamento&)> importaGenerici;
    std::function<Esito(TDMMain&, const std::string&, IAvanzamento&)> importaDati;
};
OperazioniExcelParz OperazioniExcelPredefinite();

// Which box of a page is at fault when a check fails (the window moves the focus there).
enum class CampoParz { Nessuno, FileExcel, CartellaImmaginiExcel, FileGenerici };

class TLogicaParz {
public:
    // avanzamento: the progress sink of the loops (kept, not owned).
    explicit TLogicaParz(IAvanzamento& avanzamento);
    ~TLogicaParz();
    TLogicaParz(const TLogicaParz&) = delete;
    TLogicaParz& operator=(const TLogicaParz&) = delete;

    // ---- Opening -----------------------------------------------------------

    // Opens the list conn (read-write) in the window's own data module. A
    // list that cannot be opened is shown once ("Apertura listino fallita
    // caricando AliasListino" and the reason) and the data module stays,
    // disconnected: every page then does nothing. Answers whether it opened.
    bool SettaConnString(const std::string& conn);
    bool Connesso() const;
    // The data module (nullptr before SettaConnString).
    TDMMain* DataModule() { return dm_.get(); }
    int VersioneTabelle() const;
    bool PaginaGenericiVisibile() const;          // table version above 17
    bool PaginaImmaginiVersioneVisibile() const;  // table version above 18
    // "Effettua aggiornamento alla versione 23" and "Versione attuale <n>".
    static std::string TestoAggiorna();
    std::string TestoVersione() const;
    // The export page's description, translated.
    static std::string DescrizioneEsportazione();

    // ---- Esporta/Confronta ---------------------------------------------------

    // The export folder with a final "/" unless it ends with "/" or "\".
    static std::string CartellaEsportazione(const std::string& cartella);
    // The text export into the folder. Nothing without a list or a folder
    // (Annullato). "Esportazione terminata" when it ran to the end; a failure
    // is shown and answered.
    Esito Esporta(const OpzioniEsportaParz& opzioni);
    // The name a picked SQLite file gets: ".sqlite" added when it has no extension.
    static std::string NomeFileSQLite(const std::string& file);
    // The copy of the list into the new SQLite file: nothing for an empty
    // name; "Esportazione terminata" only when every row was copied, the
    // copy's report otherwise.
    Esito EsportaSQLite(const std::string& file);

    // ---- Aggiorna/Importa, Cambia dati ---------------------------------------

    // The text import; a missing file is shown and nothing is done. The list
    // is emptied first only when asked, confirmed by the user and the file is
    // of the list's table version; on SQLite the emptying and the import are
    // one transaction, undone when the import is cancelled or fails. A
    // failure the import did not show is shown. Risultato() then tells this
    // run's count and whether it was cancelled (empty when nothing ran).
    Esito Importa(const OpzioniImportaParz& opzioni);
    // The bulk update from a ";" file; ends with a message saying what it did
    // (a missing file, lines not updated, a cancellation included).
    Esito AggiornaDati(const std::string& file);
    // Replaces the picture of every compound for which the folder holds a
    // "<code>.jpg|bmp|wmf|emf" file (code compared upper-cased, extension in
    // any case); shows and answers the count in conteggio. An empty folder
    // box is shown and nothing is done.
    Esito AggiornaImmagini(const std::string& cartella, int& conteggio);

    // ---- Caricamento massivo da DB -------------------------------------------

    // Fills the compounds' main and/or per-language descriptions from the
    // article library, and shows for how many codes. Nothing unless one of
    // the two is asked (and that is shown).
    Esito RiempiTraduzioniDaDB(bool principale, bool lingua);

    // ---- Excel -----------------------------------------------------------------

    // The action letter of a chosen action: the part before the first ":",
    // trimmed; a text without ":" as it is.
    static std::string AzioneExcel(const std::string& testo);
    // The Excel import of articles. A missing file or picture folder answers
    // Errore and names the box in Campo(). A failure the import did not show
    // is shown; Risultato() then tells the count and that it failed.
    Esito ImportaExcel(const OpzioniExcelParz& opzioni);
    // The Excel import of generic links; a missing file answers Errore
    // (Campo()); a failure is shown and told as for the articles.
    Esito ImportaGenerici(const std::string& file);

    // ---- Sistemazione Struttura ----------------------------------------------

    // The structure upgrade: with esegui, only after the user confirmed; the
    // script, when not empty, is written to CartellaTemp() + FilePreScript
    // and opened. messaggi := the report of the steps.
    Esito AggiornaStruttura(bool esegui, std::string& messaggi);

    // ---- Versioned and HTML pictures ---------------------------------------

    // Imports every "<code>_<version>.jpg|bmp|wmf|emf|png" of the folder as a
    // versioned picture; shows and answers the count of pictures stored.
    Esito ImportaImmaginiVersione(const std::string& cartella, int& conteggio);
    // Converts the picture of every compound with a picture and an infcomp
    // row (only those without an HTML picture when soloVuote) into its HTML
    // picture; shows and answers the count of pictures converted.
    Esito GeneraImmaginiHtml(bool soloVuote, int& conteggio);

    // ---- Results ---------------------------------------------------------------

    // The result text of the last import ("Totale codici importati : n").
    const std::string& Risultato() const { return risultato_; }
    // The box at fault after a failed check.
    CampoParz Campo() const { return campo_; }

    // Seams: the Excel imports, and how a written script is opened (xdg-open).
    OperazioniExcelParz excel = OperazioniExcelPredefinite();
    std::function<bool(const std::string&)> apriDocumento;

private:
    bool Pronto() const;
    // The total line of an import: its count, and whether it was cancelled
    // or failed and the list given back as it was.
    void RisultatoImportazione(const Esito& esito, bool ripristinato);
    // The outcome of an Excel import, its failure shown unless it was already.
    Esito EsitoExcel(const EsitoImportazione& r);
    // Shows why a page did nothing; answers Annullato.
    Esito NonFatto(const std::string& testo);
    // Shows and logs a failure; answers it.
    Esito Fallita(const std::string& testo);
    // Runs lavoro, a thrown failure shown and answered; with totale the
    // import's total line is put into Risultato() on every path.
    Esito Protetto(const std::function<Esito()>& lavoro, bool totale);
    bool RiempiCodice(const std::string& codice, bool principale, bool lingua);

    IAvanzamento& avanzamento_;
    std::unique_ptr<TDMMain> dm_;
    std::string connString_;
    std::string risultato_;
    CampoParz campo_ = CampoParz::Nessuno;
};

}  // namespace sorvi
