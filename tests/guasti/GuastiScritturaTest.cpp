// Every writing operation on a list run with its Nth write, sync or truncate
// failing, N = 1, 2, 3, ... until it completes: after each failure the list
// passes its integrity check, holds each compound whole or not at all, the
// operation did not report success, and nothing is left beside the list.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "foundation/UnitTraduciMdb.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaTesto.h"
#include "tests/guasti/Guasti.h"

namespace sorvi::prova {
namespace {

// List creation: a failed creation throws (or answers false) and leaves no
// file; a creation answering true gives the whole structure.
TEST_F(Guasti, ListCreation) {
    const std::string cartella = Cartella() + "crea/";
    std::filesystem::create_directories(cartella);
    file_ = cartella + "lista.sqlite";
    ASSERT_TRUE(CreaListinoSQLite(file_, false));
    const V tabelle = Valori("select name from sqlite_master order by name");
    std::filesystem::remove(file_);
    for (const Colpo colpo : kOgniColpo) {
        SCOPED_TRACE(NomeColpo(colpo));
        VfsGuasto vfs;
        PerOgniGuasto([&](int n) {
            const Giro g = Prova(vfs, n, [&] { return CreaListinoSQLite(file_, false); }, colpo);
            EXPECT_EQ(std::filesystem::exists(file_), g.riuscita);
            if (g.riuscita) {
                EXPECT_EQ(Integrita(), "ok");
                EXPECT_EQ(Valori("select name from sqlite_master order by name"), tabelle);
            }
            EXPECT_THAT(Estranei(cartella, file_), ::testing::IsEmpty());
            std::filesystem::remove(file_);
            if (!g.scattato) { EXPECT_TRUE(g.riuscita); }
            return g.scattato;
        });
    }
}

// The whole-list text import into a new list.
TEST_F(Guasti, TextImport) {
    Apri();
    DueComposti();
    const std::string uscita = Cartella() + "uscita/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, false, false);
    const V attesi = Composti();
    dm_.reset();

    const std::string cartella = Cartella() + "importa/";
    std::filesystem::create_directories(cartella);
    file_ = cartella + "lista.sqlite";
    VfsGuasto vfs;
    for (const Colpo colpo : kOgniColpo) PerOgniGuasto([&](int n) {
        SCOPED_TRACE(colpo == Colpo::File ? "file fault" : "statement fault");
        std::filesystem::remove(file_);
        Apri();
        vfs.Guasta(n, n % 2 ? SQLITE_IOERR : SQLITE_FULL, colpo);
        bool eccezione = false;
        try {
            ImportaTuttoUTF8(*dm_, uscita + FileTuttoLis, 0, false, false, false);
        } catch (const std::exception&) {
            eccezione = true;
        }
        const bool scattato = vfs.Scattato();
        const int importati = dm_->TotaleImportati;
        dm_.reset();
        vfs.Guasta(0);
        EXPECT_EQ(Integrita(), "ok");
        const V presenti = Composti();
        for (const std::string& c : presenti) EXPECT_THAT(attesi, ::testing::Contains(c)) << "a compound in part";
        if (!eccezione) { EXPECT_EQ(importati, static_cast<int>(presenti.size())) << "failure reported as success"; }
        EXPECT_THAT(Estranei(cartella, file_), ::testing::IsEmpty());
        if (!scattato) {
            EXPECT_FALSE(eccezione);
            EXPECT_EQ(presenti, attesi);
        }
        return scattato;
    });
}

// A full disk under the text import: the outcome and the log say which
// write failed in the database's words; SQLite undoes what it undoes by
// itself, and no undo is said to have failed.
TEST_F(Guasti, TextImportOnAFullDiskSaysWhatFailed) {
    Apri();
    DueComposti();
    const std::string uscita = Cartella() + "uscita/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, false, false, false);
    dm_.reset();
    const std::string cartella = Cartella() + "importa/";
    std::filesystem::create_directories(cartella);
    file_ = cartella + "lista.sqlite";
    VfsGuasto vfs;
    PerOgniGuasto([&](int n) {
        std::filesystem::remove(file_);
        Apri();
        vfs.Guasta(n, SQLITE_FULL);
        const EsitoImportazioneTesto e = ImportaTuttoUTF8(*dm_, uscita + FileTuttoLis, 0, false, false, false);
        const bool scattato = vfs.Scattato();
        vfs.Guasta(0);
        dm_.reset();
        EXPECT_EQ(Integrita(), "ok");
        EXPECT_THAT(e.testo, ::testing::Not(::testing::HasSubstr("nnullamento non riuscito")));
        if (scattato) {
            EXPECT_THAT(e.testo + Leggi(uscita + FileLogImportazione),
                        ::testing::HasSubstr("database or disk is full"));
        }
        return scattato;
    });
}

// The whole-list text import with the Nth file step of its log failing,
// while the log's name holds a link to a file outside the folder or a FIFO:
// the link's target is never written, nothing waits on the FIFO, no
// temporary file is left, each compound is whole or absent, and a run whose
// log failed does not report success.
TEST_F(Guasti, TextImportLogOverALinkOrAFifo) {
    Apri();
    DueComposti();
    const std::string uscita = Cartella() + "uscita/";
    EsportaTuttoUTF8(*dm_, uscita, tsNESSUNA, true, false, false);
    const V attesi = Composti();
    dm_.reset();
    const std::string fuori = Cartella() + "fuori.txt", log = uscita + FileLogImportazione;
    const auto altri = [&] {
        V r = Estranei(uscita, log);
        std::sort(r.begin(), r.end());
        return r;
    };
    const V esportati = altri();

    file_ = Cartella() + "lista.sqlite";
    GuastoPasso guasto;
    for (const bool fifo : {false, true}) PerOgniGuasto([&](int n) {
        SCOPED_TRACE(fifo ? "log over a FIFO" : "log over a link");
        std::filesystem::remove(file_);
        std::filesystem::remove(log);
        Scrivi(fuori, "fuori");
        if (fifo) EXPECT_EQ(::mkfifo(log.c_str(), 0600), 0);
        else std::filesystem::create_symlink(fuori, log);
        Apri();
        guasto.Pianifica(n);
        const EsitoImportazioneTesto e = ImportaTuttoUTF8(*dm_, uscita + FileTuttoLis, 0, false, false, false);
        const bool scattato = guasto.Pianifica(0);
        dm_.reset();
        EXPECT_EQ(Leggi(fuori), "fuori");
        EXPECT_EQ(altri(), esportati);
        const V presenti = Composti();
        for (const std::string& c : presenti) EXPECT_THAT(attesi, ::testing::Contains(c)) << "a compound in part";
        EXPECT_EQ(e.importati, static_cast<int>(presenti.size()));
        EXPECT_EQ(e.Riuscito(), !scattato);
        if (!scattato) { EXPECT_EQ(presenti, attesi); }
        return scattato;
    });
}

}  // namespace
}  // namespace sorvi::prova
