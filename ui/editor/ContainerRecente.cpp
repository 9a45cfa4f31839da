#include "ui/editor/ContainerRecente.h"

namespace sorvi::editor {

namespace {
FonteContainerRecente& Fonte() {
    static FonteContainerRecente f;
    return f;
}
}  // namespace

// Replaces the source; the next command asks the new one.
void ImpostaFonteContainerRecente(FonteContainerRecente fonte) { Fonte() = std::move(fonte); }

// True when the installed source answers a container.
bool EsisteContainerRecente() { return ContainerRecente() != nullptr; }

// The source's answer, nullptr without a source.
std::unique_ptr<IContainerRecente> ContainerRecente() { return Fonte() ? Fonte()() : nullptr; }

}  // namespace sorvi::editor
