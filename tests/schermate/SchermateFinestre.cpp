// The boxes a user meets beside the windows: a message quoting a long code
// and a long path, and the input box of "Crea Composto vuoto".
#include <QInputDialog>
#include <QMessageBox>
#include <string>

#include "tests/schermate/Schermate.h"
#include "ui/DialoghiQt.h"

namespace sorvi::schermate {
namespace {

QWidget* MessaggioCodiceLungo() {
    const std::string codice = "ARMADIO-" + std::string(110, 'L') + "-2400";
    return CasellaMessaggio("",
                            "Errore su record " + codice + "\nImpossibile scrivere il file /home/utente/listini/" +
                                std::string(60, 'x') + "/esportazioni/" + codice + ".txt",
                            IconaDialogo::Errore, Pulsanti::Ok, nullptr)
        .release();
}
SORVI_SCHERMATA("messaggio_codice_lungo", MessaggioCodiceLungo);

QWidget* InputCreaComposto() {
    return CasellaInput("Crea Composto vuoto", "Inserire nuovo codice", "", nullptr).release();
}
SORVI_SCHERMATA("input_crea_composto", InputCreaComposto);

}  // namespace
}  // namespace sorvi::schermate
