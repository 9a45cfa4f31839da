// The data module of one open price list: its connection, what kind of list
// it is, its options and languages, the prepared statements of the record
// operations that run in loops, and the record-level operations the rest of
// the program shares (compound bodies, pictures, links, deletion of a
// compound, emptying of the list, next free codes), plus the conversion of a
// compound's picture into its HTML-print picture by the external converter.
//
// Texts are UTF-8. Codes, descriptions and host texts reach the database only
// as bound parameters. Everything runs on the user-interface thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Avanzamento.h"
#include "foundation/ImageDB.h"
#include "foundation/ULingueMot.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Variant.h"
#include "foundation/WebSorvi.h"

namespace sorvi {

namespace qr {
class TBackend;
}

// Whoever makes a data module frees it; it owns its connection, its prepared
// statements and its languages.
class TDMMain : public ISorgenteImmagini {
public:
    // Not connected, kind TL_SQLSERVER, list id -1, no auxiliary prefix, no
    // prepared statements, version 0, primary characteristic -1.
    TDMMain();
    // Frees the prepared statements before the connection.
    ~TDMMain() override;
    TDMMain(const TDMMain&) = delete;
    TDMMain& operator=(const TDMMain&) = delete;

    // ---- Life and connection ------------------------------------------------

    // Takes the connection text of list idListino and decides its kind: a text
    // beginning "http:" is a web list (the web fields are filled, the cache
    // folders made under CartellaTemp() and the cache checked against the
    // service: ErroreWeb propagates); otherwise the text becomes the
    // connection string and the kind is TL_SQLITE ("provider=sqlite;" in any
    // case), TL_ACCESS (an existing ".mdb" named by "data source=") or
    // TL_SQLSERVER. Ignored while connected.
    void SettaConnessione(const std::string& connessione, int idListino);
    // Opens the connection and runs the after-connect setup. False when the
    // list cannot be opened, and for a web list (it has no connection). A
    // network SQLite file that cannot be copied throws, and so does the setup
    // of a file that opened but is no price list (its options cannot be
    // read): the connection is closed again first, the caller reports it.
    bool Connetti();
    // Frees the prepared statements and closes the connection; answers true.
    bool DisConnetti();
    // Read-only opening (SQLite), from the next Connetti.
    void SettaReadOnly(bool valore);
    // Reads the options and the languages, logs a table version other than
    // the program's (the list opens all the same) and makes the prepared
    // statements. Nothing unless connected and not a web list. Throws
    // EDatabaseError when the options table cannot be read.
    void InizializzaDopoConnessione();
    // Frees every prepared statement (they are nullptr afterwards).
    void LiberaQueryPreparate();

    // ---- Statements ---------------------------------------------------------

    // A new statement on the list's connection (the caller frees it, before
    // this module); nullptr before any connection was prepared.
    std::unique_ptr<TBraskQuery2> GetQuery();
    // q := a new statement with text s (and the "?"/":name" parameters bound
    // in order of appearance), opened. True when it stands on a first row: the
    // caller owns q. Otherwise q is nullptr and the answer false. A SQLite
    // error while opening propagates (EDatabaseError); an ODBC one answers false.
    bool preparaQueryDaLiberare(const std::string& s, std::unique_ptr<TBraskQuery2>& q);
    bool preparaQueryDaLiberare(const std::string& s, const std::vector<Variant>& parametri,
                                std::unique_ptr<TBraskQuery2>& q);
    bool preparaQueryDaLiberareXLS(const std::string& s, std::unique_ptr<TBraskQuery2>& q) {
        return preparaQueryDaLiberare(s, q);
    }
    // As preparaQueryDaLiberare, but an error while opening propagates on
    // either side (EDatabaseError): for the host's look-ups, whose database
    // failures reach the host's wrapper.
    bool ApriQueryDaLiberare(const std::string& s, const std::vector<Variant>& parametri,
                             std::unique_ptr<TBraskQuery2>& q);
    // Runs s (parameters bound in order); a failure shows the database
    // layer's message. Answers whether s ran.
    bool eseguiQuery(const std::string& s);
    bool eseguiQuery(const std::string& s, const std::vector<Variant>& parametri);
    // Runs s inside a transaction, without messages: committed when it ran
    // and esegui is true, rolled back otherwise (esegui false is a trial run
    // that changes nothing). Answers whether s ran.
    bool eseguiQueryTrans(const std::string& s, bool esegui);

    // ---- Accessors ----------------------------------------------------------

    // The owned connection; callers never free it.
    TBraskConnection& GetDatabase() { return *Database; }
    // The ODBC side of the connection when the list is reached through ODBC, else nullptr.
    qr::TBackend* GetAdoConnection() const;
    const std::string& GetConnectionString() const { return Database->ConnectionString(); }
    // The connection text given to SettaConnessione.
    const std::string& getAlias() const { return aliasBDM; }
    // The connection's description written into compound scripts (passwords masked).
    std::string DesDBListino() const { return Database->DesDBListino(); }
    TTipoListino GetTipoListino() const { return m_TipoListino; }
    int GetIdListino() const { return m_IdListinoDM; }
    int GetIdxPrimaria() const { return m_IdxPrimaria; }
    // The list's table version: 0 before the first setup and for web lists,
    // -1 when its options hold no row.
    int GetVersioneTabelle() const { return m_versione_tabelle; }
    // The table-name prefix of the auxiliary list kept in the same database.
    const std::string& GetDBAux() const { return m_PrefissoDBAux; }
    // Takes the prefix when it holds only letters, digits and "_" (true);
    // otherwise the prefix becomes empty, the refusal is logged and the answer is false.
    bool SetDBAux(const std::string& prefisso);
    std::string getDesListino() const { return {}; }
    bool isSQL() const { return true; }
    bool UsaGestore() const { return false; }
    // Position 1..10 of the active language, 0 for none.
    int GetIdLingua() const;
    // Make a language active by code / by position; false when there is none such.
    bool SetCodLingua(const std::string& cod);
    bool SetIdLingua(int id);
    // The ".mdb" file named by the connection string's "data source=" field
    // when that file exists; otherwise empty.
    std::string NomeDBAccess() const;
    // The web fields (meaningful for a web list only).
    const TDatiWeb& GetDatiWeb() const { return m_DatiWeb; }

    // ---- Table version tests ------------------------------------------------

    bool IsNuovoOrdinamento() const { return m_versione_tabelle > 16; }  // OrdineCodici by whole value path
    bool IsGenericiEnabled() const { return m_versione_tabelle > 17; }   // composti.Generico, legami_generici
    bool IsImmaginiVersione() const { return m_versione_tabelle > 18; }  // versioned pictures (immagini)

    // ---- Structure ----------------------------------------------------------

    // Brings the open list to the program's structure by its kind, reporting
    // each step in msg (emptied first) and appending the statements that ran
    // to prescript (AggiornaStruttura.h): SQLite lists on the connection's own
    // handle, SQL Server lists on its ODBC side; with Esegui false a trial
    // whose changes are rolled back. A web list does nothing. An Access list
    // is read-only here: an error with MessaggioAccessSolaLettura and nothing
    // runs; an error also when the list is not connected, or when an
    // exception ended the run. When the recorded table version changes, the
    // prepared statements are made again for it. Progress goes to avanzamento.
    Esito AggiornaStruttura(std::string& msg, std::vector<std::string>& prescript, bool Esegui,
                            IAvanzamento& avanzamento = AvanzamentoCorrente());

    // ---- Record operations --------------------------------------------------

    // Writes the list's primary characteristic to the options and remembers it.
    void SetIdxPrimaria(int idxPrimaria);
    // Whether composti holds the code.
    bool EsisteComposto(const std::string& cod);
    // Whether the primary characteristic has a value with that description;
    // false on any error.
    bool IsPrimaria(const std::string& descCaratt);
    // Inserts the link (code, "_", characteristic, value) without messages.
    // True also when the row was not inserted (it usually exists already);
    // false only when there is no prepared statement.
    bool AddLegame(const std::string& codiceArt, int codCarat, int codValore);
    // Inserts a row of legami_generici (code, "_", characteristic, value,
    // note); a failure shows its message. Answers whether the row went in.
    bool AddLegameGenerico(const std::string& codice, int codCaratt, int codValori, const std::string& nota);
    // The next free value code: the highest plus 1, at least 1 (1 for an
    // empty table: 0 means "no level"); -1 on any error.
    int GetNextCodiceValori();
    // The next order among the values of characteristic codice: the highest
    // plus 1, 0 when it has none yet; -1 on any error.
    int GetNextOrdineValori(int codice);
    // Deletes the whole compound in one transaction: its rows of
    // legami_generici (table version >= 21), legami, infaus, infcomp,
    // OrdineCodici, oggetti, immagini (version >= 19) and composti, and with
    // an auxiliary prefix those of the prefixed legami and OrdineCodici.
    // attributi is not touched. On a failure everything is rolled back, the message is
    // shown and the answer is false; with motivo nothing is shown, and the
    // failure's text (IstruzioneNonEseguita for a statement) goes there.
    // Starts its own transaction: inside a caller's transaction use
    // EliminaRigheComposto.
    bool eliminaComposto(const std::string& cod, std::string* motivo = nullptr);
    // The same deletions without a transaction of their own, stopping at the
    // first failing statement (its message shown, or with motivo its text
    // there): false then, and the caller rolls its transaction back.
    bool EliminaRigheComposto(const std::string& cod, std::string* motivo = nullptr);
    // Frees the prepared statements, empties the table tagged quale (every
    // table but opzioni and lingue_lis when quale is empty, legami_generici
    // from version 21; tags: "Oggetti", "TabRagni2", "TabRagni", "Legami",
    // "TabOrdineCodici", "TabValori", "TabCaratt", "TabGruppi", "TabInf",
    // "TabAus", "TabComposti", "attributi", "Immagini" (version >= 19)),
    // ignoring failures, then runs the after-connect setup again.
    void SvuotaDatabase(const std::string& quale);

    // ---- Compound bodies ----------------------------------------------------

    // Stores the lines, each ended by CR LF, as the body of cod. An empty
    // list changes nothing (answers true); a code without a composti row
    // changes nothing. A failing statement shows its message: false.
    bool SalvaBlobConn(const std::string& cod, const std::vector<std::string>& lis);
    // lis := the body of cod split into lines (CR LF, LF or CR; a final line
    // break adds no empty line). Answers 0 when the code does not exist, 1
    // when its body is empty or Null, 2 when lines were read. isGenerico :=
    // generics enabled and composti.Generico not 0 (untouched when the row
    // cannot be read).
    int LeggiBlobNew(const std::string& cod, std::vector<std::string>& lis, bool& isGenerico);

    // ---- Pictures -----------------------------------------------------------

    // Stores the picture file nome as composti.BitMap of cod; from table
    // version 14 also TipoBitMap := the file's extension without the dot, or
    // for a ".dis" file the kind read from its first bytes ("wmf", "bmp",
    // "jpg", "png"; "dis" when unknown). Answers whether the statement ran (a
    // failure shows its message). Throws when the file cannot be read.
    bool CaricaImmagineSuDB(const std::string& cod, const std::string& nome);
    // The same with the file's content already read into dati (nome then only
    // gives the type). Never reads a file. With errore, a failure shows
    // nothing and leaves the database's reason there.
    bool CaricaImmagineSuDB(const std::string& cod, const std::string& nome, const std::string& dati,
                            std::string* errore = nullptr);
    // The picture of a compound in a new control the caller owns; nullptr when
    // the code has no composti row (or nothing is prepared). With versioned
    // pictures the picture of immagini for m_versioneimmagine is preferred,
    // composti.BitMap otherwise. Unreadable picture data gives an empty control.
    std::unique_ptr<TImageDB> GetImageDB(const std::string& cod) override;
    // The HTML-print picture (infcomp.BitMapHtml) in a new control the caller
    // owns; nullptr when there is none, and for a list without that column.
    std::unique_ptr<TImageDB> GetImageDBHtml(const std::string& cod) override;

    // ---- Fields other units read and set ----------------------------------

    // Prepared statements, nullptr until the after-connect setup; owned here.
    // QueryInsertComp: ":CB", ":Codice". QueryInsertFotoAus /
    // QueryInsertSchedaAus: ":CB", ":Codice". QueryInsertSchedaAus2:
    // ":Codice". QueryInsertOggetto: ":Codice", ":Modello", ":NomeOggetto",
    // ":TipoOggetto", ":Oggetto". QueryInsertImage: ":CB", ":TipoBitMap" (from
    // version 14), ":Codice". qrIsPrimaria (primary characteristic,
    // description), qrAddLegame (code, model, characteristic, value),
    // qrInsInfComp (code, model, actions, connections): bound by position.
    // qrInsComposto: ":cod", ":mod", ":desRid", ":desc", ":fil", ":P4Fil",
    // ":modalFil", ":estFil" and ":DataCreazione" from version 13.
    // qrGetImgVersione: ":Versione" (versioned pictures only), ":Codice".
    std::unique_ptr<TBraskQuery2> QueryInsertComp, QueryInsertImage, QueryInsertFotoAus, QueryInsertSchedaAus,
        QueryInsertSchedaAus2, qrInsComposto, qrIsPrimaria, qrInsInfComp, qrAddLegame, QueryInsertOggetto,
        qrGetImgVersione;
    // The line of qrGetImgVersione that holds the version parameter (4; 5 on SQL Server).
    int IdRigaImgVersione = 4;

    int TotaleImportati = 0;  // items imported by the last import
    // Set by the tab manager: the list is exempt from the model, library or extended filter.
    bool m_EsclusoDaFiltroMod = false, m_EsclusoDaFiltroDll = false, m_EsclusoDaFiltroEsteso = false;
    std::string m_versioneimmagine;  // the picture version GetImageDB prefers
    bool m_IsOgivos = false;         // the list is one of the Ogivo lists
    std::string m_file_cache;        // the list's folder-count cache file
    TLingue m_lingue;                // the list's languages

private:
    void ImpostaQueryPreparate();
    // A new statement with text s and parameters bound in order; nullptr before any connection.
    std::unique_ptr<TBraskQuery2> Statement(const std::string& s, const std::vector<Variant>& parametri = {});
    // q := Statement(s, parametri) opened by apri; true when it stands on a row, else q is freed.
    bool DaLiberare(const std::string& s, const std::vector<Variant>& parametri, std::unique_ptr<TBraskQuery2>& q,
                    bool (TBraskQuery2::*apri)());
    void SvuotaTabella(const std::string& tabella);
    // Runs QueryInsertImage, its picture bound, with the type (when the list
    // keeps one) and the code; a failure is shown, or with errore told there.
    bool InserisciImmagine(const std::string& cod, bool conTipo, const std::string& tipo,
                           std::string* errore = nullptr);

    std::unique_ptr<TBraskConnection> Database;
    std::string aliasBDM;
    std::string m_PrefissoDBAux;
    int m_IdxPrimaria = -1;
    int m_versione_tabelle = 0;
    int m_IdListinoDM = -1;
    TTipoListino m_TipoListino = TL_SQLSERVER;
    TDatiWeb m_DatiWeb;
};

// The tables that hold the rows of a whole compound in a list of table
// version versione (all keyed by column Codice), in deletion order: composti
// last. attributi is not among them (its Codice is an attribute's). With
// prefissoAux, the auxiliary tree's own links and order rows come first.
std::vector<std::string> TabelleComposto(int versione, const std::string& prefissoAux = "");

// ---- HTML-print pictures ------------------------------------------------------

// Converts the picture (composti.BitMap) of codice into its HTML-print
// picture, stored in infcomp.BitMapHtml (an infcomp row is made when
// missing). The work files live in a private folder removed afterwards. False
// when the code has no picture (silently), when the list lacks the column, or
// when a step fails; with conMessaggi each failure, and the success, is shown.
bool ConvertiImmaginiCompostiHtml(TBraskConnection& conn, const std::string& codice, bool conMessaggi);

// Runs the converter on the picture file ingresso; answers the output file
// (ingresso + "out.dis") or empty. A previous output file is removed first;
// the conversion counts only when the converter exits with 0 and leaves the
// output file. With conMessaggi a failure is shown.
std::string ConvertiImmagineHtml(const std::string& ingresso, bool conMessaggi);

// Runs argomenti[0] with the other arguments (no shell) and waits for its
// end, processing the application's pending events meanwhile. Answers the exit
// code, -1 when the program could not be started.
int EseguiEAttendi(const std::vector<std::string>& argomenti);

// The converter's folder, ending with "/": "ConvHtml/" beside the host
// program unless set. Tests point it elsewhere; an empty text puts the default back.
std::string CartellaConvertitoreHtml();
void ImpostaCartellaConvertitoreHtml(const std::string& cartella);

}  // namespace sorvi
