// Connection strings of configured lists, their password fields, the text
// scrambler, and the masking of passwords in what is logged or shown.
#include <fnmatch.h>

#include <filesystem>

#include "foundation/Host.h"
#include "foundation/Utility.h"
#include "foundation/QrBackend.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "platform/CodePage.h"
#include "platform/Registro.h"

namespace sorvi {

namespace {



bool SoloSpazi(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Host path variables expanded by the engine unless a test installed its own expander.
std::string Espandi(const std::string& s, std::function<std::string(const std::string&)>& espandi) {
    // An empty Espansore means no expander was installed, so the engine's EspandiPercorso does the
    // work.
    return espandi ? espandi(s) : EspandiPercorso(s);
}

std::function<std::string(const std::string&)>& Espansore() {
    // This is a function-local static, so the expander installed by ImpostaEspandiPercorso is
    // shared by every later expansion in the process.
    static std::function<std::string(const std::string&)> f;
    return f;
}

// The stored installation password, at most 1024 characters; nothing when missing.
std::optional<std::string> PasswordRegistro() {
    auto v = LeggiRegistro("Software\\Brask\\MSDE\\", "PSW");
    if (!v) return std::nullopt;
    std::u16string w = Utf8ToUtf16(*v);
    // The length is counted in UTF-16 units, so the cut to 1024 is applied to the wide form and
    // not to the UTF-8 bytes.
    if (w.size() > 1024) w.resize(1024);
    return Utf16ToUtf8(w);
}

bool ChiaveSegreta(const std::string& chiave) {
    // The key is trimmed and lowercased before the tests, so "Pwd", " DbPassword" and
    // "PASSWORDCR2" all count as secret.
    const std::string k = Minuscolo(Trim(chiave));
    const std::string fine = "password";
    return k == "pwd" || (k.size() >= fine.size() && k.compare(k.size() - fine.size(), fine.size(), fine) == 0) ||
           k.rfind("passwordcr", 0) == 0;
}

// Where the secret value that starts at j ends: its ";", or npos at the end
// of the text. A value in quotes or braces runs through its closing mark
// (doubled inside) and, when none closes it, to the end of the text.
std::size_t FineValoreSegreto(const std::string& s, std::size_t j) {
    std::size_t k = j;
    while (k < s.size() && s[k] == ' ') ++k;
    // A value that does not open with a quote or brace after its leading spaces ends at the first
    // ";" from j.
    if (k >= s.size() || (s[k] != '{' && s[k] != '"' && s[k] != '\'')) return s.find(';', j);
    const char chiusa = s[k] == '{' ? '}' : s[k];
    std::size_t c = k + 1;
    while (c < s.size()) {
        if (s[c] == chiusa) {
            // A doubled closing mark, such as '' inside a quoted value, is read as a literal mark
            // and skipped, so the value goes on past it.
            if (c + 1 < s.size() && s[c + 1] == chiusa) {
                c += 2;
                continue;
            }
            break;
        }
        ++c;
    }
    // An unclosed value returns npos, so the caller masks everything to the end of the text.
    return c < s.size() ? s.find(';', c) : std::string::npos;
}

}  // namespace

std::string MascheraPassword(const std::string& s) {
    std::string r;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t uguale = s.find('=', i);
        const std::size_t pv = s.find(';', i);
        // A piece with no "=" before its ";" is copied as it stands, together with its ";".
        if (uguale == std::string::npos || (pv != std::string::npos && pv < uguale)) {
            const std::size_t fine = pv == std::string::npos ? s.size() : pv + 1;
            r.append(s, i, fine - i);
            i = fine;
            continue;
        }
        // Worked example: "User=x;Pwd={a;b};Db=y" becomes "User=x;Pwd=***;Db=y". The ";" inside
        // the braces does not end the masked value.
        const bool segreta = ChiaveSegreta(s.substr(i, uguale - i));
        r.append(s, i, uguale + 1 - i);
        const std::size_t j = uguale + 1;
        // Other values end at the next ";" whatever marks they hold: a quote or
        // brace there must not hide a password field that follows it.
        std::size_t fine = segreta ? FineValoreSegreto(s, j) : s.find(';', j);
        if (fine == std::string::npos) fine = s.size();
        if (segreta)
            r += "***";
        else
            r.append(s, j, fine - j);
        if (fine < s.size()) r += ';';
        // When fine is s.size(), i steps past the end and the loop stops.
        i = fine + 1;
    }
    return r;
}

std::string Specchia(const std::string& testo) {
    if (SoloSpazi(testo)) return testo;
    std::string r = testo;
    for (char& ch : r) {
        const int c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z')
            ch = static_cast<char>(155 - c);
        else if (c >= 'a' && c <= 'z')
            ch = static_cast<char>(219 - c);
        else if (c >= '0' && c <= '9')
            ch = static_cast<char>(105 - c);
    }
    return r;
}

char Sposta(char c, int n, bool& cambiato) {
    int base = 0, quanti = 0;
    if (c >= 'A' && c <= 'Z')
        base = 'A', quanti = 26;
    else if (c >= 'a' && c <= 'z')
        base = 'a', quanti = 26;
    else if (c >= '0' && c <= '9')
        base = '0', quanti = 10;
    cambiato = quanti != 0;
    if (!cambiato) return c;
    // Adding quanti a second time keeps the result in range when n is negative. For example, 'a'
    // with n=-1 gives ((0-1)%26+26)%26 = 25, which is 'z'.
    const int pos = ((c - base + n) % quanti + quanti) % quanti;
    return static_cast<char>(base + pos);
}

std::string Decripta(const std::string& testo) {
    if (SoloSpazi(testo)) return {};
    std::string m = Specchia(testo);
    int passo = 0;
    for (char& ch : m) {
        bool cambiato = false;
        ch = Sposta(ch, passo, cambiato);
        // The shift grows more negative by one after each letter or digit, and it goes back to 0
        // at any other character. For example, "zz" mirrors to "aa" and then becomes "az".
        passo = cambiato ? passo - 1 : 0;
    }
    return m;
}

std::string SostituisciProvider(const std::string& conn, const std::string& nuovo) {
    const std::string chiave = "provider=";
    // The search runs on a lowercased copy, so the key is matched in any case. The value then runs
    // to the next ";", or to the end.
    const std::size_t p = Minuscolo(conn).find(chiave);
    if (p == std::string::npos) return conn;
    const std::size_t dopo = p + chiave.size();
    const std::size_t pv = conn.find(';', dopo);
    return conn.substr(0, dopo) + nuovo + (pv == std::string::npos ? std::string() : conn.substr(pv));
}

std::string SostituisciPassword(const std::string& conn) {
    const std::string chiave = "PASSWORD=";
    const std::size_t p = Maiuscolo(conn).find(chiave);
    if (p == std::string::npos) return conn;
    const std::size_t inizio = p + chiave.size();
    const std::size_t pv = conn.find(';', inizio);
    std::string valore = conn.substr(inizio, pv == std::string::npos ? pv : pv - inizio);
    // "***" takes the stored registry password, mirrored. "*x*" mirrors x, "**" or "*" becomes
    // empty, and any other value is kept as written.
    if (valore == "***") {
        if (auto reg = PasswordRegistro()) valore = Specchia(*reg);
    } else if (!valore.empty() && valore.front() == '*' && valore.back() == '*') {
        valore = valore.size() <= 2 ? std::string() : Specchia(valore.substr(1, valore.size() - 2));
    }
    // The key is rewritten as "Password=", while whatever stands before it, such as a "Db" prefix,
    // is kept.
    return conn.substr(0, p) + "Password=" + valore + (pv == std::string::npos ? std::string() : conn.substr(pv));
}

std::string SostituisciPasswordCR(const std::string& conn) {
    const std::string chiave = "PASSWORDCR";
    const std::size_t p = Maiuscolo(conn).find(chiave);
    if (p == std::string::npos) return conn;
    std::string r = conn.substr(0, p) + "Password=";
    const std::size_t dopo = p + chiave.size();
    const std::size_t uguale = conn.find('=', dopo);
    // Without an "=" after the key, the rest of the text follows the new "Password=" unchanged.
    if (uguale == std::string::npos) return r + conn.substr(dopo);
    const std::size_t pv = conn.find(';', uguale + 1);
    const std::string valore = Trim(conn.substr(uguale + 1, pv == std::string::npos ? pv : pv - uguale - 1));
    // A '2' right after the key selects Decripta. Any other form only mirrors the trimmed value.
    const bool due = dopo < conn.size() && conn[dopo] == '2';
    r += due ? Decripta(valore) : Specchia(valore);
    if (pv != std::string::npos) r += conn.substr(pv);
    return r;
}

std::string ConnessioneDaAlias(const std::string& valore) {
    if (valore.empty()) return {};
    std::string conn = Espandi(valore, Espansore());
    if (conn.empty()) return conn;
    const std::size_t p = Minuscolo(conn).find("provider=;");
    // The replaced length of 10 is the size of "provider=;".
    if (p != std::string::npos) conn.replace(p, 10, "Provider=XXX;");
    // Plain "Password=" fields are resolved before the "PASSWORDCR" field.
    return SostituisciPasswordCR(SostituisciPassword(conn));
}

bool GetConnectionListino(int n, std::string& conn, std::string& nome, std::string& filecache, bool& dulm) {
    if (!HostAttivo()) return false;
    filecache.clear();
    std::string variabile = "AliasListino";
    if (n > 0) variabile += "Secondario" + std::to_string(n);
    if (n == 10) {
        // The special list is refused once it has already been taken in place of another list.
        if (dulm) return false;
        variabile = "AliasListinoDulmTCompl";
    }
    auto valore = VariabileTestoNominata(variabile);
    if (!valore) return false;
    conn = ConnessioneDaAlias(valore->testo);
    if (conn.empty()) return false;
    // LogConnessione masks the passwords before the line is written.
    qr::LogConnessione("GetConnectionListino " + variabile + " " + conn);
    nome = valore->nome;
    if (!dulm && n < 10 && Minuscolo(conn).find("dulmtcompl") != std::string::npos) {
        // The special list takes the place of the list that names it.
        if (auto speciale = VariabileTesto("AliasListinoDulmTCompl")) {
            nome = "DulmTCompl";
            variabile = "AliasListinoDulmTCompl";
            conn = ConnessioneDaAlias(*speciale);
        }
        // dulm is set even when the special variable is missing, so a later call with n=10 returns
        // false.
        dulm = true;
    }
    if (auto cache = VariabileTesto(variabile + "_cachefile"))
        filecache = std::string(TagliaUtf8(Espandi(*cache, Espansore()), 1024));
    return true;
}

void ImpostaEspandiPercorso(std::function<std::string(const std::string&)> espandi) {
    Espansore() = std::move(espandi);
}

void CancellaFiles(const std::string& maschera) {
    namespace fs = std::filesystem;
    const std::size_t barra = maschera.find_last_of("/\\");
    const std::string cartella = barra == std::string::npos ? "." : maschera.substr(0, barra + 1);
    std::string modello = barra == std::string::npos ? maschera : maschera.substr(barra + 1);
    // "*.*" would match only names that contain a dot under fnmatch, so it is widened to "*".
    if (modello == "*.*") modello = "*";  // every file, with or without an extension
    std::error_code ec;
    // An error from the folder or the iterator ends the loop without throwing.
    for (fs::directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2)) continue;
        const std::string nome = it->path().filename().string();
        // A failed removal is recorded in e2 and ignored.
        if (::fnmatch(modello.c_str(), nome.c_str(), 0) == 0) fs::remove(it->path(), e2);
    }
}

}  // namespace sorvi
