// The host's most recent container as the editor asks it: which tabs it
// hides and why its filters hide a code. The container lives in the
// host-facing layer above the windows, which installs the source when the
// plug-in loads and removes it at unload; without a source or a container
// the editor's two highlight commands do nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sorvi::editor {

class IContainerRecente {
public:
    virtual ~IContainerRecente() = default;
    // True when a tab with that description is hidden for some list.
    virtual bool IsLinguettaNascosta(const std::string& descrizione) = 0;
    // Why the host's current filters hide the code: empty when visible,
    // "NON TROVATO" when no tab lists it.
    virtual std::string IsVisibilePerFiltri(const std::string& codice) = 0;
};

// Answers the most recent container, held for one command, or nullptr.
using FonteContainerRecente = std::function<std::unique_ptr<IContainerRecente>()>;

// Installs the source (an empty function removes it).
void ImpostaFonteContainerRecente(FonteContainerRecente fonte);
// Whether a most recent container exists now.
bool EsisteContainerRecente();
// The most recent container for the length of one command, or nullptr.
std::unique_ptr<IContainerRecente> ContainerRecente();

}  // namespace sorvi::editor
