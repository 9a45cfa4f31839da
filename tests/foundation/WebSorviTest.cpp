/*
 * Tests the web list client in foundation/WebSorvi against ServerWebFinto, a local HTTP server
 * that records each request and answers with scripted SOAP results, faults or GET bodies.
 * ImpostaDatiWeb builds a TDatiWeb with the service address, the repository address and a cache
 * folder inside a CartellaProva temporary folder. The version check, the file fetch and the tree
 * fetch all take that struct. Each test scripts the server, makes the call, then inspects the
 * recorded requests and the files in the cache. WebSorviLimiti lowers the answer and download size
 * limits for its own tests.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include <pugixml.hpp>

#include "tests/support/CartellaProva.h"
#include "tests/support/ServerWebFinto.h"
#include "foundation/WebSorvi.h"
#include "platform/DialoghiScriptati.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;
using namespace sorvi;
using sorvi::test::RichiestaFinta;
using sorvi::test::RispostaFinta;
using sorvi::test::ServerWebFinto;

namespace {

// Reads the whole file in binary, so NUL bytes and prefix bytes are kept. A file that cannot be
// opened gives an empty string.
std::string Leggi(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parent folders are created first, so a cache subfolder need not exist. Binary mode writes the
// bytes exactly as given.
void Scrivi(const fs::path& p, const std::string& testo) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << testo;
}

// The names are sorted so that comparisons do not depend on directory order.
std::vector<std::string> Contenuto(const fs::path& cartella) {
    std::vector<std::string> nomi;
    for (const auto& v : fs::directory_iterator(cartella)) nomi.push_back(v.path().filename().string());
    std::sort(nomi.begin(), nomi.end());
    return nomi;
}

// The text of the first element named nome in a recorded SOAP body.
std::string ArgomentoSoap(const RichiestaFinta& r, const char* nome) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(r.corpo.c_str())) << r.corpo;
    // find_node searches the whole document and returns the first match. When no element has that
    // name, the null node gives an empty text.
    auto n = doc.find_node([&](pugi::xml_node x) { return std::string(x.name()) == nome; });
    return n.text().get();
}

class WebSorviTest : public ::testing::Test {
protected:
    // temp_ ends in '/' because cache paths are appended to it directly. NO_PROXY keeps a proxy
    // set in the environment from handling requests to the local server.
    void SetUp() override {
        temp_ = cartella_.Percorso() + "/";
        setenv("NO_PROXY", "127.0.0.1", 1);
    }

    // A web list at the server's base address (address kind 2).
    TDatiWeb ListaBase() { return ImpostaDatiWeb(server_.Base(), temp_, "Coll", std::nullopt); }
    // A web list whose address names the service file (kind 1), repository "/repo".
    TDatiWeb ListaAsmx() {
        return ImpostaDatiWeb(server_.Base() + "/WebSorvi.asmx", temp_, "Coll", server_.Base() + "/repo");
    }
    // A cache holding one file of each kind and the tree.
    void RiempiCache(const TDatiWeb& d) {
        Scrivi(d.m_WebCacheLocale + "img/P.bin", "pic");
        Scrivi(d.m_WebCacheLocale + "cmp/C.bin", "body");
        Scrivi(d.m_WebCacheLocale + "cmp/note.txt", "other");
        // TreeWeb.txt gets the same three-byte prefix that GetTreeWeb writes before a cached tree.
        Scrivi(d.m_WebCacheLocale + "TreeWeb.txt", "\xEF\xBB\xBF<tree/>");
    }
    // The result is -1 when the ini file or its key is absent.
    int VersioneCache(const TDatiWeb& d) {
        return TIniFile(d.m_WebCacheLocale + "WebSorvi.ini").ReadInteger("init", "IdVersione", -1);
    }

    ServerWebFinto server_;
    sorvi::prova::CartellaProva cartella_;
    std::string temp_;
};

// Setup makes no request. A bare base address is kind 2 and gets the service file and
// GetOggetto.ashx appended. An address that already names the service file is kind 1 and uses the
// repository passed in, or none without one. The collection name is cleaned before it becomes the
// cache subfolder, so ".." leaves no subfolder and "../.." becomes "....".
TEST_F(WebSorviTest, SetupFillsAddressesAndMakesCacheFolders) {
    const TDatiWeb b = ListaBase();
    EXPECT_TRUE(b.m_IsWeb);
    EXPECT_EQ(b.m_WebVersione, 2);
    EXPECT_EQ(b.m_ConnessioneWebBase, server_.Base());
    EXPECT_EQ(b.m_ConnessioneWeb, server_.Base() + "/WebSorvi.asmx");
    EXPECT_EQ(b.m_WebRepository, server_.Base() + "/GetOggetto.ashx");
    EXPECT_EQ(b.m_WebCacheLocale, temp_ + "WebCache/Coll/");
    EXPECT_TRUE(fs::is_directory(b.m_WebCacheLocale + "img"));
    EXPECT_TRUE(fs::is_directory(b.m_WebCacheLocale + "cmp"));

    const TDatiWeb a = ListaAsmx();
    EXPECT_EQ(a.m_WebVersione, 1);
    EXPECT_EQ(a.m_ConnessioneWeb, server_.Base() + "/WebSorvi.asmx");
    EXPECT_EQ(a.m_WebRepository, server_.Base() + "/repo");
    EXPECT_EQ(ImpostaDatiWeb("http://h/WebSorvi.asmx", temp_, "C", std::nullopt).m_WebRepository, "");

    struct Caso {
        const char* collezione;
        const char* cartella;
    };
    for (const Caso& c : {Caso{"a/b\\c", "WebCache/abc/"}, Caso{"..", "WebCache/"}, Caso{"../..", "WebCache/..../"},
                          Caso{"Mia Coll", "WebCache/Mia Coll/"}}) {
        EXPECT_EQ(ImpostaDatiWeb("http://h", temp_, c.collezione, std::nullopt).m_WebCacheLocale, temp_ + c.cartella)
            << c.collezione;
    }
    EXPECT_TRUE(server_.Richieste().empty());
}

TEST(WebSorvi, ConnectionKindAndCodes) {
    EXPECT_TRUE(IsConnessioneWeb("http://server/listino"));
    EXPECT_FALSE(IsConnessioneWeb("Provider=sqlite;Database=x.db"));
    EXPECT_FALSE(IsConnessioneWeb("HTTP://server"));

    // CodificaUrl percent-encodes each byte other than letters, digits and -_.~, with uppercase
    // hex.
    EXPECT_EQ(CodificaUrl("A&B 1"), "A%26B%201");
    EXPECT_EQ(CodificaUrl("\xC3\xA8"), "%C3%A8");
    EXPECT_EQ(CodificaUrl("a-b_c.d~Z9"), "a-b_c.d~Z9");
    EXPECT_EQ(CodificaUrl("x?y=z#%"), "x%3Fy%3Dz%23%25");

    // A code is refused if it has a slash or backslash or contains ".." anywhere, even as "..x".
    // An empty code is accepted.
    for (const char* ok : {"ABC", "A&B 1", "\xC3\xA8", "a.b", ""}) EXPECT_TRUE(CodiceFileValido(ok)) << ok;
    for (const char* no : {"a/b", "a\\b", "..", "..x", "x/../y", "/abs"}) EXPECT_FALSE(CodiceFileValido(no)) << no;
}

// VersioneWebOk asks GetIdVersione, stores the answer in id and compares it with IdVersione in the
// cache's WebSorvi.ini. A missing or non-numeric stored value counts as 0, so a service answer of
// 0 keeps the cache. On a mismatch the .bin files and TreeWeb.txt are removed and the new id is
// written. A kept cache leaves the ini exactly as it was, garbage included.
TEST_F(WebSorviTest, VersionCheckKeepsOrPurgesTheCache) {
    struct Caso {
        const char* nome;
        const char* ini;  // nullptr: no settings file
        const char* servizio;
        bool mantiene;
        const char* versioneDopo;  // nullptr: no settings file
    };
    const Caso casi[] = {
        {"equal", "[init]\nIdVersione=5\n", "5", true, "5"},
        {"different", "[init]\nIdVersione=5\n", "6", false, "6"},
        {"missing file, service 0", nullptr, "0", true, nullptr},
        {"missing file, service 3", nullptr, "3", false, "3"},
        {"missing key, service 4", "[init]\n", "4", false, "4"},
        {"garbage, service 0", "[init]\nIdVersione=abc\n", "0", true, "abc"},
        {"garbage, service 7", "[init]\nIdVersione=abc\n", " 7 ", false, "7"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case starts from an empty cache, and ListaBase creates img and cmp again.
        fs::remove_all(temp_ + "WebCache");
        const TDatiWeb d2 = ListaBase();
        RiempiCache(d2);
        if (c.ini) Scrivi(d2.m_WebCacheLocale + "WebSorvi.ini", c.ini);
        server_.SoapRisultato("GetIdVersione", c.servizio);

        int id = -99;
        EXPECT_EQ(VersioneWebOk(d2, id), c.mantiene);
        // std::stoi skips the leading blank of " 7 ", matching the trimmed answer the code under
        // test reads.
        EXPECT_EQ(id, std::stoi(c.servizio));
        // VerificaCacheWeb makes its own GetIdVersione call, gets the same scripted answer, and
        // purges on a mismatch.
        VerificaCacheWeb(d2);

        EXPECT_EQ(fs::exists(d2.m_WebCacheLocale + "img/P.bin"), c.mantiene);
        EXPECT_EQ(fs::exists(d2.m_WebCacheLocale + "cmp/C.bin"), c.mantiene);
        EXPECT_EQ(fs::exists(d2.m_WebCacheLocale + "TreeWeb.txt"), c.mantiene);
        EXPECT_TRUE(fs::exists(d2.m_WebCacheLocale + "cmp/note.txt"));
        if (!c.versioneDopo)
            EXPECT_FALSE(fs::exists(d2.m_WebCacheLocale + "WebSorvi.ini"));
        else
            EXPECT_EQ(TIniFile(d2.m_WebCacheLocale + "WebSorvi.ini").ReadString("init", "IdVersione", ""),
                      c.versioneDopo);
    }
}

// TreeWeb.txt is made a non-empty folder so that one entry cannot be deleted. The other files
// still go, but the stored version stays 1, so a later check still sees a mismatch with the
// service's 2.
TEST_F(WebSorviTest, IncompletePurgeKeepsTheOldVersion) {
    const TDatiWeb d = ListaBase();
    Scrivi(d.m_WebCacheLocale + "cmp/C.bin", "body");
    Scrivi(d.m_WebCacheLocale + "TreeWeb.txt/blocco", "x");  // a folder that cannot be removed as a file
    Scrivi(d.m_WebCacheLocale + "WebSorvi.ini", "[init]\nIdVersione=1\n");
    server_.SoapRisultato("GetIdVersione", "2");

    VerificaCacheWeb(d);
    EXPECT_FALSE(fs::exists(d.m_WebCacheLocale + "cmp/C.bin"));
    EXPECT_EQ(VersioneCache(d), 1);
}

// A FIFO where the cache's version file lies is neither waited on nor opened:
// the new version replaces it with a regular file.
TEST_F(WebSorviTest, VersionFileThatIsAFifoIsReplaced) {
    const TDatiWeb d = ListaBase();
    ASSERT_EQ(::mkfifo((d.m_WebCacheLocale + "WebSorvi.ini").c_str(), 0600), 0);
    server_.SoapRisultato("GetIdVersione", "3");
    VerificaCacheWeb(d);
    // symlink_status looks at the entry itself, so a symlink to a regular file would not pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d.m_WebCacheLocale + "WebSorvi.ini")));
    EXPECT_EQ(VersioneCache(d), 3);
}

// Each broken or failed GetIdVersione answer raises ErroreWeb before anything is deleted or
// written: the cache files stay and no ini appears. A complete envelope is refused when it has
// status 500 or when its transfer is cut.
TEST_F(WebSorviTest, BadVersionAnswersRaiseAndKeepTheCache) {
    const std::string busta =
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body><GetIdVersioneResponse><GetIdVersioneResult>9</GetIdVersioneResult>"
        "</GetIdVersioneResponse></soap:Body></soap:Envelope>";
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
    };
    const Caso casi[] = {
        {"not a number", [&] { server_.SoapRisultato("GetIdVersione", "5x"); }},
        {"no result", [&] { server_.SoapSenzaRisultato("GetIdVersione"); }},
        {"fault", [&] { server_.SoapFault("GetIdVersione", "database offline"); }},
        {"malformed xml", [&] { server_.Soap("GetIdVersione", {200, "<soap:Envelope><soap:Body><x>"}); }},
        {"server error", [&] { server_.Soap("GetIdVersione", {500, "internal error", "text/plain"}); }},
        {"good envelope, status 500", [&] { server_.Soap("GetIdVersione", {500, busta}); }},
        {"cut transfer", [&] { server_.Soap("GetIdVersione", {200, busta, "text/xml", true}); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const TDatiWeb d = ListaBase();
        RiempiCache(d);
        c.prepara();
        EXPECT_THROW(VerificaCacheWeb(d), ErroreWeb);
        EXPECT_TRUE(fs::exists(d.m_WebCacheLocale + "cmp/C.bin"));
        EXPECT_TRUE(fs::exists(d.m_WebCacheLocale + "TreeWeb.txt"));
        EXPECT_FALSE(fs::exists(d.m_WebCacheLocale + "WebSorvi.ini"));
    }
    // The same envelope, complete with status 200, gives id 9. With no ini the stored version
    // counts as 0, hence false.
    server_.Soap("GetIdVersione", {200, busta});
    int id = 0;
    EXPECT_FALSE(VersioneWebOk(ListaBase(), id));  // the same envelope, complete, is accepted
    EXPECT_EQ(id, 9);
    // The text of the SOAP fault must reach the ErroreWeb message.
    try {
        server_.SoapFault("GetIdVersione", "database offline");
        int id = 0;
        VersioneWebOk(ListaBase(), id);
        FAIL();
    } catch (const ErroreWeb& e) {
        EXPECT_NE(std::string(e.what()).find("database offline"), std::string::npos) << e.what();
    }
}

// The request is a POST to /WebSorvi.asmx with a quoted SOAPAction and a UTF-8 text/xml content
// type. The operation element carries the service namespace as its default namespace.
TEST_F(WebSorviTest, SoapRequestsFollowTheContract) {
    const TDatiWeb d = ListaBase();
    server_.SoapRisultato("GetIdVersione", "3");
    int id = 0;
    VersioneWebOk(d, id);
    const auto rr = server_.Richieste();
    ASSERT_EQ(rr.size(), 1u);
    EXPECT_EQ(rr[0].metodo, "POST");
    EXPECT_EQ(rr[0].bersaglio, "/WebSorvi.asmx");
    EXPECT_EQ(rr[0].soapAction, "\"http://tempuri.org/GetIdVersione\"");
    EXPECT_EQ(rr[0].tipo, "text/xml; charset=utf-8");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(rr[0].corpo.c_str()));
    // The document element is the Envelope, its first child the Body, and the Body's first child
    // the operation.
    auto op = doc.document_element().first_child().first_child();
    EXPECT_STREQ(op.name(), "GetIdVersione");
    EXPECT_STREQ(op.attribute("xmlns").value(), "http://tempuri.org/");
}

// With m_IsWeb false, every entry point returns its neutral value without any network use.
// VersioneWebOk returns true and leaves id untouched, GetFileWeb returns false and GetTreeWeb
// returns "".
TEST_F(WebSorviTest, NonWebListsNeverContactTheService) {
    TDatiWeb d = ListaBase();
    d.m_IsWeb = false;
    int id = 42;
    EXPECT_TRUE(VersioneWebOk(d, id));
    EXPECT_EQ(id, 42);
    VerificaCacheWeb(d);
    EXPECT_FALSE(GetFileWeb(TipoFileWeb::Composto, d, "C", temp_ + "out"));
    EXPECT_EQ(GetTreeWeb(d, [] { return 1; }), "");
    EXPECT_TRUE(server_.Richieste().empty());
}

// The cached file fully replaces the longer old destination, so nothing of the old tail is left.
TEST_F(WebSorviTest, CachedFileIsCopiedWithoutRequests) {
    const TDatiWeb d = ListaBase();
    Scrivi(d.m_WebCacheLocale + "cmp/C1.bin", "cached body");
    Scrivi(temp_ + "out.cmp", "old content that is longer");
    EXPECT_TRUE(GetFileWeb(TipoFileWeb::Composto, d, "C1", temp_ + "out.cmp"));
    EXPECT_EQ(Leggi(temp_ + "out.cmp"), "cached body");
    EXPECT_TRUE(server_.Richieste().empty());
}

// A cache miss costs two requests. GetFilesComposto2 gets the code, and "3" here allows both
// kinds. A GET to the repository follows: a query on GetOggetto.ashx for kind 2, or an Img/ or
// Cmp/ path ending in .bin for kind 1. The body is stored in the cache and copied to the
// destination, and a second fetch is served from the cache.
TEST_F(WebSorviTest, FilesAreDownloadedOnceIntoTheCache) {
    struct Caso {
        const char* nome;
        bool asmx;
        TipoFileWeb tipo;
        const char* bersaglio;
        const char* cache;
    };
    const Caso casi[] = {
        {"base body", false, TipoFileWeb::Composto, "/GetOggetto.ashx?Cmp=K1", "cmp/K1.bin"},
        {"base picture", false, TipoFileWeb::Immagine, "/GetOggetto.ashx?Img=K1", "img/K1.bin"},
        {"asmx body", true, TipoFileWeb::Composto, "/repo/Cmp/K1.bin", "cmp/K1.bin"},
        {"asmx picture", true, TipoFileWeb::Immagine, "/repo/Img/K1.bin", "img/K1.bin"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(temp_ + "WebCache");
        const TDatiWeb d = c.asmx ? ListaAsmx() : ListaBase();
        // Requests are cleared after the setup call so the count covers only the fetch.
        server_.AzzeraRichieste();
        server_.SoapRisultato("GetFilesComposto2", "3");
        // The body holds a NUL byte, so the length 8 is given explicitly. The checks then need a
        // binary copy end to end.
        server_.Get(c.bersaglio, {200, std::string("data\0of ", 8) + c.nome, "application/octet-stream"});
        const std::string dest = temp_ + "dest.bin";

        ASSERT_TRUE(GetFileWeb(c.tipo, d, "K1", dest));
        EXPECT_EQ(Leggi(dest), std::string("data\0of ", 8) + c.nome);
        EXPECT_EQ(Leggi(d.m_WebCacheLocale + c.cache), Leggi(dest));
        auto rr = server_.Richieste();
        ASSERT_EQ(rr.size(), 2u);
        EXPECT_EQ(rr[0].operazione, "GetFilesComposto2");
        EXPECT_EQ(ArgomentoSoap(rr[0], "cod"), "K1");
        EXPECT_EQ(rr[1].metodo, "GET");
        EXPECT_EQ(rr[1].bersaglio, c.bersaglio);

        fs::remove(dest);
        ASSERT_TRUE(GetFileWeb(c.tipo, d, "K1", dest));
        EXPECT_EQ(server_.Richieste().size(), 2u);
    }
}

// The GetFilesComposto2 answer says which kinds the code has. In these cases "1" has no body, "2"
// has no picture and "0" has neither, while "3" elsewhere has both. A missing kind gives false
// after that one request, with no GET and nothing written.
TEST_F(WebSorviTest, FileOfAKindTheCodeLacksIsNotFetched) {
    struct Caso {
        const char* risposta;
        TipoFileWeb tipo;
    };
    for (const Caso& c : {Caso{"2", TipoFileWeb::Immagine}, Caso{"1", TipoFileWeb::Composto},
                          Caso{"0", TipoFileWeb::Composto}, Caso{"0", TipoFileWeb::Immagine}}) {
        const TDatiWeb d = ListaBase();
        server_.AzzeraRichieste();
        server_.SoapRisultato("GetFilesComposto2", c.risposta);
        EXPECT_FALSE(GetFileWeb(c.tipo, d, "K", temp_ + "dest")) << c.risposta;
        ASSERT_EQ(server_.Richieste().size(), 1u) << c.risposta;
        EXPECT_FALSE(fs::exists(temp_ + "dest"));
        EXPECT_TRUE(Contenuto(d.m_WebCacheLocale + "img").empty());
        EXPECT_TRUE(Contenuto(d.m_WebCacheLocale + "cmp").empty());
    }
}

// A 404, a 500, a cut body or a refused connection all give false. Nothing is left at the
// destination or in cmp.
TEST_F(WebSorviTest, FailedDownloadsLeaveNoCacheFile) {
    struct Caso {
        const char* nome;
        RispostaFinta risposta;
        bool chiuso;  // repository where nothing listens
    };
    RispostaFinta tronca{200, "partial body", "application/octet-stream", true};
    const Caso casi[] = {
        {"404", {404, "missing", "text/plain"}, false},
        {"500", {500, "boom", "text/plain"}, false},
        {"cut", tronca, false},
        {"refused", {}, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TDatiWeb d = ListaBase();
        if (c.chiuso)
            d.m_WebRepository = "http://127.0.0.1:" + std::to_string(ServerWebFinto::PortaChiusa()) + "/GetOggetto.ashx";
        server_.AzzeraRichieste();
        server_.SoapRisultato("GetFilesComposto2", "2");
        server_.Get("/GetOggetto.ashx?Cmp=K2", c.risposta);

        EXPECT_FALSE(GetFileWeb(TipoFileWeb::Composto, d, "K2", temp_ + "dest"));
        EXPECT_EQ(server_.Richieste().size(), c.chiuso ? 1u : 2u);
        EXPECT_FALSE(fs::exists(temp_ + "dest"));
        EXPECT_TRUE(Contenuto(d.m_WebCacheLocale + "cmp").empty());  // no temporary left either
    }
}

// The target keeps its old content after a 404 or a cut answer and changes only after a complete
// 200. No other file is left in the folder.
TEST_F(WebSorviTest, DownloadReplacesATargetOnlyOnSuccess) {
    const std::string file = temp_ + "x.bin";
    Scrivi(file, "old");
    server_.Get("/f", {404, "gone", "text/plain"});
    EXPECT_FALSE(ScaricaFile(server_.Base() + "/f", file));
    EXPECT_EQ(Leggi(file), "old");
    server_.Get("/f", {200, "cut short", "text/plain", true});
    EXPECT_FALSE(ScaricaFile(server_.Base() + "/f", file));
    EXPECT_EQ(Leggi(file), "old");
    server_.Get("/f", {200, "new", "text/plain"});
    EXPECT_TRUE(ScaricaFile(server_.Base() + "/f", file));
    EXPECT_EQ(Leggi(file), "new");
    EXPECT_EQ(Contenuto(temp_), std::vector<std::string>{"x.bin"});

    // A destination in a folder that does not exist gives false, and a file: address is refused
    // without creating anything.
    EXPECT_FALSE(ScaricaFile(server_.Base() + "/f", temp_ + "no/such/folder/x.bin"));
    EXPECT_FALSE(ScaricaFile("file:///etc/hostname", temp_ + "h"));
    EXPECT_FALSE(fs::exists(temp_ + "h"));

    server_.Get("/q?k=a%20b", {200, "query", "text/plain"});
    // ScaricaFileQuery adds ?k= with the value percent-encoded, so "a b" becomes a%20b.
    EXPECT_TRUE(ScaricaFileQuery(server_.Base() + "/q", "k", "a b", temp_ + "q.bin"));
    EXPECT_EQ(Leggi(temp_ + "q.bin"), "query");
}

// On file requests, a broken SOAP answer, a fault or an unreachable service raises ErroreWeb
// instead of returning false. None of them writes to the cache.
TEST_F(WebSorviTest, ServiceErrorsOnFileRequestsRaise) {
    struct Caso {
        const char* nome;
        RispostaFinta risposta;
    };
    const Caso casi[] = {
        {"malformed xml", {200, "<soap:Envelope><soap:Body>"}},
        {"not xml", {200, "hello", "text/plain"}},
        {"not an envelope", {200, "<x/>"}},
        {"server error", {500, "<html/>", "text/html"}},
    };
    const TDatiWeb d = ListaBase();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        server_.Soap("GetFilesComposto2", c.risposta);
        EXPECT_THROW(GetFileWeb(TipoFileWeb::Composto, d, "K", temp_ + "dest"), ErroreWeb);
    }
    server_.SoapFault("GetFilesComposto2", "no such list");
    EXPECT_THROW(GetFileWeb(TipoFileWeb::Composto, d, "K", temp_ + "dest"), ErroreWeb);

    TDatiWeb chiuso = d;
    chiuso.m_ConnessioneWeb = "http://127.0.0.1:" + std::to_string(ServerWebFinto::PortaChiusa()) + "/WebSorvi.asmx";
    EXPECT_THROW(GetFileWeb(TipoFileWeb::Composto, chiuso, "K", temp_ + "dest"), ErroreWeb);
    int id = 0;
    EXPECT_THROW(VersioneWebOk(chiuso, id), ErroreWeb);
    EXPECT_TRUE(Contenuto(d.m_WebCacheLocale + "cmp").empty());
}

// A code is percent-encoded in the address and XML-escaped in the SOAP body. The cache file takes
// the code as it stands.
TEST_F(WebSorviTest, CodesNeedingEscapesReachAddressAndXmlIntact) {
    struct Caso {
        const char* codice;
        const char* ashx;
        const char* repo;
    };
    const Caso casi[] = {
        {"A&B 1", "/GetOggetto.ashx?Img=A%26B%201", "/repo/Img/A%26B%201.bin"},
        {"\xC3\xA8", "/GetOggetto.ashx?Img=%C3%A8", "/repo/Img/%C3%A8.bin"},
        {"\xC3\xA8<x>", "/GetOggetto.ashx?Img=%C3%A8%3Cx%3E", "/repo/Img/%C3%A8%3Cx%3E.bin"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.codice);
        for (bool asmx : {false, true}) {
            fs::remove_all(temp_ + "WebCache");
            const TDatiWeb d = asmx ? ListaAsmx() : ListaBase();
            server_.AzzeraRichieste();
            server_.SoapRisultato("GetFilesComposto2", "1");
            server_.Get(asmx ? c.repo : c.ashx, {200, "png", "image/png"});

            ASSERT_TRUE(GetFileWeb(TipoFileWeb::Immagine, d, c.codice, temp_ + "dest"));
            const auto rr = server_.Richieste();
            ASSERT_EQ(rr.size(), 2u);
            EXPECT_EQ(ArgomentoSoap(rr[0], "cod"), c.codice);
            EXPECT_EQ(rr[1].bersaglio, asmx ? c.repo : c.ashx);
            EXPECT_TRUE(fs::exists(d.m_WebCacheLocale + "img/" + c.codice + ".bin"));
        }
    }
    const TDatiWeb d = ListaBase();
    server_.AzzeraRichieste();
    server_.SoapRisultato("GetFilesComposto2", "0");
    // Answer "0" stops after the SOAP call, and only the escaped request body is checked.
    GetFileWeb(TipoFileWeb::Immagine, d, "A&B 1", temp_ + "dest");
    EXPECT_NE(server_.Richieste().at(0).corpo.find("<cod>A&amp;B 1</cod>"), std::string::npos);
}

// A code that CodiceFileValido refuses is turned down before any request, "x..y" included.
TEST_F(WebSorviTest, CodesThatWouldLeaveTheCacheAreRefused) {
    const TDatiWeb d = ListaBase();
    server_.SoapRisultato("GetFilesComposto2", "3");
    for (const char* codice : {"../x", "..", "a/b", "a\\b", "x..y"}) {
        EXPECT_FALSE(GetFileWeb(TipoFileWeb::Composto, d, codice, temp_ + "dest")) << codice;
    }
    EXPECT_TRUE(server_.Richieste().empty());
    EXPECT_FALSE(fs::exists(temp_ + "dest"));
}

// GetTreeWeb calls the language function once and sends its value as id to GetTreeLingua. It logs
// one splash line and stores the tree with the three-byte prefix, but returns it without the
// prefix. A second call reads the cache, with no request and no language call.
TEST_F(WebSorviTest, TreeIsDownloadedOnceAndCached) {
    const TDatiWeb d = ListaBase();
    const std::string albero = "<tree><n d=\"\xC3\xA8 & co\"/></tree>";
    server_.SoapRisultato("GetTreeLingua", albero);
    std::vector<std::string> splash;
    // ImpostaLogSplashWeb returns the handler it replaces, and that handler is put back once the
    // checks are done.
    auto precedente = ImpostaLogSplashWeb([&](const std::string& s) { splash.push_back(s); });
    int chiamateLingua = 0;
    auto lingua = [&] {
        ++chiamateLingua;
        return 3;
    };

    EXPECT_EQ(GetTreeWeb(d, lingua), albero);
    EXPECT_EQ(Leggi(d.m_WebCacheLocale + "TreeWeb.txt"), "\xEF\xBB\xBF" + albero);
    EXPECT_EQ(chiamateLingua, 1);
    EXPECT_EQ(splash, std::vector<std::string>{"LogOnSplash Sorvi ListinoWeb : Download tree"});
    auto rr = server_.Richieste();
    ASSERT_EQ(rr.size(), 1u);
    EXPECT_EQ(rr[0].operazione, "GetTreeLingua");
    EXPECT_EQ(ArgomentoSoap(rr[0], "id"), "3");

    EXPECT_EQ(GetTreeWeb(d, lingua), albero);
    EXPECT_EQ(server_.Richieste().size(), 1u);
    EXPECT_EQ(chiamateLingua, 1);
    ImpostaLogSplashWeb(std::move(precedente));

    // A cache file without the prefix is returned as it is.
    Scrivi(d.m_WebCacheLocale + "TreeWeb.txt", "<plain/>");  // a cache file without the signature
    EXPECT_EQ(GetTreeWeb(d, lingua), "<plain/>");
}

// An empty tree is not cached, so each call asks again. With a null language function the id sent
// is 0.
TEST_F(WebSorviTest, EmptyTreeIsNotCached) {
    const TDatiWeb d = ListaBase();
    for (bool senzaRisultato : {false, true}) {
        server_.AzzeraRichieste();
        if (senzaRisultato)
            server_.SoapSenzaRisultato("GetTreeLingua");
        else
            server_.SoapRisultato("GetTreeLingua", "");
        EXPECT_EQ(GetTreeWeb(d, nullptr), "");
        EXPECT_FALSE(fs::exists(d.m_WebCacheLocale + "TreeWeb.txt"));
        EXPECT_EQ(GetTreeWeb(d, nullptr), "");
        EXPECT_EQ(server_.Richieste().size(), 2u);
        // Entry 0 is the first of the two calls in this round, because the list was cleared at its
        // start.
        EXPECT_EQ(ArgomentoSoap(server_.Richieste()[0], "id"), "0");
    }
}

// Whether the service sends a fault or a cut envelope, one message starting with the fixed text is
// posted before ErroreWeb is raised. With a fault, the message includes the fault text. No tree
// file is written.
TEST_F(WebSorviTest, TreeFailureShowsTheMessageAndRaises) {
    const TDatiWeb d = ListaBase();
    for (bool fault : {true, false}) {
        SCOPED_TRACE(fault);
        DialoghiScriptati dialoghi;
        dialoghi.AttendiMessaggio("Listino, errore in connessione web. ");
        if (fault)
            server_.SoapFault("GetTreeLingua", "tree unavailable");
        else
            server_.Soap("GetTreeLingua", {200, "<soap:Envelope"});
        EXPECT_THROW(GetTreeWeb(d, [] { return 1; }), ErroreWeb);
        EXPECT_TRUE(dialoghi.Completo());
        ASSERT_EQ(dialoghi.Poste().size(), 1u);
        EXPECT_EQ(dialoghi.Poste()[0].testo.rfind("Listino, errore in connessione web. ", 0), 0u);
        if (fault) {
            EXPECT_NE(dialoghi.Poste()[0].testo.find("tree unavailable"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(d.m_WebCacheLocale + "TreeWeb.txt"));
    }
}

// ---- Limits ------------------------------------------------------------------------

// Answers and downloads with their limits lowered, so that little is sent.
class WebSorviLimiti : public WebSorviTest {
protected:
    // The limit is 64 KiB, that is 65536 bytes, used for both limits.
    static constexpr std::size_t kLimite = 64 << 10;
    void SetUp() override {
        WebSorviTest::SetUp();
        // Both limits are lowered here and set again with zeros in TearDown, so other tests do not
        // inherit them.
        test::ImpostaLimitiWeb(kLimite, kLimite);
    }
    void TearDown() override { test::ImpostaLimitiWeb(0, 0); }

    // Answers that pass the limit: one that never ends, one announced longer.
    static std::vector<std::pair<const char*, RispostaFinta>> Eccessive(const std::string& annunciata) {
        // The first answer's body never ends. The second sends a body of the given text, one byte
        // past the limit in these tests.
        return {{"endless", {200, "<x>", "text/xml", false, true}}, {"too long", {200, annunciata, "text/xml"}}};
    }
    // The check looks for the phrase that names the limit in bytes.
    static bool NominaIlLimite(const std::exception& e) {
        return std::string(e.what()).find("beyond the limit of " + std::to_string(kLimite) + " bytes") !=
               std::string::npos;
    }
};

// A service answer past the limit is not read further: the call raises with
// the limit in its message, and the tree fails as any failed call does.
TEST_F(WebSorviLimiti, ServiceAnswersPastTheLimitFail) {
    const TDatiWeb d = ListaBase();
    for (const auto& [nome, risposta] : Eccessive(std::string(kLimite + 1, 'x'))) {
        SCOPED_TRACE(nome);
        server_.Soap("GetIdVersione", risposta);
        int id = 0;
        try {
            VersioneWebOk(d, id);
            ADD_FAILURE() << "no error";
        } catch (const ErroreWeb& e) {
            EXPECT_TRUE(NominaIlLimite(e)) << e.what();
        }
        DialoghiScriptati dialoghi;
        // The posted message carries the limit error after the fixed prefix.
        dialoghi.AttendiMessaggio("Listino, errore in connessione web. Answer beyond the limit");
        server_.Soap("GetTreeLingua", risposta);
        EXPECT_THROW(GetTreeWeb(d, [] { return 1; }), ErroreWeb);
        EXPECT_TRUE(dialoghi.Completo());
        EXPECT_FALSE(fs::exists(d.m_WebCacheLocale + "TreeWeb.txt"));
    }
}

// A code's file past the limit raises (the code has a file, it cannot be
// kept) and leaves nothing in the cache; the plain download answers false
// and leaves nothing either. A file of exactly the limit is kept.
TEST_F(WebSorviLimiti, DownloadsPastTheLimitFailAndLeaveNothing) {
    const TDatiWeb d = ListaBase();
    server_.SoapRisultato("GetFilesComposto2", "2");
    const std::string dest = temp_ + "dest.bin";
    for (const auto& [nome, risposta] : Eccessive(std::string(kLimite + 1, 'x'))) {
        SCOPED_TRACE(nome);
        server_.Get("/GetOggetto.ashx?Cmp=K", risposta);
        try {
            GetFileWeb(TipoFileWeb::Composto, d, "K", dest);
            ADD_FAILURE() << "no error";
        } catch (const ErroreWeb& e) {
            EXPECT_TRUE(NominaIlLimite(e)) << e.what();
        }
        EXPECT_TRUE(Contenuto(d.m_WebCacheLocale + "cmp").empty()) << "no partial file";
        EXPECT_FALSE(fs::exists(dest));
        // ScaricaFile reports the same case as false rather than raising.
        EXPECT_FALSE(ScaricaFile(server_.Base() + "/GetOggetto.ashx?Cmp=K", temp_ + "x.bin"));
        EXPECT_FALSE(fs::exists(temp_ + "x.bin"));
    }
    // The temporary folder holds only WebCache, so no partial or temporary download file is left.
    EXPECT_EQ(Contenuto(temp_), std::vector<std::string>{"WebCache"}) << "no temporary left";
    // A body of exactly the limit is accepted and copied in full.
    server_.Get("/GetOggetto.ashx?Cmp=K", {200, std::string(kLimite, 'x'), "application/octet-stream"});
    ASSERT_TRUE(GetFileWeb(TipoFileWeb::Composto, d, "K", dest));
    EXPECT_EQ(fs::file_size(dest), kLimite);
}

}  // namespace
