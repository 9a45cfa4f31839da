// The record page of the editor offscreen: a cell editor of every kind
// opened and left without typing changes nothing and writes nothing; a
// changed cell keeps what was typed; the record-browsing bar (edit, post,
// cancel, refresh); and the codes list's selection across "Edit attributi".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <fstream>
#include <functional>

#include "EditorFixture.h"
#include "VociFinestra.h"
#include "foundation/UAttributi.h"
#include "ui/editor/GrigliaRecord.h"
#include "ui/editor/ListaCodici.h"
#include "ui/editor/TabellaRecord.h"

namespace sorvi {
// A value as failures show it.
static void PrintTo(const Variant& v, std::ostream* os) {
    *os << (v.IsNull() ? std::string("Null") : v.AsString() + " (kind " + std::to_string(static_cast<int>(v.tipo())) + ")");
}
}  // namespace sorvi

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens the cell editor of row id (nullptr when the row has none).
QWidget* ApriEditor(TGrigliaRecord& g, const std::string& id) {
    const QModelIndex i = g.IndiceValore(id);
    g.setCurrentIndex(i);
    g.edit(i);
    QApplication::processEvents();
    return g.indexWidget(i);
}

// Types testo into an open cell editor, replacing its text (sostituisci) or
// after it on a new line.
void Scrivi(QWidget* e, const QString& testo, bool sostituisci = true) {
    ASSERT_NE(e, nullptr);
    if (auto* m = qobject_cast<QPlainTextEdit*>(e)) {
        if (sostituisci) {
            m->selectAll();
        } else {
            m->moveCursor(QTextCursor::End);
            QTest::keyClick(m, Qt::Key_Return);
        }
        if (testo.isEmpty())
            QTest::keyClick(m, Qt::Key_Backspace);
        else
            QTest::keyClicks(m, testo);
        return;
    }
    if (auto* s = qobject_cast<QAbstractSpinBox*>(e)) s->selectAll();
    if (auto* l = qobject_cast<QLineEdit*>(e)) l->selectAll();
    if (testo.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, testo);
}

// Leaves the open cell editor as the user does: the focus goes elsewhere.
void Lascia(QWidget& altrove) {
    altrove.setFocus();
    QApplication::processEvents();
}

// ---- The grid over a record in memory ------------------------------------------------------------

// Rows of every editor kind over columns of every type the grid edits.
class GrigliaInMemoria : public ::testing::Test {
protected:
    void SetUp() override {
        AssicuraApplicazione();
        finestra = std::make_unique<QWidget>();
        auto* v = new QVBoxLayout(finestra.get());
        griglia = new TGrigliaRecord(finestra.get());
        altrove = new QLineEdit(finestra.get());
        v->addWidget(griglia);
        v->addWidget(altrove);
        for (const RigaRecord& r : std::initializer_list<RigaRecord>{
                 {"Intero", "Intero", "", EditorRiga::Predefinito},
                 {"SpinIntero", "SpinIntero", "", EditorRiga::Spin},
                 {"SpinDecimale", "SpinDecimale", "", EditorRiga::Spin},
                 {"SpinVuoto", "SpinVuoto", "", EditorRiga::Spin},
                 {"Decimale", "Decimale", "", EditorRiga::Predefinito},
                 {"Memo", "Memo", "", EditorRiga::Memo},
                 {"Testo", "Testo", "", EditorRiga::Testo},
                 {"Predefinito", "Predefinito", "", EditorRiga::Predefinito},
                 {"Check", "Check", "", EditorRiga::Check},
                 {"Data", "Data", "", EditorRiga::Data},
             })
            griglia->AggiungiRiga(r);
        record.Apri({{"Codice", ftString}, {"Intero", ftInteger}, {"SpinIntero", ftInteger},
                     {"SpinDecimale", ftFloat}, {"SpinVuoto", ftFloat}, {"Decimale", ftFloat}, {"Memo", ftMemo},
                     {"Testo", ftString}, {"Predefinito", ftString}, {"Check", ftInteger}, {"Data", ftDateTime}},
                    {Variant("X"), Variant(42), Variant(7), Variant(2.5), Variant(), Variant(600.125),
                     Variant("uno\r\ndue"), Variant("testo"), Variant("p"), Variant(1), Variant(DataOra{44000.5})});
        record.DopoPost = [this] { ++post; };
        griglia->Lega(&record);
        finestra->resize(500, 600);
        finestra->show();
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    }
    // The grid goes before the record it shows.
    void TearDown() override { finestra.reset(); }

    std::unique_ptr<QWidget> finestra;
    TGrigliaRecord* griglia = nullptr;
    QLineEdit* altrove = nullptr;
    TTabellaRecord record;
    int post = 0;
};

TEST_F(GrigliaInMemoria, AnEditorLeftWithoutTypingChangesNothing) {
    const std::vector<Variant> prima = [&] {
        std::vector<Variant> v;
        for (int i = 0; i < record.ContaColonne(); ++i) v.push_back(record.Valore(i));
        return v;
    }();
    for (const char* id : {"Intero", "SpinIntero", "SpinDecimale", "SpinVuoto", "Decimale", "Memo", "Testo",
                           "Predefinito"}) {
        QWidget* e = ApriEditor(*griglia, id);
        ASSERT_NE(e, nullptr) << id;
        Lascia(*altrove);
        EXPECT_EQ(griglia->indexWidget(griglia->IndiceValore(id)), nullptr) << id << ": the editor stays open";
    }
    // A check box and a date have no editor to open.
    EXPECT_EQ(ApriEditor(*griglia, "Check"), nullptr);
    EXPECT_EQ(ApriEditor(*griglia, "Data"), nullptr);
    for (int i = 0; i < record.ContaColonne(); ++i)
        EXPECT_EQ(record.Valore(i), prima[static_cast<std::size_t>(i)]) << record.ColonnaN(i).nome;
    EXPECT_FALSE(record.InModifica()) << "no edit was started";
    record.Post();
    EXPECT_EQ(post, 0);
}

TEST_F(GrigliaInMemoria, AChangedCellKeepsWhatWasTyped) {
    struct Caso {
        const char* id;
        QString scritto;
        Variant atteso;
    };
    const Caso casi[] = {
        {"Intero", "-12", Variant(-12)},
        {"SpinIntero", "9", Variant(9)},
        {"SpinDecimale", "2.75", Variant(2.75)},
        {"SpinVuoto", "4", Variant(4.0)},
        {"Decimale", "123,4567", Variant(123.4567)},
        {"Testo", "nuovo", Variant("nuovo")},
        // An emptied cell is Null, texts, numbers and spins alike.
        {"Predefinito", "", Variant()},
        {"Decimale", "", Variant()},
        {"SpinDecimale", "", Variant()},
        {"SpinIntero", "", Variant()},
    };
    for (const Caso& c : casi) {
        Scrivi(ApriEditor(*griglia, c.id), c.scritto);
        Lascia(*altrove);
        EXPECT_EQ(record.Valore(c.id), c.atteso) << c.id << " " << c.scritto.toStdString();
    }
    // The memo's new lines end as the stored ones do.
    Scrivi(ApriEditor(*griglia, "Memo"), "tre", false);
    Lascia(*altrove);
    EXPECT_EQ(record.Valore("Memo").AsString(), "uno\r\ndue\r\ntre");
    ASSERT_TRUE(griglia->model()->setData(griglia->IndiceValore("Check"), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(record.Valore("Check"), Variant(0));
    // Nothing is posted until the owner posts.
    EXPECT_EQ(post, 0);
    EXPECT_TRUE(record.InModifica());
    record.Post();
    EXPECT_EQ(post, 1);
}

// Only the changed columns are planned; an unchanged sheet type still tells
// how a changed sheet is written.
TEST(PianoScrittura, OnlyTheChangedColumns) {
    const std::vector<ColonnaRecord> r = {
        {"Codice", Variant("A1"), ftString, false},           {"DescrEstesa", Variant("D"), ftString, false},
        {"Filtro", Variant("F"), ftString, true},             {"Azioni", Variant("S"), ftString, false},
        {"CodProduttore", Variant("P"), ftString, false},     {"SchedaTecnica", Variant("x"), ftBlob, true},
        {"TipoSchedaTecnica", Variant("lnk"), ftString, false},
    };
    const auto piano = TPianoScrittura::Pianifica(r, "A1", 23);
    ASSERT_EQ(piano.size(), 2u);
    EXPECT_EQ(piano[0].sql, "update composti set Filtro= :Filtro where Codice = :Codice");
    EXPECT_EQ(piano[1].sql, "update infaus set SchedaTecnica= :SchedaTecnica where Codice = :Codice");
    EXPECT_EQ(piano[1].parametri[0].tipo, ftFmtMemo);
}

// ---- The editor's compound record ------------------------------------------------------------------

// The editor on C1 with a value in every kind of row and a log of every
// update of the record's three tables.
class RecordEditor : public EditorAperto {
protected:
    void SetUp() override {
        EditorAperto::SetUp();
        Sql("update composti set CmpBlob = 'riga 1' || char(13, 10) || 'riga 2', Generico = 1,"
            " DataCreazione = '2021-03-04 05:06:07' where Codice = 'C1';"
            "update infaus set Prezzo = 123.456, XReale = 600.125, User1 = 'utente' where Codice = 'C1';"
            "update infcomp set rad_def1 = 2.5, rad_def2 = null, Azioni = 'S' where Codice = 'C1';"
            "create table scritture (tabella text);"
            "create trigger s1 after update on composti begin insert into scritture values ('composti'); end;"
            "create trigger s2 after update on infaus begin insert into scritture values ('infaus'); end;"
            "create trigger s3 after update on infcomp begin insert into scritture values ('infcomp'); end;");
        form->RicaricaDatiComposto();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->Griglia()->expandAll();
    }
    Righe Scritture() { return Valori("select tabella from scritture"); }
    Righe Record() {
        return Valori(
            "select hex(c.CmpBlob), c.DescrEstesa, c.Generico, c.DataCreazione, i.Prezzo, i.XReale, i.User1,"
            " ic.rad_def1, ic.rad_def2, ic.Azioni from composti c join infaus i on i.Codice = c.Codice"
            " join infcomp ic on ic.Codice = c.Codice where c.Codice = 'C1'");
    }
    QAction* Azione(const char* nome) { return VoceNominata(*form, nome); }
    // Which of the bar's commands are enabled, in the bar's order.
    std::vector<std::string> Abilitate() {
        std::vector<std::string> r;
        for (const char* n : {"NavAggiungi", "NavModifica", "NavRegistra", "NavAnnulla", "NavAggiorna"})
            if (Azione(n)->isEnabled()) r.push_back(n);
        return r;
    }
    QWidget& Altrove() { return *form->VistaCodici(); }
};

TEST_F(RecordEditor, EveryEditorLeftWithoutTypingWritesNothing) {
    const Righe prima = Record();
    TGrigliaRecord& g = *form->Griglia();
    for (const char* id : {"DescrEstesa", "Azioni", "CmpBlob", "Filtro", "FiltroModalita", "FiltroP4", "Prezzo",
                           "XReale", "CodProduttore", "Nota", "User1", "Attributo", "rad_misure", "rad_def1",
                           "rad_def2", "Descr1"}) {
        if (g.RigaNascosta(id)) continue;
        ASSERT_NE(ApriEditor(g, id), nullptr) << id;
        Lascia(Altrove());
    }
    EXPECT_EQ(ApriEditor(g, "Generico"), nullptr) << "a check box";
    EXPECT_EQ(ApriEditor(g, "DataCreazione"), nullptr) << "read-only";
    EXPECT_FALSE(form->RecordBuffer().InModifica()) << "no edit was started";
    // Posting the record, and moving to another code, write nothing either.
    form->RecordBuffer().Post();
    form->SelezionaRighe({1});
    form->MostraDatiComposto("C2");
    EXPECT_THAT(Scritture(), IsEmpty());
    EXPECT_EQ(Record(), prima);
}

TEST_F(RecordEditor, AChangedCellIsWrittenAsTypedAndAloneInItsTable) {
    TGrigliaRecord& g = *form->Griglia();
    // The body is posted as soon as its editor is left, with the list's line ends.
    Scrivi(ApriEditor(g, "CmpBlob"), "riga 3", false);
    Lascia(Altrove());
    EXPECT_THAT(Scritture(), ElementsAre("composti"));
    struct Caso {
        const char* id;
        QString scritto;
    };
    for (const Caso& c : {Caso{"Prezzo", "7,125"}, Caso{"rad_def1", "2.75"}, Caso{"rad_def2", "4"},
                          Caso{"User1", "nuovo"}, Caso{"XReale", ""}}) {
        Scrivi(ApriEditor(g, c.id), c.scritto);
        Lascia(Altrove());
    }
    ASSERT_TRUE(g.model()->setData(g.IndiceValore("Generico"), Qt::Unchecked, Qt::CheckStateRole));
    form->RecordBuffer().Post();
    EXPECT_THAT(Scritture(), ElementsAre("composti", "composti", "infcomp", "infaus"));
    // XReale was emptied: Null.
    EXPECT_THAT(Record(), ElementsAre(QByteArray("riga 1\r\nriga 2\r\nriga 3").toHex().toUpper().toStdString() +
                                      "|vecchia|0|2021-03-04 05:06:07|7.125|NULL|nuovo|2.75|4.0|S"));
    // Each update set only what changed.
    Sql("delete from scritture; create trigger s4 after update of Prezzo on infaus begin "
        "insert into scritture values ('Prezzo'); end;");
    Scrivi(ApriEditor(g, "User1"), "ancora");
    Lascia(Altrove());
    form->RecordBuffer().Post();
    EXPECT_THAT(Scritture(), ElementsAre("infaus"));
}

// Numbers emptied by the user, in a line editor and in a spin, are saved as
// Null and read back so; the columns left alone are not written.
TEST_F(RecordEditor, AnEmptiedNumberIsSavedAsNullAndStaysEmpty) {
    TGrigliaRecord& g = *form->Griglia();
    Sql("update infcomp set rad_def3 = 1.5 where Codice = 'C1';"
        "create trigger s4 after update of Prezzo on infaus begin insert into scritture values ('Prezzo'); end;"
        "create trigger s5 after update of rad_def2 on infcomp begin insert into scritture values ('rad_def2'); end;"
        "delete from scritture");
    form->RicaricaDatiComposto();
    for (const char* id : {"XReale", "rad_def1", "rad_def3"}) {
        Scrivi(ApriEditor(g, id), "");
        Lascia(Altrove());
    }
    Azione("NavRegistra")->trigger();
    EXPECT_THAT(Abilitate(), ElementsAre("NavModifica", "NavAggiorna"));
    EXPECT_THAT(Scritture(), ElementsAre("infcomp", "infaus"));
    EXPECT_THAT(Valori("select quote(i.XReale), quote(i.Prezzo), quote(ic.rad_def1), quote(ic.rad_def2), "
                       "quote(ic.rad_def3) from infaus i join infcomp ic on ic.Codice = i.Codice where i.Codice = 'C1'"),
                ElementsAre("NULL|123.456|NULL|NULL|NULL"));
    Azione("NavAggiorna")->trigger();
    for (const char* id : {"XReale", "rad_def1", "rad_def3"}) {
        EXPECT_TRUE(form->RecordBuffer().Valore(id).IsNull()) << id;
        EXPECT_EQ(g.IndiceValore(id).data().toString(), "") << id;
    }
}

// Texts emptied by the user, in a text, a default and the body's editor, are
// saved as Null, as numbers are, and read back empty.
TEST_F(RecordEditor, AnEmptiedTextIsSavedAsNullAndStaysEmpty) {
    TGrigliaRecord& g = *form->Griglia();
    Sql("update composti set Filtro = 'f' where Codice = 'C1'; update infaus set Nota = 'n' where Codice = 'C1'");
    form->RicaricaDatiComposto();
    const char* righe[] = {"DescrEstesa", "Filtro", "Nota", "User1", "CmpBlob"};
    for (const char* id : righe) {
        Scrivi(ApriEditor(g, id), "");
        Lascia(Altrove());
    }
    Azione("NavRegistra")->trigger();
    EXPECT_THAT(Valori("select quote(c.DescrEstesa), quote(c.Filtro), quote(i.Nota), quote(i.User1), quote(c.CmpBlob)"
                       " from composti c join infaus i on i.Codice = c.Codice where c.Codice = 'C1'"),
                ElementsAre("NULL|NULL|NULL|NULL|NULL"));
    Azione("NavAggiorna")->trigger();
    for (const char* id : righe) {
        EXPECT_TRUE(form->RecordBuffer().Valore(id).IsNull()) << id;
        EXPECT_EQ(g.IndiceValore(id).data().toString(), "") << id;
    }
}

// An empty number opens an empty editor; left alone, by the focus or by
// Enter, it stays empty when the record is saved.
TEST_F(RecordEditor, AnEmptyNumberLeftAloneStaysEmpty) {
    TGrigliaRecord& g = *form->Griglia();
    for (const char* id : {"rad_def2", "YReale"}) {
        QWidget* e = ApriEditor(g, id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->property("text").toString(), "") << id;
        Lascia(Altrove());
        QTest::keyClick(ApriEditor(g, id), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(g.indexWidget(g.IndiceValore(id)), nullptr) << id;
    }
    Scrivi(ApriEditor(g, "DescrEstesa"), "nuova");
    Azione("NavRegistra")->trigger();
    EXPECT_THAT(Scritture(), ElementsAre("composti"));
    EXPECT_THAT(Valori("select quote(ic.rad_def2), quote(i.YReale) from infcomp ic join infaus i on i.Codice = ic.Codice"
                       " where ic.Codice = 'C1'"),
                ElementsAre("NULL|NULL"));
    EXPECT_TRUE(form->RecordBuffer().Valore("rad_def2").IsNull());
}

// A part of a number is no number: Enter, Tab and "Salva" say so and leave
// the editor open with what was typed; leaving it says so too. Nothing else
// is ever stored.
TEST_F(RecordEditor, ATextThatIsNoNumberIsToldAndNeverStored) {
    TGrigliaRecord& g = *form->Griglia();
    const Righe prima = Record();
    struct Caso {
        const char* id;
        QString scritto;
        Qt::Key tasto;
    };
    for (const Caso& c : {Caso{"XReale", "1e", Qt::Key_Return}, Caso{"XReale", ",", Qt::Key_Enter},
                          Caso{"Prezzo", "-", Qt::Key_Tab}, Caso{"rad_def1", "1e", Qt::Key_Return},
                          Caso{"rad_def2", "-", Qt::Key_Return}, Caso{"rad_def1", ",", Qt::Key_Tab}}) {
        const std::string nome = std::string(c.id) + " " + c.scritto.toStdString();
        QWidget* e = ApriEditor(g, c.id);
        Scrivi(e, c.scritto);
        dialoghi.AttendiMessaggio("Il valore non è un numero");
        QTest::keyClick(e, c.tasto);
        QApplication::processEvents();
        EXPECT_TRUE(dialoghi.Completo()) << nome;
        ASSERT_EQ(g.indexWidget(g.IndiceValore(c.id)), e) << nome << ": the editor was closed";
        EXPECT_EQ(e->property("text").toString(), c.scritto) << nome;
        dialoghi.AttendiMessaggio("Il valore non è un numero");
        Azione("NavRegistra")->trigger();
        EXPECT_TRUE(dialoghi.Completo()) << nome;
        EXPECT_EQ(g.indexWidget(g.IndiceValore(c.id)), e) << nome;
        EXPECT_TRUE(form->RecordBuffer().InModifica()) << nome;
        Azione("NavAnnulla")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(g.indexWidget(g.IndiceValore(c.id)), nullptr) << nome;
    }
    // Left by the focus: told, and the cell keeps its value.
    Scrivi(ApriEditor(g, "XReale"), "1e");
    dialoghi.AttendiMessaggio("Il valore non è un numero");
    Lascia(Altrove());
    EXPECT_TRUE(dialoghi.Completo());
    EXPECT_EQ(form->RecordBuffer().Valore("XReale"), Variant(600.125));
    form->RecordBuffer().Post();
    EXPECT_THAT(Scritture(), IsEmpty());
    EXPECT_EQ(Record(), prima);
}

TEST_F(RecordEditor, TheBarEditsPostsCancelsAndReadsAgain) {
    QWidget* pagina = form->PagineRecord()->widget(0);
    ASSERT_NE(pagina, nullptr);
    auto* barra = pagina->findChild<QToolBar*>("BarraRecord");
    ASSERT_NE(barra, nullptr);
    std::vector<std::string> testi;
    for (QAction* a : barra->actions()) testi.push_back(a->text().toStdString());
    EXPECT_THAT(testi, ElementsAre("Aggiungi", "Modifica", "Salva", "Annulla", "Aggiorna"));
    EXPECT_THAT(Abilitate(), ElementsAre("NavModifica", "NavAggiorna"));
    // The same once the list is opened again and a code shown.
    form->ActRicaricaExecute();
    EXPECT_THAT(Abilitate(), IsEmpty());
    form->SelezionaLinguetta({{12}, true, 0});
    ASSERT_EQ(form->CodiceCorrente(), "C1");
    EXPECT_THAT(Abilitate(), ElementsAre("NavModifica", "NavAggiorna"));
    TGrigliaRecord& g = *form->Griglia();

    // Typing puts the record in editing; leaving the grid keeps the edit.
    Scrivi(ApriEditor(g, "DescrEstesa"), "nuova");
    EXPECT_THAT(Abilitate(), ElementsAre("NavRegistra", "NavAnnulla"));
    Lascia(Altrove());
    EXPECT_THAT(Abilitate(), ElementsAre("NavRegistra", "NavAnnulla"));
    EXPECT_EQ(form->RecordBuffer().Valore("DescrEstesa").AsString(), "nuova");
    // Cancel: the stored record, nothing written.
    Azione("NavAnnulla")->trigger();
    EXPECT_EQ(form->RecordBuffer().Valore("DescrEstesa").AsString(), "vecchia");
    EXPECT_EQ(g.IndiceValore("DescrEstesa").data().toString(), "vecchia");
    EXPECT_THAT(Abilitate(), ElementsAre("NavModifica", "NavAggiorna"));

    // Cancel with the cell editor still open drops what it holds.
    Scrivi(ApriEditor(g, "DescrEstesa"), "persa");
    Azione("NavAnnulla")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(g.indexWidget(g.IndiceValore("DescrEstesa")), nullptr);
    EXPECT_EQ(form->RecordBuffer().Valore("DescrEstesa").AsString(), "vecchia");
    EXPECT_THAT(Scritture(), IsEmpty());

    // Post takes in the open editor's text.
    Scrivi(ApriEditor(g, "DescrEstesa"), "registrata");
    Azione("NavRegistra")->trigger();
    EXPECT_THAT(Valori("select DescrEstesa from composti where Codice = 'C1'"), ElementsAre("registrata"));
    EXPECT_EQ(form->ModelloCodici().Righe()[0].descrizione, "registrata");
    EXPECT_THAT(Abilitate(), ElementsAre("NavModifica", "NavAggiorna"));

    // Edit then post without a change writes nothing.
    Sql("delete from scritture");
    Azione("NavModifica")->trigger();
    EXPECT_THAT(Abilitate(), ElementsAre("NavRegistra", "NavAnnulla"));
    Azione("NavRegistra")->trigger();
    EXPECT_THAT(Scritture(), IsEmpty());

    // Refresh reads the record again.
    Sql("update composti set DescrEstesa = 'da fuori' where Codice = 'C1'");
    Azione("NavAggiorna")->trigger();
    EXPECT_EQ(form->RecordBuffer().Valore("DescrEstesa").AsString(), "da fuori");

    // No record: nothing to do.
    form->MostraDatiComposto({});
    EXPECT_THAT(Abilitate(), IsEmpty());
}

TEST_F(RecordEditor, APendingEditIsPostedBeforeTheRecordGoes) {
    Scrivi(ApriEditor(*form->Griglia(), "DescrEstesa"), "prima di cambiare");
    Lascia(Altrove());
    EXPECT_THAT(Valori("select DescrEstesa from composti where Codice = 'C1'"), ElementsAre("vecchia"));
    form->VistaCodici()->selectionModel()->setCurrentIndex(
        form->ModelloCodici().index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(form->CodiceCorrente(), "C2");
    EXPECT_THAT(Valori("select DescrEstesa from composti where Codice = 'C1'"), ElementsAre("prima di cambiare"));

    // A rename carries it to the new code; reopening the list keeps it too.
    Scrivi(ApriEditor(*form->Griglia(), "DescrEstesa"), "rinominata");
    Lascia(Altrove());
    dialoghi.Attendi({DialoghiScriptati::Tipo::Input, "Inserire nuovo codice", Risposta::Ok, true, "C2R"});
    form->ActRinominaCompostoExecute();
    EXPECT_THAT(Valori("select Codice, DescrEstesa from composti where Codice like 'C2%'"), ElementsAre("C2R|rinominata"));
    ASSERT_EQ(form->CodiceCorrente(), "C2R");
    Scrivi(ApriEditor(*form->Griglia(), "DescrEstesa"), "prima di riaprire");
    Lascia(Altrove());
    form->ActRicaricaExecute();
    EXPECT_THAT(Valori("select DescrEstesa from composti where Codice = 'C2R'"), ElementsAre("prima di riaprire"));
    EXPECT_TRUE(dialoghi.Completo());

    // Closing the window, even with the cell editor still open, keeps it too.
    form->SelezionaLinguetta({{12}, true, 0});
    ASSERT_EQ(form->CodiceCorrente(), "C1");
    Scrivi(ApriEditor(*form->Griglia(), "DescrEstesa"), "prima di chiudere");
    form->close();
    EXPECT_THAT(Valori("select DescrEstesa from composti where Codice = 'C1'"), ElementsAre("prima di chiudere"));
}

// A part of a save the list refuses is told once; then the record and its row
// in the codes list show what the list holds: the other table's change
// written, the refused one gone.
TEST_F(RecordEditor, WhatTheListRefusesIsToldAndTheRecordShowsTheListAgain) {
    struct Caso {
        const char* bloccata;
        const char* lista;  // DescrEstesa|User1 in the list afterwards
    };
    TGrigliaRecord& g = *form->Griglia();
    for (const Caso& c : {Caso{"composti", "vecchia|scritto"}, Caso{"infaus", "scritta|utente"}}) {
        SCOPED_TRACE(c.bloccata);
        Sql(std::string("update composti set DescrEstesa = 'vecchia' where Codice = 'C1';"
                        "update infaus set User1 = 'utente' where Codice = 'C1';") +
            "create trigger blocca before update on " + c.bloccata + " begin select raise(abort, 'bloccato'); end");
        form->RicaricaDatiComposto();
        Scrivi(ApriEditor(g, "DescrEstesa"), "scritta");
        Lascia(Altrove());
        Scrivi(ApriEditor(g, "User1"), "scritto");
        Lascia(Altrove());
        dialoghi.AttendiMessaggio("bloccato");
        Azione("NavRegistra")->trigger();
        QApplication::processEvents();
        EXPECT_THAT(Valori("select c.DescrEstesa, i.User1 from composti c join infaus i on i.Codice = c.Codice"
                           " where c.Codice = 'C1'"),
                    ElementsAre(c.lista));
        const TTabellaRecord& r = form->RecordBuffer();
        EXPECT_FALSE(r.InModifica());
        EXPECT_EQ(r.Valore("DescrEstesa").AsString() + "|" + r.Valore("User1").AsString(), c.lista);
        EXPECT_EQ(g.IndiceValore("DescrEstesa").data().toString().toStdString() + "|" +
                      g.IndiceValore("User1").data().toString().toStdString(),
                  c.lista);
        EXPECT_EQ(form->ModelloCodici().Righe()[0].descrizione + "|" + r.Valore("User1").AsString(), c.lista);
        Sql("drop trigger blocca");
    }
    EXPECT_TRUE(dialoghi.Completo()) << (dialoghi.Inattese().empty() ? "" : dialoghi.Inattese().front());
}

// The bar's texts go through the window's translator.
TEST_F(RecordEditor, TheBarFollowsTheInterfaceLanguage) {
    test::ImpostaCartellaLingue(cartella);
    auto lingua = [this](const char* codice) {
        std::ofstream(cartella + "host.ini") << "[Translate]\nLanguage=" << codice << "\n";
        LiberaTraduttore();
    };
    struct Ripristino {
        std::function<void()> f;
        ~Ripristino() { f(); }
    } ripristino{[&] {
        lingua("");
        test::ImpostaCartellaLingue("");
    }};
    EseguiSql(cartella + "SorviLang.sqlite",
              "CREATE TABLE lingue (cod_lingua TEXT, pos_lingua INTEGER);"
              "INSERT INTO lingue VALUES ('it', 1), ('en', 2);"
              "CREATE TABLE righe_msg (cod_msg TEXT, msg_1 TEXT, msg_2 TEXT);"
              "INSERT INTO righe_msg VALUES ('FormEdit.Annulla', 'Annulla', 'Cancel'),"
              " ('FormEdit.Salva', 'Salva', 'Post');");
    lingua("en");
    form->hide();
    form->show();
    EXPECT_EQ(Azione("NavAnnulla")->text(), "Cancel");
    EXPECT_EQ(Azione("NavRegistra")->text(), "Post");
    EXPECT_EQ(Azione("NavAggiorna")->text(), "Aggiorna") << "no translation: as it stands";
}

// ---- The codes list ----------------------------------------------------------------------------------

using ListaCodiciEditor = EditorAperto;

TEST_F(ListaCodiciEditor, EditAttributesKeepsTheSelectedCodes) {
    form->SelezionaRighe({0, 1});
    ASSERT_THAT(form->CodiciSelezionati(), ElementsAre("C1", "C2"));
    // The dialog adds an attribute.
    form->ApriDialogoAttributi = [this] { Sql("insert into attributi (Codice, Descrizione) values ('N', 'nuovo')"); };
    form->ActEditAttributiExecute();
    EXPECT_THAT(form->CodiciSelezionati(), ElementsAre("C1", "C2"));
    EXPECT_EQ(form->VistaCodici()->selectionModel()->currentIndex().row(), 0);
    EXPECT_EQ(form->CodiceCorrente(), "C1");
    ASSERT_NE(form->Attributi(), nullptr);
    EXPECT_NE(form->Attributi()->ItemByCode("N"), nullptr);
}

// Ctrl+clicks as the user makes them: the record shown is always that of a
// code that is both selected and current.
TEST_F(ListaCodiciEditor, TheRecordShownIsOfTheCurrentCodeOnlyWhileSelected) {
    QTableView* v = form->VistaCodici();
    auto clic = [v](int riga) {
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          v->visualRect(v->model()->index(riga, 0)).center());
    };
    clic(1);
    ASSERT_THAT(form->CodiciSelezionati(), ElementsAre("C1", "C2"));
    EXPECT_EQ(form->CodiceCorrente(), "C2");
    // C1 unselected (though current): the record stays C2's.
    clic(0);
    ASSERT_THAT(form->CodiciSelezionati(), ElementsAre("C2"));
    EXPECT_EQ(form->CodiceCorrente(), "C2");
    // Selected again: now it is shown.
    clic(0);
    ASSERT_THAT(form->CodiciSelezionati(), ElementsAre("C1", "C2"));
    EXPECT_EQ(form->CodiceCorrente(), "C1");
}

// Codes dragged to another place stay selected, and the one whose record is
// shown stays the current one, wherever it is among them.
TEST_F(ListaCodiciEditor, DroppedCodesKeepTheRecordShownCurrent) {
    Sql("insert into legami (Codice, Modello, CodCaratt, CodValori) values ('C3', '_', 1, 12)");
    form->AggiornaListaCodici({});
    QTableView* v = form->VistaCodici();
    auto clic = [v](int riga, Qt::KeyboardModifiers tasti) {
        QTest::mouseClick(v->viewport(), Qt::LeftButton, tasti, v->visualRect(v->model()->index(riga, 0)).center());
    };
    clic(1, {});
    clic(2, Qt::ControlModifier);
    ASSERT_THAT(form->CodiciSelezionati(), ElementsAre("C2", "C3"));
    ASSERT_EQ(form->CodiceCorrente(), "C3");
    // The drop of the two before the first code, as the view hands it over.
    TModelloCodici& m = form->ModelloCodici();
    const std::unique_ptr<QMimeData> dati(m.mimeData({m.index(1, 0), m.index(2, 0)}));
    m.dropMimeData(dati.get(), Qt::MoveAction, -1, 0, m.index(0, 0));
    EXPECT_THAT(form->CodiciSelezionati(), ElementsAre("C2", "C3"));
    EXPECT_EQ(m.Righe()[0].codice, "C2");
    EXPECT_TRUE(form->AzioneSalvaOrdinamento()->isEnabled());
    EXPECT_EQ(form->CodiceCorrente(), "C3");
    EXPECT_EQ(v->selectionModel()->currentIndex().row(), 1);
}

}  // namespace
}  // namespace sorvi::prova
