/*
 * Keeps one translator per process that looks up fixed texts in a SQLite language database.
 * GetTraduttore builds it on first use from the language folder (or the program folder) and the
 * host's language code. The constructor finds the language's column number in table lingue and
 * prepares one reusable query over righe_msg. Traduci binds the key, reads one row and closes the
 * query on every call. Any failure while building calls Disattiva, which leaves an inactive
 * translator that answers each text with its default.
 */
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"

#include <filesystem>
#include <map>

#include "foundation/ULingueMot.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Variant.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Libreria.h"

namespace sorvi {

namespace {

// Joined to the folder with no separator added, so the folder must end with one.
constexpr const char* NomeDbLingue = "SorviLang.sqlite";
constexpr std::size_t MaxValoreIni = 1024;


// A function-local static, so it is ready whatever the order of static initialisation; empty means
// the program's folder.
std::string& CartellaLingue() {
    static std::string cartella;
    return cartella;
}

// The translator forgotten at the process's end, still referenced (a plain
// pointer: it outlives every object with a destructor).
CTraduciMDB* dimenticato = nullptr;

// The process's translator. At unload it is forgotten, not freed: by then
// the units its connection relies on may be gone.
struct Custode {
    std::unique_ptr<CTraduciMDB> traduttore;
    // Runs at static destruction: release hands the object to dimenticato, so neither the
    // translator's nor its connection's destructor runs then.
    ~Custode() { dimenticato = traduttore.release(); }
};

Custode& Traduttore() {
    static Custode c;
    return c;
}

// The user-interface language: key "Language" of section "Translate" of the
// host's settings file; empty without one.
std::string CodiceLinguaHost() {
    const std::string nome = FileIniHostLingue();
    if (nome.empty()) return {};
    const TIniFile ini(nome);
    // A missing key gives an empty code, and the constructor then stays inactive without opening
    // the database.
    return std::string(TagliaUtf8(ini.ReadString("Translate", "Language", ""), MaxValoreIni));
}

}  // namespace

CTraduciMDB::CTraduciMDB(const std::string& fileDb, const std::string& codiceLingua) {
    std::error_code ec;
    // The error_code overload makes a failed check answer false instead of throwing; m_IsAttivo is
    // still false from its initialiser.
    if (codiceLingua.empty() || !std::filesystem::is_regular_file(fileDb, ec)) return;
    try {
        // Read-only: the language database is never created or changed here.
        m_CntTraduzioni = std::make_unique<TBraskConnection>(true);
        m_CntTraduzioni->SetConnectionString("Provider=SQLITE;Database=" + fileDb);
        if (!m_CntTraduzioni->ConnettiConProvider()) {
            Disattiva();
            return;
        }
        {
            // The code is bound, never pasted into the statement.
            std::unique_ptr<TBraskQuery2> q = m_CntTraduzioni->GetQuery();
            if (!q || !q->SQL()) {
                Disattiva();
                return;
            }
            q->SQL()->Add("SELECT pos_lingua FROM lingue WHERE cod_lingua = :cod");
            q->SetParamByName("cod", Variant(codiceLingua));
            q->Open();
            if (q->Eof()) {
                Disattiva();
                return;
            }
            // With several rows for the code, only the first row read is used.
            m_Pos = static_cast<int>(q->GetFieldValue("pos_lingua").AsInteger());
        }
        // The column name msg_N is built from this number, so only positive values are accepted.
        if (m_Pos < 1) {
            Disattiva();
            return;
        }
        m_qrGetTrad = m_CntTraduzioni->GetQuery();
        if (!m_qrGetTrad || !m_qrGetTrad->SQL()) {
            Disattiva();
            return;
        }
        // Only the checked number is pasted into the text; TRIM on both sides lets stored codes
        // with surrounding spaces still match the key.
        m_qrGetTrad->SQL()->Add("SELECT TRIM(msg_" + std::to_string(m_Pos) + ") AS msg FROM righe_msg");
        m_qrGetTrad->SQL()->Add("WHERE TRIM(cod_msg) = TRIM(:codmsg)");
        m_IsAttivo = true;
    } catch (...) {
        // Any exception, including EDatabaseError from Open, leaves the object inactive rather
        // than escaping the constructor.
        Disattiva();
    }
}

CTraduciMDB::~CTraduciMDB() = default;

// The query is reset before the connection because a statement must be freed before its
// connection.
void CTraduciMDB::Disattiva() {
    m_IsAttivo = false;
    m_Pos = 0;
    m_qrGetTrad.reset();
    m_CntTraduzioni.reset();
}

std::string CTraduciMDB::Traduci(const std::string& key, const std::string& def) {
    if (!m_IsAttivo) return def;
    std::string risposta = def;
    try {
        // Binding replaces the previous call's value, so one prepared statement serves every
        // look-up.
        m_qrGetTrad->SetParamByName("codmsg", Variant(key));
        m_qrGetTrad->Open();
        if (!m_qrGetTrad->Eof()) {
            const std::string msg = Trim(m_qrGetTrad->GetFieldValue("msg").AsString());
            if (!msg.empty()) risposta = msg;
        }
    } catch (...) {
        risposta = def;
    }
    // Open does nothing on a query that is already open, so closing after each look-up is what
    // makes the next key run.
    try {
        m_qrGetTrad->Close();
    } catch (...) {
    }
    return risposta;
}

CTraduciMDB& GetTraduttore() {
    auto& t = Traduttore().traduttore;
    if (!t) {
        // The language folder set by the test hook wins; otherwise the program's folder is used.
        const std::string cartella = CartellaLingue().empty() ? CartellaProgramma() : CartellaLingue();
        t = std::make_unique<CTraduciMDB>(cartella + NomeDbLingue, CodiceLinguaHost());
    }
    return *t;
}

void LiberaTraduttore() { Traduttore().traduttore.reset(); }

std::string TraduciTesto(const std::string& sezione, const std::string& testo) {
    std::string pulito;
    pulito.reserve(testo.size());
    for (char c : testo)
        if (c != '&' && c != '"' && c != '\'') pulito += c;
    // Example: sezione "MSG" and testo "&Apri \"file\"" are looked up as "MSG.Apri file", and
    // "Apri file" is answered when no translation exists.
    return GetTraduttore().Traduci(sezione + "." + pulito, pulito);
}

std::string LinguaInterfaccia() { return CodiceLinguaHost(); }

namespace test {
void ImpostaCartellaLingue(std::string cartella) {
    // Freeing the translator makes the next GetTraduttore reopen from the new folder.
    CartellaLingue() = std::move(cartella);
    LiberaTraduttore();
}
}  // namespace test

}  // namespace sorvi
