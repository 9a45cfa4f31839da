// Bodies fetched from the host and the article library commands.
#include "ui/editor/PrelievoComposti.h"

#include <filesystem>
#include <memory>

#include "browser/CatturaComposti.h"
#include "browser/ConfineHost.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "platform/CartellaTemp.h"
#include "platform/CodePage.h"
#include "ui/editor/FileEditor.h"
#include "ui/editor/ImmaginiEditor.h"

namespace fs = std::filesystem;

namespace sorvi {

namespace {

// Translates the text under the "FormEdit" section.
std::string Form(const std::string& testo) { return TraduciTesto("FormEdit", testo); }

// These messages are shared by the fetch commands to report their outcome.
void Successo() { Messaggio(Form("Creazione avvenuta con successo")); }
void Fallita() { Messaggio(Form("Creazione fallita")); }

// The answer file as UTF-8 (the host writes Windows-1252); nullopt, after the
// message, when it cannot be read.
std::optional<std::string> LeggiRisposta(const std::string& file) {
    try {
        return AnsiToUtf8(LeggiFileIntero(file));
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return std::nullopt;
    }
}

// The error_code overload never throws: a missing file or a failed removal is simply ignored.
void Rimuovi(const std::string& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

// Returns CodiceNonValido for an empty code or one containing a quote. It returns ErroreComandi
// when rec_cmp exits non-zero and FileMancante when no answer file appears. testo is written only
// on Fatto. Exceptions from reading the file propagate; PrelevaComposto catches them.
EsitoRecCmp RecCmp(const std::string& codice, std::string& testo) {
    // The code crosses the host's command line between double quotes.
    if (codice.empty() || codice.find('"') != std::string::npos) return EsitoRecCmp::CodiceNonValido;
    const std::string file = CartellaTemp() + FileScriptCattura;
    // Removing the old file first means a file left by an earlier run cannot pass the existence
    // check as this run's answer.
    Rimuovi(file);
    if (EseguiComando("rec_cmp \"" + FileAlHost(file) + "\" \"" + codice + "\"") != 0) return EsitoRecCmp::ErroreComandi;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return EsitoRecCmp::FileMancante;
    testo = AnsiToUtf8(LeggiFileIntero(file));
    return EsitoRecCmp::Fatto;
}

// Drops every 'E' and 'G' and falls back to "S" when nothing remains. For example, "XEGY" gives
// "XY", "EG" gives "" and so "S", and "" gives "S".
std::string AzioniComposto(const std::string& azioni) {
    std::string r;
    for (char c : azioni)
        if (c != 'E' && c != 'G') r += c;
    return r.empty() ? "S" : r;
}

std::string TitoloPrelievoCompleto(bool immaginePelmor) {
    return immaginePelmor ? "Prelievo Composto Completo (Pelmor)" : "Prelievo Composto Completo (Fulgo)";
}

TPrelievoComposti::TPrelievoComposti(TDMMain& dm, TImmaginiEditor& immagini, const TLingue& lingue)
    : dm_(dm), immagini_(immagini), lingue_(lingue) {}

// Flips the source and returns the menu title matching the new setting.
std::string TPrelievoComposti::CambiaTipoImmagine() {
    PrelievoImmaginePelmor = !PrelievoImmaginePelmor;
    return TitoloPrelievoCompleto(PrelievoImmaginePelmor);
}

void TPrelievoComposti::Cambiato(const std::string& codice) {
    if (OnRecordCambiato) OnRecordCambiato(codice);
}

// A missing connection or an empty code fail without a message; these are checked before the
// others. 0 or 1 selected pass, more than one is refused with a message, and a code with a quote
// is refused as well.
bool TPrelievoComposti::PuoPrelevare(const std::string& codice, int selezionati) const {
    if (!dm_.GetDatabase().Connected() || codice.empty()) return false;
    if (selezionati > 1) {
        Messaggio(Form("Impossibile prelevare") + "\r\n" + Form("Ci sono più composti selezionati sulla griglia!"));
        return false;
    }
    if (codice.find('"') != std::string::npos) {
        Messaggio(Form("Impossibile creare il composto") + "\r\n" + ErroreCodiceNonValido);
        return false;
    }
    return true;
}

std::string TPrelievoComposti::AzioniAttuali(const std::string& codice) {
    std::unique_ptr<TBraskQuery2> q;
    // An empty string is returned when the query cannot be prepared, the same as empty stored
    // actions.
    if (!dm_.preparaQueryDaLiberare("select Azioni from infcomp where Codice = :Codice", {codice}, q)) return {};
    return q->GetFieldValue("Azioni").AsString();
}

bool TPrelievoComposti::ScriviCorpo(const std::string& codice, const std::string& corpo, const std::string& azioni) {
    // Conferma is reached only when the blob update and the infcomp write both succeed; Cambiato
    // is notified only after it.
    TransazioneConnessione t(dm_.GetDatabase());
    if (!dm_.eseguiQuery("update composti set CmpBlob = :CmpBlob where Codice = :Codice", {corpo, codice}))
        return false;
    std::unique_ptr<TBraskQuery2> q;
    // A true result is taken as the infcomp row existing, choosing update over an insert with
    // Modello '_'. The select's query is released before that write.
    const bool riga = dm_.preparaQueryDaLiberare("select Codice from infcomp where Codice = :Codice", {codice}, q);
    q.reset();
    const bool fatto =
        riga ? dm_.eseguiQuery("update infcomp set Azioni = :Azioni where Codice = :Codice", {azioni, codice})
             : dm_.eseguiQuery("insert into infcomp (Codice, Modello, Azioni) values (:Codice, '_', :Azioni)",
                               {codice, azioni});
    if (!fatto) return false;
    t.Conferma();
    Cambiato(codice);
    return true;
}

// After the checks, runs the host's OnCmpStore; its result is not checked, and RecCmp's outcome
// decides. Actions come from the current element's text variable CMP2_AZIONI, or else from the
// stored ones, and then pass through AzioniComposto. For example, no host value with stored "EGS"
// is written as "S".
bool TPrelievoComposti::PrelevaComposto(const std::string& codice, int selezionati) {
    if (!PuoPrelevare(codice, selezionati)) return false;
    const std::string titolo = Form("Impossibile creare il composto") + "\r\n";
    if (!UnSoloTopLevel()) {
        Messaggio(titolo + Form("Su Pelmor deve esserci un solo top-level!"));
        return false;
    }
    EseguiComando("esegui OnCmpStore");
    std::string corpo;
    EsitoRecCmp esito;
    try {
        esito = RecCmp(codice, corpo);
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return false;
    }
    if (esito == EsitoRecCmp::ErroreComandi) {
        Messaggio(titolo + Form("Pelmor ha segnalato un errore sui comandi"));
        return false;
    }
    if (esito != EsitoRecCmp::Fatto) {
        Fallita();
        return false;
    }
    std::string azioni;
    if (Struttura* corrente = ElementoCorrente()) {
        const ValoreHost v = TrovaVariabileElemento(corrente, "CMP2_AZIONI", TipoVarTesto);
        if (const auto* testo = std::get_if<std::string>(&v)) azioni = *testo;
    }
    if (azioni.empty()) azioni = AzioniAttuali(codice);
    if (!ScriviCorpo(codice, corpo, AzioniComposto(azioni))) return false;
    Successo();
    return true;
}

bool TPrelievoComposti::PrelevaPreconfigurato(const std::string& codice, int selezionati) {
    if (!PuoPrelevare(codice, selezionati)) return false;
    // The host's OnPcfStore runs first, then the template file is read from the host variable; a
    // missing variable gives an empty name and the message.
    LanciaEvento("OnPcfStore");
    // The template is a file the host names: its own bytes.
    const std::string modello = FileDaHost(VariabileTesto("CMP_NOMEARCHETIPO_PCF").value_or(""));
    std::error_code ec;
    if (modello.empty() || !fs::is_regular_file(modello, ec)) {
        Messaggio(Form("Memorizzare il nome del file archetipo sulla variabile globale CMP_NOMEARCHETIPO_PCF "));
        return false;
    }
    const std::string file = CartellaTemp() + FileScriptPcf;
    Rimuovi(file);
    std::vector<std::string> pcf2;
    bool scritto = false;
    // ScriviPcf writes the body into file, which is then read back as the answer; an exception is
    // both logged to the host and shown.
    try {
        scritto = ScriviPcf(codice, modello, file, pcf2, Ingombro);
    } catch (const std::exception& e) {
        // A file that could not be written is told with its reason.
        LogHost("ScriviPcf " + codice + ": " + e.what());
        Messaggio(e.what());
        return false;
    }
    if (!scritto) {
        Fallita();
        return false;
    }
    const std::optional<std::string> corpo = LeggiRisposta(file);
    if (!corpo) return false;
    std::string azioni = AzioniAttuali(codice);
    // The stored actions gain an 'E' only when absent: "S" becomes "SE", while "SE" stays the
    // same.
    if (azioni.find('E') == std::string::npos) azioni += "E";
    if (!ScriviCorpo(codice, *corpo, azioni)) return false;
    Successo();
    return true;
}

bool TPrelievoComposti::PrelevaComposizione(const std::string& codice, int selezionati) {
    if (!PuoPrelevare(codice, selezionati)) return false;
    LanciaEvento("OnCpsStore");
    const std::string base = CartellaTemp() + BaseScriptComposizione;
    const std::string file = base + ".rit";
    Rimuovi(file);
    // The host writes base + ".rit". rec_it's exit code is not checked; only the file's presence
    // decides.
    EseguiComando("rec_it " + FileAlHost(base));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        Fallita();
        return false;
    }
    const std::optional<std::string> corpo = LeggiRisposta(file);
    if (!corpo) return false;
    // The actions become exactly "G", replacing whatever was stored.
    if (!ScriviCorpo(codice, *corpo, "G")) return false;
    Successo();
    return true;
}

// The picture and description run only after a successful body fetch. The result stays true
// whatever they do. PrelievoImmaginePelmor picks printing (without the HTML variant) or Fulgo.
bool TPrelievoComposti::PrelievoCompleto(const std::string& codice, int selezionati) {
    if (!PrelevaComposto(codice, selezionati)) return false;
    if (PrelievoImmaginePelmor)
        immagini_.PrelevaImmagineDaStampa(codice, false);
    else
        immagini_.PrelevaImmagineDaFulgo(codice);
    PrelevaDescrizioni({codice});
    return true;
}

// ---- Article library -----------------------------------------------------------------------

void TPrelievoComposti::PrelevaDescrizioni(const std::vector<std::string>& codici) {
    if (!dm_.GetDatabase().Connected()) return;
    for (const std::string& codice : codici) {
        const std::string des = DesArticolo(codice);
        // A code with no description gets a message, and Cambiato is skipped for it.
        if (des.empty()) {
            Messaggio(codice + " : " + Form("Descrizione non trovata"));
            continue;
        }
        // OnDescrizione runs only when the update succeeded, but Cambiato is notified even when it
        // failed.
        if (dm_.eseguiQuery("update composti set DescrEstesa=:DescrEstesa where Codice =:Codice", {des, codice}) &&
            OnDescrizione)
            OnDescrizione(codice, des);
        Cambiato(codice);
    }
}

void TPrelievoComposti::PrelevaDescrizioniLingua(const std::vector<std::string>& codici) {
    if (!dm_.GetDatabase().Connected()) return;
    for (const std::string& codice : codici) {
        // A failing code shows its error and the loop moves on; each code is still notified.
        try {
            AggiornaDescrizioniInfaus(dm_.GetQuery(), codice, lingue_);
        } catch (const std::exception& e) {
            Messaggio(e.what());
        }
        Cambiato(codice);
    }
}

void TPrelievoComposti::PrelevaFiltro(const std::vector<std::string>& codici) {
    if (!dm_.GetDatabase().Connected()) return;
    for (const std::string& codice : codici) {
        // An unknown code empties the filter.
        const std::string filtro = FiltroArticolo(codice);
        // The update's result is not checked, and every code is notified.
        dm_.eseguiQuery("update composti set FiltroP4=:FiltroP4 where Codice =:Codice", {filtro, codice});
        Cambiato(codice);
    }
}

void TPrelievoComposti::PrelevaTutto(const std::vector<std::string>& codici) {
    // Each step checks the connection on its own, so the order is descriptions, then language
    // descriptions, then filter.
    PrelevaDescrizioni(codici);
    PrelevaDescrizioniLingua(codici);
    PrelevaFiltro(codici);
}

// ---- Bodies ------------------------------------------------------------------------------------

std::string TPrelievoComposti::LeggiCorpo(const std::string& codice) {
    std::unique_ptr<TBraskQuery2> q;
    // An empty result cannot tell an empty body from no connection or a failed query.
    if (!dm_.GetDatabase().Connected() ||
        !dm_.preparaQueryDaLiberare("select CmpBlob from composti where Codice = :Codice", {codice}, q))
        return {};
    return q->GetFieldValue("CmpBlob").AsString();
}

}  // namespace sorvi
