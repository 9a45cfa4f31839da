// A small list for the editor's tests, made by the program's own structure
// script in a private folder and filled here; the editor's connection on it
// and the scripted dialogs.
//
// Tree of the main list (primary characteristic 1 "Tipo"):
//   Armadi(10) -> Colore(2): Bianco(20) -> Misura(3): Piccolo(30), Grande(31)
//                             Nero(21)   (its further characteristic is its own)
//   Tavoli(11)  (its further characteristic is the primary: a loop)
//   Sedie(12)   (no codes; filter characteristic Finitura(4))
// Piccolo(30) -> Colore(2) loops back as well. Codes: A1 (10,20,30),
// A2 (10,20,31), A3 (10,21), T1 (11). Auxiliary list under "AUX_": primary
// 1 "Linea" with Base(50) (code A1) and Top(51).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/SqlProva.h"
#include "tests/support/ModNBFixture.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "ui/DialoghiQt.h"
#include "ui/editor/EditorEtichette.h"
#include "ui/editor/FormEdit.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/ListinoEditor.h"

namespace sorvi::prova {

class ListinoEtichette : public ModNBTest {
protected:
    void SetUp() override {
        ModNBTest::SetUp();
        cartella_ = Cartella();
    }
    void TearDown() override {
        db_.reset();
        LiberaTraduttore();  // made on first use by the messages' texts
        ModNBTest::TearDown();
    }

    // The list at table version `versione`: tables a version lacks are taken away.
    void Crea(int versione = VersioneTabelleProgramma) {
        NuovaLista(versione, true);
        std::string s = "update opzioni set IdxPrimaria = 1;";
        if (versione < VersioneLegamiGenerici) s += "drop table legami_generici;";
        if (versione < VersioneOrdineCodiciVal)
            s += "drop table OrdineCodici; create table OrdineCodici (ValPri integer not null, ValSec integer not "
                 "null, Codice varchar(30) not null, Ordine integer not null, primary key (ValPri, ValSec, Codice));";
        s += R"(
insert into gruppi values (1, 'Generale');
insert into caratt (Codice, Descrizione, Gruppo, Vis) values (1,'Tipo',1,1),(2,'Colore',1,1),(3,'Misura',1,1),(4,'Finitura',1,1);
insert into valori (Codice, Descrizione, Caratt, Ordine) values
 (10,'Armadi',1,1),(11,'Tavoli',1,2),(12,'Sedie',1,3),(20,'Bianco',2,1),(21,'Nero',2,2),
 (30,'Piccolo',3,1),(31,'Grande',3,2),(40,'Lucida',4,1),(41,'Opaca',4,2);
insert into ragni2 (CodValore, CodCaratt) values (10,2),(20,3),(11,1),(21,2),(30,2);
insert into ragni (CodValore, CodCaratt) values (12,4);
insert into composti (Codice, Modello, DescrEstesa) values ('A1','_','Armadio uno'),('A2','_','Armadio due'),
 ('A3','_','Armadio; tre'),('T1','_','Tavolo');
insert into legami values ('A1','_',1,10),('A1','_',2,20),('A1','_',3,30),('A2','_',1,10),('A2','_',2,20),
 ('A2','_',3,31),('A3','_',1,10),('A3','_',2,21),('T1','_',1,11);
)";
        for (const char* t : {"caratt", "valori", "legami", "ragni", "ragni2", "OrdineCodici", "gruppi", "opzioni"})
            for (const TabellaListino& tab : TabelleListino())
                if (tab.nome == t) {
                    TabellaListino aux = tab;
                    aux.nome = "AUX_" + tab.nome;
                    s += IstruzioneCreazione(aux) + ";";
                }
        s += R"(
insert into AUX_opzioni (IdxPrimaria, PathRec) values (1, ')" + std::to_string(versione) + R"(');
insert into AUX_gruppi values (1, 'Aux');
insert into AUX_caratt (Codice, Descrizione, Gruppo, Vis) values (1,'Linea',1,1);
insert into AUX_valori (Codice, Descrizione, Caratt, Ordine) values (50,'Base',1,1),(51,'Top',1,2);
insert into AUX_legami values ('A1','_',1,50);
)";
        Sql(s);
        db_ = std::make_unique<TBraskConnection>();
        db_->SetConnectionString("Provider=sqlite;Database=" + file_);
        ASSERT_TRUE(db_->ConnettiConProvider());
        versione_ = versione;
    }
    ListinoEditor Principale(std::string cache = {}) { return ListinoEditor(*db_, "", versione_, 1, std::move(cache)); }
    ListinoEditor Ausiliario() { return ListinoEditor(*db_, "AUX_", versione_, 1); }

    // The rows of sql, each as its columns joined by "|" (Null as "NULL").
    std::vector<std::string> Righe(const std::string& sql) { return RigheSql(file_, sql); }

    std::string cartella_;
    int versione_ = VersioneTabelleProgramma;
    std::unique_ptr<TBraskConnection> db_;
};

// The editor window with the label pages on this list as the host names it
// (the main list and the auxiliary prefix "AUX_"); Mostra makes and shows it.
class FinestraListino : public ListinoEtichette {
protected:
    void SetUp() override {
        ListinoEtichette::SetUp();
        AssicuraApplicazione();
        Crea();
        ctl->ImpostaCartellaConfigurazione(Cartella());
        ctl->ImpostaTesto("AliasListino", Connessione());
        ctl->ImpostaTesto("AliasListinoAux", "AUX_");
        CaricaHost();
        RegistraPagineEtichette();
    }
    void TearDown() override {
        form_.reset();
        ListinoEtichette::TearDown();
    }
    void Mostra() {
        form_ = std::make_unique<editor::TFormEdit>();
        form_->show();
        pagina_ = form_->findChild<TEditorEtichette*>();
        ASSERT_NE(pagina_, nullptr);
    }
    // The codes the window's codes list shows.
    std::vector<std::string> Codici() const {
        std::vector<std::string> c;
        for (const editor::RigaCodice& r : form_->ModelloCodici().Righe()) c.push_back(r.codice);
        return c;
    }
    std::unique_ptr<editor::TFormEdit> form_;
    TEditorEtichette* pagina_ = nullptr;
};

}  // namespace sorvi::prova
