// A most recent container for the editor's tests: the tab descriptions it
// hides and the reasons it gives per code ("NON TROVATO" for a code it does
// not list), installed as the editor's source while an object lives.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/editor/ContainerRecente.h"

namespace sorvi::prova {

struct DatiContainerFinto {
    std::set<std::string> nascoste;
    std::map<std::string, std::string> motivi;
    std::vector<std::string> chiesti;  // every description and code asked, in order
};

class ContainerRecenteFinto final : public editor::IContainerRecente {
public:
    explicit ContainerRecenteFinto(DatiContainerFinto& d) : d_(d) {}
    bool IsLinguettaNascosta(const std::string& descrizione) override {
        d_.chiesti.push_back(descrizione);
        return d_.nascoste.count(descrizione) > 0;
    }
    std::string IsVisibilePerFiltri(const std::string& codice) override {
        d_.chiesti.push_back(codice);
        const auto it = d_.motivi.find(codice);
        return it == d_.motivi.end() ? "NON TROVATO" : it->second;
    }

private:
    DatiContainerFinto& d_;
};

// Installs the fake container as the editor's most recent one; removes the source when it goes.
class FonteContainerFinta {
public:
    FonteContainerFinta() {
        editor::ImpostaFonteContainerRecente([this] { return std::make_unique<ContainerRecenteFinto>(dati); });
    }
    ~FonteContainerFinta() { editor::ImpostaFonteContainerRecente({}); }
    FonteContainerFinta(const FonteContainerFinta&) = delete;
    FonteContainerFinta& operator=(const FonteContainerFinta&) = delete;

    DatiContainerFinto dati;
};

}  // namespace sorvi::prova
