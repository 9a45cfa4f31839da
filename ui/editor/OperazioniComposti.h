// What the codes list does to a list, without widgets: creating, copying,
// renaming and deleting whole compounds, the order of a tab's codes, the
// missing info rows and the body of the selected codes. Every write that
// must not stop half done runs in one transaction on the editor's connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/editor/QueryComposto.h"

namespace sorvi {
class TBraskConnection;
}

namespace sorvi::editor {

enum class EsitoComposto { Fatto, NonValido, GiaPresente, Errore };

class TOperazioniComposti {
public:
    // db stays the caller's; prefisso is the active list's table prefix,
    // prefissoAux the auxiliary tree's (empty without one): a whole compound
    // lives in both trees, whichever is active.
    TOperazioniComposti(TBraskConnection& db, int versione, std::string prefisso, std::string prefissoAux = {})
        : db_(db), versione_(versione), prefisso_(std::move(prefisso)), prefissoAux_(std::move(prefissoAux)) {}

    // Whether composti holds the code.
    bool Esiste(const std::string& codice);
    // A new compound row (Modello "_", DataCreazione from version 13) labelled
    // with every value of percorso, in one transaction. An invalid code, or
    // one that exists, changes nothing.
    EsitoComposto CreaCompostoVuoto(const std::string& codice, const std::vector<std::int32_t>& percorso);
    // Copies every row of the whole compound S under D (the tables of
    // TabelleComposto, the auxiliary tree's included; attributi left alone),
    // in one transaction. Refused
    // when either code is empty or past the limit of code lengths
    // (LimiteCodice.h) or D is not valid (NonValido), or D exists (GiaPresente).
    EsitoComposto CopiaComposto(const std::string& S, const std::string& D) { return Trasferisci(S, D, false); }
    // Deletes the whole compound from every table of TabelleComposto (the
    // auxiliary tree's included) in one transaction; a failure rolls back
    // and shows its message.
    bool EliminaComposto(const std::string& codice);
    // Copy then delete, in one transaction.
    EsitoComposto RinominaComposto(const std::string& S, const std::string& D) { return Trasferisci(S, D, true); }
    // Whether the compound is an object of the product Ogivo.
    bool IsCompostoOggetto(const std::string& codice);
    // Creates the code's missing infaus and infcomp rows (Modello "_").
    void AssicuraRigheInfo(const std::string& codice);
    // Writes the body text into CmpBlob of each code.
    bool SalvaCorpo(const std::vector<std::string>& codici, const std::string& testo);
    // Runs the statements of a write-back plan, each with its message on
    // failure; false when one failed (the others still run).
    bool Esegui(const std::vector<Istruzione>& piano);

    // Replaces the stored order of the tab of percorso by the order of
    // codici (a repeated code counts once), in one transaction.
    bool SalvaOrdinamento(const std::vector<std::int32_t>& percorso, const std::vector<std::string>& codici);
    // Deletes the stored order of the tab of percorso.
    bool EliminaOrdinamento(const std::vector<std::int32_t>& percorso);

private:
    EsitoComposto Trasferisci(const std::string& S, const std::string& D, bool eliminaSorgente);
    bool Esegui(const Istruzione& i, bool conMessaggio = true);
    // Whether sql, with parameter :Codice bound, gives a row.
    bool HaRighe(const std::string& sql, const std::string& codice);
    bool CopiaRighe(const std::string& tabella, const std::string& S, const std::string& D);
    bool EliminaRighe(const std::string& codice);

    TBraskConnection& db_;
    int versione_;
    std::string prefisso_;
    std::string prefissoAux_;
};

}  // namespace sorvi::editor
