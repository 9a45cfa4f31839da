// The editor's label page (label trees, labels, registry), the registry page
// alone, and the attributes and languages dialogs, on a small list made at
// run time in a private folder.
#include <sqlite3.h>
#include <stdlib.h>

#include <QHBoxLayout>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "foundation/ULingueMot.h"
#include "tests/schermate/Schermate.h"
#include "ui/editor/DialoghiListino.h"
#include "ui/editor/EditorEtichette.h"

namespace sorvi::schermate {
namespace {

// A list of two lines with sub-tabs, four codes, two languages and one
// attribute; its connection lives for the whole run.
struct ListaEtichette {
    std::string cartella;
    std::unique_ptr<TBraskConnection> db;

    ListaEtichette() {
        char modello[] = "/tmp/sorvi-schermate-XXXXXX";
        if (!mkdtemp(modello)) throw std::runtime_error("no temporary folder");
        cartella = modello;
        const std::string file = cartella + "/lista.sqlite";
        CreaListinoSQLite(file, true);
        sqlite3* s = nullptr;
        sqlite3_open(file.c_str(), &s);
        sqlite3_exec(s, R"(
update opzioni set IdxPrimaria = 1;
insert into gruppi values (1, 'Mobili'), (2, 'Finiture');
insert into caratt (Codice, Descrizione, Gruppo, Vis) values (1,'Linea',1,1),(2,'Tipo',1,1),(3,'Larghezza',1,1),(4,'Colore',2,1);
insert into valori (Codice, Descrizione, Caratt, Ordine, Descr2) values
 (10,'Cucine',1,1,'Kitchens'),(11,'Armadi',1,2,'Wardrobes'),(20,'Basi',2,1,'Bases'),(21,'Pensili',2,2,'Wall units'),
 (30,'60 cm',3,1,''),(31,'90 cm',3,2,''),(40,'Bianco',4,1,'White'),(41,'Rovere',4,2,'Oak');
insert into ragni2 values (10,2),(20,3);
insert into ragni values (11,4);
insert into composti (Codice, Modello, DescrEstesa) values ('B60','_','Base 60'),('B90','_','Base 90'),
 ('P60','_','Pensile 60'),('A100','_','Armadio 100');
insert into legami values ('B60','_',1,10),('B60','_',2,20),('B60','_',3,30),('B90','_',1,10),('B90','_',2,20),
 ('B90','_',3,31),('P60','_',1,10),('P60','_',2,21),('A100','_',1,11),('A100','_',4,41);
insert into lingue_lis values ('it','Italiano',1,'I'),('en','English',2,'E');
insert into attributi (Codice, Descrizione, Descr2, FontName, FontSize, FontColor, FontBold, FontItalic, BackgroundColor)
 values ('NUOVO','Novità','New','Sans',10,255,1,0,16777164),('USATO','Usato','Used','Serif',9,8421504,NULL,1,NULL);
)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(s);
        db = std::make_unique<TBraskConnection>();
        db->SetConnectionString("Provider=sqlite;Database=" + file);
        db->ConnettiConProvider();
    }
    ~ListaEtichette() {
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(cartella, ec);
    }
};

ListaEtichette& Lista() {
    static ListaEtichette l;
    return l;
}

// Opens the editors of the named columns of record riga in a dialog grid.
void ApriEditor(QTableView* griglia, int riga, std::initializer_list<const char*> colonne) {
    QAbstractItemModel* m = griglia->model();
    for (const char* nome : colonne)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String(nome))
                griglia->openPersistentEditor(m->index(riga, c));
}

// The page on the list, with the tab "Basi" chosen and the code B60 current.
TEditorEtichette* Pagina(QWidget* parent = nullptr) {
    auto* e = new TEditorEtichette(parent);
    e->Apri(*Lista().db, VersioneTabelleProgramma, 1, {});
    e->Ricarica();
    e->TVMain()->expandAll();
    e->TVCaratts()->expandAll();
    const auto basi = e->TVMain()->findItems("Basi", Qt::MatchExactly | Qt::MatchRecursive);
    if (!basi.isEmpty()) e->TVMain()->setCurrentItem(basi.front());
    if (e->LVCodici()->topLevelItemCount() > 0) e->LVCodici()->topLevelItem(0)->setSelected(true);
    return e;
}

SORVI_SCHERMATA("editor_etichette", [] {
    TEditorEtichette* e = Pagina();
    e->resize(1200, 560);
    return e;
});

SORVI_SCHERMATA("editor_anagrafica", [] {
    auto* w = new QWidget;
    TEditorEtichette* e = Pagina(w);
    e->hide();
    auto* l = new QHBoxLayout(w);
    l->addWidget(e->PaginaAnagrafica());
    const auto basi = e->TVCaratts()->findItems("Basi", Qt::MatchExactly | Qt::MatchRecursive);
    if (!basi.isEmpty()) e->TVCaratts()->setCurrentItem(basi.front());
    w->resize(520, 480);
    return w;
});

// The typed editors open on the first record: font name and size (colours
// show as swatches, the font styles as check boxes).
SORVI_SCHERMATA("editor_attributi", [] {
    static TLingue lingue;
    lingue.Update(VersioneTabelleProgramma, Lista().db->GetQuery(), false);
    auto* d = new TFormAttributi(*Lista().db, lingue);
    ApriEditor(d->Griglia(), 0, {"Font", "Dim"});
    return d;
});

// "Posizione" as a spin box on every record.
SORVI_SCHERMATA("editor_lingue", [] {
    auto* d = new TFormLingue(*Lista().db);
    for (int r = 0; r < d->Griglia()->model()->rowCount(); ++r) ApriEditor(d->Griglia(), r, {"Posizione"});
    return d;
});

}  // namespace
}  // namespace sorvi::schermate
