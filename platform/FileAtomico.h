// Replacing a file at once: the new content is written under a temporary name
// in the same folder, flushed to disk and renamed over the old file, so that
// a failure at any point leaves the old file whole and no half file behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace sorvi {

// A replacement of one file being written. Until Conferma succeeds the target
// is untouched; a replacement never confirmed removes its temporary file.
class SostituzioneFile {
public:
    // Opens the temporary file beside `file`; throws std::system_error.
    explicit SostituzioneFile(std::string file);
    ~SostituzioneFile();
    SostituzioneFile(const SostituzioneFile&) = delete;
    SostituzioneFile& operator=(const SostituzioneFile&) = delete;

    // Appends n bytes; false (errno set) when the write fails.
    bool Scrivi(const char* dati, std::size_t n);
    // The temporary file's path, for writers that open their file by name
    // (a workbook library): they fill it there instead of calling Scrivi.
    const std::string& Temporaneo() const { return temporaneo_; }
    // Flushes, closes and renames over the target with the old file's mode (or
    // the usual one under the umask); throws std::system_error on failure.
    void Conferma();

private:
    std::string file_;
    std::string temporaneo_;
    int fd_ = -1;
};

// Replaces `file` with `testo` through a SostituzioneFile; throws std::system_error.
void SostituisciFile(const std::string& file, const std::string& testo);

// Moves `da` onto `a` unless `a` exists. False when `a` exists; throws
// std::system_error on any other failure.
bool SpostaSenzaSovrascrivere(const std::string& da, const std::string& a);

// Flushes a file, or the folder holding `file`, to disk (failures ignored).
void SincronizzaFile(const std::string& file);
void SincronizzaCartella(const std::filesystem::path& file);

}  // namespace sorvi
