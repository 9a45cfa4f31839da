// Reading files that come from outside the program (favourites, cache files,
// scripts and pictures the host wrote): a named pipe, a device or a link to
// one must neither block the host nor fill its memory. Also the removal of a
// name inside a folder as those readers reach it, and what tells a reader
// that a file changed since it last looked.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>

namespace sorvi {

// The whole content of `file`, which must be a regular file (a link is
// followed to what it names) of at most `limite` bytes. Never blocks on a
// named pipe or a device. Throws std::system_error: ENOENT when it does not
// exist, EINVAL when it is not a regular file, EFBIG when it is larger than
// `limite`, or the error of the failed open or read; the message names the file.
std::string LeggiFileEsterno(const std::string& file, std::size_t limite);

// As LeggiFileEsterno, but nothing when no regular file stands under the
// name (none, or a FIFO, a folder, a device: what a reader takes as empty
// and a save replaces); a file too large or a failed read still throws.
std::optional<std::string> LeggiFileEsternoSePresente(const std::string& file, std::size_t limite);

// The first `quanti` bytes of `file` (fewer when it is shorter), which must
// be a regular file, as LeggiFileEsterno (whatever its size).
std::string LeggiInizioFileEsterno(const std::string& file, std::size_t quanti);

// Opens `file` for reading when it is a regular file (a link is followed),
// never waiting on a named pipe; the caller closes the descriptor. Throws
// std::system_error as LeggiFileEsterno.
int ApriFileEsterno(const std::string& file);

// The whole content of the file `relativo` ("/"-separated, inside
// `cartella`), reached without following a symbolic link anywhere below
// `cartella` (the folder itself may be reached through one): a link on the
// way or in its place fails with ELOOP or ENOTDIR, a "." or ".." step with
// EINVAL. Otherwise as LeggiFileEsterno.
std::string LeggiFileInCartella(const std::string& cartella, const std::string& relativo, std::size_t limite);

// Removes whatever stands under the name `relativo` inside `cartella`,
// reached as LeggiFileInCartella reaches it: a file, FIFO or device, or a
// link itself (never what it names). Nothing there, or a folder on the way
// that is missing or stands as a link or a file (so that no reader of the
// folder reaches the name), is done already. Throws std::system_error when
// what stands there cannot be removed (a folder: EISDIR), or for a "." or
// ".." step (EINVAL).
void RimuoviFileInCartella(const std::string& cartella, const std::string& relativo);

// Whether a failure of LeggiFileInCartella says that the name is there but
// is not a regular file of the folder reached without a link (a link, a FIFO
// or device, a link on the way, a "." or ".." step): such a file is passed
// over, never followed.
bool NonFileDellaCartella(const std::system_error& e);

// What tells one version of a file from the next: a save that replaces it
// (another inode) or rewrites it (another size or modification time) gives
// another one; all zero when nothing is there.
struct VersioneFile {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t dimensione = 0;
    struct timespec modifica {};
    bool operator==(const VersioneFile& v) const {
        return dispositivo == v.dispositivo && inode == v.inode && dimensione == v.dimensione &&
               modifica.tv_sec == v.modifica.tv_sec && modifica.tv_nsec == v.modifica.tv_nsec;
    }
};

// The version of the file now under the name `file` (a link followed).
VersioneFile VersioneDi(const std::string& file);

// The largest object, picture, script or list file the program reads whole.
inline constexpr std::size_t LimiteFileEsterno = std::size_t{512} << 20;

}  // namespace sorvi
