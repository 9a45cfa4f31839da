/*
 * Runs a small HTTP server on loopback. The constructor binds a free port, listens and starts a
 * thread whose loop takes one connection at a time: it reads the request, looks up the answer,
 * records the request and replies, then closes the connection. The answer tables and the request
 * list are shared with the test thread under mutex_. The destructor writes a byte to the wake
 * pipe, which ends both the loop and any endless answer, and joins the thread before closing the
 * descriptors.
 */
#include "tests/support/ServerWebFinto.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

namespace sorvi::test {

namespace {

// Binding port 0 lets the kernel choose a free port, and getsockname reads back which one it
// chose; on failure the socket is closed before throwing.
int AscoltaSuPortaLibera(int& porta) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        throw std::runtime_error("bind");
    }
    porta = ntohs(a.sin_port);
    return s;
}

std::string Minuscolo(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Trims spaces and tabs at both ends and a trailing carriage return, so "  abc \r" gives "abc"; a
// line of blanks only gives "".
std::string Pulito(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    const auto b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Loops because send may write only part of the data. MSG_NOSIGNAL makes a peer that has closed
// return an error instead of raising SIGPIPE in the test process; EINTR is retried.
bool InviaTutto(int conn, const std::string& dati) {
    std::size_t fatto = 0;
    while (fatto < dati.size()) {
        const ssize_t n = ::send(conn, dati.data() + fatto, dati.size() - fatto, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        fatto += static_cast<std::size_t>(n);
    }
    return true;
}

// For "GetIdVersione" with "3" this gives a GetIdVersioneResponse holding GetIdVersioneResult with
// text 3. pugixml's own declaration is suppressed and a utf-8 one is written in its place.
std::string Busta(const std::string& operazione, bool conRisultato, const std::string& valore) {
    pugi::xml_document doc;
    auto busta = doc.append_child("soap:Envelope");
    busta.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/soap/envelope/";
    auto corpo = busta.append_child("soap:Body");
    auto esito = corpo.append_child((operazione + "Response").c_str());
    esito.append_attribute("xmlns") = "http://tempuri.org/";
    if (conRisultato) esito.append_child((operazione + "Result").c_str()).text().set(valore.c_str());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + out.str();
}

}  // namespace

ServerWebFinto::ServerWebFinto() {
    ascolto_ = AscoltaSuPortaLibera(porta_);
    if (::listen(ascolto_, 16) != 0 || ::pipe2(sveglia_, O_CLOEXEC) != 0) {
        ::close(ascolto_);
        throw std::runtime_error("listen");
    }
    // The thread starts last, after the listening socket and the pipe exist.
    filo_ = std::thread([this] { Ciclo(); });
}

ServerWebFinto::~ServerWebFinto() {
    const char c = 'x';
    (void)!::write(sveglia_[1], &c, 1);
    filo_.join();
    ::close(sveglia_[0]);
    ::close(sveglia_[1]);
    ::close(ascolto_);
}

std::string ServerWebFinto::Base() const { return "http://127.0.0.1:" + std::to_string(porta_); }

void ServerWebFinto::Soap(const std::string& operazione, RispostaFinta r) {
    std::lock_guard<std::mutex> l(mutex_);
    soap_[operazione] = std::move(r);
}

void ServerWebFinto::SoapRisultato(const std::string& operazione, const std::string& valore) {
    Soap(operazione, {200, Busta(operazione, true, valore)});
}

void ServerWebFinto::SoapSenzaRisultato(const std::string& operazione) {
    Soap(operazione, {200, Busta(operazione, false, {})});
}

void ServerWebFinto::SoapFault(const std::string& operazione, const std::string& messaggio) {
    pugi::xml_document doc;
    auto busta = doc.append_child("soap:Envelope");
    busta.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/soap/envelope/";
    auto fault = busta.append_child("soap:Body").append_child("soap:Fault");
    fault.append_child("faultcode").text().set("soap:Server");
    fault.append_child("faultstring").text().set(messaggio.c_str());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    Soap(operazione, {500, out.str()});
}

void ServerWebFinto::Get(const std::string& bersaglio, RispostaFinta r) {
    std::lock_guard<std::mutex> l(mutex_);
    get_[bersaglio] = std::move(r);
}

std::vector<RichiestaFinta> ServerWebFinto::Richieste() const {
    std::lock_guard<std::mutex> l(mutex_);
    return richieste_;
}

void ServerWebFinto::AzzeraRichieste() {
    std::lock_guard<std::mutex> l(mutex_);
    richieste_.clear();
}

// The socket is bound but never listening and is then closed, so connections to that port are
// refused unless something else takes it.
int ServerWebFinto::PortaChiusa() {
    int porta = 0;
    const int s = AscoltaSuPortaLibera(porta);  // bound, never listening
    ::close(s);
    return porta;
}

void ServerWebFinto::Ciclo() {
    for (;;) {
        pollfd p[2] = {{ascolto_, POLLIN, 0}, {sveglia_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake pipe is checked before accepting, so a connection that is already waiting is
        // not served once shutdown has begun.
        if (p[1].revents) return;
        if (p[0].revents & POLLIN) {
            const int conn = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) continue;
            // Each connection is served to the end before the next accept, so requests are handled
            // strictly one after another.
            Servi(conn);
            ::close(conn);
        }
    }
}

void ServerWebFinto::Servi(int conn) {
    // A client that never finishes sending makes recv fail after 10 seconds; Servi then returns
    // without recording anything.
    timeval attesa{10, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &attesa, sizeof attesa);

    std::string letti;
    char buf[4096];
    std::size_t fineTesta;
    // Reads until the blank line that ends the headers; any bytes past it already belong to the
    // body.
    while ((fineTesta = letti.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) return;
        letti.append(buf, static_cast<std::size_t>(n));
    }
    RichiestaFinta r;
    std::istringstream testa(letti.substr(0, fineTesta));
    std::string riga;
    std::getline(testa, riga);
    // "POST /svc.asmx HTTP/1.1" gives metodo "POST" and bersaglio "/svc.asmx".
    std::istringstream(riga) >> r.metodo >> r.bersaglio;
    std::size_t lunghezza = 0;
    while (std::getline(testa, riga)) {
        const auto dp = riga.find(':');
        if (dp == std::string::npos) continue;
        // Header names are compared in lower case, because HTTP header names are case-insensitive.
        const std::string nome = Minuscolo(riga.substr(0, dp));
        const std::string valore = Pulito(riga.substr(dp + 1));
        if (nome == "content-length") lunghezza = std::stoul(valore);
        if (nome == "soapaction") r.soapAction = valore;
        if (nome == "content-type") r.tipo = valore;
    }
    r.corpo = letti.substr(fineTesta + 4);
    // Without Content-Length the body is only what arrived along with the headers.
    while (r.corpo.size() < lunghezza) {
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) return;
        r.corpo.append(buf, static_cast<std::size_t>(n));
    }
    std::string azione = r.soapAction;
    azione.erase(std::remove(azione.begin(), azione.end(), '"'), azione.end());
    r.operazione = azione.substr(azione.find_last_of('/') + 1);

    const RispostaFinta risposta = Risposta(r);
    {
        std::lock_guard<std::mutex> l(mutex_);
        // The request is recorded before the reply is sent, so a test sees it once its client has
        // the answer.
        richieste_.push_back(r);
    }
    if (risposta.infinita) {
        InviaSenzaFine(conn, risposta);
        return;
    }
    // With tronca the header announces 100 bytes more than are sent, so the client sees the
    // connection close before the body ends.
    const std::size_t annunciati = risposta.corpo.size() + (risposta.tronca ? 100 : 0);
    const std::string intestazione = "HTTP/1.1 " + std::to_string(risposta.stato) + " Finto\r\n" +
                                     "Content-Type: " + risposta.tipo + "\r\n" +
                                     "Content-Length: " + std::to_string(annunciati) + "\r\n" +
                                     "Connection: close\r\n\r\n";
    // Shutting down the write side marks the end of the answer; Ciclo then closes the socket.
    if (InviaTutto(conn, intestazione + risposta.corpo)) ::shutdown(conn, SHUT_WR);
}

void ServerWebFinto::InviaSenzaFine(int conn, const RispostaFinta& risposta) {
    // A client that stops reading without closing cannot hold the server.
    timeval attesa{10, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_SNDTIMEO, &attesa, sizeof attesa);
    // An empty body is sent as 64 KiB blocks of 'x'. No Content-Length is given, so only a close
    // ends the answer.
    const std::string blocco = risposta.corpo.empty() ? std::string(65536, 'x') : risposta.corpo;
    std::string testa = "HTTP/1.1 " + std::to_string(risposta.stato) + " Finto\r\n" + "Content-Type: " +
                        risposta.tipo + "\r\nConnection: close\r\n\r\n";
    if (!InviaTutto(conn, testa)) return;
    for (std::size_t inviati = 0; inviati < (std::size_t{1} << 30); inviati += blocco.size()) {
        pollfd p{sveglia_[0], POLLIN, 0};
        // A zero-timeout poll of the wake pipe between blocks lets the destructor stop a send that
        // could otherwise run to 1 GiB.
        if (::poll(&p, 1, 0) > 0) return;  // the server is closing
        if (!InviaTutto(conn, blocco)) return;
    }
}

RispostaFinta ServerWebFinto::Risposta(const RichiestaFinta& r) const {
    std::lock_guard<std::mutex> l(mutex_);
    if (r.metodo == "POST") {
        if (auto it = soap_.find(r.operazione); it != soap_.end()) return it->second;
    } else if (auto it = get_.find(r.bersaglio); it != get_.end()) {
        return it->second;
    }
    return {404, "not found", "text/plain"};
}

}  // namespace sorvi::test
