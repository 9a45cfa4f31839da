/*
 * Holds the two process-wide progress pointers and the silent fallback, none of them owned.
 * AvanzamentoCorrente falls back to the silent sink when nothing is set, while
 * AvanzamentoIstruzioni has no fallback and answers nullptr.
 */
#include "foundation/Avanzamento.h"

namespace sorvi {

namespace {

class AvanzamentoNullo final : public IAvanzamento {
public:
    void Inizia(int, const std::string&) override {}
    void Passo(int) override {}
    void Posizione(int) override {}
    void Fine() override {}
};

IAvanzamento* corrente = nullptr;
IAvanzamento* istruzioni = nullptr;

}  // namespace

IAvanzamento& AvanzamentoMuto() {
    // A function-local static, built on the first call and kept until the process ends, so the
    // returned reference never dangles.
    static AvanzamentoNullo muto;
    return muto;
}

IAvanzamento& AvanzamentoCorrente() { return corrente ? *corrente : AvanzamentoMuto(); }

void ImpostaAvanzamento(IAvanzamento* avanzamento) { corrente = avanzamento; }

IAvanzamento* AvanzamentoIstruzioni() { return istruzioni; }

void ImpostaAvanzamentoIstruzioni(IAvanzamento* avanzamento) { istruzioni = avanzamento; }

void TogliAvanzamentoIstruzioni(const IAvanzamento* avanzamento) {
    if (istruzioni == avanzamento) istruzioni = nullptr;
}

}  // namespace sorvi
