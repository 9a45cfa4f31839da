// The record page of the editor offscreen: the codes list's selection across
// "Edit attributi".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTableView>

#include "EditorFixture.h"
#include "foundation/UAttributi.h"
#include "ui/editor/ListaCodici.h"

namespace sorvi::prova {
namespace {

using namespace sorvi::editor;
using ::testing::ElementsAre;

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

}  // namespace
}  // namespace sorvi::prova
