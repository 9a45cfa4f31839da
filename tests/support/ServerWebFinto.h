// A local stand-in of the web list's service and repository for tests: an
// HTTP server on 127.0.0.1 (a free port) running on its own thread, answering
// SOAP requests by operation and GETs by target from tables the test sets, and
// recording every request. Unknown requests get 404.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvi::test {

struct RispostaFinta {
    int stato = 200;
    std::string corpo;
    std::string tipo = "text/xml; charset=utf-8";
    bool tronca = false;  // announce more bytes than are sent, then close
    // Send the body again and again with no length announced, until the
    // client closes (or a bound of 1 GiB): an answer that never ends.
    bool infinita = false;
};

struct RichiestaFinta {
    std::string metodo;      // "GET", "POST"
    std::string bersaglio;   // path and query as sent
    std::string soapAction;  // the header's value as sent
    std::string tipo;        // Content-Type
    std::string operazione;  // the SOAP action's last segment, without quotes
    std::string corpo;
};

class ServerWebFinto {
public:
    ServerWebFinto();  // listening on return
    ~ServerWebFinto();
    ServerWebFinto(const ServerWebFinto&) = delete;
    ServerWebFinto& operator=(const ServerWebFinto&) = delete;

    // "http://127.0.0.1:<port>"
    std::string Base() const;

    // The answer to a SOAP operation (matched on the SOAP action).
    void Soap(const std::string& operazione, RispostaFinta r);
    // A well-formed answer whose result element holds valore (escaped).
    void SoapRisultato(const std::string& operazione, const std::string& valore);
    // A well-formed answer without the result element.
    void SoapSenzaRisultato(const std::string& operazione);
    // A SOAP fault with status 500.
    void SoapFault(const std::string& operazione, const std::string& messaggio);
    // The answer to a GET of bersaglio (path and query, exactly as sent).
    void Get(const std::string& bersaglio, RispostaFinta r);

    std::vector<RichiestaFinta> Richieste() const;
    void AzzeraRichieste();

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static int PortaChiusa();

private:
    void Ciclo();
    void Servi(int conn);
    void InviaSenzaFine(int conn, const RispostaFinta& risposta);
    RispostaFinta Risposta(const RichiestaFinta& r) const;

    int ascolto_ = -1;
    int sveglia_[2] = {-1, -1};
    int porta_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, RispostaFinta> soap_;
    std::map<std::string, RispostaFinta> get_;
    std::vector<RichiestaFinta> richieste_;
    std::thread filo_;
};

}  // namespace sorvi::test
