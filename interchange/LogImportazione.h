// The import log "sorvi.log" that every import writes beside the file it
// reads, and the small pieces the imports share around it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Avanzamento.h"
#include "platform/FileAtomico.h"

namespace sorvi {

class TDMMain;

// The import log: 8-bit text in the system code page, lines ended by CR LF.
// Made anew under a fresh name and renamed into place: whatever stood under
// its name (an older log, a link, a FIFO) is replaced, never followed.
class LogImportazione {
public:
    // When lines reach the file: each as it is written, or when Scarica is
    // called (and whenever many are held).
    enum class Scarico { OgniRiga, ADomanda };

    // Throws std::system_error when the file cannot be made.
    explicit LogImportazione(const std::string& file, Scarico scarico = Scarico::OgniRiga);
    // Writes the lines still held; a failure is ignored.
    ~LogImportazione();
    LogImportazione(const LogImportazione&) = delete;
    LogImportazione& operator=(const LogImportazione&) = delete;

    // Never throws: a line that cannot be written is reported by Scarica. A
    // line longer than MassimoRigaLog is cut (Citazione).
    void Riga(const std::string& testo);
    // A line of a kind that may come once per line of the file read (a
    // refusal, a warning): of each kind the first MassimoRipetizioniLog lines
    // are written, the others only counted.
    void Riga(const std::string& testo, const std::string& tipo);
    // For each kind whose lines were counted, one line: the kind and how many
    // were left out. Also run when the log is destroyed.
    void Riepilogo();
    // Writes the lines held; throws std::system_error when they, or any line
    // before them, could not be written.
    void Scarica();
    const std::string& File() const { return file_.File(); }

private:
    void Scrivi() noexcept;

    // The lines of one kind: written, and counted beyond the limit.
    struct Ripetute {
        std::string tipo;
        int scritte = 0;
        long long taciute = 0;
    };

    FileRifatto file_;
    Scarico scarico_;
    std::string attesa_;  // lines not yet written
    int errore_ = 0;      // the errno of the first write that failed
    std::vector<Ripetute> ripetute_;  // in the order the kinds came
    std::unordered_map<std::string, std::size_t> tipi_;
};

// The lines of one kind a log writes; the others are counted (Riepilogo).
inline constexpr int MassimoRipetizioniLog = 100;

// A log line and its kind, for a part of an import that logs through its caller (LogImportazione::Riga).
using NotaLog = std::function<void(const std::string& testo, const std::string& tipo)>;

// The longest text a log line quotes: a longer one is cut, its length given.
inline constexpr std::size_t MassimoCitazione = 80;
// The longest line written to the log; a longer one is cut in the same way.
inline constexpr std::size_t MassimoRigaLog = 1024;

// testo as a log line quotes it: whole up to massimo bytes, otherwise its
// first massimo bytes (never half a UTF-8 character) + "... (N byte)";
// control characters shown as "?".
std::string Citazione(std::string_view testo, std::size_t massimo = MassimoCitazione);

// What became of text that was not UTF-8 (each such byte is now "?"), as a
// log line says it about a line of a file or a row of a workbook.
inline constexpr char TestoNonUtf8[] = "testo non UTF-8 sostituito da \"?\"";

// The longest line read from an exchange file: the rest of a longer line is
// passed over, never held in memory.
inline constexpr std::size_t LunghezzaMassimaRiga = std::size_t{1} << 20;

// Reads a text file line by line: UTF-8 after its signature, otherwise 7-bit
// ASCII (other bytes arrive as "?"). A final CR of a line is dropped. In a
// UTF-8 file, bytes that are not UTF-8 become "?". When the first line ends
// with CR LF, every line does: a lone LF or CR stood inside a field and
// becomes a blank, the line going on. Both changes go to log (when given)
// with the line's number (from 1), and the change as the line's kind. A line
// longer than LunghezzaMassimaRiga arrives cut to that length, and Troncata
// tells its whole length.
class LettoreRighe {
public:
    // Throws std::system_error when the file cannot be read or is not a
    // regular file (a FIFO is never waited on).
    explicit LettoreRighe(const std::string& nome, NotaLog log = {});
    ~LettoreRighe();
    LettoreRighe(const LettoreRighe&) = delete;
    LettoreRighe& operator=(const LettoreRighe&) = delete;

    bool Leggi(std::string& riga);
    // The lines from here to the end of the file that begin with inizio, by
    // one pass over the bytes (no line is made); the reader stays where it
    // is. Called right after a line, as lines are told apart by Leggi.
    int ContaRighe(std::string_view inizio);
    // The whole length in bytes of the last line read when it was cut; 0 when it came whole.
    std::size_t Troncata() const { return troncata_; }
    // The physical line (from 1) the last line read began on.
    long long Numero() const { return numero_; }
    // Bytes read so far.
    long long Posizione() const { return letti_; }
    bool Utf8() const { return utf8_; }

private:
    void Segnala(const std::string& testo);
    // Reads one physical line (its LF dropped), keeping at most
    // LunghezzaMassimaRiga bytes; lunga := its whole length.
    bool Fisica(std::string& riga, std::size_t& lunga);
    // Refills the buffer; false at the end of the file.
    bool Riempi();

    int fd_ = -1;
    std::string nome_;
    std::vector<char> buf_;
    std::size_t da_ = 0, a_ = 0;  // the bytes of buf_ not yet taken
    char ultimo_ = 0;             // the last byte of the last physical line (0 when empty)
    NotaLog log_;
    bool utf8_ = false;
    bool crlfFile_ = false;
    std::size_t troncata_ = 0;
    long long fisiche_ = 0;  // physical lines read
    long long numero_ = 0;   // the physical line the last line began on
    long long letti_ = 0;    // bytes taken
};

// "Riga N : riga di L byte, oltre il limite di M" for the line the reader cut last.
std::string RigaTroppoLunga(const LettoreRighe& file);

// The folder of a file, up to and including its last "/"; empty when it has none.
std::string CartellaDelFile(const std::string& file);

// The current local time formatted by strftime's formato.
std::string Adesso(const char* formato);

// Asks whether to show the log (Yes opens it with the desktop's program, by
// argument vector); testo is the question's first line.
void ChiediApriLog(const std::string& testo, const std::string& fileLog);

class TCartellaExcel;
class TFoglioExcel;
struct EsitoImportazione;

// The first lines of an Excel import's log: the date, the workbook, the list (passwords masked).
void IntestazioneLogExcel(LogImportazione& log, TDMMain& dm, const std::string& file);

// Opens the workbook of an Excel import and logs how it went; when it cannot be read,
// the reason goes to the log, to esito and to an error box, and the answer is false.
bool ApriCartellaImportazione(const std::string& file, std::optional<TCartellaExcel>& cartella,
                              LogImportazione& log, EsitoImportazione& esito);

// When a cell of data row riga held bytes that are not UTF-8, the warning
// naming the row by its code (as read, mended): "Warning: " + TestoNonUtf8 +
// " per: " + the code quoted.
void AvvisaRigaRiparata(LogImportazione& log, const TFoglioExcel& foglio, std::size_t riga,
                        const std::string& codice);

}  // namespace sorvi
