// Building a list file aside and putting it in place only when whole.
#pragma once

#include <filesystem>
#include <string>

#include "platform/FileAtomico.h"

namespace sorvi {

// True when anything stands at p (a file, a folder, a dangling link).
bool EsisteVoce(const std::filesystem::path& p);


// Replaces file with testo at once: a temporary in the same folder, flushed
// and renamed over it (keeping the old file's mode). On failure the temporary
// is removed and the old file stays; throws std::system_error.
void SostituisciFile(const std::string& file, const std::string& testo);

// A list file under construction: removed, with a journal SQLite may have
// left beside it, unless kept.
class FileTemporaneo {
public:
    FileTemporaneo() = default;
    explicit FileTemporaneo(std::string nome) : nome_(std::move(nome)) {}
    FileTemporaneo(const FileTemporaneo&) = delete;
    FileTemporaneo& operator=(const FileTemporaneo&) = delete;
    ~FileTemporaneo();
    void Prendi(std::string nome) { nome_ = std::move(nome); }
    const std::string& Nome() const { return nome_; }
    void Tieni() { nome_.clear(); }

private:
    std::string nome_;
};

}  // namespace sorvi
