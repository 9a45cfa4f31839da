// The host boundary: nothing thrown inside may reach the host. Every method
// the host can call runs its body through AlConfine, which logs what was
// thrown in the host's log and answers the method's neutral result.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/Host.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace dettaglio {

// One log line for an exception that stopped at the boundary. Never throws.
inline void LogEccezione(const char* dove, const char* perche) noexcept {
    try {
        LogHost(std::string(dove) + ": " + (perche ? perche : "eccezione"));
    } catch (...) {
        // Not even the log line could be written: the answer still goes back.
    }
}

}  // namespace dettaglio

// Answers corpo(); when it throws, logs "<dove>: <what>" with LogHost and
// answers neutro instead. corpo runs as a call from the host (ChiamataDalHost):
// a window it would open on a display nobody sees is not opened.
template <class T, class F>
T AlConfine(const char* dove, T neutro, F&& corpo) noexcept {
    const ChiamataDalHost chiamata;
    try {
        return static_cast<T>(std::forward<F>(corpo)());
    } catch (const std::exception& e) {
        dettaglio::LogEccezione(dove, e.what());
    } catch (...) {
        dettaglio::LogEccezione(dove, nullptr);
    }
    return neutro;
}

// The same for a body without an answer.
template <class F>
void AlConfine(const char* dove, F&& corpo) noexcept {
    const ChiamataDalHost chiamata;
    try {
        std::forward<F>(corpo)();
    } catch (const std::exception& e) {
        dettaglio::LogEccezione(dove, e.what());
    } catch (...) {
        dettaglio::LogEccezione(dove, nullptr);
    }
}

// A host text argument: nil reads as "".
inline const char* TestoHost(const char* s) noexcept { return s ? s : ""; }

// A host text the interface declares UTF-8: as it is when it is UTF-8;
// otherwise (8-bit letters sent by mistake) each byte that begins no UTF-8
// character is taken as an 8-bit letter, so that what goes inside is UTF-8.
inline std::string Utf8DaHost(const char* s) {
    return TestoMostrabile(TestoHost(s));
}

// A file name that came inside a host text converted to UTF-8 (a Command
// line): the host's own bytes again. They go to the system unchanged, as
// every path the host hands over does, so the file is where the host looks.
inline std::string FileDaHost(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// The other way: a file of ours put into a text for the host that goes out
// as 8-bit (a command line). The host gets the name's own bytes, whatever
// letters the folder holds, so it writes where we read.
inline std::string FileAlHost(std::string_view percorso) { return AnsiToUtf8(percorso); }

}  // namespace sorvi
