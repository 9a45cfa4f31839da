// The copy into a new SQLite list and the structure upgrade, each run with
// its Nth write, sync or truncate (then statement) failing until it completes.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ConvertiSQLite.h"
#include "tests/guasti/Guasti.h"

namespace sorvi::prova {
namespace {

// The copy: a failed one leaves neither the list nor its temporary file and
// says so; a copy in place is whole.
TEST_F(Guasti, CopyIntoSQLite) {
    Apri();
    DueComposti();
    dm_.reset();
    const std::string sorgente = file_;
    const V attesi = Contenuto();
    const std::string cartella = Cartella() + "copia/";
    std::filesystem::create_directories(cartella);
    file_ = cartella + "lista.sqlite";
    for (const Colpo colpo : kOgniColpo) {
        SCOPED_TRACE(NomeColpo(colpo));
        VfsGuasto vfs;
        PerOgniGuasto([&](int n) {
            EsitoConversione e;
            const Giro g = Prova(vfs, n, [&] {
                e = ConvertiInSQLite("Provider=sqlite;Database=" + sorgente, file_);
                return e.Riuscito();
            }, colpo);
            EXPECT_EQ(std::filesystem::exists(file_), e.creato);
            if (e.creato) {
                EXPECT_EQ(Integrita(), "ok");
                EXPECT_EQ(Contenuto(), attesi);
            }
            if (!g.riuscita) { EXPECT_FALSE(e.testo.empty()) << "a failure without its reason"; }
            EXPECT_THAT(Estranei(cartella, file_), ::testing::IsEmpty());
            if (!g.scattato) { EXPECT_TRUE(g.riuscita && e.creato); }
            std::filesystem::remove(file_);
            return g.scattato;
        });
    }
}

// The upgrade of a list of table version 19: a fault leaves the old
// structure, or the new one whole; a run that lost a step does not report
// success, nor does the data module take the new version for the old list.
TEST_F(Guasti, StructureUpgrade) {
    file_ = Cartella() + "modello.sqlite";
    NuovaLista(19);
    DueComposti();
    for (const char* c : {"rad_misure", "rad_def1", "rad_def2", "rad_def3", "BitMapHtml"})
        Sql(std::string("alter table infcomp drop column ") + c);
    Sql("drop table legami_generici");
    const std::string modello = file_;
    file_ = Cartella() + "lista/lista.sqlite";
    std::string msg;
    std::vector<std::string> prescript;
    int versione = 0;
    CicloSuCopia(
        modello,
        [&] { ApriModulo(); },
        [&] {
            const Esito esito = dm_->AggiornaStruttura(msg, prescript, true);
            return esito.Riuscito() && msg.find(" NO ") == std::string::npos;
        },
        [&] {
            versione = dm_->GetVersioneTabelle();
            dm_.reset();
            EXPECT_EQ(std::to_string(versione), Valori("select PathRec from opzioni").at(0))
                << "the module's version and the list's differ";
        });
}

}  // namespace
}  // namespace sorvi::prova
