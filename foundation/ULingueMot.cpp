/*
 * Keeps the list's languages and the active one. Update clears everything first. It then tries
 * lingue_lis, falls back to the [lingue] section of the settings file, and in compatibility mode
 * fills MaxLingue placeholder languages when neither gave any. The host settings file name and the
 * compatibility flag come from function objects set through ImpostaFileIniHost and
 * ImpostaModalitaISorvi. SettaLinguaDaPelmor reads the host's settings to pick the active language
 * by code, or by position when no code is set.
 */
#include "foundation/ULingueMot.h"
#include "foundation/Utility.h"

#include "foundation/Host.h"
#include "foundation/UnitQrListino.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace sorvi {

namespace {

// Empty until ImpostaFileIniHost sets it; FileIniHostLingue then uses FileIniHost.
std::function<std::string()>& FonteFileIniHost() {
    static std::function<std::string()> f;
    return f;
}

// While this is empty, ModalitaCompatibilita answers false.
std::function<bool()>& FonteModalita() {
    static std::function<bool()> f;
    return f;
}


// When not null, DaFileIni reads this file instead of GetIniFile(); it is not owned here.
TIniFile*& IniDiProva() {
    static TIniFile* ini = nullptr;
    return ini;
}

// The settings values read here are short texts; a longer one is cut as the
// host's own buffer would cut it.
constexpr std::size_t MaxValoreIni = 1024;

}  // namespace

void ImpostaFileIniHost(std::function<std::string()> fonte) { FonteFileIniHost() = std::move(fonte); }
void ImpostaModalitaISorvi(std::function<bool()> fonte) { FonteModalita() = std::move(fonte); }

std::string FileIniHostLingue() {
    const auto& f = FonteFileIniHost();
    return f ? f() : FileIniHost();
}

bool ModalitaCompatibilita() {
    const auto& f = FonteModalita();
    return f && f();
}

namespace test {
void ImpostaIniLingue(TIniFile* ini) { IniDiProva() = ini; }
}  // namespace test

void TLingue::Svuota() {
    // The active-language pointer points into m_lingue, so it is cleared together with the
    // entries.
    m_LinguaAttivaSuPelmor = nullptr;
    m_lingue.clear();
}

const TLingua* TLingue::TrovaLingua(int id) const {
    for (const auto& l : m_lingue)
        if (l->m_posizione == id) return l.get();
    return nullptr;
}

// Reads lingue_lis; false when it cannot be opened or has no row (the
// settings file is the source then).
bool TLingue::DaTabella(TBraskQuery2& q) {
    try {
        TLineeSQL* sql = q.SQL();
        if (!sql) return false;
        // Clearing first keeps earlier query text from joining this select.
        sql->Clear();
        sql->Add("select * from lingue_lis");
        q.Open();
        if (q.Eof()) return false;
        while (!q.Eof()) {
            const int pos = static_cast<int>(q.GetFieldValue("pos_lingua").AsInteger());
            // Rows with a position outside 1..MaxLingue are skipped, yet the table still counts as
            // the source even if every row is skipped.
            if (pos >= 1 && pos <= MaxLingue) {
                auto l = std::make_unique<TLingua>();
                l->m_codice = Trim(q.GetFieldValue("cod_lingua").AsString());
                l->m_codicegest = q.GetFieldValue("cod_gest").AsString();
                l->m_descrizione = q.GetFieldValue("desc_lingua").AsString();
                l->m_posizione = pos;
                LogHost("Lingue <" + l->m_codice + "> <" + l->m_codicegest + "> <" + l->m_descrizione + "> <" +
                        std::to_string(pos) + ">");
                m_lingue.push_back(std::move(l));
            }
            q.Next();
        }
        return true;
    } catch (const std::exception&) {
        // A list whose language table cannot be read falls back to sorvi.ini.
        Svuota();
        return false;
    }
}

void TLingue::DaFileIni() {
    TIniFile& ini = IniDiProva() ? *IniDiProva() : GetIniFile();
    for (int i = 1; i <= MaxLingue; ++i) {
        // Keys lingua1 to linguaN; an empty value skips that position. The code doubles as the
        // description, and no management code is set.
        const std::string cod = ini.ReadString("lingue", "lingua" + std::to_string(i), "");
        if (cod.empty()) continue;
        auto l = std::make_unique<TLingua>();
        l->m_codice = cod;
        l->m_descrizione = cod;
        l->m_posizione = i;
        m_lingue.push_back(std::move(l));
    }
}

void TLingue::Update(int versioneTabelle, std::unique_ptr<TBraskQuery2> q, bool isWeb) {
    Svuota();
    bool daTabella = false;
    // The table is read only for version 12 or later, outside web use, and when a query was given.
    if (!isWeb && versioneTabelle >= 12 && q) daTabella = DaTabella(*q);
    // The query is freed here in every case, before the settings file is read.
    q.reset();
    if (!daTabella) DaFileIni();
    // The placeholders have codes "1" to "N" and descriptions "Lingua 1" to "Lingua N".
    if (m_lingue.empty() && ModalitaCompatibilita()) {
        for (int i = 1; i <= MaxLingue; ++i) {
            auto l = std::make_unique<TLingua>();
            l->m_codice = std::to_string(i);
            l->m_descrizione = "Lingua " + std::to_string(i);
            l->m_posizione = i;
            m_lingue.push_back(std::move(l));
        }
    }
}

std::string TLingue::GetCodice(int id, std::string& des) const {
    const TLingua* l = TrovaLingua(id);
    if (!l) {
        des.clear();
        return {};
    }
    // When the description is empty, des gets the code instead.
    des = l->m_descrizione.empty() ? l->m_codice : l->m_descrizione;
    return l->m_codice;
}

std::string TLingue::GetCodiceGest(int id) const {
    const TLingua* l = TrovaLingua(id);
    if (!l) return {};
    return l->m_codicegest.empty() ? l->m_codice : l->m_codicegest;
}

std::string TLingue::GetDescrizione(int id) const {
    const TLingua* l = TrovaLingua(id);
    return l ? l->m_descrizione : std::string();
}

bool TLingue::SettaLinguaId(int id) {
    m_LinguaAttivaSuPelmor = TrovaLingua(id);
    return m_LinguaAttivaSuPelmor != nullptr;
}

bool TLingue::SettaLinguaCod(const std::string& cod) {
    // Cleared first, so a code that matches nothing leaves no active language. The first language
    // with that code wins.
    m_LinguaAttivaSuPelmor = nullptr;
    for (const auto& l : m_lingue)
        if (l->m_codice == cod) {
            m_LinguaAttivaSuPelmor = l.get();
            break;
        }
    return m_LinguaAttivaSuPelmor != nullptr;
}

bool TLingue::SettaLinguaDaPelmor() {
    // In compatibility mode the active language is left as it is and the answer is true.
    if (ModalitaCompatibilita()) return true;
    const std::string nome = FileIniHostLingue();
    if (nome.empty()) {
        m_LinguaAttivaSuPelmor = nullptr;
        return false;
    }
    const TIniFile ini(nome);
    // A non-empty ListLanguage decides alone: the id key is not read even when that code matches
    // no language.
    const std::string cod(TagliaUtf8(ini.ReadString("Translate", "ListLanguage", ""), MaxValoreIni));
    if (!cod.empty()) return SettaLinguaCod(cod);
    return SettaLinguaId(ini.ReadInteger("Translate", "id_attiva_listino", 0));
}

}  // namespace sorvi
