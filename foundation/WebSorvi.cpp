// The web price list: SOAP client, downloads and cache.
#include "foundation/WebSorvi.h"
#include "platform/FileAtomico.h"
#include "platform/FileEsterno.h"
#include "platform/Testo.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "foundation/Host.h"
#include "foundation/Utility.h"
#include "platform/IniFile.h"

namespace sorvi {

namespace fs = std::filesystem;

namespace {

// Talks to a SOAP price-list service over HTTP with libcurl, downloads its files, and keeps a
// local cache per collection and service. Trasferisci is the one blocking transfer that every
// request goes through: it caps the body at a byte limit and turns transport failures into
// ErroreWeb. ChiamaSoap builds an envelope with pugixml, posts it, and has LeggiRispostaSoap pick
// out the result element. ImpostaDatiWeb fixes the endpoint, repository and cache folder in a
// TDatiWeb that later calls read, and VerificaCacheWeb empties that cache when the service's
// version id differs from the one in WebSorvi.ini. GetFileWeb and GetTreeWeb serve from the cache
// first and fill it on a miss.
constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kFileAlbero = "TreeWeb.txt";
constexpr const char* kFileIni = "WebSorvi.ini";
constexpr long kTimeoutConnessione = 10;  // seconds
constexpr long kTimeoutTotale = 120;      // seconds

// ---------------------------------------------------------------------------
// HTTP

void InizializzaCurl() {
    // call_once runs curl_global_init a single time, even when several threads start their first
    // transfer at once.
    static std::once_flag fatto;
    std::call_once(fatto, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Zero means the library constant applies. test::ImpostaLimitiWeb sets these, and each transfer
// reads them when it starts.
std::size_t limiteRisposta = 0;     // 0: LimiteRispostaWeb (tests change it)
std::size_t limiteScaricamento = 0;  // 0: LimiteScaricamentoWeb

std::size_t LimiteRisposta() { return limiteRisposta ? limiteRisposta : LimiteRispostaWeb; }
std::size_t LimiteScaricamento() { return limiteScaricamento ? limiteScaricamento : LimiteScaricamentoWeb; }

// An answer longer than its limit: it was not read further.
class ErroreOltreLimite : public ErroreWeb {
public:
    // It derives from ErroreWeb, so handlers of ErroreWeb also catch it. Scarica catches it first
    // so that it passes through instead of becoming false.
    ErroreOltreLimite(const std::string& url, std::size_t limite)
        : ErroreWeb("Answer beyond the limit of " + std::to_string(limite) + " bytes (" + url + ")") {}
};

using Scrittore = std::function<bool(const char*, std::size_t)>;

// The libcurl write callback. utente is the Scrittore set as CURLOPT_WRITEDATA. Any return other
// than dim * n makes libcurl abort with a write error, and that is how a refused chunk stops the
// transfer.
std::size_t ScriviRicevuti(char* dati, std::size_t dim, std::size_t n, void* utente) {
    auto* scrivi = static_cast<Scrittore*>(utente);
    const std::size_t tot = dim * n;
    return (*scrivi)(dati, tot) ? tot : 0;
}

// One blocking request: a POST of corpoPost when given, a GET otherwise. The
// answer's body goes to scrivi, at most limite bytes of it; the answer is the
// HTTP status. A body beyond the limit raises ErroreOltreLimite (announced or
// as it arrives); a transport failure (no connection, time-out, cut
// transfer, failed write) raises ErroreWeb.
long Trasferisci(const std::string& url, const std::string* corpoPost,
                 const std::vector<std::string>& intestazioni, std::size_t limite, const Scrittore& scrivi) {
    // Records that the limit stopped the transfer. libcurl reports this the same way as a failing
    // writer, so this flag is the only way to tell the two apart.
    bool oltre = false;
    std::size_t ricevuti = 0;
    Scrittore entroLimite = [&](const char* p, std::size_t n) {
        // Comparing n with limite - ricevuti cannot overflow, and ricevuti never exceeds limite.
        // Example: limite 100, ricevuti 90 and a chunk of 20 gives 20 > 10, so the chunk is
        // refused and none of it is written.
        if (n > limite - ricevuti) {
            oltre = true;
            return false;
        }
        ricevuti += n;
        return scrivi(p, n);
    };
    InizializzaCurl();
    // The handle is freed on every path, including each throw below.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
    if (!h) throw ErroreWeb("HTTP client unavailable");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lista(nullptr, &curl_slist_free_all);
    // release before reset stops reset from freeing the old head. That node stays part of the list
    // returned by curl_slist_append, which lista then owns whole.
    for (const auto& riga : intestazioni) {
        curl_slist* nuova = curl_slist_append(lista.get(), riga.c_str());
        if (!nuova) throw ErroreWeb("HTTP client out of memory");
        (void)lista.release();
        lista.reset(nuova);
    }
    // libcurl fills this buffer on failure; it lives in this frame until after curl_easy_perform.
    char errore[CURL_ERROR_SIZE] = {};
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, so an endpoint with any other scheme fails with ErroreWeb
    // instead of being fetched.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, so the timeouts also work off the main
    // thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kTimeoutConnessione);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutTotale);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errore);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &ScriviRicevuti);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &entroLimite);
    // Lets libcurl refuse an answer whose announced length already exceeds limite, before any body
    // arrives. entroLimite covers bodies sent without a length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limite));
    if (corpoPost) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // POSTFIELDS does not copy the body; corpoPost is the caller's string and outlives
        // curl_easy_perform. The explicit size allows zero bytes inside the body.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpoPost->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpoPost->size()));
    }
    if (lista) curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());
    const CURLcode rc = curl_easy_perform(c);
    // The limit is checked before rc. A refusal by entroLimite comes back as a write error and
    // would otherwise be reported as a plain transport failure.
    if (oltre || rc == CURLE_FILESIZE_EXCEEDED) throw ErroreOltreLimite(url, limite);
    if (rc != CURLE_OK) {
        // The filled error buffer is more specific than the generic text for rc, so it is
        // preferred when present.
        std::string testo = errore[0] ? errore : curl_easy_strerror(rc);
        throw ErroreWeb(testo + " (" + url + ")");
    }
    long stato = 0;
    // Any status is returned, 404 and 500 included; each caller decides what counts as success.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &stato);
    return stato;
}

bool Stato2xx(long stato) { return stato >= 200 && stato < 300; }

// ---------------------------------------------------------------------------
// Files

bool ScriviFileIntero(const fs::path& file, const std::string& contenuto) {
    // A system_error from SostituisciFile becomes false; other exceptions propagate.
    try {
        SostituisciFile(file.string(), contenuto);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::optional<std::string> LeggiFileIntero(const fs::path& file) {
    try {
        // Reads at most LimiteFileEsterno bytes. A missing or unreadable file gives nothing
        // instead of throwing.
        return LeggiFileEsterno(file.string(), LimiteFileEsterno);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

bool EsisteFile(const fs::path& file) {
    std::error_code ec;
    // The error_code form makes an unreadable path count as absent. A symlink to a regular file
    // counts as a file.
    return fs::is_regular_file(file, ec);
}

// Deletes every non-folder entry of cartella whose name ends with estensione;
// false when one of them stayed. A missing folder has nothing to delete.
bool CancellaPerEstensione(const fs::path& cartella, const std::string& estensione) {
    std::error_code ec;
    fs::directory_iterator it(cartella, ec);
    // A missing folder has nothing to purge and counts as done. Any other open error counts as
    // incomplete, so the caller keeps the old version.
    if (ec) return ec == std::errc::no_such_file_or_directory;
    bool completo = true;
    for (const auto& voce : it) {
        const std::string nome = voce.path().filename().string();
        // Suffix test. Example: "A12.bin" with ".bin" compares the 4 bytes from position 3.
        if (nome.size() < estensione.size() ||
            nome.compare(nome.size() - estensione.size(), estensione.size(), estensione) != 0)
            continue;
        std::error_code ecTipo;
        // When is_directory itself fails it answers false, so the entry is still tried for
        // removal.
        if (voce.is_directory(ecTipo)) continue;
        std::error_code ecDel;
        // remove answering false with no error means the entry was already gone; that also marks
        // the purge incomplete.
        if (!fs::remove(voce.path(), ecDel) || ecDel) completo = false;
    }
    return completo;
}

// ---------------------------------------------------------------------------
// SOAP

std::string NomeLocale(const char* nome) {
    // Drops a namespace prefix: "soap:Body" gives "Body". Only local names are matched; namespace
    // URIs are never checked.
    std::string s(nome);
    const auto p = s.find(':');
    return p == std::string::npos ? s : s.substr(p + 1);
}

// Gives the first element child with that local name, or an empty node that tests false. Text and
// comment children are skipped.
pugi::xml_node FiglioLocale(pugi::xml_node padre, const std::string& locale) {
    for (pugi::xml_node n = padre.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && NomeLocale(n.name()) == locale) return n;
    return {};
}

std::string CostruisciBusta(const std::string& operazione,
                            const std::vector<std::pair<std::string, std::string>>& argomenti) {
    // Builds a SOAP 1.1 envelope with the operation in the service namespace and each argument as
    // a child element; pugixml escapes the values. Example: GetTreeLingua with id 3 gives
    // <GetTreeLingua xmlns=…><id>3</id></GetTreeLingua>, saved unindented as UTF-8.
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto busta = doc.append_child("soap:Envelope");
    busta.append_attribute("xmlns:soap") = kEnvelopeNs;
    auto corpo = busta.append_child("soap:Body");
    auto op = corpo.append_child(operazione.c_str());
    op.append_attribute("xmlns") = kNamespaceWebSorvi;
    for (const auto& [nome, valore] : argomenti) op.append_child(nome.c_str()).text().set(valore.c_str());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// The Body of a SOAP answer, or nothing when the text is no SOAP envelope.
pugi::xml_node CorpoBusta(const pugi::xml_document& doc) {
    pugi::xml_node busta = doc.document_element();
    if (!busta || NomeLocale(busta.name()) != "Envelope") return {};
    return FiglioLocale(busta, "Body");
}

// The text of a SOAP fault in body, or nothing.
std::optional<std::string> TestoFault(pugi::xml_node corpo) {
    pugi::xml_node fault = FiglioLocale(corpo, "Fault");
    if (!fault) return std::nullopt;
    if (auto s = FiglioLocale(fault, "faultstring")) return std::string(s.text().get());
    if (auto r = FiglioLocale(fault, "Reason"))  // SOAP 1.2
        if (auto t = FiglioLocale(r, "Text")) return std::string(t.text().get());
    return std::string("SOAP fault");
}

// Calls an operation; answers the text of its result element, or nothing when
// the answer has none. Any failure raises ErroreWeb.
std::optional<std::string> ChiamaSoap(const std::string& endpoint, const std::string& operazione,
                                      const std::vector<std::pair<std::string, std::string>>& argomenti) {
    const std::string richiesta = CostruisciBusta(operazione, argomenti);
    // SOAPAction is the namespace joined directly to the operation name, in quotes. The empty
    // "Expect:" stops libcurl from sending Expect: 100-continue and then waiting for an interim
    // answer.
    const std::vector<std::string> intestazioni = {
        "Content-Type: text/xml; charset=utf-8",
        "SOAPAction: \"" + std::string(kNamespaceWebSorvi) + operazione + "\"",
        "Expect:",
    };
    std::string risposta;
    const long stato =
        Trasferisci(endpoint, &richiesta, intestazioni, LimiteRisposta(), [&](const char* p, std::size_t n) {
            risposta.append(p, n);
            return true;
        });
    // The status goes on unchecked, so that a fault sent with a 500 status still yields its fault
    // text.
    return LeggiRispostaSoap(risposta, stato, operazione, endpoint);
}

int ComeIntero(const std::optional<std::string>& testo, const std::string& operazione) {
    if (!testo) throw ErroreWeb("Malformed answer to " + operazione + ": no result");
    // A missing result or a text that is not a whole int is an error, never 0.
    if (const auto n = InteroControllato<int>(*testo)) return *n;
    throw ErroreWeb("Malformed answer to " + operazione + ": \"" + *testo + "\" is not an integer");
}

}  // namespace

// Checks run in this order: a SOAP fault, then a non-2xx status, then a parse error, then a
// missing envelope or Response. A missing Result element gives nothing; an empty one gives "".
std::optional<std::string> LeggiRispostaSoap(const std::string& risposta, long stato, const std::string& operazione,
                                             const std::string& endpoint) {
    pugi::xml_document doc;
    const pugi::xml_parse_result letto =
        doc.load_buffer(risposta.data(), risposta.size(), pugi::parse_default, pugi::encoding_utf8);
    // When parsing failed corpo stays empty, so the fault check is skipped and the status decides
    // the error.
    pugi::xml_node corpo = letto ? CorpoBusta(doc) : pugi::xml_node();
    if (corpo)
        if (auto fault = TestoFault(corpo)) throw ErroreWeb("SOAP fault from " + operazione + ": " + *fault);
    if (!Stato2xx(stato))
        throw ErroreWeb("HTTP status " + std::to_string(stato) + " from " + operazione + " (" + endpoint + ")");
    if (!letto) throw ErroreWeb("Malformed answer to " + operazione + ": " + letto.description());
    if (!corpo) throw ErroreWeb("Malformed answer to " + operazione + ": no SOAP envelope");
    pugi::xml_node esito = FiglioLocale(corpo, operazione + "Response");
    if (!esito) throw ErroreWeb("Malformed answer to " + operazione + ": no " + operazione + "Response");
    pugi::xml_node valore = FiglioLocale(esito, operazione + "Result");
    if (!valore) return std::nullopt;
    return std::string(valore.text().get());
}

namespace {

// ---------------------------------------------------------------------------
// Cache

const char* CartellaCache(TipoFileWeb tipo) { return tipo == TipoFileWeb::Immagine ? "img" : "cmp"; }
// "Img"/"Cmp" is the repository's path segment or query key; CartellaCache names the local folder.
// Every kind but Immagine maps to the compound ones.
const char* ChiaveRepository(TipoFileWeb tipo) { return tipo == TipoFileWeb::Immagine ? "Img" : "Cmp"; }

// The collection name as a single folder name.
std::string NomeCartellaCollezione(const std::string& collezione) {
    // Cleaning can leave "", "." or ".."; those give empty, and the cache then sits directly under
    // WebCache.
    const std::string s = PulisciNomeFile(collezione);
    return NomeFileUsabile(s) ? s : std::string();
}

// The folder of one service's cache inside its collection's: the endpoint
// without "http:", percent-encoded, so that two services never share one.
std::string NomeCartellaServizio(const std::string& endpoint) {
    std::string indirizzo = endpoint.substr(std::min<std::size_t>(endpoint.size(), 5));
    indirizzo.erase(0, indirizzo.find_first_not_of('/'));
    std::string nome = CodificaUrl(indirizzo);
    // A folder name has its limit; an address that long is cut.
    if (nome.size() > 200) nome.resize(200);
    // CodificaUrl keeps dots, so an empty or all-dot name (".", "..") gets a "_" prefix to make it
    // a real folder name.
    if (nome.find_first_not_of('.') == std::string::npos) nome = "_" + nome;
    return nome;
}

// The host's progress display unless a test installed its own hook.
LogSplashHook& HookSplash() {
    // A static made on first call with the host's LogSplash. An empty hook silences progress,
    // because GetTreeWeb tests it before calling.
    static LogSplashHook hook = [](const std::string& testo) { LogSplash(testo); };
    return hook;
}

}  // namespace

// ---------------------------------------------------------------------------

WebSorviServiceSoap::WebSorviServiceSoap(std::string endpoint)
    : endpoint_(endpoint.empty() ? std::string(kIndirizzoWebSorviPredefinito) : std::move(endpoint)) {}

// Each call is one SOAP round trip to endpoint_; failures raise ErroreWeb.
int WebSorviServiceSoap::GetIdVersione() {
    return ComeIntero(ChiamaSoap(endpoint_, "GetIdVersione", {}), "GetIdVersione");
}

std::string WebSorviServiceSoap::GetTreeLingua(int id) {
    // A missing Result element reads as an empty tree.
    return ChiamaSoap(endpoint_, "GetTreeLingua", {{"id", std::to_string(id)}}).value_or(std::string());
}

// The answer is a bit mask: GetFileWeb reads bit 1 as the image and bit 2 as the compound file.
int WebSorviServiceSoap::GetFilesComposto2(const std::string& cod) {
    return ComeIntero(ChiamaSoap(endpoint_, "GetFilesComposto2", {{"cod", cod}}), "GetFilesComposto2");
}

WebSorviServiceSoap GetWebSorviServiceSoap(const std::string& addr) { return WebSorviServiceSoap(addr); }

// A prefix test on exactly "http:", so an "https:" address does not count as web here.
bool IsConnessioneWeb(const std::string& connessione) { return connessione.rfind("http:", 0) == 0; }

TDatiWeb ImpostaDatiWeb(const std::string& connessione, const std::string& cartellaTemp,
                        const std::string& collezione, const std::optional<std::string>& aliasRepository) {
    TDatiWeb d;
    d.m_IsWeb = true;
    d.m_ConnessioneWebBase = connessione;
    d.m_ConnessioneWeb = connessione;
    d.m_WebVersione = 1;
    if (connessione.find("WebSorvi.asmx") != std::string::npos) {
        if (aliasRepository) d.m_WebRepository = *aliasRepository;
    } else {
        d.m_ConnessioneWeb = connessione + "/WebSorvi.asmx";
        d.m_WebRepository = connessione + "/GetOggetto.ashx";
        d.m_WebVersione = 2;
    }
    std::string radice = cartellaTemp;
    if (!radice.empty() && radice.back() != '/') radice += '/';
    radice += "WebCache/";
    const std::string nome = NomeCartellaCollezione(collezione);
    if (!nome.empty()) radice += nome + "/";
    // Two web lists of one collection must not read each other's files.
    d.m_WebCacheLocale = radice + NomeCartellaServizio(d.m_ConnessioneWeb) + "/";
    std::error_code ec;
    // Errors are ignored here; a folder that could not be made shows up later as failed writes.
    fs::create_directories(d.m_WebCacheLocale + "img", ec);
    fs::create_directories(d.m_WebCacheLocale + "cmp", ec);
    return d;
}

std::string CodificaUrl(const std::string& testo) {
    // Unreserved characters stay as they are; every other byte becomes upper-case %XX. Example: a
    // space gives "%20", and the two UTF-8 bytes of "é" give "%C3%A9".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : testo) {
        const bool libero = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
        if (libero) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

bool CodiceFileValido(const std::string& codice) {
    // codice becomes part of a cache path, so any slash, backslash or ".." is refused, "a..b"
    // included.
    return codice.find_first_of("/\\") == std::string::npos && codice.find("..") == std::string::npos;
}

namespace {

// Downloads url into file through a temporary file beside it: true when the
// whole answer arrived with a 2xx status; false for another status or a
// failed transfer. A body beyond the download limit, or one that cannot be
// written (a full disk), raises ErroreWeb. Whatever fails, the temporary goes.
bool Scarica(const std::string& url, const std::string& file) {
    // The temporary is made before any transfer; a failure to make it is reported as ErroreWeb.
    std::optional<SostituzioneFile> tmp;
    try {
        tmp.emplace(file);
    } catch (const std::system_error& e) {
        throw ErroreWeb(e.what());
    }
    // errno is saved inside the callback straight after the failed write, before later libcurl
    // calls can change it.
    int erroreScrittura = 0;
    long stato = 0;
    try {
        stato = Trasferisci(url, nullptr, {}, LimiteScaricamento(), [&](const char* p, std::size_t n) {
            if (tmp->Scrivi(p, n)) return true;
            erroreScrittura = errno;
            return false;
        });
    } catch (const ErroreOltreLimite&) {
        throw;
    } catch (const ErroreWeb&) {
        if (erroreScrittura == 0) return false;
        throw ErroreWeb(std::system_error(erroreScrittura, std::generic_category(), "Impossibile scrivere " + file)
                            .what());
    }
    // A non-2xx body has been written to the temporary but is never confirmed, so the target file
    // is left untouched.
    if (!Stato2xx(stato)) return false;
    try {
        tmp->Conferma();
    } catch (const std::system_error& e) {
        throw ErroreWeb(e.what());
    }
    return true;
}

}  // namespace

bool ScaricaFile(const std::string& url, const std::string& file) {
    try {
        return Scarica(url, file);
    } catch (const std::exception& e) {
        // Every exception, including the limit and write errors Scarica raises, is logged and
        // becomes false.
        LogHost(std::string("Scaricamento non riuscito: ") + e.what());
        return false;
    }
}

bool ScaricaFileQuery(const std::string& base, const std::string& chiave, const std::string& valore,
                      const std::string& file) {
    // Only the value is encoded. Example: valore "A B" gives "?chiave=A%20B".
    return ScaricaFile(base + "?" + chiave + "=" + CodificaUrl(valore), file);
}

std::string FileCacheWeb(const TDatiWeb& dati, TipoFileWeb tipo, const std::string& codice) {
    // codice goes into the path unencoded; GetFileWeb checks it with CodiceFileValido first.
    return dati.m_WebCacheLocale + CartellaCache(tipo) + "/" + codice + ".bin";
}

std::string UrlFileWeb(const TDatiWeb& dati, TipoFileWeb tipo, const std::string& codice) {
    // Version 1 uses a path form, "repo/Img/code.bin"; version 2 uses a query, "repo?Img=code".
    if (dati.m_WebVersione == 1)
        return dati.m_WebRepository + "/" + ChiaveRepository(tipo) + "/" + CodificaUrl(codice) + ".bin";
    return dati.m_WebRepository + "?" + ChiaveRepository(tipo) + "=" + CodificaUrl(codice);
}

bool VersioneWebOk(const TDatiWeb& dati, int& id) {
    // A non-web list counts as current and id is left untouched. Otherwise id is set from the
    // service (SOAP errors propagate), and a missing ini or key reads as 0.
    if (!dati.m_IsWeb) return true;
    id = GetWebSorviServiceSoap(dati.m_ConnessioneWeb).GetIdVersione();
    const TIniFile ini(dati.m_WebCacheLocale + kFileIni);
    return ini.ReadInteger("init", "IdVersione", 0) == id;
}

void VerificaCacheWeb(const TDatiWeb& dati) {
    if (!dati.m_IsWeb) return;
    int id = 0;
    if (VersioneWebOk(dati, id)) return;
    // The call sits on the left of &&, so the img folder is purged even when the cmp purge was
    // partial.
    bool completo = CancellaPerEstensione(dati.m_WebCacheLocale + "cmp", ".bin");
    completo = CancellaPerEstensione(dati.m_WebCacheLocale + "img", ".bin") && completo;
    const fs::path albero = dati.m_WebCacheLocale + kFileAlbero;
    std::error_code ec;
    // symlink_status makes a link named TreeWeb.txt be removed itself rather than followed.
    if (fs::exists(fs::symlink_status(albero, ec))) {
        fs::remove(albero, ec);
        if (ec) completo = false;
    }
    // A partial purge keeps the old version, so the next check purges again.
    if (!completo) return;
    TIniFile ini(dati.m_WebCacheLocale + kFileIni);
    // The new id is written only after a full purge, so the next VersioneWebOk answers true.
    ini.WriteString("init", "IdVersione", std::to_string(id));
}

bool GetFileWeb(TipoFileWeb tipo, const TDatiWeb& dati, const std::string& codice,
                const std::string& destinazione) {
    if (!dati.m_IsWeb || !CodiceFileValido(codice)) return false;
    const std::string cache = FileCacheWeb(dati, tipo, codice);
    if (!EsisteFile(cache)) {
        // Example: files 3 means both kinds exist; files 2 with Immagine returns false without
        // downloading.
        const int bit = tipo == TipoFileWeb::Immagine ? 1 : 2;
        const int files = GetWebSorviServiceSoap(dati.m_ConnessioneWeb).GetFilesComposto2(codice);
        if ((files & bit) == 0) return false;
        // A file that cannot be kept is an error, not a code without a file.
        if (!Scarica(UrlFileWeb(dati, tipo, codice), cache)) return false;
    }
    std::error_code ec;
    // The destination is overwritten. A failed copy gives false and leaves the cached file in
    // place.
    fs::copy_file(cache, destinazione, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string GetTreeWeb(const TDatiWeb& dati, const std::function<int()>& linguaAttiva) {
    if (!dati.m_IsWeb) return {};
    const fs::path file = dati.m_WebCacheLocale + kFileAlbero;
    if (EsisteFile(file)) {
        if (auto testo = LeggiFileIntero(file)) {
            // The file is written with a BOM, which is dropped on reading. An unreadable file
            // falls through to a fresh download.
            if (testo->rfind(kBom, 0) == 0) testo->erase(0, 3);
            return *testo;
        }
    }
    // The language is asked only on a cache miss; an empty function means language 0.
    const int lingua = linguaAttiva ? linguaAttiva() : 0;
    if (const auto& hook = HookSplash()) hook("LogOnSplash Sorvi ListinoWeb : Download tree");
    std::string albero;
    try {
        albero = GetWebSorviServiceSoap(dati.m_ConnessioneWeb).GetTreeLingua(lingua);
    } catch (const std::exception& e) {
        // The user sees the message, and the rethrow still hands the error to the caller.
        Messaggio(std::string("Listino, errore in connessione web. ") + e.what());
        throw;
    }
    // An empty tree is not kept: the next request asks the service again.
    if (!albero.empty()) ScriviFileIntero(file, kBom + albero);
    return albero;
}

// Returns the previous hook so a test can put it back.
LogSplashHook ImpostaLogSplashWeb(LogSplashHook hook) { return std::exchange(HookSplash(), std::move(hook)); }

// Zero restores the library limits.
void test::ImpostaLimitiWeb(std::size_t risposta, std::size_t scaricamento) {
    limiteRisposta = risposta;
    limiteScaricamento = scaricamento;
}

}  // namespace sorvi
