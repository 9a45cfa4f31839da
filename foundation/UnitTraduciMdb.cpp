#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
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

constexpr const char* NomeDbLingue = "SorviLang.sqlite";
constexpr std::size_t MaxValoreIni = 1024;


std::string& CartellaLingue() {
    static std::string cartella;
    return cartella;
}

// The process's translator. At unload it is forgotten, not freed: by then
// the units its connection relies on may be gone.
struct Custode {
    std::unique_ptr<CTraduciMDB> traduttore;
    ~Custode() { (void)traduttore.release(); }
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
    return std::string(TagliaUtf8(ini.ReadString("Translate", "Language", ""), MaxValoreIni));
}

}  // namespace

CTraduciMDB::CTraduciMDB(const std::string& fileDb, const std::string& codiceLingua) {
    std::error_code ec;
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
            m_Pos = static_cast<int>(q->GetFieldValue("pos_lingua").AsInteger());
        }
        if (m_Pos < 1) {
            Disattiva();
            return;
        }
        m_qrGetTrad = m_CntTraduzioni->GetQuery();
        if (!m_qrGetTrad || !m_qrGetTrad->SQL()) {
            Disattiva();
            return;
        }
        m_qrGetTrad->SQL()->Add("SELECT TRIM(msg_" + std::to_string(m_Pos) + ") AS msg FROM righe_msg");
        m_qrGetTrad->SQL()->Add("WHERE TRIM(cod_msg) = TRIM(:codmsg)");
        m_IsAttivo = true;
    } catch (...) {
        Disattiva();
    }
}

CTraduciMDB::~CTraduciMDB() = default;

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
        m_qrGetTrad->SetParamByName("codmsg", Variant(key));
        m_qrGetTrad->Open();
        if (!m_qrGetTrad->Eof()) {
            const std::string msg = Trim(m_qrGetTrad->GetFieldValue("msg").AsString());
            if (!msg.empty()) risposta = msg;
        }
    } catch (...) {
        risposta = def;
    }
    try {
        m_qrGetTrad->Close();
    } catch (...) {
    }
    return risposta;
}

CTraduciMDB& GetTraduttore() {
    auto& t = Traduttore().traduttore;
    if (!t) {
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
    return GetTraduttore().Traduci(sezione + "." + pulito, pulito);
}

namespace {

using Tr = std::function<QString(const QString&)>;

void TraduciPulsante(QAbstractButton& b, const Tr& tr) {
    b.setText(tr(b.text()));
    if (!b.toolTip().isEmpty()) b.setToolTip(tr(b.toolTip()));
}

std::map<std::string, TraduciOggetto>& Classi() {
    static std::map<std::string, TraduciOggetto> classi = {
        {"QLabel", [](QObject& o, const Tr& tr) { auto& w = static_cast<QLabel&>(o); w.setText(tr(w.text())); }},
        {"QPushButton", [](QObject& o, const Tr& tr) { TraduciPulsante(static_cast<QPushButton&>(o), tr); }},
        {"QToolButton", [](QObject& o, const Tr& tr) { TraduciPulsante(static_cast<QToolButton&>(o), tr); }},
        {"QCheckBox", [](QObject& o, const Tr& tr) { auto& w = static_cast<QCheckBox&>(o); w.setText(tr(w.text())); }},
        {"QGroupBox", [](QObject& o, const Tr& tr) { auto& w = static_cast<QGroupBox&>(o); w.setTitle(tr(w.title())); }},
        {"QAction", [](QObject& o, const Tr& tr) { auto& a = static_cast<QAction&>(o); a.setText(tr(a.text())); }},
        {"QTreeWidget",
         [](QObject& o, const Tr& tr) {
             auto& w = static_cast<QTreeWidget&>(o);
             QTreeWidgetItem* h = w.headerItem();
             for (int i = 0; h && i < h->columnCount(); ++i) h->setText(i, tr(h->text(i)));
         }},
        {"QTabWidget",
         [](QObject& o, const Tr& tr) {
             auto& w = static_cast<QTabWidget&>(o);
             for (int i = 0; i < w.count(); ++i) w.setTabText(i, tr(w.tabText(i)));
         }},
    };
    return classi;
}

}  // namespace

void RegistraClasseTraducibile(const std::string& nomeClasse, TraduciOggetto f) {
    if (f)
        Classi()[nomeClasse] = std::move(f);
    else
        Classi().erase(nomeClasse);
}

void TraduciForm(QWidget& form) {
    const std::string sezione = form.objectName().toStdString();
    const Tr tr = [&sezione](const QString& t) {
        return QString::fromStdString(TraduciTesto(sezione, t.toStdString()));
    };
    form.setWindowTitle(tr(form.windowTitle()));
    const auto& classi = Classi();
    for (QObject* o : form.findChildren<QObject*>()) {
        auto it = classi.find(o->metaObject()->className());
        if (it != classi.end()) it->second(*o, tr);
    }
}

namespace test {
void ImpostaCartellaLingue(std::string cartella) {
    CartellaLingue() = std::move(cartella);
    LiberaTraduttore();
}
}  // namespace test

}  // namespace sorvi
