/*
 * Shows the guided import/export window modally once PuoMostrare allows it, gives it the list's
 * connection and answers true when it closes; a thrown failure is logged instead.
 */
#include "ui/guidata/ImportazioneGuidata.h"

#include <exception>

#include "foundation/Host.h"
#include "platform/Dialoghi.h"
#include "ui/DialoghiQt.h"
#include "ui/guidata/FormParz.h"

namespace sorvi {

bool MostraImportazioneGuidata(const std::string& conn, QWidget* padre) {
    try {
        if (!PuoMostrare("Importazione/Esportazione Guidata")) return false;
        TFormParz form(padre);
        form.SettaConnString(conn);
        form.exec();
        return true;
    } catch (const std::exception& e) {
        // Logged rather than rethrown, so the caller only ever sees false.
        LogHost(std::string("Importazione/Esportazione Guidata: ") + e.what());
        return false;
    }
}

}  // namespace sorvi
