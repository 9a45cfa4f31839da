// Replacing a file at once: the new content is written under a temporary name
// in the same folder, flushed to disk and renamed over the old file, so that
// a failure at any point leaves the old file whole and no half file behind.
// Whatever stood under the name (a symbolic link, a FIFO, a device) is
// replaced by the new regular file, never followed or opened; the new file
// keeps the mode of what was there (under a link, the permissions of the
// file it names), never a wider one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvi {

// A replacement of one file being written. Until Conferma succeeds the target
// is untouched; a replacement never confirmed removes its temporary file.
class SostituzioneFile {
public:
    // Whether Conferma flushes the file and its folder to disk first: files
    // that are made again from their source when lost (an export) skip it.
    enum class Scarico { Disco, Nessuno };

    // Opens the temporary file beside `file`; throws std::system_error.
    explicit SostituzioneFile(std::string file, Scarico scarico = Scarico::Disco);
    ~SostituzioneFile();
    SostituzioneFile(const SostituzioneFile&) = delete;
    SostituzioneFile& operator=(const SostituzioneFile&) = delete;

    // The mode the file gets at Conferma whatever stood under its name (a
    // private file: 0600); without it, the old regular file's.
    void ImpostaModo(mode_t modo) { modo_ = modo; }
    // Appends n bytes; false (errno set) when the write fails.
    bool Scrivi(const char* dati, std::size_t n);
    // The temporary file's path, for writers that open their file by name
    // (a workbook library): they fill it there instead of calling Scrivi.
    const std::string& Temporaneo() const { return temporaneo_; }
    // Flushes, closes and renames over the target with the mode set by
    // ImpostaModo, else the old file's mode when it was a regular file or a
    // link to one (else the usual one under the umask); throws
    // std::system_error on failure.
    void Conferma();

private:
    std::string file_;
    std::string temporaneo_;
    int fd_ = -1;
    Scarico scarico_;
    std::optional<mode_t> modo_;
};

// A file made anew at once and then written to as it goes (a log): it is
// created under a fresh name beside `file` and renamed over whatever stood
// under that name at once, so an older file, a symbolic link, a FIFO or a
// device there is replaced, never followed or opened, and what is written
// is in place as it is written.
class FileRifatto {
public:
    // Throws std::system_error when the file cannot be made.
    explicit FileRifatto(std::string file);
    ~FileRifatto();
    FileRifatto(const FileRifatto&) = delete;
    FileRifatto& operator=(const FileRifatto&) = delete;

    // Appends n bytes; false (errno set) when the write fails.
    bool Scrivi(const char* dati, std::size_t n);
    const std::string& File() const { return file_; }

private:
    std::string file_;
    int fd_ = -1;
};

// The longest file name, in bytes, that a SostituzioneFile can make in the
// folder `cartella`: the file system's limit there (255 where it cannot be
// told), less what the temporary name beside the file adds to it.
std::size_t NomeMassimoSostituibile(const std::string& cartella);

// Replaces `file` with `testo` through a SostituzioneFile; throws std::system_error.
void SostituisciFile(const std::string& file, const std::string& testo);

// Moves `da` onto `a` unless `a` exists. False when `a` exists; throws
// std::system_error on any other failure.
bool SpostaSenzaSovrascrivere(const std::string& da, const std::string& a);

// Flushes a file, or the folder holding `file`, to disk (failures ignored).
void SincronizzaFile(const std::string& file);
void SincronizzaCartella(const std::filesystem::path& file);

namespace test {
// A fault at the file layer for tests: asked before each step of a
// replacement ("crea", "scrivi", "sincronizza", "chiudi", "rinomina") and
// before an outside file is read ("leggi", FileEsterno.h); a non-zero answer
// makes that step fail with it as errno. nullptr fails nothing.
using GuastoFile = int (*)(const char* passo);
void ImpostaGuastoFile(GuastoFile guasto);
// The errno the fault set gives to step passo, or 0.
int Guasto(const char* passo);
}  // namespace test

}  // namespace sorvi
