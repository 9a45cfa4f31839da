// The languages of a price list: up to ten, each bound to a position 1..10
// that selects the description columns Descr1..Descr10 of the list's tables,
// and which of them is active for the host.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvi {

class TBraskQuery2;
class TIniFile;

constexpr int MaxLingue = 10;

// Ten descriptions by language position 1..10 (UTF-8), empty when missing.
struct TTraduzioni {
    std::array<std::string, MaxLingue> testi;

    // The text at position pos; throws std::out_of_range outside 1..10.
    std::string& operator[](int pos) { return testi.at(Indice(pos)); }
    const std::string& operator[](int pos) const { return testi.at(Indice(pos)); }
    // The text at position pos, or an empty text outside 1..10.
    std::string Testo(int pos) const { return pos >= 1 && pos <= MaxLingue ? testi[pos - 1] : std::string(); }

    bool operator==(const TTraduzioni&) const = default;

private:
    static std::size_t Indice(int pos) { return pos >= 1 ? static_cast<std::size_t>(pos - 1) : std::size_t{MaxLingue}; }
};

// One language of a list.
struct TLingua {
    std::string m_codice;       // language code
    std::string m_descrizione;  // description
    int m_posizione = 0;        // 1..10: which language columns belong to it
    std::string m_codicegest;   // code in the management system; may be empty
};

// The languages of one list, in the order read, and the active one.
class TLingue {
public:
    TLingue() = default;
    TLingue(const TLingue&) = delete;
    TLingue& operator=(const TLingue&) = delete;

    // Reloads the languages: from table lingue_lis of the list (q's text is
    // replaced) when versioneTabelle >= 12 and not isWeb, else, or when that
    // table cannot be read or is empty, from section "lingue" of sorvi.ini; in
    // compatibility mode ten placeholders when none was found. No language is
    // active afterwards. Takes q and frees it in every case (q may be null:
    // the settings file is the source then).
    void Update(int versioneTabelle, std::unique_ptr<TBraskQuery2> q, bool isWeb);

    // The number of languages.
    int ContaLingue() const { return static_cast<int>(m_lingue.size()); }
    // The code of the language at position id; des := its description, or the
    // code when the description is empty. Both empty when there is none.
    std::string GetCodice(int id, std::string& des) const;
    // The management code at position id, or the code when that is empty; empty when none.
    std::string GetCodiceGest(int id) const;
    // The description at position id, or empty.
    std::string GetDescrizione(int id) const;

    // Makes the language at position id active; none is active and the answer
    // is false when there is no such language.
    bool SettaLinguaId(int id);
    // Makes the first language whose code equals cod (exactly) active; none is
    // active and the answer is false when there is no such language.
    bool SettaLinguaCod(const std::string& cod);
    // Picks the active language from section "Translate" of the host's settings
    // file ("ListLanguage" by code, else "id_attiva_listino" by position). In
    // compatibility mode answers true and changes nothing; without a host
    // settings file no language is active and the answer is false.
    bool SettaLinguaDaPelmor();
    // The position of the active language, 0 when none.
    int GetIdLinguaPelmor() const { return m_LinguaAttivaSuPelmor ? m_LinguaAttivaSuPelmor->m_posizione : 0; }

    // The languages in the order read (owned by this list).
    const std::vector<std::unique_ptr<TLingua>>& Lingue() const { return m_lingue; }

private:
    void Svuota();
    const TLingua* TrovaLingua(int id) const;
    bool DaTabella(TBraskQuery2& q);
    void DaFileIni();

    std::vector<std::unique_ptr<TLingua>> m_lingue;
    const TLingua* m_LinguaAttivaSuPelmor = nullptr;
};

// Two facts that belong to the host binding and the export, handed to this
// unit by the start-up code: the full name of the host's own settings file
// (empty without the engine) and whether the process runs in compatibility
// mode. Until they are installed there is no host settings file and the mode
// is off. An empty function puts the default back.
void ImpostaFileIniHost(std::function<std::string()> fonte);
void ImpostaModalitaISorvi(std::function<bool()> fonte);
// The host's settings file name, or empty.
std::string FileIniHostLingue();
// True in compatibility mode.
bool ModalitaCompatibilita();

namespace test {
// Makes TLingue read its languages from ini instead of the process's
// sorvi.ini (the caller keeps ini alive); nullptr puts sorvi.ini back.
void ImpostaIniLingue(TIniFile* ini);
}  // namespace test

}  // namespace sorvi
