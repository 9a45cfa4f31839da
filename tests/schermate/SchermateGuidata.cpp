// The guided import and export window, one picture per page, on a small list
// made by the program's own structure script in a private folder.
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/StrutturaListino.h"
#include "tests/schermate/Schermate.h"
#include "ui/guidata/FormParz.h"

namespace sorvi::schermate {
namespace {

// The list's connection string; the list and its folder live for the run.
const std::string& ListaGuidata() {
    struct Lista {
        std::string cartella, connessione;
        Lista() {
            char modello[] = "/tmp/sorvi-schermate-XXXXXX";
            if (const char* c = mkdtemp(modello)) cartella = c;
            const std::string file = cartella + "/listino.sqlite";
            CreaListinoSQLite(file, false);
            connessione = "Provider=sqlite;Database=" + file;
        }
        ~Lista() {
            std::error_code ec;
            if (!cartella.empty()) std::filesystem::remove_all(cartella, ec);
        }
    };
    static const Lista lista;
    return lista.connessione;
}

// The window on page pagina.
QWidget* Pagina(int pagina) {
    auto* f = new TFormParz();
    f->SettaConnString(ListaGuidata());
    f->PageControl->setCurrentIndex(pagina);
    return f;
}

SORVI_SCHERMATA("guidata_esporta", [] { return Pagina(0); });
SORVI_SCHERMATA("guidata_importa", [] { return Pagina(1); });
SORVI_SCHERMATA("guidata_cambia_dati", [] { return Pagina(2); });
SORVI_SCHERMATA("guidata_massivo", [] { return Pagina(3); });
SORVI_SCHERMATA("guidata_excel", [] { return Pagina(4); });
SORVI_SCHERMATA("guidata_struttura", [] { return Pagina(5); });
SORVI_SCHERMATA("guidata_generici", [] { return Pagina(6); });
SORVI_SCHERMATA("guidata_immagini_versione", [] { return Pagina(7); });
SORVI_SCHERMATA("guidata_html", [] { return Pagina(8); });

}  // namespace
}  // namespace sorvi::schermate
