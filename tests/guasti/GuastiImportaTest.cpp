// The Excel imports (articles, generic links) and the bulk update of
// compounds, each run with its Nth write, sync or truncate failing until it
// completes: every compound is as before or as after whole, a run that lost
// a compound does not report success, and the count of the Excel imports
// holds only the rows that went in. Workbooks are made by openpyxl.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interchange/ImportaExcel.h"
#include "interchange/ImportaGenerici.h"
#include "tests/guasti/Guasti.h"
#include "tests/interchange/CartelleProva.h"

namespace sorvi::prova {
namespace {

class GuastiImporta : public Guasti {
protected:
    void SetUp() override {
        Guasti::SetUp();
        origine_ = Cartella() + "origine/";
        std::filesystem::create_directories(origine_);
        file_ = Cartella() + "modello.sqlite";
        NuovaLista();
        DueComposti();
        Sql("insert into gruppi values (50, 'GENERICI');"
            "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (60, 'Colore', 50, 1);"
            "insert into valori (Codice, Descrizione, Caratt, Ordine) values (600, 'Rosso', 60, 1), (601, 'Blu', 60, 2);"
            "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('B2', '_', 60, 601)");
        modello_ = file_;
        file_ = Cartella() + "lista/lista.sqlite";
    }

    // A workbook in the source folder with one sheet of texts (empty: a blank cell).
    std::string Foglio(const std::string& nome, const std::string& foglio, const std::vector<V>& righe) {
        Righe r;
        for (const V& riga : righe) {
            r.emplace_back();
            for (const std::string& c : riga) r.back().push_back(c.empty() ? "" : Py(c));
        }
        const std::string f = origine_ + nome;
        EXPECT_TRUE(CreaCartella(origine_, f, {{foglio, r}}));
        return f;
    }
    template <class Op>
    void Ciclo(const V& codici, Op op) {
        CicloPerComposti(
            modello_, codici, [&] { ApriModulo(); }, op, [&] { dm_.reset(); });
    }

    std::string origine_, modello_;
};

TEST_F(GuastiImporta, ArticlesFromExcel) {
    const std::string f = Foglio("art.xlsx", "Articoli",
                                    {{"c_articolo", "c_archetipo", "ds_articolo", "primaria", "secondaria"},
                                     {"X1", "ARCH1", "Primo", "Porte", "Battenti"},
                                     {"X2", "ARCH2", "Secondo", "Porte", "Scorrevoli"},
                                     {"X3", "ARCH3", "Terzo", "Finestre", ""}});
    OpzioniImportaExcel opz;
    opz.azione = "AB";
    opz.chiediLog = false;
    Ciclo({"X1", "X2", "X3", "A1"}, [&] {
        const EsitoImportazione e = ImportaExcel(*dm_, f, opz, AvanzamentoMuto());
        EXPECT_EQ(e.TotaleImportati, std::stoi(Valori("select count(*) from composti where Codice like 'X_'").at(0)));
        return e.esito.Riuscito() && e.NonInseriti == 0;
    });
}

TEST_F(GuastiImporta, GenericLinksFromExcel) {
    const std::string f = Foglio("generici.xlsx", "Generici",
                                    {{"Flag", "Codice", "Descrizione", "A", "B"},
                                     {"", "", "", "Colore", "Colore"},
                                     {"", "", "", "Rosso", "Blu"},
                                     {"1", "A1", "", "X", ""},
                                     {"2", "B2", "Rifatto", "X", "X"}});
    Ciclo({"A1", "B2"}, [&] {
        const EsitoImportazione e = ImportaExcelGenericiNew(*dm_, f, false, AvanzamentoMuto());
        EXPECT_EQ(e.TotaleImportati,
                  std::stoi(Valori("select (select count(*) from legami where Codice = 'A1' and CodValori = 600) +"
                                   " (select count(*) from composti where Codice = 'B2' and DescrEstesa = 'Rifatto')")
                                .at(0)));
        return e.esito.Riuscito() && e.TotaleImportati == e.DaImportare;
    });
}

TEST_F(GuastiImporta, BulkUpdateOfCompounds) {
    const std::string f = origine_ + "dati.txt";
    std::ofstream(f, std::ios::binary) << "A1;Armadio nuovo;F9;XY;;u1\r\nB2;Banco nuovo;;Z\r\n";
    Ciclo({"A1", "B2"}, [&] { return ImportaDati(*dm_, f, AvanzamentoMuto()).Riuscito(); });
}

}  // namespace
}  // namespace sorvi::prova
