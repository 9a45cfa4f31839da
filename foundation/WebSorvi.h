// The web price list: the client of its SOAP service, single-file downloads
// from its repository, and the local cache that holds what was fetched for the
// list's current version.
//
// A web list has no database: its tree text and the files of its codes come
// from the service and the repository and are kept in a cache folder, emptied
// whenever the service announces a new version. The data module embeds a
// TDatiWeb and runs the operations below on it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/FileEsterno.h"

namespace sorvi {

// Failure of the service or of a download (no connection, non-2xx answer, cut
// transfer, SOAP fault, malformed answer).
class ErroreWeb : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest answer of the service read (a tree text is the largest).
inline constexpr std::size_t LimiteRispostaWeb = std::size_t{128} << 20;
// The largest file downloaded: the largest outside file read.
inline constexpr std::size_t LimiteScaricamentoWeb = LimiteFileEsterno;

// Target namespace of the service; every SOAP action is this followed by the
// operation's name.
inline constexpr const char* kNamespaceWebSorvi = "http://tempuri.org/";
// Endpoint used when no address is given.
inline constexpr const char* kIndirizzoWebSorviPredefinito = "http://localhost/WebSorvi/WebSorvi.asmx";

// The web fields of the data module.
struct TDatiWeb {
    bool m_IsWeb = false;              // the list is a web list (its kind is TL_WEB)
    std::string m_ConnessioneWebBase;  // the address as given
    std::string m_ConnessioneWeb;      // the service endpoint
    int m_WebVersione = 0;             // 1: the address named "WebSorvi.asmx"; 2: a base address
    std::string m_WebRepository;       // where single files are fetched from
    std::string m_WebCacheLocale;      // the cache folder, ending with "/"
};

// The kind of a code's file: the values are the ones callers pass.
enum class TipoFileWeb { Composto = 0, Immagine = 1 };

// The SOAP client of the service (document style, UTF-8). Each call is one
// blocking HTTP POST; any failure raises ErroreWeb, an answer longer than
// LimiteRispostaWeb too (it is not read past the limit).
class WebSorviServiceSoap {
public:
    // endpoint: the service address; empty gives kIndirizzoWebSorviPredefinito.
    explicit WebSorviServiceSoap(std::string endpoint);

    const std::string& Endpoint() const { return endpoint_; }

    // The current version of the list.
    int GetIdVersione();
    // The tree text in the language at position id (0 for none); empty when the
    // service sends no result.
    std::string GetTreeLingua(int id);
    // Which files the code has: bit 1 a picture, bit 2 a compound body; 0 none.
    int GetFilesComposto2(const std::string& cod);

private:
    std::string endpoint_;
};

// Reads the answer of the service (risposta, received from endpoint with HTTP
// status stato) to operazione: the text of its <operazione>Result element, or
// nothing when it has none. A SOAP fault, a status other than 2xx, malformed
// XML, no SOAP envelope or no <operazione>Response raise ErroreWeb.
std::optional<std::string> LeggiRispostaSoap(const std::string& risposta, long stato, const std::string& operazione,
                                             const std::string& endpoint);

// A new client for the address (empty: the default development address).
WebSorviServiceSoap GetWebSorviServiceSoap(const std::string& addr);

// Whether the connection text names a web list (it begins with "http:").
bool IsConnessioneWeb(const std::string& connessione);

// Fills the web fields for the connection text: the service, the repository
// and the cache folder cartellaTemp + "WebCache/" + the collection + "/".
// aliasRepository is the host variable "AliasListinoWebRepository" (read only
// when the address names "WebSorvi.asmx"). cartellaTemp ends with "/". The
// cache folder and its "img" and "cmp" subfolders are made when missing; the
// collection name loses the characters a file name may not hold. Contacts
// nothing: the caller runs VerificaCacheWeb afterwards.
TDatiWeb ImpostaDatiWeb(const std::string& connessione, const std::string& cartellaTemp,
                        const std::string& collezione, const std::optional<std::string>& aliasRepository);

// Percent-encodes a text for an address: everything but letters, digits and
// "-._~" becomes %XX of its UTF-8 bytes.
std::string CodificaUrl(const std::string& testo);

// Whether a code may name a cache file: it holds no "/", "\" nor "..".
bool CodiceFileValido(const std::string& codice);

// HTTP GET of url into file. The body goes to a temporary file in file's folder
// and replaces file only when the whole answer arrived with a 2xx status; a
// body longer than LimiteScaricamentoWeb is cut there and removed. Never
// raises; answers whether the download succeeded (file then exists); a
// failure other than a non-2xx status is logged.
bool ScaricaFile(const std::string& url, const std::string& file);
// ScaricaFile of base + "?" + chiave + "=" + valore (valore percent-encoded).
bool ScaricaFileQuery(const std::string& base, const std::string& chiave, const std::string& valore,
                      const std::string& file);

// The cache file of a code: cache + "img/" or "cmp/" + codice + ".bin".
std::string FileCacheWeb(const TDatiWeb& dati, TipoFileWeb tipo, const std::string& codice);
// The repository address of a code's file for the list's address kind.
std::string UrlFileWeb(const TDatiWeb& dati, TipoFileWeb tipo, const std::string& codice);

// Whether the cache holds the service's current version; id receives that
// version. True without contacting the service for lists that are not web
// lists (id untouched). A missing or unreadable "WebSorvi.ini" counts as
// version 0. Service errors raise ErroreWeb.
bool VersioneWebOk(const TDatiWeb& dati, int& id);

// Empties the cache when the version changed: every "*.bin" of "img" and "cmp"
// and "TreeWeb.txt"; the new version is recorded only when all of them went.
// Nothing for lists that are not web lists. Service errors raise ErroreWeb.
void VerificaCacheWeb(const TDatiWeb& dati);

// Copies the code's file, from the cache or downloaded into it, to
// destinazione (overwritten). False for lists that are not web lists, for a
// code that cannot name a file, when the service reports no file of that kind,
// and when the download or the copy fails. Service errors raise ErroreWeb, and
// so does a download that cannot be kept: longer than LimiteScaricamentoWeb,
// or not writable into the cache (a full disk); nothing of it is left.
bool GetFileWeb(TipoFileWeb tipo, const TDatiWeb& dati, const std::string& codice,
                const std::string& destinazione);

// The tree text (UTF-8) of a web list; empty for other lists. Read from the
// cache's "TreeWeb.txt" when present; otherwise linguaAttiva is called (it
// reloads the list's languages and answers the active language's position, 0
// for none), the splash line is logged, the service is asked and a non-empty
// answer is cached. A failing call shows "Listino, errore in connessione web. "
// with the error and raises it again.
std::string GetTreeWeb(const TDatiWeb& dati, const std::function<int()>& linguaAttiva);

// The hook that shows one line on the host's progress display (wired to
// IStatus.LogSplash); none by default. Returns the previous hook.
using LogSplashHook = std::function<void(const std::string&)>;
LogSplashHook ImpostaLogSplashWeb(LogSplashHook hook);

namespace test {
// Limits of the service's answers and of downloads in place of
// LimiteRispostaWeb and LimiteScaricamentoWeb, so that tests need not send
// hundreds of megabytes; 0 puts the usual one back.
void ImpostaLimitiWeb(std::size_t risposta, std::size_t scaricamento);
}  // namespace test

}  // namespace sorvi
