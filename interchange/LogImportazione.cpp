#include "interchange/LogImportazione.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <ctime>
#include <stdexcept>

#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "interchange/CartellaExcel.h"
#include "interchange/ImportaExcel.h"
#include "interchange/ImportaTesto.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"
#include "platform/Processi.h"

namespace sorvi {

namespace {

// The lines held before they are written whatever the caller's pace.
constexpr std::size_t MassimoInAttesa = std::size_t{64} << 10;

}  // namespace

LogImportazione::LogImportazione(const std::string& file, Scarico scarico) : file_(file), scarico_(scarico) {}

LogImportazione::~LogImportazione() { Scrivi(); }

std::string Citazione(std::string_view testo, std::size_t massimo) {
    if (testo.size() <= massimo) return std::string(testo);
    std::size_t n = massimo;
    // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
    while (n > 0 && (static_cast<unsigned char>(testo[n]) & 0xC0) == 0x80) --n;
    return std::string(testo.substr(0, n)) + "... (" + std::to_string(testo.size()) + " byte)";
}

void LogImportazione::Riga(const std::string& testo) {
    attesa_ += Utf8ToAnsi(testo.size() > MassimoRigaLog ? Citazione(testo, MassimoRigaLog) : testo);
    attesa_ += "\r\n";
    if (scarico_ == Scarico::OgniRiga || attesa_.size() >= MassimoInAttesa) Scrivi();
}

void LogImportazione::Scrivi() noexcept {
    if (attesa_.empty()) return;
    if (errore_ == 0 && !file_.Scrivi(attesa_.data(), attesa_.size())) errore_ = errno ? errno : EIO;
    attesa_.clear();
}

void LogImportazione::Scarica() {
    Scrivi();
    if (errore_ != 0)
        throw std::system_error(errore_, std::generic_category(), "Impossibile scrivere il file " + File());
}

LettoreRighe::LettoreRighe(const std::string& nome, std::function<void(const std::string&)> log)
    : in_(nome, std::ios::binary), log_(std::move(log)) {
    if (!in_) throw std::runtime_error("Impossibile leggere il file " + nome);
    utf8_ = IsFileUTF8(nome);
    if (utf8_) {
        in_.seekg(3);
        letti_ = 3;
    }
}

bool LettoreRighe::Fisica(std::string& riga) {
    if (!std::getline(in_, riga)) return false;
    letti_ += static_cast<long long>(riga.size()) + (in_.eof() ? 0 : 1);
    return true;
}

bool LettoreRighe::Leggi(std::string& riga) {
    if (!Fisica(riga)) return false;
    numero_ = ++fisiche_;
    bool crlf = !riga.empty() && riga.back() == '\r';
    if (crlf) riga.pop_back();
    if (fisiche_ == 1) crlfFile_ = crlf;
    bool spezzata = false;
    // A lone LF: the line goes on in the next piece.
    for (std::string pezzo; crlfFile_ && !crlf && !in_.eof() && Fisica(pezzo);) {
        ++fisiche_;
        crlf = !pezzo.empty() && pezzo.back() == '\r';
        if (crlf) pezzo.pop_back();
        riga += ' ' + pezzo;
        spezzata = true;
    }
    if (crlfFile_ && riga.find('\r') != std::string::npos) {
        std::replace(riga.begin(), riga.end(), '\r', ' ');
        spezzata = true;
    }
    if (spezzata) Segnala("a capo dentro un campo sostituito da uno spazio");
    if (!utf8_) {
        for (char& c : riga)
            if (static_cast<unsigned char>(c) > 127) c = '?';
    } else if (!IsUtf8(riga)) {
        riga = RiparaUtf8(riga);
        Segnala("testo non UTF-8 sostituito da \"?\"");
    }
    return true;
}

void LettoreRighe::Segnala(const std::string& testo) {
    if (log_) log_("Riga " + std::to_string(numero_) + " : " + testo);
}

long long LettoreRighe::Posizione() const { return letti_; }

std::string CartellaDelFile(const std::string& file) {
    const std::size_t barra = file.rfind('/');
    return barra == std::string::npos ? std::string() : file.substr(0, barra + 1);
}

std::string Adesso(const char* formato) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, formato, &tm);
    return buf;
}

void ChiediApriLog(const std::string& testo, const std::string& fileLog) {
    const Risposta r = Dialoghi().Messaggio(
        "", testo + "\nVuoi visualizzare il file di log per maggiori informazioni?", IconaDialogo::Informazione,
        Pulsanti::SiNo);
    if (r == Risposta::Si && !ApriDocumento(fileLog)) LogHost("Impossibile aprire il file di log " + fileLog);
}

void IntestazioneLogExcel(LogImportazione& log, TDMMain& dm, const std::string& file) {
    log.Riga(Adesso("%d/%m/%Y"));
    log.Riga("Importazione file Excel " + file);
    log.Riga("Listino : " + MascheraPassword(dm.getAlias()));
}

bool ApriCartellaImportazione(const std::string& file, std::optional<TCartellaExcel>& cartella,
                              LogImportazione& log, EsitoImportazione& esito) {
    try {
        cartella.emplace(TCartellaExcel::Apri(file));
        log.Riga("Connesso al file Excel con successo!");
        return true;
    } catch (const ErroreCartella& e) {
        log.Riga("Errore in connessione al file Excel...");
        log.Riga(e.what());
        esito.esito = Esito::Errore(e.what());
        Dialoghi().Messaggio("", std::string("Errore in connessione al file Excel\n") + e.what(), IconaDialogo::Errore,
                             Pulsanti::Ok);
        return false;
    }
}

}  // namespace sorvi
