// Connection strings and their passwords: the ADO text of a configured list
// made usable (password fields resolved and unscrambled) and translated to
// ODBC. The ODBC text is a list of well-formed fields that no value can add
// to; masking its password leaves every plain field as it was; neither
// masked text still holds the password the translation found; the mirror
// scrambler is its own inverse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Utility.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "platform/IniFile.h"
#include "platform/Registro.h"
#include "tests/fuzz/SupportoFuzz.h"

namespace {

using Campi = std::vector<std::pair<std::string, std::string>>;

// The settings and the stored password the routines read, in the private folder.
void Prepara() {
    static const bool fatto = [] {
        sorvi::fuzz::Scrivi("sorvi.ini", "[ProviderOdbc]\nMioProvider=Driver {mio};x\nSQLOLEDB=FreeTDS\n");
        static sorvi::TIniFile ini(sorvi::fuzz::Cartella() + "sorvi.ini");
        sorvi::ImpostaIniConnessione(&ini);
        sorvi::ImpostaFileRegistro(sorvi::fuzz::Cartella() + "registro");
        sorvi::ScriviRegistro("Software\\Brask\\MSDE\\", "PSW", "Segreta1");
        sorvi::ImpostaEspandiPercorso([](const std::string& s) { return s; });
        return true;
    }();
    (void)fatto;
}

// The fields of an ODBC connection string: KEY=value; or KEY={value with }} };
// nothing when it is not well formed.
std::optional<Campi> LeggiOdbc(const std::string& s) {
    Campi r;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t uguale = s.find('=', i);
        if (uguale == std::string::npos) return std::nullopt;
        const std::string chiave = s.substr(i, uguale - i);
        if (chiave.empty() || chiave.find_first_of(";{}") != std::string::npos) return std::nullopt;
        std::string valore;
        std::size_t j = uguale + 1;
        if (j < s.size() && s[j] == '{') {
            for (++j;; ++j) {
                if (j >= s.size()) return std::nullopt;
                if (s[j] == '}') {
                    if (j + 1 < s.size() && s[j + 1] == '}') {
                        valore += '}';
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                valore += s[j];
            }
        } else {
            const std::size_t pv = s.find(';', j);
            if (pv == std::string::npos) return std::nullopt;
            valore = s.substr(j, pv - j);
            if (valore.find_first_of("{}=") != std::string::npos) return std::nullopt;
            j = pv;
        }
        if (j >= s.size() || s[j] != ';') return std::nullopt;
        r.emplace_back(chiave, valore);
        i = j + 1;
    }
    return r;
}

// Non-overlapping occurrences of ago in pagliaio.
std::size_t Conta(const std::string& pagliaio, const std::string& ago) {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = pagliaio.find(ago, p)) != std::string::npos; p += ago.size()) ++n;
    return n;
}

// The translation's promises for one ADO text.
void VerificaOdbc(const std::string& ado) {
    std::string odbc;
    try {
        odbc = sorvi::ConnessioneOdbc(ado);
    } catch (const sorvi::EDatabaseError&) {
        return;
    }
    const auto campi = LeggiOdbc(odbc);
    if (!campi || campi->empty() || campi->front().first != "DRIVER") std::abort();
    static const std::set<std::string> ammesse = {"DRIVER", "SERVER", "PORT", "DATABASE", "UID", "PWD",
                                                  "Trusted_Connection", "APP", "WSID", "ClientCharset"};
    std::set<std::string> viste;
    std::string password;
    for (const auto& [k, v] : *campi) {
        if (!ammesse.contains(k) || !viste.insert(k).second) std::abort();
        if (k == "PWD") password = v;
    }
    // Masking may take more than the password only where a value holds ";",
    // or where the password starts with a quote (masked to its closing one).
    bool semplici = password.find_first_not_of(' ') == std::string::npos ||
                    (password[password.find_first_not_of(' ')] != '"' && password[password.find_first_not_of(' ')] != '\'');
    for (const auto& [k, v] : *campi) semplici = semplici && (k == "PWD" || v.find(';') == std::string::npos);
    const std::string odbcMascherata = sorvi::MascheraPassword(odbc);
    if (semplici) {
        const auto mascherati = LeggiOdbc(odbcMascherata);
        if (!mascherati || mascherati->size() != campi->size()) std::abort();
        for (std::size_t i = 0; i < campi->size(); ++i) {
            const auto& [k, v] = (*campi)[i];
            if ((*mascherati)[i].first != k || (*mascherati)[i].second != (k == "PWD" ? "***" : v)) std::abort();
        }
    }
    // Each masked text loses at least the password's own occurrence (the ODBC
    // text holds it literally unless braces in it were doubled).
    const auto perde = [&](const std::string& testo, const std::string& mascherato) {
        const std::size_t prima = Conta(testo, password);
        return prima == 0 || Conta(mascherato, password) < prima;
    };
    if (password.size() >= 2 && password.find('*') == std::string::npos &&
        (Conta(ado, password) == 0 || !perde(ado, sorvi::MascheraPassword(ado)) || !perde(odbc, odbcMascherata)))
        std::abort();
}

}  // namespace

// The input as an ADO connection string, through every routine.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    Prepara();
    const std::string in(reinterpret_cast<const char*>(dati), n);
    if (sorvi::Specchia(sorvi::Specchia(in)) != in) std::abort();
    (void)sorvi::Decripta(in);
    (void)sorvi::SostituisciProvider(in, "SQLOLEDB");
    const std::string usabile = sorvi::ConnessioneDaAlias(in);
    VerificaOdbc(in);
    VerificaOdbc(usabile);
    return 0;
}
