// What the fault loops share: a list made by the structure script, the faults
// planned through the VFS shim, and the checks made after every failed run
// (integrity, whole-or-nothing content, nothing left beside the list).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/UnitTraduciMdb.h"
#include "platform/FileAtomico.h"
#include "tests/support/ModNBFixture.h"
#include "tests/support/VfsGuasto.h"
#include "ui/Splash1.h"

namespace sorvi::prova {

using V = std::vector<std::string>;
// The kinds of fault a loop runs, one after the other.
using Colpi = std::vector<Colpo>;
inline const Colpi kOgniColpo = {Colpo::File, Colpo::Istruzione};
constexpr int kMassimo = 2000;  // a loop that never completes is a fault too

// What one run with a planned fault gave.
struct Giro {
    bool riuscita = false;  // the operation reported success
    bool scattato = false;  // the planned fault was given
};

// Faults at the file layer (FileAtomico's seam) while it lives: the nth step
// planned fails, odd ones with an I/O error, even ones with a full disk.
class GuastoPasso {
public:
    GuastoPasso() { test::ImpostaGuastoFile(&Passo); }
    ~GuastoPasso() { test::ImpostaGuastoFile(nullptr); }
    GuastoPasso(const GuastoPasso&) = delete;
    GuastoPasso& operator=(const GuastoPasso&) = delete;

    // Plans the nth step to fail (0: none); answers whether the last plan's fault was given.
    bool Pianifica(int n) {
        const bool era = scattato;
        soglia = n;
        contati = 0;
        scattato = false;
        return era;
    }

private:
    static int Passo(const char* passo) {
        if (std::string_view(passo) == "leggi") return 0;  // the steps of a replacement only
        if (soglia <= 0 || scattato || ++contati < soglia) return 0;
        scattato = true;
        return soglia % 2 ? EIO : ENOSPC;
    }
    static inline int soglia = 0, contati = 0;
    static inline bool scattato = false;
};

class Guasti : public ModNBTest {
protected:
    void TearDown() override {
        ChiudiSplash();
        LiberaTraduttore();
        ModNBTest::TearDown();
    }

    // The files in the list's folder other than the list itself.
    static V Estranei(const std::string& cartella, const std::string& lista) {
        V r;
        for (const auto& e : std::filesystem::directory_iterator(cartella)) {
            if (e.path().string() != lista) r.push_back(e.path().filename().string());
        }
        return r;
    }
    // "ok" when the list at file_ passes SQLite's integrity check.
    std::string Integrita() { return Valori("pragma integrity_check").at(0); }

    // Per compound: its code and how many rows each of its tables holds.
    V Composti() {
        return Valori("select c.Codice || '|' || (select count(*) from infcomp i where i.Codice = c.Codice) || '|' ||"
                      " (select count(*) from infaus a where a.Codice = c.Codice) || '|' ||"
                      " (select count(*) from legami l where l.Codice = c.Codice) from composti c order by 1");
    }

    // A row of tabella as one text: its columns quoted, those in ignorate left out.
    std::string Riga(const std::string& tabella,
                     const std::set<std::string>& ignorate = {"DataCreazione", "DataModifica"}) {
        std::string colonne;
        for (const std::string& c : Valori("select name from pragma_table_info('" + tabella + "')")) {
            if (ignorate.count(c)) continue;
            colonne += std::string(colonne.empty() ? "" : " || '|' || ") + "quote(\"" + c + "\")";
        }
        return colonne.empty() ? std::string("''") : colonne;
    }

    // Every table of the list with its rows, sorted, as text; columns named in
    // ignorate (times of the run) left out. Two lists with the same content
    // give the same text.
    V Contenuto(const std::set<std::string>& ignorate = {"DataCreazione", "DataModifica"}) {
        V r;
        for (const std::string& t : Valori("select name from sqlite_master where type = 'table' order by name")) {
            V righe = Valori("select " + Riga(t, ignorate) + " from \"" + t + "\"");
            std::sort(righe.begin(), righe.end());
            r.push_back("[" + t + "]");
            r.insert(r.end(), righe.begin(), righe.end());
        }
        return r;
    }

    // Two compounds with rows in composti, infcomp, infaus and legami.
    void DueComposti() {
        Sql("insert into composti (Codice, Modello, CmpBlob, DescrEstesa, DataCreazione) values"
            " ('A1', '_', 'a' || char(13, 10), 'Armadio', '2020-01-02 00:00:00'),"
            " ('B2', '_', 'b' || char(13, 10), 'Banco', '2020-01-03 00:00:00');"
            "insert into infcomp (Codice, Modello) values ('A1', '_'), ('B2', '_');"
            "insert into infaus (Codice, Modello, Prezzo) values ('A1', '_', 10), ('B2', '_', 20);"
            "insert into legami values ('A1', '_', 1, 1), ('B2', '_', 1, 1);");
    }

    // The list the editing loops start from, at Cartella() + "modello.sqlite":
    // A1 and B2, A1 with a row in every table that holds compounds; primary
    // values 12 "Ante" and 13 "Basi", values 40 "Vetro" and 41 "Legno" of
    // characteristic 2 below 12. file_ then names the copy the loops work on.
    std::string ListaModello() {
        file_ = Cartella() + "modello.sqlite";
        NuovaLista();
        DueComposti();
        Sql("insert into caratt (Codice, Descrizione, Gruppo) values (2, 'Colore', 1);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine) values"
            " (12, 'Ante', 1, 2), (13, 'Basi', 1, 3), (40, 'Vetro', 2, 1), (41, 'Legno', 2, 2);"
            "insert into ragni2 (CodValore, CodCaratt) values (12, 2);"
            "insert into oggetti (Codice, Modello, NomeOggetto, TipoOggetto, Oggetto) values ('A1', '_', 'o', '.x', x'00');"
            "insert into OrdineCodici (ValPri, ValSec, Codice, Ordine) values (12, 0, 'A1', 1);"
            "insert into immagini (Codice, Versione) values ('A1', 'v1');"
            "insert into legami_generici (Codice, Modello, CodCaratt, CodValori) values ('A1', '_', 1, 12)");
        const std::string modello = file_;
        file_ = Cartella() + "lista/lista.sqlite";
        return modello;
    }

    // Runs op (answering whether it reported success; a thrown exception is a
    // reported failure) with the nth write, sync or truncate failing (odd n
    // with an I/O error, even n with a full disk), or with colpo Istruzione
    // the nth statement interrupted.
    template <class Op>
    static Giro Prova(VfsGuasto& vfs, int n, Op op, Colpo colpo = Colpo::File) {
        Giro g;
        vfs.Guasta(n, n % 2 ? SQLITE_IOERR : SQLITE_FULL, colpo);
        try {
            g.riuscita = op();
        } catch (const std::exception&) {
            g.riuscita = false;
        }
        g.scattato = vfs.Scattato();
        vfs.Guasta(0);
        return g;
    }

    // Calls giro(n) for n = 1, 2, ... until a run the fault did not reach
    // (giro answers Scattato); fails when that never happens.
    template <class F>
    static void PerOgniGuasto(F giro, int massimo = kMassimo) {
        for (int n = 1; n < massimo; ++n) {
            SCOPED_TRACE("failing operation " + std::to_string(n));
            if (!giro(n)) return;
            if (::testing::Test::HasFatalFailure()) return;
        }
        ADD_FAILURE() << "the operation never completed";
    }

    // The checks after one run of an operation that goes from the content
    // prima to dopo: the list is sound and holds one or the other (dopo when
    // the run reported success).
    void VerificaGiro(const Giro& g, const V& prima, const V& dopo) {
        EXPECT_EQ(Integrita(), "ok");
        const V ora = Contenuto();
        if (g.riuscita) {
            EXPECT_TRUE(ora == dopo) << "success reported, the change is not whole:" << Differenza(ora, dopo);
        } else {
            EXPECT_TRUE(ora == prima || ora == dopo) << "a change in part:" << Differenza(ora, prima);
        }
    }

    // The rows of one compound in every table that holds compounds, as text
    // (times of the run left out, links by description).
    V StatoComposto(const std::string& codice) {
        V r;
        for (const char* t : {"composti", "infcomp", "infaus", "legami", "legami_generici", "oggetti", "immagini"}) {
            const bool legame = std::string(t).rfind("legami", 0) == 0;
            // A link by the descriptions it names: the codes of values an
            // import makes depend on the rows that went in before.
            const std::string sql =
                legame ? "select l.Modello || '|' || quote(c.Descrizione) || '|' || quote(v.Descrizione) from " +
                             std::string(t) + " l left join caratt c on c.Codice = l.CodCaratt" +
                             " left join valori v on v.Codice = l.CodValori where l.Codice = '" + codice + "'"
                       : "select " + Riga(t) + " from " + t + " where Codice = '" + codice + "'";
            V righe = Valori(sql);
            std::sort(righe.begin(), righe.end());
            // The import's stamp in a body is the time of the run.
            static const std::regex stampa(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\])");
            for (const std::string& riga : righe) r.push_back(std::string(t) + ":" + std::regex_replace(riga, stampa, "[ora]"));
        }
        return r;
    }

    // The characteristics and values by description, each with how many
    // rows bear it.
    std::map<std::string, int> Registro() {
        std::map<std::string, int> r;
        for (const std::string& d :
             Valori("select 'caratt:' || quote(Descrizione) from caratt union all"
                    " select 'valori:' || quote(v.Descrizione) || '/' || quote(c.Descrizione) from valori v"
                    " left join caratt c on c.Codice = v.Caratt"))
            ++r[d];
        return r;
    }

    // As CicloSuCopia for operations that write compound by compound (the
    // imports): after each run every compound of codici is as before or as
    // after whole, all as after when the run reported success, and no
    // characteristic or value is there more times than before or after.
    template <class Apri, class Op, class Chiudi>
    void CicloPerComposti(const std::string& modello, const V& codici, Apri apri, Op op, Chiudi chiudi,
                          const Colpi& colpi = kOgniColpo) {
        std::map<std::string, std::pair<V, V>> stati;
        Ripristina(modello);
        for (const std::string& c : codici) stati[c].first = StatoComposto(c);
        std::map<std::string, int> registro = Registro();
        ASSERT_NO_FATAL_FAILURE(CorsaPulita(modello, apri, op, chiudi));
        for (const std::string& c : codici) stati[c].second = StatoComposto(c);
        for (const auto& [d, n] : Registro()) registro[d] = std::max(registro[d], n);
        Giri(modello, apri, op, chiudi, [&](const Giro& g) {
            EXPECT_EQ(Integrita(), "ok");
            for (const auto& [d, n] : Registro()) {
                EXPECT_LE(n, registro[d]) << d << " made again";
            }
            for (const auto& [codice, stato] : stati) {
                const V ora = StatoComposto(codice);
                if (g.riuscita) {
                    EXPECT_TRUE(ora == stato.second)
                        << codice << ": success reported, not written:" << Differenza(ora, stato.second);
                } else {
                    EXPECT_TRUE(ora == stato.first || ora == stato.second)
                        << codice << ": written in part:" << Differenza(ora, stato.first)
                        << "\nagainst the whole change:" << Differenza(ora, stato.second);
                }
            }
        }, colpi);
    }

    // The lines of a that b lacks ("+") and those of b that a lacks ("-").
    static std::string Differenza(const V& a, const V& b) {
        std::string r;
        for (const std::string& x : a)
            if (std::find(b.begin(), b.end(), x) == b.end()) r += "\n+ " + x;
        for (const std::string& x : b)
            if (std::find(a.begin(), a.end(), x) == a.end()) r += "\n- " + x;
        return r;
    }

    // Makes file_ a fresh copy of the list modello.
    void Ripristina(const std::string& modello) {
        std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
        std::filesystem::copy_file(modello, file_, std::filesystem::copy_options::overwrite_existing);
    }

    // The loop over one operation on copies of the list modello (at file_):
    // apri opens the copy, op runs (answering success) under the fault,
    // chiudi closes what apri opened. A run without faults first gives the
    // content the operation leads to. Each kind of colpi is looped in turn.
    template <class Apri, class Op, class Chiudi>
    void CicloSuCopia(const std::string& modello, Apri apri, Op op, Chiudi chiudi, const Colpi& colpi = kOgniColpo) {
        Ripristina(modello);
        apri();
        chiudi();
        const V prima = Contenuto();
        ASSERT_NO_FATAL_FAILURE(CorsaPulita(modello, apri, op, chiudi));
        const V dopo = Contenuto();
        ASSERT_NE(prima, dopo) << "the operation changes nothing";
        Giri(modello, apri, op, chiudi, [&](const Giro& g) { VerificaGiro(g, prima, dopo); }, colpi);
    }

    // One run of op on a fresh copy of modello without faults; it must succeed.
    template <class Apri, class Op, class Chiudi>
    void CorsaPulita(const std::string& modello, Apri apri, Op op, Chiudi chiudi) {
        Ripristina(modello);
        apri();
        const bool fatto = op();
        chiudi();
        ASSERT_TRUE(fatto) << "the operation fails without faults";
    }

    // Runs op on a fresh copy of modello with its nth write (or statement,
    // for each kind of colpi) failing, n = 1, 2, ... until a run the fault
    // did not reach: verifica checks each run, and nothing may be left beside
    // the list.
    template <class Apri, class Op, class Chiudi, class Verifica>
    void Giri(const std::string& modello, Apri apri, Op op, Chiudi chiudi, Verifica verifica,
              const Colpi& colpi = kOgniColpo) {
        for (const Colpo colpo : colpi) {
            SCOPED_TRACE(std::string("failing ") + NomeColpo(colpo));
            GiriDi(colpo, modello, apri, op, chiudi, verifica);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    template <class Apri, class Op, class Chiudi, class Verifica>
    void GiriDi(Colpo colpo, const std::string& modello, Apri apri, Op op, Chiudi chiudi, Verifica verifica) {
        VfsGuasto vfs;
        PerOgniGuasto([&](int n) {
            Ripristina(modello);
            apri();
            const Giro g = Prova(vfs, n, op, colpo);
            chiudi();
            verifica(g);
            const std::string cartella = std::filesystem::path(file_).parent_path().string();
            EXPECT_THAT(Estranei(cartella, file_), ::testing::IsEmpty());
            if (!g.scattato) { EXPECT_TRUE(g.riuscita) << "no fault, and still no success"; }
            return g.scattato;
        });
    }

    // Opens file_ in a new data module.
    void ApriModulo() {
        dm_ = std::make_unique<TDMMain>();
        dm_->SettaConnessione(Connessione(), 0);
        ASSERT_TRUE(dm_->Connetti());
    }
};

}  // namespace sorvi::prova
