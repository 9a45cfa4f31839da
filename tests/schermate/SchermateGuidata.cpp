// The guided import and export window, one picture per page, on a small list
// made by the program's own structure script in a private folder.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// The Excel page after a workbook it could not read: the total says so.
SORVI_SCHERMATA("guidata_excel_rifiutata", [] {
    auto* f = static_cast<TFormParz*>(Pagina(4));
    const std::string file = ListaGuidata().substr(ListaGuidata().rfind('=') + 1) + ".xlsx";
    std::ofstream(file, std::ios::binary) << "PK\x03\x04 non un archivio";
    f->edNameFileExcel->setText(QString::fromStdString(file));
    f->show();  // showing empties the totals: the import runs after it
    f->btImpExcel->click();
    return static_cast<QWidget*>(f);
});
SORVI_SCHERMATA("guidata_struttura", [] { return Pagina(5); });
SORVI_SCHERMATA("guidata_generici", [] { return Pagina(6); });
SORVI_SCHERMATA("guidata_immagini_versione", [] { return Pagina(7); });
SORVI_SCHERMATA("guidata_html", [] { return Pagina(8); });

}  // namespace
}  // namespace sorvi::schermate
