/*
 * Makes a new file or folder under a name that did not exist before. NomeUnico draws random tails
 * and asks the creation callback to make each name, trying again while the answer is EEXIST. The
 * file is created with O_EXCL and closed at once, so the caller gets only its name; the folder is
 * made with mode 0700.
 */
#include "platform/FileUnico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <random>
#include <system_error>

namespace sorvi {

namespace {

// Tries names cartella + prima + eight random letters or digits + dopo until
// crea (which answers 0 or an errno) makes one that did not exist.
std::string NomeUnico(const std::string& cartella, const std::string& prima, const std::string& dopo,
                      const std::function<int(const std::string&)>& crea) {
    static constexpr char cifre[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device casuale;
    // sizeof counts the trailing NUL, so subtracting 2 gives the last index of the 36 characters,
    // for a range of 0 to 35.
    std::uniform_int_distribution<int> scelta(0, sizeof(cifre) - 2);
    int errore = EEXIST;
    // There are at most 100 tries; any error other than EEXIST stops the loop and is thrown at
    // once.
    for (int tentativo = 0; tentativo < 100 && errore == EEXIST; ++tentativo) {
        std::string coda;
        for (int i = 0; i < 8; ++i) coda += cifre[scelta(casuale)];
        const std::string nome = cartella + prima + coda + dopo;
        errore = crea(nome);
        if (errore == 0) return nome;
    }
    // After 100 collisions errore is still EEXIST; the message shows the pattern with "*" in place
    // of the tail.
    throw std::system_error(errore, std::generic_category(), cartella + prima + "*" + dopo);
}

}  // namespace

std::string CreaFileUnico(const std::string& cartella, const std::string& prima, const std::string& dopo,
                          mode_t modo) {
    return NomeUnico(cartella, prima, dopo, [modo](const std::string& nome) {
        // With O_EXCL the open fails with EEXIST whenever the name already exists, even as a link,
        // which drives the next try.
        const int fd = ::open(nome.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, modo);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    });
}

std::string CreaCartellaUnica(const std::string& cartella, const std::string& prima, const std::string& dopo) {
    return NomeUnico(cartella, prima, dopo,
                     [](const std::string& nome) { return ::mkdir(nome.c_str(), 0700) == 0 ? 0 : errno; });
}

}  // namespace sorvi
