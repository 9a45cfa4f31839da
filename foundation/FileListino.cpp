/*
 * Tells whether anything stands at a path without following links, and removes a temporary list
 * file and its journal unless it is kept.
 */
#include "foundation/FileListino.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorvi {

bool EsisteVoce(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

FileTemporaneo::~FileTemporaneo() {
    if (nome_.empty()) return;
    ::unlink(nome_.c_str());
    ::unlink((nome_ + "-journal").c_str());
}

}  // namespace sorvi
