// Connections and statements over both sides, and the unit's environment.
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "platform/FileEsterno.h"

#include "platform/CartellaTemp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "foundation/FileListino.h"
#include "foundation/Host.h"
#include "foundation/SnapshotAccess.h"
#include "foundation/QrBackend.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"
#include "platform/Testo.h"

namespace sorvi {

// ---- environment ----

namespace {

// Process-wide hooks that this unit reads. Any member left unset falls back to a default: a real
// sleep, the host log alone, GetIniFile(), LimitiListinoPredefiniti(), and a null progress
// callback.
struct Ambiente {
    std::function<void(int)> attesa;
    std::function<void(const std::string&)> log;
    TIniFile* ini = nullptr;
    std::optional<LimitiListino> limiti;
    int (*progresso)(void*) = nullptr;
};

// A function-local static is built on first use. Every setter below and every qr:: getter reads
// and writes this one instance.
Ambiente& Amb() {
    static Ambiente a;
    return a;
}

// Only the prefix of s is lowercased, so prefisso must be passed in lowercase. For example,
// "Provider=SQLite;..." matches "provider=sqlite;".
bool IniziaCon(const std::string& s, const std::string& prefisso) {
    return s.size() >= prefisso.size() && Minuscolo(s.substr(0, prefisso.size())) == prefisso;
}

// Trims spaces, tabs, CR and LF at both ends; a text that is all blanks gives an empty result. For
// example, "  a b \r\n" becomes "a b".
std::string SenzaSpazi(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A text about a connection, fit to show or log: wherever the raw text
// `grezzo` (a path that may carry the connection's tail) appears it is
// replaced by its masked form, then every password value left is masked.
std::string Mascherato(std::string testo, const std::string& grezzo) {
    // After each replacement the search resumes past the masked text. When the masked form still
    // contains grezzo (for example, when grezzo has no password, so both are equal), the loop
    // cannot find it again and spin.
    if (!grezzo.empty()) {
        const std::string mascherato = MascheraPassword(grezzo);
        for (std::size_t p = testo.find(grezzo); p != std::string::npos;
             p = testo.find(grezzo, p + mascherato.size()))
            testo.replace(p, grezzo.size(), mascherato);
    }
    // A second pass masks any password value outside the occurrences of grezzo.
    return MascheraPassword(testo);
}

}  // namespace

// Returns the Data Source value only when it ends in ".mdb" (any case) and has more than the
// extension; otherwise it returns empty. Only the first "data source" key decides. For example,
// "Provider=X;Data Source=C:\L.MDB" gives "C:\L.MDB", while "Data Source=.mdb" gives empty because
// its size is exactly 4.
std::string FileAccessDaConnessione(const std::string& conn) {
    // Fields "key=value" separated by ";"; a quoted value may hold ";".
    std::size_t i = 0;
    while (i < conn.size()) {
        const std::size_t uguale = conn.find('=', i);
        // A tail with no '=' ends the scan.
        if (uguale == std::string::npos) break;
        std::size_t pv = conn.find(';', i);
        // A segment with no '=' before its ';' is skipped whole.
        if (pv != std::string::npos && pv < uguale) {
            i = pv + 1;
            continue;
        }
        // The key is trimmed and lowercased, so " Data Source " also matches.
        const std::string chiave = Minuscolo(SenzaSpazi(conn.substr(i, uguale - i)));
        std::size_t j = uguale + 1;
        while (j < conn.size() && conn[j] == ' ') ++j;
        std::string valore;
        // A quoted value runs to the matching quote and may contain ';'. An unterminated quote
        // takes the rest of the string. The next field starts after the first ';' following the
        // closing quote.
        if (j < conn.size() && (conn[j] == '"' || conn[j] == '\'')) {
            const std::size_t chiusa = conn.find(conn[j], j + 1);
            valore = conn.substr(j + 1, (chiusa == std::string::npos ? conn.size() : chiusa) - j - 1);
            pv = chiusa == std::string::npos ? chiusa : conn.find(';', chiusa);
        } else {
            pv = conn.find(';', j);
            // An unquoted value runs to the next ';' and is trimmed.
            valore = SenzaSpazi(conn.substr(j, (pv == std::string::npos ? conn.size() : pv) - j));
        }
        if (chiave == "data source") {
            const std::string basso = Minuscolo(valore);
            return basso.size() > 4 && basso.ends_with(".mdb") ? valore : std::string();
        }
        // No separator is left, so no more fields follow.
        if (pv == std::string::npos) break;
        i = pv + 1;
    }
    return {};
}

// Each setter replaces one hook. An empty function or a null pointer restores the default, because
// the getters test the member before using it.
void ImpostaAttesaConnessione(std::function<void(int ms)> attesa) { Amb().attesa = std::move(attesa); }
void ImpostaLogConnessione(std::function<void(const std::string&)> log) { Amb().log = std::move(log); }
// The pointer is stored, not owned; the caller keeps the settings file alive.
void ImpostaIniConnessione(TIniFile* ini) { Amb().ini = ini; }
void ImpostaLimitiListino(const LimitiListino* limiti) {
    // The limits are copied, so the caller's struct need not outlive the call.
    Amb().limiti = limiti ? std::optional<LimitiListino>(*limiti) : std::nullopt;
}
void ImpostaProgressoProva(int (*progresso)(void*)) { Amb().progresso = progresso; }

namespace qr {

// An installed wait replaces the real sleep. ApriSqlite's retry pauses go through here.
void AttendiMs(int ms) {
    if (Amb().attesa)
        Amb().attesa(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The line is masked once, and the same masked text goes to the host log and to the optional extra
// log.
void LogConnessione(const std::string& riga) {
    const std::string m = MascheraPassword(riga);
    LogHost(m);
    if (Amb().log) Amb().log(m);
}

// Uses the injected settings file when one is set, else the process's own.
TIniFile& IniConnessioni() { return Amb().ini ? *Amb().ini : GetIniFile(); }

LimitiListino LimitiAttivi() { return Amb().limiti ? *Amb().limiti : LimitiListinoPredefiniti(); }
int (*ProgressoProva())(void*) { return Amb().progresso; }

}  // namespace qr

// ---- TBraskConnection ----

TBraskConnection::TBraskConnection(bool readOnly) : m_ReadOnly(readOnly) {}

// Deleting the connection also deletes any local copy it made.
TBraskConnection::~TBraskConnection() { RimuoviSnapshot(); }

// The SQLite side is closed before the file is removed, so the file is no longer in use by it. A
// failed removal is logged, not thrown. m_Snapshot is cleared either way, so removal is not
// attempted twice.
void TBraskConnection::RimuoviSnapshot() {
    if (m_Snapshot.empty()) return;
    if (m_EXPConnection) m_EXPConnection->Chiudi();
    std::error_code ec;
    std::filesystem::remove(m_Snapshot, ec);
    if (ec) qr::LogConnessione("Copia locale del listino non rimossa " + m_Snapshot + ": " + ec.message());
    m_Snapshot.clear();
}

// The default cursor runs the statement to completion and buffers every row. It returns null when
// the statement yields no row set, and Esegui turns that into an error.
std::unique_ptr<qr::TCursore> qr::TBackend::Scorri(const std::string& sql,
                                                   const std::vector<ValoreParametro>& parametri,
                                                   bool conParametri, int timeoutSec) {
    Risultato r;
    Esegui(sql, parametri, conParametri, timeoutSec, &r);
    if (!r.conRighe) return nullptr;
    return std::make_unique<TCursoreBufferizzato>(std::move(r));
}

// Chooses the side by m_Tipo; before Prepara the type is tcNone and no side is returned.
qr::TBackend* TBraskConnection::Backend() const {
    if (m_Tipo == tcAdo) return m_ADOConnection.get();
    if (m_Tipo == tcExpress) return m_EXPConnection.get();
    return nullptr;
}

// A raw SQLite handle exists only on the SQLite side.
sqlite3* TBraskConnection::HandleSqlite() const {
    return m_Tipo == tcExpress && m_EXPConnection ? m_EXPConnection->Handle() : nullptr;
}

// Empty unless the ODBC side is currently connected.
std::string TBraskConnection::NomeDbms() const {
    return m_Tipo == tcAdo && m_ADOConnection && m_ADOConnection->Connesso() ? m_ADOConnection->NomeDbms()
                                                                              : std::string();
}

// The ODBC string last tried by ProvaConnessione, which may be a provider substitute rather than
// m_ConnectionString.
std::string TBraskConnection::AdoConnectionString() const { return m_ADOConnection ? m_AdoCs : std::string(); }

// Resets the description, path and any snapshot, then sorts the string into one of three cases. A
// non-SQLite string whose Data Source ends in .mdb is read through a SQLite snapshot. Any other
// non-SQLite string goes to ODBC. A string starting "provider=sqlite;" opens SQLite directly.
void TBraskConnection::Prepara() {
    m_DesDBListino.clear();
    m_PathDatabase.clear();
    RimuoviSnapshot();
    const bool sqlite = IniziaCon(m_ConnectionString, "provider=sqlite;");
    m_FileAccess = sqlite ? std::string() : FileAccessDaConnessione(m_ConnectionString);
    if (!sqlite) {
        const std::string basso = Minuscolo(m_ConnectionString);
        // For example, "...;Initial Catalog=Listini;User=..." gives "SQLSERVER:Listini". Without a
        // catalog the whole string is shown, masked.
        const std::size_t ic = basso.find("initial catalog=");
        if (ic == std::string::npos) {
            m_DesDBListino = "SQLSERVER:" + MascheraPassword(m_ConnectionString);
        } else {
            // Skips the 16 characters of "initial catalog=".
            const std::size_t a = ic + 16;
            const std::size_t b = m_ConnectionString.find(';', a);
            m_DesDBListino = "SQLSERVER:" + m_ConnectionString.substr(a, b == std::string::npos ? b : b - a);
        }
    }
    // For Access, the side is only reset here; ApriAccess creates the snapshot and opens it.
    if (!m_FileAccess.empty()) {
        // Read through a snapshot on the SQLite side.
        m_Tipo = tcExpress;
        if (!m_EXPConnection) m_EXPConnection = std::make_unique<qr::TBackendSqlite>();
        m_EXPConnection->Chiudi();
        m_ParametriSqlite.clear();
        return;
    }
    // The ODBC side is reset here and opened later by ApriOdbc.
    if (!sqlite) {
        m_Tipo = tcAdo;
        if (!m_ADOConnection) m_ADOConnection = std::make_unique<qr::TBackendOdbc>();
        m_ADOConnection->Chiudi();
        m_AdoCs = m_ConnectionString;
        return;
    }
    // The SQLite path is resolved and copied locally if needed before ApriSqlite opens it.
    m_Tipo = tcExpress;
    if (!m_EXPConnection) m_EXPConnection = std::make_unique<qr::TBackendSqlite>();
    m_EXPConnection->Chiudi();
    qr::LogConnessione("Connessione SQLite " + m_ConnectionString);
    PreparaSqlite();
}

// These pairs are what GetInfo prints.
void TBraskConnection::PreparaSqlite() {
    m_ParametriSqlite = {{"DriverID", "SQLite"}, {"LockingMode", "Normal"}};
    // A read-only connection also turns off the shared cache.
    if (m_ReadOnly) {
        m_ParametriSqlite.emplace_back("SharedCache", "False");
        m_ParametriSqlite.emplace_back("OpenMode", "ReadOnly");
    } else {
        // Never "create": a missing list must not become an empty file.
        m_ParametriSqlite.emplace_back("OpenMode", "ReadWrite");
    }
    // Busy timeout in milliseconds for a locked file.
    m_ParametriSqlite.emplace_back("BusyTimeout", "2000");

    // Everything after the first 25 characters, at most 1000, is taken as the file path; a shorter
    // string gives an empty path.
    const std::string percorso = m_ConnectionString.size() > 25 ? m_ConnectionString.substr(25, 1000) : "";
    std::string file = percorso;
    // A network file is copied only for reading: a writable connection works on the file itself.
    const bool rete = percorso.rfind("\\\\", 0) == 0 || percorso.rfind("//", 0) == 0;
    // Only a read-only connection to a network path reads from a local copy.
    if (rete && m_ReadOnly) {
        file = CopiaLocale(percorso);
        m_Snapshot = file;  // removed when the connection closes, as an Access snapshot
    }
    m_ParametriSqlite.emplace_back("Database", file);
    // ApriSqlite opens m_PathDatabase, which is the local copy when one was made.
    m_PathDatabase = file;
    // The description keeps the original path, masked, not the copy's name.
    m_DesDBListino = "SQLITE:" + MascheraPassword(percorso);
}

// Two fresh temporary names are created in the temp folder: the final ".sqlite" file and a hidden
// ".part" file. The copy goes onto the ".part" file, which is then renamed onto the final name, so
// a finished name never holds a half-copied list.
std::string TBraskConnection::CopiaLocale(const std::string& percorso) {
    namespace fs = std::filesystem;
    // Copied aside under a name of its own, then renamed onto a fresh unique
    // name: nobody else's file is ever removed or written over.
    const std::string dir = CartellaTemp();
    const std::size_t barra = percorso.find_last_of("/\\");
    const std::string nome = barra == std::string::npos ? percorso : percorso.substr(barra + 1);
    // For example, "\\srv\l\Listino.db" gives "Listino_". A name without a dot is kept whole,
    // because rfind returns npos.
    const std::size_t punto = nome.rfind('.');
    const std::string base = nome.substr(0, punto) + "_";
    const std::string copia = CreaFileTemporaneo(base, ".sqlite", dir);
    FileTemporaneo parziale(CreaFileTemporaneo("." + base, ".part", dir));
    std::error_code ec;
    // Overwriting is needed because the .part name already exists as an empty temporary file.
    fs::copy_file(percorso, parziale.Nome(), fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(parziale.Nome(), copia, ec);
    // On failure the reserved final file is removed and the error names both paths, with the
    // source's password masked.
    if (ec) {
        fs::remove(copia);
        throw EDatabaseError(Mascherato("Copia di " + percorso + " in " + copia + ": " + ec.message(), percorso));
    }
    // Tieni runs only after a successful rename.
    parziale.Tieni();
    qr::LogConnessione("Connessione SQLite in locale " + copia);
    return copia;
}

// The only place Prepara runs before an open; SetConnected(true) comes through here.
bool TBraskConnection::ConnettiConProvider() {
    Prepara();
    if (!m_FileAccess.empty()) return ApriAccess();
    return m_Tipo == tcAdo ? ApriOdbc() : ApriSqlite();
}

// Any failure removes the snapshot and records and logs the reason; no dialog is shown, and the
// answer is false.
bool TBraskConnection::ApriAccess() {
    try {
        m_Snapshot = CreaSnapshotAccess(m_FileAccess, CartellaTemp());
        // Read-only twice over: SQLite refuses writes to the file, and the side
        // refuses every writing statement with the reason the user needs.
        m_EXPConnection->Apri(m_Snapshot, true);
        m_EXPConnection->RifiutaScritture(MessaggioAccessSolaLettura);
        m_UltimoErrore.clear();
        qr::LogConnessione("Connessione Access in sola lettura " + m_FileAccess);
        return true;
    } catch (const std::exception& e) {
        RimuoviSnapshot();
        m_UltimoErrore = std::string("Listino Access non leggibile: ") + e.what();
        qr::LogConnessione(m_UltimoErrore);
        return false;
    }
}

// m_AdoCs records the attempt even when it fails. The error is stored masked, and the side is
// closed after each failure.
bool TBraskConnection::ProvaConnessione(const std::string& cs) {
    m_AdoCs = cs;
    try {
        m_ADOConnection->Apri(ConnessioneOdbc(cs));
        m_UltimoErrore.clear();
        return true;
    } catch (const std::exception& e) {
        m_ADOConnection->Chiudi();
        m_UltimoErrore = MascheraPassword(e.what());
        return false;
    }
}

// First tries the string as given, then the same string with each provider in order, stopping at
// the first that connects. m_UltimoErrore keeps the last failure.
bool TBraskConnection::ApriOdbc() {
    if (ProvaConnessione(m_ConnectionString)) return true;
    // LogConnessione masks the password in this line.
    qr::LogConnessione("Sorvi cs" + m_ConnectionString);
    static const char* const kAccess[] = {"Microsoft.Jet.OLEDB.4.0", "Microsoft.ACE.OLEDB.12.0"};
    static const char* const kSqlServer[] = {"SQLNCLI11", "SQLNCLI10", "SQLNCLI", "SQLOLEDB"};
    // The Access provider list is chosen when ".mdb" appears anywhere in the string.
    const bool access = Minuscolo(m_ConnectionString).find(".mdb") != std::string::npos;
    std::vector<std::string> provider;
    if (access)
        provider.assign(std::begin(kAccess), std::end(kAccess));
    else
        provider.assign(std::begin(kSqlServer), std::end(kSqlServer));
    for (const auto& p : provider)
        if (ProvaConnessione(SostituisciProvider(m_ConnectionString, p))) return true;
    return false;
}

// Retries only while the error text contains "locked" (any case); any other error stops at once. A
// locked failure waits even after the 50th try, so the worst case is 50 waits of 5 s, or 250 s.
bool TBraskConnection::ApriSqlite() {
    constexpr int kTentativi = 50, kAttesaMs = 5000;
    std::string errore;
    for (int tentativo = 1; tentativo <= kTentativi; ++tentativo) {
        try {
            m_EXPConnection->Apri(m_PathDatabase, m_ReadOnly);
            errore.clear();
            break;
        } catch (const std::exception& e) {
            errore = e.what();
            if (Minuscolo(errore).find("locked") == std::string::npos) break;
            qr::LogConnessione("ConnettiConProvider Locked " + std::to_string(tentativo));
            qr::AttendiMs(kAttesaMs);
        }
    }
    // The file name is the connection's whole tail: its password with it.
    m_UltimoErrore = Mascherato(errore, m_PathDatabase);
    // A dialog is shown only for an error and only when messages are allowed.
    if (!errore.empty() && !m_SenzaMessaggi) Messaggio(m_UltimoErrore);
    // The answer comes from the side's state, not from errore.
    return m_EXPConnection->Connesso();
}

bool TBraskConnection::Connected() const {
    const qr::TBackend* b = Backend();
    return b && b->Connesso();
}

// True reconnects from scratch: Prepara drops any earlier snapshot, and the open result is
// discarded. False closes the side and deletes the snapshot.
void TBraskConnection::SetConnected(bool valore) {
    if (valore) {
        ConnettiConProvider();
        return;
    }
    if (qr::TBackend* b = Backend()) b->Chiudi();
    RimuoviSnapshot();
}

// No query exists before Prepara. A query keeps the kind the connection had when it was created.
std::unique_ptr<TBraskQuery2> TBraskConnection::GetQuery() {
    if (m_Tipo == tcNone) return nullptr;
    return std::make_unique<TBraskQuery2>(*this);
}

// For ODBC, the provider is the text after "provider=" (9 characters) up to ';'. For SQLite, each
// parameter is printed on its own line and the whole text is masked, because the path may carry a
// password.
std::string TBraskConnection::GetInfo() const {
    if (!m_FileAccess.empty()) return "  (ACCESS - " + m_FileAccess + " - sola lettura)";
    if (m_Tipo == tcAdo) {
        std::string provider;
        const std::string basso = Minuscolo(m_AdoCs);
        if (auto p = basso.find("provider="); p != std::string::npos) {
            const std::size_t f = m_AdoCs.find(';', p + 9);
            provider = m_AdoCs.substr(p + 9, f == std::string::npos ? f : f - p - 9);
        }
        return "  (" + m_ADOConnection->NomeServer() + " - " + m_ADOConnection->NomeDatabase() + " - " + provider +
               ")";
    }
    if (m_Tipo == tcExpress) {
        std::string r = "  (";
        for (const auto& [k, v] : m_ParametriSqlite) r += k + "=" + v + "\n";
        return MascheraPassword(r + " )");
    }
    return {};
}

// A connection that was never prepared, or an ODBC string without ".mdb", counts as SQL Server.
TTipoListino TBraskConnection::GetTipoListino() const {
    if (!m_FileAccess.empty()) return TL_ACCESS;
    if (m_Tipo == tcExpress) return TL_SQLITE;
    return Minuscolo(m_AdoCs).find(".mdb") != std::string::npos ? TL_ACCESS : TL_SQLSERVER;
}

// Both sides may be open at once; each call reaches only the connected ones.
void TBraskConnection::BeginTrans() {
    if (m_ADOConnection && m_ADOConnection->Connesso()) m_ADOConnection->IniziaTransazione();
    if (m_EXPConnection && m_EXPConnection->Connesso()) m_EXPConnection->IniziaTransazione();
}

void TBraskConnection::CommitTrans() {
    if (m_ADOConnection && m_ADOConnection->Connesso()) m_ADOConnection->ConfermaTransazione();
    if (m_EXPConnection && m_EXPConnection->Connesso()) m_EXPConnection->ConfermaTransazione();
}

void TBraskConnection::RollbackTrans() {
    if (m_ADOConnection && m_ADOConnection->Connesso()) m_ADOConnection->AnnullaTransazione();
    if (m_EXPConnection && m_EXPConnection->Connesso()) m_EXPConnection->AnnullaTransazione();
}

// ---- TBraskQuery2 ----

TBraskQuery2::TBraskQuery2(TBraskConnection& conn) : m_Connection(conn), tipo_(conn.Tipo()) {}

// Closes the result set when the query is destroyed.
TBraskQuery2::~TBraskQuery2() { dati_.Chiudi(); }

// Gives null when the connection has since switched to another kind. Every method below then does
// nothing or returns its default.
qr::TBackend* TBraskQuery2::Lato() const {
    if (tipo_ == tcNone || m_Connection.Tipo() != tipo_) return nullptr;
    return m_Connection.Backend();
}

// The SQL text object is null only for a query with no kind.
TLineeSQL* TBraskQuery2::SQL() { return tipo_ == tcNone ? nullptr : &sql_; }

// Rebuilds the parameter list only when the text changed since the last alignment. Named
// parameters appear once each, compared ignoring case, and keep their earlier value and type by
// name. Each "?" keeps the value of the earlier "?" at the same ordinal. For example, old values
// [?=1, :a=x, ?=2] and a new text "? ?" give [1, 2].
void TBraskQuery2::AllineaParametri() {
    const std::string& testo = sql_.Text();
    if (testo == sqlAllineato_) return;
    std::vector<Parametro> nuovi;
    std::size_t posizionali = 0;
    for (const auto& nome : qr::ScansionaParametri(testo).occorrenze) {
        if (nome.empty()) {
            Parametro p;
            // A "?" keeps the value it had at the same place.
            std::size_t k = 0;
            for (const auto& vecchio : parametri_)
                if (vecchio.nome.empty() && k++ == posizionali) p = vecchio;
            ++posizionali;
            nuovi.push_back(std::move(p));
            continue;
        }
        bool presente = false;
        for (const auto& n : nuovi) presente = presente || Minuscolo(n.nome) == Minuscolo(nome);
        if (presente) continue;
        // A name not seen before starts as null with an unknown type.
        Parametro p{nome, Variant(), ftUnknown};
        for (const auto& vecchio : parametri_)
            if (Minuscolo(vecchio.nome) == Minuscolo(nome)) p = vecchio;
        nuovi.push_back(std::move(p));
    }
    parametri_ = std::move(nuovi);
    sqlAllineato_ = testo;
}

// Positional parameters have no name and are never matched; an unknown name throws.
TBraskQuery2::Parametro& TBraskQuery2::ParametroPerNome(const std::string& cod) {
    AllineaParametri();
    for (auto& p : parametri_)
        if (!p.nome.empty() && Minuscolo(p.nome) == Minuscolo(cod)) return p;
    throw EDatabaseError("Parameter '" + cod + "' not found");
}

// Callers check Lato() first, because b is used without a test. The values are passed in the
// aligned order, positional ones included.
void TBraskQuery2::Esegui(bool conRighe, bool avanti) {
    qr::TBackend* b = Lato();
    AllineaParametri();
    std::vector<qr::ValoreParametro> valori;
    valori.reserve(parametri_.size());
    for (const auto& p : parametri_) valori.push_back({p.nome, p.valore, p.tipo});
    // Parameters are always bound off ODBC; on ODBC binding follows SetParamCheck.
    const bool conParametri = tipo_ != tcAdo || paramCheck_;
    if (!conRighe) {
        b->Esegui(sql_.Text(), valori, conParametri, timeout_, nullptr);
        return;
    }
    // A forward-only cursor streams rows; otherwise every row is buffered and the result set is
    // opened with this query as its owner.
    if (avanti) {
        std::unique_ptr<qr::TCursore> c = b->Scorri(sql_.Text(), valori, conParametri, timeout_);
        if (!c) throw EDatabaseError("The statement returned no rows set");
        dati_.ApriAvanti(std::move(c));
        return;
    }
    qr::Risultato r;
    b->Esegui(sql_.Text(), valori, conParametri, timeout_, &r);
    if (!r.conRighe) throw EDatabaseError("The statement returned no rows set");
    dati_.Apri(std::move(r.colonne), std::move(r.righe), this);
}

// Does nothing when already open; SetActive(true) closes first to force a fresh run.
void TBraskQuery2::Open() {
    if (!Lato() || dati_.Active()) return;
    Esegui(true);
}

void TBraskQuery2::ApriAvanti() {
    if (!Lato() || dati_.Active()) return;
    Esegui(true, true);
}

void TBraskQuery2::Close() { dati_.Chiudi(); }

bool TBraskQuery2::Active() const { return Lato() && dati_.Active(); }

void TBraskQuery2::SetActive(bool valore) {
    Close();
    if (valore) Open();
}

void TBraskQuery2::First() {
    if (Lato()) dati_.First();
}
void TBraskQuery2::Next() {
    if (Lato()) dati_.Next();
}
void TBraskQuery2::Prior() {
    if (Lato()) dati_.Prior();
}
void TBraskQuery2::MoveBy(int distanza) {
    if (Lato()) dati_.MoveBy(distanza);
}
// Without a side, the query reads as empty, at end, with no rows, and inactive.
bool TBraskQuery2::Eof() const { return !Lato() || dati_.Eof(); }
bool TBraskQuery2::isEmpty() const { return !Lato() || dati_.IsEmpty(); }
int TBraskQuery2::RecordCount() const { return Lato() ? dati_.RecordCount() : 0; }
TDataSetState TBraskQuery2::State() const { return Lato() ? dati_.State() : TDataSetState::dsInactive; }

bool TBraskQuery2::Locate(const std::string& keyFields, const Variant& valore, unsigned opzioni) {
    return Locate(keyFields, std::vector<Variant>{valore}, opzioni);
}

bool TBraskQuery2::Locate(const std::string& keyFields, const std::vector<Variant>& valori, unsigned opzioni) {
    return Lato() && dati_.Locate(keyFields, valori, opzioni);
}

void TBraskQuery2::Append() {
    if (Lato()) dati_.Append();
}
void TBraskQuery2::Edit() {
    if (Lato()) dati_.Edit();
}
void TBraskQuery2::Cancel() {
    if (Lato()) dati_.Cancel();
}
void TBraskQuery2::Post() {
    if (Lato()) dati_.Post();
}

// Only the SQLite side has its position restored, by stepping from the first row. For example,
// RecNo 5 becomes MoveBy(4). On ODBC the query stays on its first row.
void TBraskQuery2::Requery() {
    if (!Lato()) return;
    const int riga = dati_.RecNo();
    Close();
    Open();
    if (tipo_ == tcExpress && riga > 1) dati_.MoveBy(riga - 1);
}

TCampo* TBraskQuery2::FieldByName(const std::string& nome) { return Lato() ? dati_.FieldByName(nome) : nullptr; }

Variant TBraskQuery2::GetFieldValue(const std::string& nome) {
    return Lato() ? dati_.FieldByName(nome)->Value() : Variant();
}

void TBraskQuery2::SetFieldValue(const std::string& nome, const Variant& valore) {
    if (Lato()) dati_.FieldByName(nome)->SetValue(valore);
}

TDataSet* TBraskQuery2::DataSet() { return Lato() ? &dati_ : nullptr; }

// On the SQLite side an already open result is kept, because Open is then a no-op. Other sides
// close and rerun. Answers whether any row exists.
bool TBraskQuery2::ApriPrimaRiga() {
    if (!Lato()) return false;
    if (tipo_ != tcExpress) Close();
    Open();
    return !isEmpty();
}

// Exceptions from the SQLite side propagate; on other sides they become false.
bool TBraskQuery2::preparaQuery0() {
    if (tipo_ == tcExpress) return ApriPrimaRiga();
    try {
        return ApriPrimaRiga();
    } catch (const std::exception&) {
        return false;
    }
}

bool TBraskQuery2::preparaQuery0Msg(std::string&) {
    if (!Lato()) return false;
    // Same split as preparaQuery0, but the answer says only whether opening succeeded, not whether
    // rows exist.
    if (tipo_ == tcExpress) {
        Open();
        return true;
    }
    try {
        Close();
        Open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Only the reason is masked; the statement text is kept as given.
std::string IstruzioneNonEseguita(const std::string& istruzione, const std::string& motivo) {
    return "Istruzione non eseguita: " + istruzione + ": " + MascheraPassword(motivo);
}

// Without a side nothing runs and the answer is true. The error text is stored unmasked in
// *errore. ODBC errors use Messaggio, and the others use the product dialog.
bool TBraskQuery2::EseguiSQL(bool conMessaggio, std::string* errore) {
    if (!Lato()) return true;
    try {
        Close();
        Esegui(false);
        return true;
    } catch (const std::exception& e) {
        if (errore) *errore = e.what();
        if (conMessaggio) {
            if (tipo_ == tcAdo)
                Messaggio(std::string("Esegui SQL ") + e.what());
            else
                Dialoghi().Messaggio(TitoloProdotto, e.what(), IconaDialogo::Errore, Pulsanti::Ok);
        }
        return false;
    }
}

// Clearing the aligned text makes the next alignment rebuild every name with a null value.
void TBraskQuery2::ClearParams() {
    parametri_.clear();
    sqlAllineato_.clear();
}

// id counts positional and named parameters together, in the order they first appear in the text.
void TBraskQuery2::SetParam(int id, const Variant& valore) {
    AllineaParametri();
    if (id < 0 || id >= static_cast<int>(parametri_.size()))
        throw EDatabaseError("Parameter index " + std::to_string(id) + " out of bounds");
    parametri_[id].valore = valore;
}

void TBraskQuery2::SetParamByName(const std::string& cod, const Variant& valore, TFieldType tipo) {
    Parametro& p = ParametroPerNome(cod);
    // On ODBC an empty wide string is bound as null with the wide-string type.
    if (tipo_ == tcAdo && tipo == ftWideString && valore.tipo() == Variant::Tipo::Testo && valore.Testo().empty()) {
        p.tipo = tipo;
        p.valore = Variant();
        return;
    }
    // For example, "abc" becomes the four bytes 'a', 'b', 'c' and 0. A null value changes only the
    // type and keeps the previous value.
    if (tipo_ == tcAdo && tipo == ftFmtMemo) {
        // Texts kept in blob columns: 8-bit bytes in the system code page and one zero byte.
        p.tipo = ftBlob;
        if (valore.IsNull()) return;
        std::string t = Utf8ToAnsi(valore.AsString());
        Blob b(t.begin(), t.end());
        b.push_back(0);
        p.valore = Variant(std::move(b));
        return;
    }
    // ftUnknown keeps the type the parameter already had.
    if (tipo != ftUnknown) p.tipo = tipo;
    p.valore = valore;
}

void TBraskQuery2::SetParamByNameNull(const std::string& cod) { ParametroPerNome(cod).valore = Variant(); }

// The read is capped by LimiteFileEsterno. Only std::system_error is rewrapped; other exceptions
// propagate. Blob, graphic and unknown types bind the bytes, and any other type binds them as
// text.
void TBraskQuery2::SetParamByNameFile(const std::string& cod, const std::string& nomeFile, TFieldType tipo) {
    Parametro& p = ParametroPerNome(cod);
    std::string dati;
    try {
        dati = LeggiFileEsterno(nomeFile, LimiteFileEsterno);
    } catch (const std::system_error& e) {
        throw EDatabaseError("Cannot open file " + nomeFile + ": " + e.what());
    }
    p.tipo = tipo;
    if (tipo == ftBlob || tipo == ftGraphic || tipo == ftUnknown)
        p.valore = Variant(Blob(dati.begin(), dati.end()));
    else
        p.valore = Variant(std::move(dati));
}

// These three settings take effect only on ODBC; on the other sides they are ignored.
void TBraskQuery2::SetTimeout(int secondi) {
    if (tipo_ == tcAdo) timeout_ = secondi;
}

void TBraskQuery2::SetLockType(TLockType valore) {
    if (tipo_ == tcAdo) dati_.SetReadOnly(valore == ltReadOnly);
}

void TBraskQuery2::SetParamCheck(bool valore) {
    if (tipo_ == tcAdo) paramCheck_ = valore;
}

// Writes an edited row with UPDATE (keyed by the table's primary key, or by
// every plain column when it has none) and an appended one with INSERT.
void TBraskQuery2::ScriviRiga(std::vector<Variant>& riga, const std::vector<Variant>* originale,
                              const std::vector<bool>& cambiate) {
    qr::TBackend* b = Lato();
    if (!b) throw EDatabaseError("Connection not available");
    std::string tabella;
    // Every changed column must come from a base table, and all of them from the same one,
    // compared ignoring case.
    for (std::size_t c = 0; c < cambiate.size(); ++c) {
        if (!cambiate[c]) continue;
        const ColonnaRisultato& col = dati_.Colonna(static_cast<int>(c));
        if (col.tabella.empty()) throw EDatabaseError("Field '" + col.nome + "' cannot be modified");
        if (!tabella.empty() && Minuscolo(tabella) != Minuscolo(col.tabella))
            throw EDatabaseError("Cannot update columns of more than one table");
        tabella = col.tabella;
    }
    // With nothing changed, the first column that has a table decides, so an empty append can
    // still INSERT.
    if (tabella.empty())
        for (int c = 0; c < dati_.FieldCount() && tabella.empty(); ++c) tabella = dati_.Colonna(c).tabella;
    if (tabella.empty()) throw EDatabaseError("Cannot insert: no base table");
    const std::string q = b->Virgolette();
    // Quotes a name with the side's quote string, doubling any quote character inside it. For
    // example, with '"', a"b becomes "a""b". An empty quote string leaves the name bare.
    auto Q = [&](const std::string& nome) {
        std::string r = q;
        for (char ch : nome) r += (!q.empty() && ch == q[0]) ? std::string(2, ch) : std::string(1, ch);
        return r + q;
    };
    // Prefers the column's base name over its label in the result.
    auto Nome = [&](std::size_t c) {
        const ColonnaRisultato& col = dati_.Colonna(static_cast<int>(c));
        return col.colonnaBase.empty() ? col.nome : col.colonnaBase;
    };
    auto DellaTabella = [&](std::size_t c) {
        return Minuscolo(dati_.Colonna(static_cast<int>(c)).tabella) == Minuscolo(tabella);
    };
    std::vector<qr::ValoreParametro> valori;
    std::string sql;
    const std::vector<std::string> chiave = b->ChiavePrimaria(tabella);
    // An appended row inserts only changed columns of the table; with none, it uses DEFAULT
    // VALUES.
    if (!originale) {
        std::string colonne, segni;
        for (std::size_t c = 0; c < cambiate.size(); ++c) {
            if (!cambiate[c] || !DellaTabella(c)) continue;
            colonne += (colonne.empty() ? "" : ", ") + Q(Nome(c));
            segni += segni.empty() ? "?" : ", ?";
            valori.push_back({"", riga[c], dati_.Colonna(static_cast<int>(c)).tipo});
        }
        sql = colonne.empty() ? "INSERT INTO " + Q(tabella) + " DEFAULT VALUES"
                              : "INSERT INTO " + Q(tabella) + " (" + colonne + ") VALUES (" + segni + ")";
        b->Esegui(sql, valori, true, timeout_, nullptr);
        // A single integer key the database gave: read it back into the row.
        if (chiave.size() == 1)
            for (std::size_t c = 0; c < riga.size(); ++c)
                if (DellaTabella(c) && Minuscolo(Nome(c)) == Minuscolo(chiave[0]) && riga[c].IsNull())
                    if (auto id = b->UltimoId()) riga[c] = Variant(*id);
        return;
    }
    // The SET values are pushed before the WHERE values, matching the order of the "?" marks in
    // the statement.
    std::string set;
    for (std::size_t c = 0; c < cambiate.size(); ++c) {
        if (!cambiate[c]) continue;
        set += (set.empty() ? "" : ", ") + Q(Nome(c)) + " = ?";
        valori.push_back({"", riga[c], dati_.Colonna(static_cast<int>(c)).tipo});
    }
    // The key columns, when the result holds all of them; otherwise every plain column of the table.
    std::vector<std::size_t> dove;
    // Each key column is matched to the first result column of the table with the same name.
    for (const auto& k : chiave)
        for (std::size_t c = 0; c < riga.size(); ++c)
            if (DellaTabella(c) && Minuscolo(Nome(c)) == Minuscolo(k)) {
                dove.push_back(c);
                break;
            }
    // A missing or only partly present key falls back to every table column except blob, graphic
    // and float ones.
    if (chiave.empty() || dove.size() != chiave.size()) {
        dove.clear();
        for (std::size_t c = 0; c < riga.size(); ++c) {
            const TFieldType t = dati_.Colonna(static_cast<int>(c)).tipo;
            if (DellaTabella(c) && t != ftBlob && t != ftGraphic && t != ftFloat) dove.push_back(c);
        }
    }
    if (dove.empty()) throw EDatabaseError("Row cannot be located for updating: no key columns");
    std::string where;
    for (std::size_t c : dove) {
        where += where.empty() ? "" : " AND ";
        // A null original is matched with IS NULL and adds no parameter, because "= ?" never
        // matches NULL in SQL.
        if ((*originale)[c].IsNull()) {
            where += Q(Nome(c)) + " IS NULL";
        } else {
            where += Q(Nome(c)) + " = ?";
            valori.push_back({"", (*originale)[c], dati_.Colonna(static_cast<int>(c)).tipo});
        }
    }
    sql = "UPDATE " + Q(tabella) + " SET " + set + " WHERE " + where;
    b->Esegui(sql, valori, true, timeout_, nullptr);
}

}  // namespace sorvi
