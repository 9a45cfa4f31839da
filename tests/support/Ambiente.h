// Environment variables set for one scope, put back after it.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace sorvi::test {

class Ambiente {
public:
    void Imposta(const char* nome, const char* valore) {
        // Only the first Imposta of a name records its earlier value, so repeated calls still let
        // the destructor bring back the state before the scope.
        if (!salvati_.count(nome)) {
            const char* prima = std::getenv(nome);
            salvati_[nome] = prima ? std::optional<std::string>(prima) : std::nullopt;
        }
        if (valore)
            ::setenv(nome, valore, 1);
        else
            ::unsetenv(nome);
    }
    ~Ambiente() {
        // Restores in name order; a variable that was absent before is unset again.
        for (const auto& [nome, valore] : salvati_) {
            if (valore)
                ::setenv(nome.c_str(), valore->c_str(), 1);
            else
                ::unsetenv(nome.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> salvati_;
};

}  // namespace sorvi::test
