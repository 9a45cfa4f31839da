#include "platform/FileUnico.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace sorvi {

std::string CreaFileUnico(const std::string& cartella, const std::string& prima, const std::string& dopo,
                          mode_t modo) {
    static constexpr char cifre[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device casuale;
    std::uniform_int_distribution<int> scelta(0, sizeof(cifre) - 2);
    int errore = EEXIST;
    for (int tentativo = 0; tentativo < 100 && errore == EEXIST; ++tentativo) {
        std::string coda;
        for (int i = 0; i < 8; ++i) coda += cifre[scelta(casuale)];
        const std::string nome = cartella + prima + coda + dopo;
        const int fd = ::open(nome.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, modo);
        if (fd >= 0) {
            ::close(fd);
            return nome;
        }
        errore = errno;
    }
    throw std::system_error(errore, std::generic_category(), cartella + prima + "*" + dopo);
}

}  // namespace sorvi
