// Building a list file aside and putting it in place only when whole.
#pragma once

#include <filesystem>
#include <string>

#include "platform/FileAtomico.h"

namespace sorvi {

// True when anything stands at p (a file, a folder, a dangling link).
bool EsisteVoce(const std::filesystem::path& p);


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
