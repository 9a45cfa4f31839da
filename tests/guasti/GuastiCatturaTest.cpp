// The writes of the host's captures and of the container's editing of the
// auxiliary list, each run with its Nth write, sync or truncate failing until
// it completes: the compound is there whole or not at all, and a failure is
// reported (CMP_CREA_ERRORE, or the answer 0 with its text).
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser/CatturaComposti.h"
#include "browser/filtroNew.h"
#include "platform/CartellaTemp.h"
#include "plugin/ImplItfModifica.h"
#include "tests/guasti/Guasti.h"

namespace sorvi::prova {
namespace {

class GuastiCattura : public Guasti {
protected:
    void SetUp() override {
        Guasti::SetUp();
        modello_ = ListaModello();
        ctl->ImpostaFileIni(Cartella() + "host.ini");
    }
    void TearDown() override {
        gestore_.reset();
        Guasti::TearDown();
    }

    // The host stores the script of cod when asked.
    void HostSalva(const std::string& cod, const std::string& script) {
        ctl->ImpostaFileComando("rec_cmp \"" + CartellaTemp() + "zuvdll.cmp\" \"" + cod + "\"",
                                CartellaTemp() + "zuvdll.cmp", script);
    }
    std::string Errore() const { return ctl->Testo("CMP_CREA_ERRORE").value_or("(mancante)"); }

    // Opens the copy in a manager.
    void ApriGestore() {
        gestore_ = std::make_unique<TGestore>(nullptr, false, false, SorgentiListini{});
        gestore_->AggiungiDMMain(Connessione(), "", false);
        ASSERT_TRUE(gestore_->GetDMMain(0)->Connetti());
    }
    void Chiudi() {
        dm_.reset();
        gestore_.reset();
    }
    // A capture verb's report: no exception and nothing in CMP_CREA_ERRORE.
    template <class Verbo>
    bool Cattura(Verbo verbo) {
        ctl->ImpostaTesto("CMP_CREA_ERRORE", "vecchio");
        try {
            verbo();
        } catch (const std::exception&) {
            EXPECT_NE(Errore(), "") << "a failure not left for the host";
            EXPECT_NE(Errore(), "vecchio") << "a failure not left for the host";
            throw;
        }
        return Errore().empty();
    }

    // The loop over one editing slot: 1 reports success, 0 a failure with its text.
    template <class Slot>
    void CicloModifica(Slot slot) {
        CicloSuCopia(
            modello_, [&] { ApriGestore(); },
            [&] {
                errore_.clear();
                const bool fatto = slot() > 0;
                if (!fatto) { EXPECT_NE(errore_, "") << "a failure without its text"; }
                return fatto;
            },
            [&] { Chiudi(); });
    }

    std::string modello_;
    std::unique_ptr<TGestore> gestore_;
    std::string errore_;
};

TEST_F(GuastiCattura, CaptureByCommands) {
    ctl->ImpostaTesto("CMP_CREA_DESVALPRI", "Ante");
    ctl->ImpostaTesto("CMP_CREA_DESVALSEC", "Vetro");
    HostSalva("C1", "COMPONENDO 0\r\n");
    CicloSuCopia(
        modello_, [&] { ApriModulo(); },
        [&] { return Cattura([&] { CreaCompostoDaComandi(dm_.get(), "C1|Uno|AB|F1"); }); }, [&] { Chiudi(); });
}

TEST_F(GuastiCattura, CaptureDeletion) {
    CicloSuCopia(
        modello_, [&] { ApriModulo(); }, [&] { return Cattura([&] { EliminaCompostoAux(dm_.get(), "A1"); }); },
        [&] { Chiudi(); });
}

TEST_F(GuastiCattura, EditingCreatesACompound) {
    const std::string cmp = Cartella() + "n1.cmp";
    std::ofstream(cmp, std::ios::binary) << "COMPONENDO 0\r\n";
    CicloModifica([&] {
        return ModificaAux::Mod_CreaComposto_bycod(gestore_.get(), "N1", "Nuovo", "F", "E", cmp.c_str(), "", 40,
                                                   errore_);
    });
}

TEST_F(GuastiCattura, EditingDeletesACompound) {
    CicloModifica([&] { return ModificaAux::Mod_EliminaComposto(gestore_.get(), "A1", errore_); });
}

TEST_F(GuastiCattura, EditingCreatesAFolder) {
    CicloModifica([&] { return ModificaAux::Mod_CreaCartella_bycod(gestore_.get(), 40, "Nuova", errore_); });
}

}  // namespace
}  // namespace sorvi::prova
