// The data module: connection and kind of list, after-connect setup, the
// prepared statements, the statement helpers and the record operations.
// Pictures and the HTML-print converter are in ModNBImmagini.cpp.
#include "foundation/ModNB.h"

#include <filesystem>
#include <initializer_list>

#include "foundation/AggiornaStrutturaOdbc.h"
#include "foundation/AggiornaStrutturaSQLite.h"
#include "foundation/Host.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "foundation/StrutturaListino.h"
#include "foundation/Utility.h"
#include "platform/CartellaTemp.h"

namespace sorvi {

namespace {


// Gives q (made when nullptr) the lines as its text, with no parameter values.
void Testo(std::unique_ptr<TBraskQuery2>& q, TBraskConnection& db, std::initializer_list<std::string> righe) {
    // A null q gets a new statement from db; when the connection gives none, q stays null, which
    // callers test before use.
    if (!q) q = db.GetQuery();
    if (!q) return;
    q->Close();
    q->SQL()->Clear();
    for (const auto& r : righe) q->SQL()->Add(r);
    q->ClearParams();
    q->SetParamCheck(true);
}


}  // namespace

// ---- Life and connection ----------------------------------------------------

TDMMain::TDMMain() : Database(std::make_unique<TBraskConnection>(false)) {}

// The destructor body runs before the members are destroyed, so the prepared statements are
// released while Database still exists.
TDMMain::~TDMMain() { LiberaQueryPreparate(); }

void TDMMain::SettaConnessione(const std::string& connessione, int idListino) {
    // An open connection keeps its settings: a call while connected changes nothing, not even the
    // list id.
    if (Database->Connected()) return;
    m_IdListinoDM = idListino;
    aliasBDM = connessione;
    // Any string not starting with "http:" is a database connection. The kind is decided in order,
    // each test overriding the one before: SQL Server by default, Access when the data source
    // names an existing .mdb file, SQLite when the string begins with "provider=sqlite;" in any
    // case. NomeDBAccess reads the connection string, so it must be set first.
    if (connessione.rfind("http:", 0) != 0) {
        m_DatiWeb = TDatiWeb{};
        Database->SetConnectionString(connessione);
        m_TipoListino = TL_SQLSERVER;
        if (!NomeDBAccess().empty()) m_TipoListino = TL_ACCESS;
        if (Minuscolo(connessione).rfind("provider=sqlite;", 0) == 0) m_TipoListino = TL_SQLITE;
        return;
    }
    m_TipoListino = TL_WEB;
    m_DatiWeb = ImpostaDatiWeb(connessione, CartellaTemp(), NomeCollezione(),
                               VariabileTesto("AliasListinoWebRepository"));
    VerificaCacheWeb(m_DatiWeb);
}

bool TDMMain::Connetti() {
    // A web list has no database connection to open.
    if (m_TipoListino == TL_WEB) return false;
    if (!Database->ConnettiConProvider()) return false;
    try {
        InizializzaDopoConnessione();
    } catch (...) {
        // Nothing half set up stays open; the error goes on to the caller.
        LiberaQueryPreparate();
        Database->SetConnected(false);
        throw;
    }
    return true;
}

bool TDMMain::DisConnetti() {
    LiberaQueryPreparate();
    Database->SetConnected(false);
    return true;
}

void TDMMain::SettaReadOnly(bool valore) { Database->SettaReadOnly(valore); }

void TDMMain::InizializzaDopoConnessione() {
    if (!Database->Connected() || m_TipoListino == TL_WEB) return;
    // -1 marks "not read": both stay -1 when opzioni has no row or no statement can be made.
    m_IdxPrimaria = -1;
    m_versione_tabelle = -1;
    {
        auto q = Statement("select IdxPrimaria, PathRec from " + m_PrefissoDBAux + "opzioni");
        // Without a statement set-up stops here: languages and prepared statements are left as
        // they were.
        if (!q) return;
        q->Open();
        if (!q->isEmpty()) {
            m_IdxPrimaria = static_cast<int>(q->GetFieldValue("IdxPrimaria").AsInteger());
            // The table version is kept as text in PathRec and read back with AnsiToInt.
            m_versione_tabelle = AnsiToInt(q->GetFieldValue("PathRec").AsString());
        }
    }
    m_lingue.Update(m_versione_tabelle, GetQuery(), false);
    m_lingue.SettaLinguaDaPelmor();
    // A version different from the program's is only logged; set-up goes on with the list's own
    // version.
    if (m_versione_tabelle != VersioneTabelleProgramma)
        LogHost("Apertura   Versione Software =" + std::to_string(VersioneTabelleProgramma) +
                " Versione Listino=" + std::to_string(m_versione_tabelle));
    ImpostaQueryPreparate();
}

void TDMMain::ImpostaQueryPreparate() {
    TBraskConnection& db = *Database;
    const int v = m_versione_tabelle;
    // unaVolta builds a statement only when it does not exist yet, so those keep their text across
    // calls; the statements below given straight to Testo get their text again each time, and some
    // take it from the version.
    auto unaVolta = [&](std::unique_ptr<TBraskQuery2>& q, std::initializer_list<std::string> righe) {
        if (!q) Testo(q, db, righe);
    };
    unaVolta(QueryInsertComp, {"UPDATE composti Set CmpBlob = :CB Where Codice = :Codice"});
    unaVolta(QueryInsertFotoAus, {"UPDATE infaus Set Foto = :CB Where Codice = :Codice"});
    unaVolta(QueryInsertSchedaAus, {"UPDATE infaus Set SchedaTecnica = :CB Where Codice = :Codice"});
    unaVolta(QueryInsertSchedaAus2, {"select * from infaus where Codice=:Codice"});
    unaVolta(QueryInsertOggetto, {"insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) "
                                  "values (:Codice, :Modello, :NomeOggetto, :TipoOggetto, :Oggetto)"});
    // From version 14 (v > 13) the image update also writes TipoBitMap.
    if (!QueryInsertImage) {
        if (v > 13)
            Testo(QueryInsertImage, db, {"UPDATE composti Set BitMap = :CB ", ", TipoBitMap=:TipoBitMap ", " Where Codice = :Codice"});
        else
            Testo(QueryInsertImage, db, {"UPDATE composti Set BitMap = :CB ", " Where Codice = :Codice"});
    }

    Testo(qrIsPrimaria, db, {"select Descrizione from valori where ", "Caratt= :_carPri and Descrizione= :_desc"});
    Testo(qrAddLegame, db, {"insert into legami (Codice, Modello, CodCaratt, CodValori) ",
                            " values ( :_cod  , :_mod , :_caratPri , :_codPri ) "});
    // From version 13 (v > 12) a new compound also gets DataCreazione.
    if (v > 12)
        Testo(qrInsComposto, db,
              {"INSERT INTO composti (Codice, Modello, DescrRidotta, DescrEstesa, Filtro, FiltroP4, FiltroModalita, "
               "FiltroEsteso ",
               ", DataCreazione ", ") ",
               " VALUES ( :cod , :mod , :desRid , :desc , :fil , :P4Fil , :modalFil , :estFil ", ", :DataCreazione ",
               ") "});
    else
        Testo(qrInsComposto, db,
              {"INSERT INTO composti (Codice, Modello, DescrRidotta, DescrEstesa, Filtro, FiltroP4, FiltroModalita, "
               "FiltroEsteso ",
               ") ", " VALUES ( :cod , :mod , :desRid , :desc , :fil , :P4Fil , :modalFil , :estFil ", ") "});
    Testo(qrInsInfComp, db,
          {"insert into infcomp (Codice, Modello, Azioni, Connessioni) values ( :_cod , :_az , :_mod , :_conn ) "});
    if (qrInsInfComp) qrInsInfComp->SetLockType(ltReadOnly);

    // IdRigaImgVersione is the position, from 0, of the " :Versione " line in qrGetImgVersione's
    // text: 4 in the general form, 5 in the SQL Server one, whose extra collate line comes before
    // it.
    IdRigaImgVersione = 4;
    if (IsImmaginiVersione()) {
        if (m_TipoListino == TL_SQLSERVER) {
            IdRigaImgVersione = 5;
            // The collate clause makes the join compare codes under Latin1_General_CI_AS, whatever
            // collation the two columns have.
            Testo(qrGetImgVersione, db,
                  {"select c.BitMap, c.TipoBitMap, i.Immagine, i.TipoImmagine ", " from composti c",
                   " left join immagini i on (i.Codice=c.Codice ", " collate Latin1_General_CI_AS ",
                   " and i.Versione=", " :Versione ", " ) where c.Codice=:Codice"});
        } else {
            Testo(qrGetImgVersione, db,
                  {"select c.BitMap, c.TipoBitMap, i.Immagine, i.TipoImmagine ", " from composti c",
                   " left join immagini i on (i.Codice=c.Codice ", " and i.Versione=", " :Versione ",
                   " ) where c.Codice=:Codice"});
        }
    } else if (v > 13) {
        Testo(qrGetImgVersione, db, {"select BitMap", ", TipoBitMap", " from composti where Codice=:Codice"});
    } else {
        Testo(qrGetImgVersione, db, {"select BitMap", " from composti where Codice=:Codice"});
    }
    if (qrGetImgVersione) qrGetImgVersione->SetLockType(ltReadOnly);
}

void TDMMain::LiberaQueryPreparate() {
    // Resets the same eleven statements ImpostaQueryPreparate makes, so its next run builds the
    // unaVolta ones again too.
    for (auto* q : {&QueryInsertComp, &QueryInsertImage, &QueryInsertFotoAus, &QueryInsertSchedaAus,
                    &QueryInsertSchedaAus2, &qrInsComposto, &qrIsPrimaria, &qrInsInfComp, &qrAddLegame,
                    &QueryInsertOggetto, &qrGetImgVersione})
        q->reset();
}

// ---- Statements -------------------------------------------------------------

std::unique_ptr<TBraskQuery2> TDMMain::GetQuery() { return Database->GetQuery(); }

// Parameters are bound by position from 0, matching the "?" marks in order; null when the
// connection gives no statement.
std::unique_ptr<TBraskQuery2> TDMMain::Statement(const std::string& s, const std::vector<Variant>& parametri) {
    auto q = Database->GetQuery();
    if (!q) return nullptr;
    q->SQL()->SetText(s);
    for (std::size_t i = 0; i < parametri.size(); ++i) q->SetParam(static_cast<int>(i), parametri[i]);
    return q;
}

bool TDMMain::preparaQueryDaLiberare(const std::string& s, std::unique_ptr<TBraskQuery2>& q) {
    return preparaQueryDaLiberare(s, {}, q);
}

bool TDMMain::preparaQueryDaLiberare(const std::string& s, const std::vector<Variant>& parametri,
                                     std::unique_ptr<TBraskQuery2>& q) {
    return DaLiberare(s, parametri, q, &TBraskQuery2::preparaQuery0);
}

bool TDMMain::ApriQueryDaLiberare(const std::string& s, const std::vector<Variant>& parametri,
                                  std::unique_ptr<TBraskQuery2>& q) {
    return DaLiberare(s, parametri, q, &TBraskQuery2::ApriPrimaRiga);
}

// Shared by the prepare and open variants, which pass the opening member as apri. A true answer
// leaves q open; on false q is reset, so a caller never holds a half-opened statement.
bool TDMMain::DaLiberare(const std::string& s, const std::vector<Variant>& parametri,
                         std::unique_ptr<TBraskQuery2>& q, bool (TBraskQuery2::*apri)()) {
    q = Statement(s, parametri);
    if (q && ((*q).*apri)()) return true;
    q.reset();
    return false;
}

bool TDMMain::eseguiQuery(const std::string& s) { return eseguiQuery(s, {}); }

bool TDMMain::eseguiQuery(const std::string& s, const std::vector<Variant>& parametri) {
    auto q = Statement(s, parametri);
    return q && q->EseguiSQL(true);
}

// Conferma is called only when the statement ran and esegui is true, so esegui false runs the
// statement in a transaction that is never confirmed.
bool TDMMain::eseguiQueryTrans(const std::string& s, bool esegui) {
    auto q = Statement(s);
    if (!q) return false;
    try {
        TransazioneConnessione t(*Database);
        const bool eseguita = q->EseguiSQL(false);
        if (eseguita && esegui) t.Conferma();
        return eseguita;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- Accessors --------------------------------------------------------------

qr::TBackend* TDMMain::GetAdoConnection() const {
    // Only an ADO connection answers its backend; any other kind answers null.
    return Database->Tipo() == tcAdo ? Database->Backend() : nullptr;
}

// An invalid prefix clears the stored one instead of keeping the old one, so names built as prefix
// plus table fall back to the main tables.
bool TDMMain::SetDBAux(const std::string& prefisso) {
    if (PrefissoValido(prefisso)) {
        m_PrefissoDBAux = prefisso;
        return true;
    }
    m_PrefissoDBAux.clear();
    LogHost("Prefisso listino ausiliario non valido: " + prefisso);
    return false;
}

int TDMMain::GetIdLingua() const { return m_lingue.GetIdLinguaPelmor(); }
bool TDMMain::SetCodLingua(const std::string& cod) { return m_lingue.SettaLinguaCod(cod); }
bool TDMMain::SetIdLingua(int id) { return m_lingue.SettaLinguaId(id); }

// The path is the text after "data source=" (found in any case; 12 is that key's length) up to the
// next ';' or the end. It counts only when it contains ".mdb" in any case and names an existing
// regular file. Example: "Provider=X;Data Source=/d/L.MDB;" gives "/d/L.MDB".
std::string TDMMain::NomeDBAccess() const {
    const std::string& cs = Database->ConnectionString();
    const std::string basso = Minuscolo(cs);
    const std::size_t p = basso.find("data source=");
    if (p == std::string::npos) return {};
    const std::size_t a = p + 12;
    const std::size_t b = cs.find(';', a);
    // The path keeps its case: file names are case-sensitive here.
    const std::string file = cs.substr(a, b == std::string::npos ? b : b - a);
    if (Minuscolo(file).find(".mdb") == std::string::npos) return {};
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file : std::string();
}

// ---- Structure --------------------------------------------------------------

Esito TDMMain::AggiornaStruttura(std::string& msg, std::vector<std::string>& prescript, bool Esegui,
                                 IAvanzamento& avanzamento) {
    msg.clear();
    TipoListinoStruttura tipo = TipoListinoStruttura::SQLServer;
    // A web list has nothing to update and an Access list is refused as read-only; SQLite and SQL
    // Server lists go on.
    switch (m_TipoListino) {
        case TL_WEB: return Esito::Ok();
        case TL_ACCESS: return Esito::Errore(MessaggioAccessSolaLettura);
        case TL_SQLITE: tipo = TipoListinoStruttura::SQLite; break;
        case TL_SQLSERVER: break;
    }
    qr::TBackend* lato = Database->Backend();
    if (!lato || !lato->Connesso()) return Esito::Errore("Listino non connesso: " + DesDBListino());
    std::unique_ptr<IEsecutoreStruttura> esecutore;
    // A connection with an SQLite handle gets the SQLite executor; any other gets the ODBC one,
    // with the batch dialect chosen from the DBMS name.
    if (sqlite3* handle = Database->HandleSqlite())
        esecutore = std::make_unique<EsecutoreStrutturaSQLite>(handle, m_versione_tabelle);
    else
        esecutore = std::make_unique<EsecutoreStrutturaOdbc>(*lato, m_versione_tabelle,
                                                            DialettoLotti::PerDbms(Database->NomeDbms()));
    Esito esito = sorvi::AggiornaStruttura(tipo, *esecutore, msg, prescript, Esegui, avanzamento);
    // The executor may have moved the version; an unchanged one keeps the prepared statements as
    // they are.
    if (esecutore->VersioneTabelle() == m_versione_tabelle) return esito;
    m_versione_tabelle = esecutore->VersioneTabelle();
    // Some prepared statements take their form from the version.
    LiberaQueryPreparate();
    ImpostaQueryPreparate();
    return esito;
}

// ---- Record operations ------------------------------------------------------

void TDMMain::SetIdxPrimaria(int idxPrimaria) {
    // m_IdxPrimaria takes the new value whatever the update answers.
    eseguiQuery("update opzioni set IdxPrimaria = " + std::to_string(idxPrimaria));
    m_IdxPrimaria = idxPrimaria;
}

bool TDMMain::EsisteComposto(const std::string& cod) {
    std::unique_ptr<TBraskQuery2> q;
    // Answers whether preparaQuery0 succeeds for the code; q is freed on return.
    return preparaQueryDaLiberare("select * from composti where Codice = ?", {cod}, q);
}

// Parameter 0 (:_carPri) takes m_IdxPrimaria and parameter 1 the description; any exception counts
// as not found, and the statement is closed in every case.
bool TDMMain::IsPrimaria(const std::string& descCaratt) {
    if (!qrIsPrimaria) return false;
    bool trovata = false;
    try {
        qrIsPrimaria->Close();
        qrIsPrimaria->SetParam(0, m_IdxPrimaria);
        qrIsPrimaria->SetParam(1, descCaratt);
        trovata = qrIsPrimaria->preparaQuery0();
    } catch (const std::exception&) {
        trovata = false;
    }
    qrIsPrimaria->Close();
    return trovata;
}

// Parameters in order: code, model "_", characteristic and value. The answer is true once they are
// bound; the execution's own answer is not part of it.
bool TDMMain::AddLegame(const std::string& codiceArt, int codCarat, int codValore) {
    if (!qrAddLegame) return false;
    try {
        qrAddLegame->Close();
        qrAddLegame->SetParam(0, codiceArt);
        qrAddLegame->SetParam(1, "_");
        qrAddLegame->SetParam(2, codCarat);
        qrAddLegame->SetParam(3, codValore);
    } catch (const std::exception&) {
        qrAddLegame->Close();
        return false;
    }
    qrAddLegame->EseguiSQL(false);
    return true;
}

bool TDMMain::AddLegameGenerico(const std::string& codice, int codCaratt, int codValori, const std::string& nota) {
    return eseguiQuery("insert into legami_generici (Codice, Modello, CodCaratt, CodValori, Nota) "
                       "values (?, ?, ?, ?, ?)",
                       {codice, "_", codCaratt, codValori, nota});
}

// One more than the largest value code. An empty table gives NULL, hence 1. Example: largest code
// 41 gives 42; -1 on a failed statement or an exception.
int TDMMain::GetNextCodiceValori() {
    try {
        std::unique_ptr<TBraskQuery2> q;
        if (!preparaQueryDaLiberare("select Max(Codice)+1 as Prossimo from valori ", q)) return -1;
        const Variant v = q->GetFieldValue("Prossimo");
        const std::int64_t n = v.IsNull() ? 1 : v.AsInteger();
        // Value codes start at 1: 0 means "no level".
        return n < 1 ? 1 : static_cast<int>(n);
    } catch (const std::exception&) {
        return -1;
    }
}

// One more than the largest order within characteristic codice; NULL, when it has no values yet,
// gives 0, so orders start at 0; -1 on failure.
int TDMMain::GetNextOrdineValori(int codice) {
    try {
        std::unique_ptr<TBraskQuery2> q;
        if (!preparaQueryDaLiberare("select Max(Ordine)+1 as Prossimo from valori where Caratt= :cod ", {codice}, q))
            return -1;
        const Variant v = q->GetFieldValue("Prossimo");
        return v.IsNull() ? 0 : static_cast<int>(v.AsInteger());
    } catch (const std::exception&) {
        return -1;
    }
}

// Deletion order: the auxiliary tree's rows first, then the tables hanging on the compound,
// composti last. Example: prefix "aux_" and a version reaching both thresholds give aux_legami,
// aux_OrdineCodici, legami_generici, legami, infaus, infcomp, OrdineCodici, oggetti, immagini,
// composti.
std::vector<std::string> TabelleComposto(int versione, const std::string& prefissoAux) {
    std::vector<std::string> tabelle;
    if (!prefissoAux.empty()) tabelle = {prefissoAux + "legami", prefissoAux + "OrdineCodici"};
    if (versione >= VersioneLegamiGenerici) tabelle.push_back("legami_generici");
    for (const char* t : {"legami", "infaus", "infcomp", "OrdineCodici", "oggetti"}) tabelle.push_back(t);
    if (versione >= VersioneImmagini) tabelle.push_back("immagini");
    tabelle.push_back("composti");
    return tabelle;
}

bool TDMMain::EliminaRigheComposto(const std::string& cod, std::string* motivo) {
    // The auxiliary tree's own links and order rows go too.
    for (const auto& tabella : TabelleComposto(m_versione_tabelle, m_PrefissoDBAux)) {
        const std::string s = "delete from " + tabella + " where Codice = ?";
        // Without a connection q is null and the error stays "Listino non connesso"; the loop
        // stops at the first table that fails, naming that statement in motivo.
        auto q = Database->Connected() ? Statement(s, {cod}) : nullptr;
        std::string errore = "Listino non connesso";
        if (q && q->EseguiSQL(!motivo, &errore)) continue;
        if (motivo) *motivo = IstruzioneNonEseguita(s, errore);
        return false;
    }
    return true;
}

// Inside the transaction a failing deletion returns before Conferma, so no deletion is confirmed.
// An exception goes into motivo with the password masked, or is shown when no motivo is asked.
bool TDMMain::eliminaComposto(const std::string& cod, std::string* motivo) {
    // Without a connection there is no transaction: the deletions answer why.
    if (!Database->Connected()) return EliminaRigheComposto(cod, motivo);
    try {
        TransazioneConnessione t(*Database);
        if (!EliminaRigheComposto(cod, motivo)) return false;
        t.Conferma();
        return true;
    } catch (const std::exception& e) {
        if (motivo)
            *motivo = MascheraPassword(e.what());
        else
            Messaggio(e.what());
        return false;
    }
}

void TDMMain::SvuotaTabella(const std::string& tabella) {
    try {
        eseguiQuery("delete from " + tabella);
    } catch (const std::exception&) {
        // Emptying goes on with the next table.
    }
}

void TDMMain::SvuotaDatabase(const std::string& quale) {
    // Prepared statements are freed first; InizializzaDopoConnessione at the end reads opzioni
    // again and rebuilds them.
    LiberaQueryPreparate();
    struct Voce {
        const char* tag;
        const char* tabella;
        int versioneMinima;
    };
    static constexpr Voce kVoci[] = {
        {"Oggetti", "oggetti", 0},     {"TabRagni2", "ragni2", 0},  {"TabRagni", "ragni", 0},
        {"Legami", "legami", 0},       {"TabOrdineCodici", "OrdineCodici", 0},
        {"TabValori", "valori", 0},    {"TabCaratt", "caratt", 0},  {"TabGruppi", "gruppi", 0},
        {"TabInf", "infcomp", 0},      {"TabAus", "infaus", 0},     {"TabComposti", "composti", 0},
        {"attributi", "attributi", 0}, {"Immagini", "immagini", VersioneImmagini},
        // Only with the whole list: a code imported again must not find generic links left of it.
        {nullptr, "legami_generici", VersioneLegamiGenerici},
    };
    for (const Voce& v : kVoci) {
        // An empty quale empties every table the version has, legami_generici included; a tag
        // empties only its own table, and legami_generici, having no tag, only goes with the whole
        // list.
        if (!quale.empty() && (!v.tag || quale != v.tag)) continue;
        if (m_versione_tabelle < v.versioneMinima) continue;
        SvuotaTabella(v.tabella);
    }
    InizializzaDopoConnessione();
}

// ---- Compound bodies --------------------------------------------------------

bool TDMMain::SalvaBlobConn(const std::string& cod, const std::vector<std::string>& lis) {
    // An empty list writes nothing and answers true; otherwise every line, the last too, ends with
    // "\r\n".
    if (lis.empty()) return true;
    if (!QueryInsertComp) return false;
    std::string testo;
    for (const auto& riga : lis) testo += riga + "\r\n";
    QueryInsertComp->Close();
    QueryInsertComp->SetParamByName("Codice", cod);
    QueryInsertComp->SetParamByName("CB", testo);
    return QueryInsertComp->EseguiSQL(true);
}

// Answers 0 when no row is read (isGenerico then untouched), 1 for a row with an empty body, 2 for
// one with lines; Generico is read only when generic compounds are enabled.
int TDMMain::LeggiBlobNew(const std::string& cod, std::vector<std::string>& lis, bool& isGenerico) {
    lis.clear();
    const bool generici = IsGenericiEnabled();
    std::string s = "select CmpBlob";
    if (generici) s += ", Generico ";
    s += " from composti Where Codice = ?";
    std::unique_ptr<TBraskQuery2> q;
    if (!preparaQueryDaLiberare(s, {cod}, q)) return 0;
    try {
        lis = DividiRighe(q->GetFieldValue("CmpBlob").AsString());
        if (generici)
            isGenerico = q->GetFieldValue("Generico").AsInteger() != 0;
        else
            isGenerico = false;
    } catch (const std::exception&) {
        // What was read stays.
    }
    return lis.empty() ? 1 : 2;
}

}  // namespace sorvi
