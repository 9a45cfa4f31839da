// The guard of a window's entries (menu actions, buttons, tree and list
// clicks, selection changes, drops, dialog accepts): no exception leaves a Qt
// event handler. What a guarded body throws is written to the host log in
// one line and shown once, in the words of the window, through the dialogs
// seam; the entry then returns and the window stays as the body left it.
#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/Host.h"

namespace sorvi {

// Logs and shows (unless mostra is false) the failure of an entry of the
// window whose texts are translated under the section sezione (e.g.
// "FormEdit"); errore is the cause, shown after the window's words (empty
// when unknown). Never throws.
void SegnalaErroreEntrata(const char* sezione, const std::string& errore, bool mostra = true) noexcept;

// Runs corpo; answers false, after SegnalaErroreEntrata, when it threw. An
// ErroreMostrato was already shown: it is only logged.
template <class F>
bool EseguiEntrata(const char* sezione, F&& corpo) noexcept {
    try {
        std::forward<F>(corpo)();
        return true;
    } catch (const ErroreMostrato& e) {
        SegnalaErroreEntrata(sezione, e.what(), false);
    } catch (const std::exception& e) {
        SegnalaErroreEntrata(sezione, e.what());
    } catch (...) {
        SegnalaErroreEntrata(sezione, {});
    }
    return false;
}

// A slot for connect() and QMenu::addAction: calls f with as many of the
// signal's arguments as f takes, under EseguiEntrata. sezione must outlive
// the connection (a string literal).
template <class F>
class EntrataProtetta {
public:
    EntrataProtetta(const char* sezione, F f) : sezione_(sezione), f_(std::move(f)) {}

    template <class... A>
        requires std::invocable<const F&, A...>
    void operator()(A&&... a) const {
        EseguiEntrata(sezione_, [&] { std::invoke(f_, std::forward<A>(a)...); });
    }

private:
    const char* sezione_;
    F f_;
};

// Protetta("FormEdit", [this] { ... }): the guarded slot of a window entry.
template <class F>
EntrataProtetta<std::decay_t<F>> Protetta(const char* sezione, F&& f) {
    return {sezione, std::forward<F>(f)};
}

}  // namespace sorvi
