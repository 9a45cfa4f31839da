#include "foundation/FileListino.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorvi {

namespace {

void Sincronizza(const std::string& percorso, int flag) {
    const int fd = ::open(percorso.c_str(), flag | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool EsisteVoce(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

bool SpostaSenzaSovrascrivere(const std::string& da, const std::string& a) {
    if (::renameat2(AT_FDCWD, da.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return true;
    int errore = errno;
    if (errore == EINVAL || errore == ENOSYS || errore == EOPNOTSUPP) {
        // A file system without the no-replace rename: a hard link fails as well when `a` exists.
        if (::link(da.c_str(), a.c_str()) == 0) {
            ::unlink(da.c_str());
            return true;
        }
        errore = errno;
    }
    if (errore == EEXIST) return false;
    throw std::system_error(errore, std::generic_category(), a);
}

void SincronizzaFile(const std::string& file) { Sincronizza(file, O_RDONLY); }

void SincronizzaCartella(const std::filesystem::path& file) {
    Sincronizza(file.has_parent_path() ? file.parent_path().string() : ".", O_RDONLY | O_DIRECTORY);
}

FileTemporaneo::~FileTemporaneo() {
    if (nome_.empty()) return;
    ::unlink(nome_.c_str());
    ::unlink((nome_ + "-journal").c_str());
}

}  // namespace sorvi
