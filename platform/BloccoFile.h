// A lock on a file that several processes read and save (the settings
// files: two hosts on one machine, a host and the editor): an exclusive
// advisory lock (flock) on a lock file beside it, the file's name with
// ".lock" added. Every process that saves the file takes it around its
// read-merge-replace, so no save is lost to another one.
//
// The lock file is made when missing and never removed: removing it would let
// two holders lock two different files. The kernel lets go of a holder's lock
// when it ends, so a lock left by a dead process never blocks. A lock another
// process keeps is waited on for AttesaMassimaBlocco while the file stays as
// it is (a holder that is stuck); holders that keep replacing the file are
// busy, not stuck, and are waited on for AttesaMassimaTotale at the most.
// The waits go through the platform's pause (Pausa.h).
#pragma once

#include <chrono>
#include <string>

namespace sorvi {

// The longest wait for a lock while the file does not change.
inline constexpr std::chrono::milliseconds AttesaMassimaBlocco{2000};
// The longest wait for a lock in all.
inline constexpr std::chrono::milliseconds AttesaMassimaTotale{10000};

class BloccoFile {
public:
    // Takes the lock on `file`, waiting as said above. Throws
    // std::system_error: EWOULDBLOCK when another holder still has it then,
    // EINVAL when something other than a regular file stands under the lock
    // file's name (a link is not followed), or the error of the open.
    explicit BloccoFile(const std::string& file);
    // Lets go of the lock.
    ~BloccoFile();
    BloccoFile(const BloccoFile&) = delete;
    BloccoFile& operator=(const BloccoFile&) = delete;

    // The lock file's name for `file`.
    static std::string NomeBlocco(const std::string& file) { return file + ".lock"; }

private:
    int fd_ = -1;
};

}  // namespace sorvi
