/*
 * Buffers import log lines in the system code page and writes them to the log file, capping each
 * kind of repeated line and counting the rest for a closing summary. A failed write is remembered
 * in errore_ instead of thrown, and Scarica reports it later. LettoreRighe reads an exchange file
 * through a 64 KiB buffer, rejoining fields split by a stray LF in a CR LF file and bounding each
 * line kept in memory.
 */
#include "interchange/LogImportazione.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <tuple>
#include <utility>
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
#include "platform/FileEsterno.h"
#include "platform/Processi.h"

namespace sorvi {

namespace {

// The lines held before they are written whatever the caller's pace.
constexpr std::size_t MassimoInAttesa = std::size_t{64} << 10;

// The kinds of line told apart; the lines of any further kind share one
// count, so that however the kinds vary the log stays bounded.
constexpr std::size_t MassimoTipi = 256;
constexpr char AltriTipi[] = "righe di altro tipo";

}  // namespace

LogImportazione::LogImportazione(const std::string& file, Scarico scarico) : file_(file), scarico_(scarico) {}

// Summary lines are added before the last write, so they reach the file too.
LogImportazione::~LogImportazione() {
    try {
        Riepilogo();
    } catch (...) {
        // The lines held are written all the same.
    }
    Scrivi();
}

// Example: 100 bytes with massimo 80 give the first 80 (fewer if that would split a character)
// plus "... (100 byte)", the length being the original's.
std::string Citazione(std::string_view testo, std::size_t massimo) {
    std::string r(TagliaUtf8(testo, massimo));
    const bool tagliata = r.size() < testo.size();
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    if (tagliata) r += "... (" + std::to_string(testo.size()) + " byte)";
    return r;
}

void LogImportazione::Riga(const std::string& testo) {
    // A line over MassimoRigaLog is quoted in cut form before conversion, which bounds each held
    // line.
    attesa_ += Utf8ToAnsi(testo.size() > MassimoRigaLog ? Citazione(testo, MassimoRigaLog) : testo);
    attesa_ += "\r\n";
    // In ADomanda mode the buffer is still written at MassimoInAttesa bytes, so memory stays
    // bounded on long imports.
    if (scarico_ == Scarico::OgniRiga || attesa_.size() >= MassimoInAttesa) Scrivi();
}

void LogImportazione::Riga(const std::string& testo, const std::string& tipo) {
    auto voce = tipi_.find(tipo);
    if (voce == tipi_.end()) {
        bool nuovo = false;
        // Once MassimoTipi kinds exist, a new kind maps to AltriTipi; after its first use
        // try_emplace finds that entry, nuovo is false and no second counter is added. The index
        // stored is the slot the new Ripetute takes.
        std::tie(voce, nuovo) = tipi_.try_emplace(tipi_.size() < MassimoTipi ? tipo : AltriTipi, ripetute_.size());
        if (nuovo) ripetute_.push_back({voce->first});
    }
    Ripetute& r = ripetute_[voce->second];
    // Example: with MassimoRipetizioniLog at 100, the 101st line of a kind is only counted, and
    // Riepilogo reports it later.
    if (r.scritte < MassimoRipetizioniLog) {
        ++r.scritte;
        Riga(testo);
    } else {
        ++r.taciute;
    }
}

void LogImportazione::Riepilogo() {
    // exchange zeroes each count as it is reported, so a second call, such as the destructor's
    // after an explicit one, repeats nothing.
    for (Ripetute& r : ripetute_)
        if (r.taciute > 0)
            Riga(Citazione(r.tipo) + " : altre " + std::to_string(std::exchange(r.taciute, 0)) +
                 " righe non riportate");
}

void LogImportazione::Scrivi() noexcept {
    if (attesa_.empty()) return;
    // Only the first failure is kept, and the lines held after it are discarded unwritten; EIO is
    // recorded when errno is 0, so errore_ stays nonzero and Scarica still throws.
    if (errore_ == 0 && !file_.Scrivi(attesa_.data(), attesa_.size())) errore_ = errno ? errno : EIO;
    attesa_.clear();
}

void LogImportazione::Scarica() {
    Scrivi();
    if (errore_ != 0)
        throw std::system_error(errore_, std::generic_category(), "Impossibile scrivere il file " + File());
}

namespace {

// The bytes read from an exchange file at a time.
constexpr std::size_t BloccoLettura = std::size_t{64} << 10;

}  // namespace

LettoreRighe::LettoreRighe(const std::string& nome, NotaLog log)
    : fd_(ApriFileEsterno(nome)), nome_(nome), buf_(BloccoLettura), log_(std::move(log)) {
    // Reads until three bytes are in or the file ends, because one read may return fewer.
    while (a_ < 3 && Riempi()) {
    }
    utf8_ = a_ >= 3 && buf_[0] == '\xEF' && buf_[1] == '\xBB' && buf_[2] == '\xBF';
    // The signature is skipped but counted in letti_, so Posizione includes it.
    if (utf8_) da_ = letti_ = 3;
}

LettoreRighe::~LettoreRighe() {
    if (fd_ >= 0) ::close(fd_);
}

bool LettoreRighe::Riempi() {
    // All buffered bytes have been taken, so the buffer restarts at 0; Fisica calls Riempi only in
    // that state, so each read has room.
    if (da_ == a_) da_ = a_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buf_.data() + a_, buf_.size() - a_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), "Impossibile leggere il file " + nome_);
        a_ += static_cast<std::size_t>(n);
        return n > 0;
    }
}

bool LettoreRighe::Fisica(std::string& riga, std::size_t& lunga) {
    riga.clear();
    lunga = 0;
    ultimo_ = 0;
    bool letta = false;
    for (;;) {
        // At the end of the file: true when some bytes formed a last line without an LF, false
        // when nothing was left.
        if (da_ == a_ && !Riempi()) return letta;
        letta = true;
        const char* p = buf_.data() + da_;
        const std::size_t n = a_ - da_;
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
        const std::size_t k = lf ? static_cast<std::size_t>(lf - p) : n;
        // Bytes past LunghezzaMassimaRiga are consumed but not kept; lunga still counts them for
        // Troncata.
        if (riga.size() < LunghezzaMassimaRiga) riga.append(p, std::min(k, LunghezzaMassimaRiga - riga.size()));
        // ultimo_ changes only when this piece has bytes, so a CR ending one buffer fill followed
        // by an LF at the start of the next is still seen.
        if (k > 0) ultimo_ = p[k - 1];
        lunga += k;
        const std::size_t presi = k + (lf ? 1 : 0);
        da_ += presi;
        letti_ += static_cast<long long>(presi);
        if (lf) return true;
    }
}

bool LettoreRighe::Leggi(std::string& riga) {
    std::size_t lunga = 0;
    if (!Fisica(riga, lunga)) return false;
    numero_ = ++fisiche_;
    // Drops the line's final CR (a line cut short does not hold it).
    const auto togliCr = [this](std::string& r, std::size_t& n) {
        if (ultimo_ != '\r') return false;
        // Example: a whole "ab\r" (size 3 equal to n) loses its CR; a line cut at the limit keeps
        // its stored bytes, and only n drops.
        if (r.size() == n) r.pop_back();
        --n;
        return true;
    };
    bool crlf = togliCr(riga, lunga);
    if (fisiche_ == 1) crlfFile_ = crlf;
    bool spezzata = false;
    // A lone LF: the line goes on in the next piece.
    std::size_t n = 0;
    // Until the line ends in CR LF, each following physical line is appended after a blank, lunga
    // adding 1 for the LF between them: "a\nb\r\n" in a CR LF file reads as "a b".
    for (std::string pezzo; crlfFile_ && !crlf && Fisica(pezzo, n);) {
        ++fisiche_;
        crlf = togliCr(pezzo, n);
        lunga += 1 + n;
        if (riga.size() < LunghezzaMassimaRiga) {
            riga += ' ';
            riga.append(pezzo, 0, LunghezzaMassimaRiga - riga.size());
        }
        spezzata = true;
    }
    troncata_ = lunga > riga.size() ? lunga : 0;
    // A CR left inside the line is also taken as a split field and blanked.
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
        // A line cut short may end inside a character: it is refused anyway.
        if (troncata_ == 0) Segnala(TestoNonUtf8);
    }
    return true;
}

int LettoreRighe::ContaRighe(std::string_view inizio) {
    // In a CR LF file only CR LF ends a line; otherwise every LF does.
    const std::string cerca = (crlfFile_ ? "\r\n" : "\n") + std::string(inizio);
    int n = 0;
    // The bytes not yet taken, then the rest of the file, with the tail of each
    // piece carried so that a match across two pieces is seen.
    std::string pezzo = "\n" + std::string(buf_.data() + da_, a_ - da_);
    // The prefix lets the first unread line match like any other, since it begins right after a
    // line end.
    if (crlfFile_) pezzo.insert(0, "\r");
    std::vector<char> blocco(std::size_t{1} << 20);
    // Reading starts where the buffer's fill ended, letti_ plus the untaken bytes; pread leaves
    // the descriptor's offset alone, so later Leggi calls are unaffected.
    for (off_t da = static_cast<off_t>(letti_ + static_cast<long long>(a_ - da_));;) {
        for (std::size_t p = 0; (p = pezzo.find(cerca, p)) != std::string::npos; p += cerca.size()) ++n;
        // Keeps the last cerca.size()-1 bytes: enough for a match straddling two blocks, too few
        // to count one twice.
        pezzo.erase(0, pezzo.size() - std::min(pezzo.size(), cerca.size() - 1));
        ssize_t letti = 0;
        do letti = ::pread(fd_, blocco.data(), blocco.size(), da);
        while (letti < 0 && errno == EINTR);
        if (letti < 0) throw std::system_error(errno, std::generic_category(), "Impossibile leggere il file " + nome_);
        if (letti == 0) return n;
        pezzo.append(blocco.data(), static_cast<std::size_t>(letti));
        da += letti;
    }
}

void LettoreRighe::Segnala(const std::string& testo) {
    // The text is passed as the kind as well, so each sort of change is capped on its own.
    if (log_) log_("Riga " + std::to_string(numero_) + " : " + testo, testo);
}

std::string RigaTroppoLunga(const LettoreRighe& file) {
    return "Riga " + std::to_string(file.Numero()) + " : riga di " + std::to_string(file.Troncata()) +
           " byte, oltre il limite di " + std::to_string(LunghezzaMassimaRiga);
}

std::string CartellaDelFile(const std::string& file) {
    const std::size_t barra = file.rfind('/');
    // Example: "/a/b.txt" gives "/a/" and "b.txt" gives ""; the slash is kept so a file name can
    // be appended.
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
        // mostrato tells the caller that the error box below already showed this failure.
        esito.esito = Esito::Errore(e.what());
        esito.mostrato = true;
        Dialoghi().Messaggio("", std::string("Errore in connessione al file Excel\n") + e.what(), IconaDialogo::Errore,
                             Pulsanti::Ok);
        return false;
    }
}

void AvvisaRigaRiparata(LogImportazione& log, const TFoglioExcel& foglio, std::size_t riga,
                        const std::string& codice) {
    if (foglio.RigaRiparata(riga))
        log.Riga(std::string("Warning: ") + TestoNonUtf8 + " per: " + Citazione(codice), TestoNonUtf8);
}

}  // namespace sorvi
