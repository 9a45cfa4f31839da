// The writes of the host's captures and of the container's editing of the
// auxiliary list, each run with its Nth write, sync or truncate failing until
// it completes: the compound is there whole or not at all, and a failure is
// reported (CMP_CREA_ERRORE, or the answer 0 with its text).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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

    // Opens the copy in a manager; with linguette, its tabs (empty folders
    // too) loaded from the list.
    void ApriGestore(bool linguette = false) {
        gestore_ = std::make_unique<TGestore>(nullptr, linguette, false, SorgentiListini{});
        gestore_->AggiungiDMMain(Connessione(), "", false);
        ASSERT_TRUE(gestore_->GetDMMain(0)->Connetti());
        if (linguette) { ASSERT_TRUE(gestore_->ripristina_da_database()); }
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
    void CicloModifica(Slot slot, bool linguette = false) {
        CicloSuCopia(
            modello_, [&] { ApriGestore(linguette); },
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

// The other writing slots, on a list whose tree holds Ante (12) with A1 in
// its folder Vetro (40) and the empty folder Legno (41); tabs are named by
// the ids of the manager's tree.
TEST_F(GuastiCattura, EditingSlots) {
    const std::string cmp = Cartella() + "n1.cmp", png = Cartella() + "foto.png", oggetto = Cartella() + "o.bin";
    std::ofstream(cmp, std::ios::binary) << "COMPONENDO 1\r\n";
    std::ofstream(png, std::ios::binary) << "\x89PNG\r\n";
    std::ofstream(oggetto, std::ios::binary) << "oggetto";
    Ripristina(modello_);
    Sql("insert into legami values ('A1', '_', 1, 12), ('A1', '_', 2, 40)");
    modello_ = Cartella() + "modello-albero.sqlite";
    std::filesystem::copy_file(file_, modello_);
    ApriGestore(true);
    const std::int32_t ante = gestore_->getIdLinguettaPerPelmor("12");
    const std::int32_t vetro = gestore_->getIdLinguettaPerPelmor("12\\40");
    const std::int32_t legno = gestore_->getIdLinguettaPerPelmor("12\\41");
    ASSERT_GE(ante, 0);
    ASSERT_GE(vetro, 0);
    ASSERT_GE(legno, 0);
    Chiudi();

    using namespace ModificaAux;
    struct Caso {
        const char* nome;
        std::function<std::int32_t(TGestore*, std::string&)> slot;
    };
    const Caso casi[] = {
        {"create by tab",
         [&](TGestore* g, std::string& e) {
             return Mod_CreaComposto(g, "N1", "Nuovo", "F", "E", cmp.c_str(), "", ante, vetro, e);
         }},
        {"change",
         [&](TGestore* g, std::string& e) {
             return Mod_ModificaComposto(g, "A1", "Altro", "F2", "E2", png.c_str(), e);
         }},
        {"change with body",
         [&](TGestore* g, std::string& e) {
             return Mod_ModificaComposto2(g, "A1", "Altro", "F2", "E2", png.c_str(), cmp.c_str(), e);
         }},
        {"create a folder by tab", [&](TGestore* g, std::string& e) { return Mod_CreaCartella(g, vetro, "Nuova", e); }},
        {"delete a folder", [&](TGestore* g, std::string& e) { return Mod_EliminaCartella(g, ante, legno, e); }},
        {"put into a folder",
         [&](TGestore* g, std::string& e) { return Mod_InserisciInCartella(g, "B2", ante, vetro, e); }},
        {"take out of a folder",
         [&](TGestore* g, std::string& e) { return Mod_EliminaDaCartella(g, "A1", ante, vetro, e); }},
        {"add an object",
         [&](TGestore* g, std::string& e) { return Mod_AggiungiOggetto(g, "A1", "nuovo", oggetto.c_str(), e); }},
        {"delete an object", [&](TGestore* g, std::string& e) { return Mod_EliminaOggetto(g, "A1", "o", e); }},
        {"translate a folder",
         [&](TGestore* g, std::string& e) { return Mod_TraduzioneCartella(g, nullptr, vetro, 1, "Glass", e); }},
        {"translate a compound",
         [&](TGestore* g, std::string& e) { return Mod_TraduzioneComposto(g, "A1", 1, "Wardrobe", e); }},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        CicloModifica([&] { return k.slot(gestore_.get(), errore_); }, true);
    }
}

}  // namespace
}  // namespace sorvi::prova
