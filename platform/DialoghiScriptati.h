// A scripted form of the dialogs for tests: each question must match the next
// expected one (by kind and by a part of its text) and gets its answer; any
// other question is recorded as unexpected and answered with a cancel.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Dialoghi.h"

namespace sorvi {

class DialoghiScriptati final : public TDialoghi {
public:
    enum class Tipo { Messaggio, Input, ApriFile, SalvaFile, Cartella };

    struct Domanda {
        Tipo tipo;
        std::string contiene;      // a part of the text (empty: any text)
        Risposta risposta = Risposta::Ok;
        bool conferma = true;      // for input and file dialogs: false = cancelled
        std::string valore;        // the text, file or folder answered
    };

    struct Registrata {
        Tipo tipo;
        std::string titolo;
        std::string testo;
        IconaDialogo icona = IconaDialogo::Nessuna;
        std::string proposta;  // for input and file dialogs: the text offered
    };

    DialoghiScriptati() { ImpostaDialoghi(this); }
    ~DialoghiScriptati() override { ImpostaDialoghi(nullptr); }

    // Adds the next expected question.
    DialoghiScriptati& Attendi(Domanda d) {
        attese_.push_back(std::move(d));
        return *this;
    }
    DialoghiScriptati& AttendiMessaggio(std::string contiene, Risposta r = Risposta::Ok) {
        return Attendi({Tipo::Messaggio, std::move(contiene), r, true, {}});
    }

    const std::vector<Registrata>& Poste() const { return poste_; }
    const std::vector<std::string>& Inattese() const { return inattese_; }
    // Every expected question was asked and nothing else.
    bool Completo() const { return attese_.empty() && inattese_.empty(); }

    Risposta Messaggio(const std::string& titolo, const std::string& testo, IconaDialogo icona,
                       Pulsanti) override {
        poste_.push_back({Tipo::Messaggio, titolo, testo, icona, {}});
        Domanda* d = Prossima(Tipo::Messaggio, testo);
        return d ? d->risposta : Risposta::Annulla;
    }
    bool Input(const std::string& titolo, const std::string& domanda, std::string& valore) override {
        return Testuale(Tipo::Input, titolo, domanda, valore);
    }
    bool ApriFile(const std::string& titolo, const std::string&, std::string& file) override {
        return Testuale(Tipo::ApriFile, titolo, titolo, file);
    }
    bool SalvaFile(const std::string& titolo, const std::string&, std::string& file) override {
        return Testuale(Tipo::SalvaFile, titolo, titolo, file);
    }
    bool ScegliCartella(const std::string& titolo, std::string& cartella) override {
        return Testuale(Tipo::Cartella, titolo, titolo, cartella);
    }

private:
    Domanda* Prossima(Tipo t, const std::string& testo) {
        if (attese_.empty() || attese_.front().tipo != t ||
            testo.find(attese_.front().contiene) == std::string::npos) {
            inattese_.push_back(testo);
            return nullptr;
        }
        ultima_ = std::move(attese_.front());
        attese_.pop_front();
        return &ultima_;
    }
    bool Testuale(Tipo t, const std::string& titolo, const std::string& testo, std::string& valore) {
        poste_.push_back({t, titolo, testo, IconaDialogo::Nessuna, valore});
        Domanda* d = Prossima(t, testo);
        if (!d || !d->conferma) return false;
        valore = d->valore;
        return true;
    }

    std::deque<Domanda> attese_;
    Domanda ultima_{};
    std::vector<Registrata> poste_;
    std::vector<std::string> inattese_;
};

}  // namespace sorvi
