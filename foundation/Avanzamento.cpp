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

}  // namespace

IAvanzamento& AvanzamentoMuto() {
    static AvanzamentoNullo muto;
    return muto;
}

IAvanzamento& AvanzamentoCorrente() { return corrente ? *corrente : AvanzamentoMuto(); }

void ImpostaAvanzamento(IAvanzamento* avanzamento) { corrente = avanzamento; }

}  // namespace sorvi
