/*
 * Runs the codes list's writes to a list's tables, such as compounds, their links, info rows, body
 * text and tab order, on one shared connection. Each operation builds Istruzione statements with
 * named, typed parameters and runs them through one Esegui. Multi-step writes open a
 * TransazioneConnessione and call Conferma only after every step has succeeded. An early return or
 * exception leaves the transaction unconfirmed. EliminaComposto, Trasferisci and SalvaOrdinamento
 * catch exceptions, show their text and answer failure.
 */
#include "ui/editor/OperazioniComposti.h"

#include <set>

#include "foundation/Host.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/OrdineCodici.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"

namespace sorvi::editor {

namespace {

// A source code only has to be non-empty and within the length limit; destinations are checked
// with CodiceValido instead.
bool LunghezzaValida(const std::string& c) { return !c.empty() && CodiceEntroLimite(c); }

}  // namespace

bool TOperazioniComposti::Esegui(const Istruzione& ist, bool conMessaggio) {
    std::unique_ptr<TBraskQuery2> q = db_.GetQuery();
    if (!q) return false;
    q->SQL()->SetText(ist.sql);
    // Parameters are bound by name with their stated field type, unlike the positional helpers of
    // ListinoEditor.
    for (const auto& p : ist.parametri) q->SetParamByName(p.nome, p.valore, p.tipo);
    return q->EseguiSQL(conMessaggio);
}

bool TOperazioniComposti::Esegui(const std::vector<Istruzione>& piano) {
    bool tutto = true;
    // Esegui is called before the &&, so every statement still runs after one has failed.
    for (const Istruzione& i : piano) tutto = Esegui(i) && tutto;
    return tutto;
}

bool TOperazioniComposti::HaRighe(const std::string& sql, const std::string& codice) {
    std::unique_ptr<TBraskQuery2> q = db_.GetQuery();
    // No query object counts as no rows.
    if (!q) return false;
    q->SQL()->SetText(sql);
    q->SetParamByName("Codice", Variant(codice), ftString);
    q->Open();
    return !q->isEmpty();
}

bool TOperazioniComposti::Esiste(const std::string& codice) {
    return HaRighe("select Codice from composti where Codice = :Codice", codice);
}

EsitoComposto TOperazioniComposti::CreaCompostoVuoto(const std::string& codice,
                                                     const std::vector<std::int32_t>& percorso) {
    // Both checks come before the transaction opens, so a refused code writes nothing.
    if (!CodiceValido(codice)) return EsitoComposto::NonValido;
    if (Esiste(codice)) return EsitoComposto::GiaPresente;
    TransazioneConnessione t(db_);
    Istruzione ins;
    // DataCreazione exists only from VersioneDataCreazione on, so both the column list and the
    // parameter depend on the version.
    const bool conData = versione_ >= VersioneDataCreazione;
    ins.sql = std::string("insert into composti (Codice, Modello") + (conData ? ", DataCreazione" : "") +
              ") values (:Codice, '_' " + (conData ? ", :DataCreazione" : "") + ")";
    ins.parametri.push_back({"Codice", Variant(codice), ftString});
    if (conData) ins.parametri.push_back({"DataCreazione", Variant(OraSenzaMillisecondi()), ftDateTime});
    if (!Esegui(ins)) return EsitoComposto::Errore;
    // Nearest value first, as the tree is walked upwards.
    for (auto it = percorso.rbegin(); it != percorso.rend(); ++it) {
        // Each path value becomes one legami row, taking its characteristic and code from the
        // prefixed valori table; the value is an integer put into the text directly.
        Istruzione l{"insert into " + prefisso_ + "legami (Codice, Modello, CodCaratt, CodValori) select :Codice, '_', "
                     "Caratt, Codice from " + prefisso_ + "valori where Codice = " + std::to_string(*it),
                     {{"Codice", Variant(codice), ftString}}};
        // Returning before Conferma leaves the compound row and any links already added
        // unconfirmed.
        if (!Esegui(l)) return EsitoComposto::Errore;
    }
    t.Conferma();
    return EsitoComposto::Fatto;
}

bool TOperazioniComposti::EliminaRighe(const std::string& codice) {
    for (const std::string& tabella : TabelleComposto(versione_, prefissoAux_)) {
        // Each delete is logged before it runs, and the first failure stops the rest.
        LogHost("  eseguiQuery :delete from " + tabella + " where Codice = :Codice");
        if (!Esegui({"delete from " + tabella + " where Codice = :Codice", {{"Codice", Variant(codice), ftString}}}))
            return false;
    }
    return true;
}

bool TOperazioniComposti::EliminaComposto(const std::string& codice) {
    try {
        TransazioneConnessione t(db_);
        // Runs every table's delete inside one transaction, so a failure part way leaves nothing
        // confirmed.
        if (!EliminaRighe(codice)) return false;
        t.Conferma();
        return true;
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return false;
    }
}

bool TOperazioniComposti::CopiaRighe(const std::string& tabella, const std::string& S, const std::string& D) {
    std::unique_ptr<TBraskQuery2> a = db_.GetQuery();
    std::unique_ptr<TBraskQuery2> b = db_.GetQuery();
    if (!a || !b) return false;
    a->SQL()->SetText("select * from " + tabella + " where Codice = :Codice");
    a->SetParamByName("Codice", Variant(S), ftString);
    a->Open();
    // Both queries read the same table, so field c of one matches field c of the other when values
    // are copied.
    b->SQL()->SetText("select * from " + tabella + " where Codice = :Codice");
    b->SetParamByName("Codice", Variant(D), ftString);
    b->Open();
    TDataSet* da = a->DataSet();
    for (a->First(); !a->Eof(); a->Next()) {
        b->Append();
        for (int c = 0; c < da->FieldCount(); ++c) {
            const TCampo* f = da->Field(c);
            Variant v = f->Value();
            // The code column is found case-insensitively and gets the destination code;
            // DataCreazione matches exactly and gets the current time.
            if (Minuscolo(f->FieldName()) == "codice") v = Variant(D);
            else if (f->FieldName() == "DataCreazione") v = Variant(OraSenzaMillisecondi());
            b->DataSet()->Field(c)->SetValue(v);
        }
        b->Post();
    }
    // Answers true whenever both queries were obtained; a failing Post can only show up as an
    // exception, which Trasferisci catches.
    return true;
}

EsitoComposto TOperazioniComposti::Trasferisci(const std::string& S, const std::string& D, bool eliminaSorgente) {
    if (!LunghezzaValida(S) || !CodiceValido(D)) return EsitoComposto::NonValido;
    if (Esiste(D)) return EsitoComposto::GiaPresente;
    try {
        TransazioneConnessione t(db_);
        // Leftovers of D in the other tables would clash with the copies.
        if (!EliminaRighe(D)) return EsitoComposto::Errore;
        std::vector<std::string> tabelle = TabelleComposto(versione_, prefissoAux_);
        tabelle.insert(tabelle.begin(), tabelle.back());  // composti first
        tabelle.pop_back();
        for (const std::string& tab : tabelle)
            if (!CopiaRighe(tab, S, D)) return EsitoComposto::Errore;
        // For a rename the source goes only after every copy succeeded, so a failed copy keeps S
        // whole.
        if (eliminaSorgente && !EliminaRighe(S)) return EsitoComposto::Errore;
        t.Conferma();
        return EsitoComposto::Fatto;
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return EsitoComposto::Errore;
    }
}

bool TOperazioniComposti::IsCompostoOggetto(const std::string& codice) {
    return HaRighe("select NomeOggetto from oggetti where Codice = :Codice and NomeOggetto='P4S'", codice);
}

void TOperazioniComposti::AssicuraRigheInfo(const std::string& codice) {
    // Each table is checked on its own, so an existing infaus row does not stop a missing infcomp
    // row from being added.
    for (const std::string tabella : {"infaus", "infcomp"})
        if (!HaRighe("select Codice from " + tabella + " where Codice = :Codice", codice))
            Esegui({"insert into " + tabella + " (Codice, Modello) values (:Codice, '_')",
                    {{"Codice", Variant(codice), ftString}}});
}

bool TOperazioniComposti::SalvaCorpo(const std::vector<std::string>& codici, const std::string& testo) {
    bool tutto = true;
    for (const std::string& c : codici)
        tutto = Esegui({"update composti set CmpBlob=:Testo where Codice =:Codice",
                        {{"Testo", Variant(testo), ftMemo}, {"Codice", Variant(c), ftString}}}) &&
                tutto;
    return tutto;
}

bool TOperazioniComposti::EliminaOrdinamento(const std::vector<std::int32_t>& percorso) {
    if (percorso.empty()) return false;
    const ChiaveOrdinamento k = ChiaveOrdineCodici(percorso, versione_);
    // The where clause comes from the tab's key, so only that tab's stored order is deleted.
    return Esegui({"delete from " + prefisso_ + "OrdineCodici where " + CondizioneOrdineCodici(k, ""), {}});
}

bool TOperazioniComposti::SalvaOrdinamento(const std::vector<std::int32_t>& percorso,
                                           const std::vector<std::string>& codici) {
    if (percorso.empty()) return false;
    const ChiaveOrdinamento k = ChiaveOrdineCodici(percorso, versione_);
    try {
        TransazioneConnessione t(db_);
        if (!EliminaOrdinamento(percorso)) return false;
        std::string colonne = "ValPri, ValSec, Codice, Ordine", valori = ":ValPri, :ValSec, :Codice, :Ordine";
        // A key marked percorsoIntero stores the whole path, adding columns Val2 to Val9 filled
        // from k.Val[0] to k.Val[7].
        if (k.percorsoIntero)
            for (int i = 2; i <= 9; ++i) {
                colonne += ", Val" + std::to_string(i);
                valori += ", :Val" + std::to_string(i);
            }
        std::set<std::string> visti;
        int posizione = 0;
        for (const std::string& c : codici) {
            // The position advances before the repeat check, so a skipped repeat leaves a gap:
            // {A,B,A,C} stores A 1, B 2, C 4.
            ++posizione;
            if (!visti.insert(c).second) continue;
            Istruzione ins{"insert into " + prefisso_ + "OrdineCodici (" + colonne + ") values (" + valori + ")",
                           {{"ValPri", Variant(k.ValPri), ftInteger},
                            {"ValSec", Variant(k.ValSec), ftInteger},
                            {"Codice", Variant(c), ftString},
                            {"Ordine", Variant(posizione), ftInteger}}};
            if (k.percorsoIntero)
                for (int i = 2; i <= 9; ++i)
                    ins.parametri.push_back({"Val" + std::to_string(i), Variant(k.Val[static_cast<std::size_t>(i - 2)]),
                                             ftInteger});
            // The first failing insert returns before Conferma, so the delete above is not
            // confirmed either.
            if (!Esegui(ins)) return false;
        }
        t.Conferma();
        return true;
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return false;
    }
}

}  // namespace sorvi::editor
