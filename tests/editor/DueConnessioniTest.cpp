// The editor and the guided window each hold a connection to the same list:
// what one changes in the list's structure, the other's statements see.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/Avanzamento.h"
#include "foundation/UnitQrListino.h"
#include "tests/support/ModNBFixture.h"
#include "ui/editor/OperazioniComposti.h"
#include "ui/guidata/FormParzLogica.h"

namespace sorvi::prova {
namespace {

using editor::EsitoComposto;
using editor::TOperazioniComposti;

class DueConnessioni : public ModNBTest {};

TEST_F(DueConnessioni, ARenameAfterTheGuidedUpgradeKeepsTheNewInfoColumns) {
    NuovaLista(21);
    for (const char* c : {"rad_misure", "rad_def1", "rad_def2", "rad_def3", "BitMapHtml"})
        Sql(std::string("alter table infcomp drop column ") + c);
    Sql("insert into composti (Codice, Modello, DescrEstesa) values ('X', '_', 'Tavolo');"
        "insert into infcomp (Codice, Modello, Azioni) values ('X', '_', 'S')");

    // The editor's connection has read the list before the upgrade.
    TBraskConnection editor;
    editor.SetConnectionString(Connessione());
    ASSERT_TRUE(editor.ConnettiConProvider());
    TOperazioniComposti operazioni(editor, 21, "");
    ASSERT_EQ(operazioni.RinominaComposto("X", "Y"), EsitoComposto::Fatto);

    // The guided window upgrades the list on its own connection and the new
    // columns are filled.
    {
        TLogicaParz guidata(AvanzamentoMuto());
        guidata.apriDocumento = [](const std::string&) { return true; };
        ASSERT_TRUE(guidata.SettaConnString(Connessione()));
        dialoghi_.AttendiMessaggio("Procedere con l'aggiornamento?", Risposta::Si);
        dialoghi_.AttendiMessaggio("Aggiornamento Completato alla versione 23");
        std::string msg;
        ASSERT_TRUE(guidata.AggiornaStruttura(true, msg).Riuscito()) << msg;
    }
    Sql("update infcomp set rad_misure = '10x20', rad_def1 = 1.5, BitMapHtml = x'0102' where Codice = 'Y'");

    EXPECT_EQ(operazioni.RinominaComposto("Y", "Z"), EsitoComposto::Fatto);
    EXPECT_THAT(Valori("select Azioni || '|' || rad_misure || '|' || rad_def1 || '|' || hex(BitMapHtml) from infcomp"),
                ::testing::ElementsAre("S|10x20|1.5|0102"));
    EXPECT_THAT(Valori("select Codice from infcomp"), ::testing::ElementsAre("Z"));
    EXPECT_TRUE(dialoghi_.Completo());
}

}  // namespace
}  // namespace sorvi::prova
