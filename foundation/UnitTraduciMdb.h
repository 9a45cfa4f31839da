// The translator of the system's own fixed texts (window texts, messages):
// looked up in the language database "SorviLang.sqlite" beside the host
// program, in the user-interface language named by key "Language" of section
// "Translate" of the host's settings file. It never reports a failure: texts
// it cannot translate stay as given (cleaned of accelerator signs and quotes).
#pragma once

#include <functional>
#include <memory>
#include <string>


namespace sorvi {

class TBraskConnection;
class TBraskQuery2;

// Look-ups in one language database for one language.
class CTraduciMDB {
public:
    // Opens fileDb read-only (never creates it) and finds the column of
    // codiceLingua. Stays inactive, without a message of its own, when the file
    // does not exist, the code is empty or unknown, or anything fails (the
    // connection layer may show its own message or wait on a locked file).
    CTraduciMDB(const std::string& fileDb, const std::string& codiceLingua);
    ~CTraduciMDB();
    CTraduciMDB(const CTraduciMDB&) = delete;
    CTraduciMDB& operator=(const CTraduciMDB&) = delete;

    // The translation of key (trimmed), or def when inactive, when there is
    // none or it is empty, or when the look-up fails.
    std::string Traduci(const std::string& key, const std::string& def);
    // Whether look-ups run.
    bool IsAttivo() const { return m_IsAttivo; }
    // The column number (msg_N) of the chosen language; 0 when inactive.
    int Pos() const { return m_Pos; }

private:
    void Disattiva();

    std::unique_ptr<TBraskConnection> m_CntTraduzioni;
    std::unique_ptr<TBraskQuery2> m_qrGetTrad;  // freed before the connection
    bool m_IsAttivo = false;
    int m_Pos = 0;
};

// The process's translator, made on first use over the language database
// beside the host program. Owned by the process; callers never free it.
CTraduciMDB& GetTraduttore();
// Frees the translator: the next look-up opens the language database again.
void LiberaTraduttore();

// The translation of one fixed text: testo without every "&", double and
// single quote is looked up under sezione + "." + that text, and answered
// untranslated (cleaned) when there is no translation. sezione is the
// window's name, or "MSG" for messages.
std::string TraduciTesto(const std::string& sezione, const std::string& testo);
// The user-interface language code (key "Language" of section "Translate" of
// the host's settings file); empty without one.
std::string LinguaInterfaccia();

namespace test {
// Looks for the language database in cartella (ending with "/") instead of
// the host program's folder; empty puts the default back. Frees the translator.
void ImpostaCartellaLingue(std::string cartella);
}  // namespace test

}  // namespace sorvi
