// The compound-body editor's text and its save, close and fetch rules.
#include "ui/editor/EditCmpModello.h"

#include "browser/ScriptComposti.h"
#include "foundation/Host.h"
#include "platform/Dialoghi.h"
#include "ui/editor/PrelievoComposti.h"

namespace sorvi {

void TEditCmpModello::Carica(const std::string& corpo) {
    testo_ = corpo;
    salvaAbilitato_ = false;
}

void TEditCmpModello::Cambia(const std::string& testo) {
    testo_ = testo;
    salvaAbilitato_ = true;
}

bool TEditCmpModello::Salva() {
    // A registered callback that refuses returns false with the flag still set, so the text can be
    // saved again.
    if (funcChiamaSuSalva_ && !funcChiamaSuSalva_(testo_)) return false;
    // With no callback nothing is written, yet the flag below is still cleared and false is
    // returned.
    const bool scritto = static_cast<bool>(funcChiamaSuSalva_);
    salvaAbilitato_ = false;
    return scritto;
}

bool TEditCmpModello::PuoChiudere() {
    // Nothing unsaved: the window closes without asking.
    if (!salvaAbilitato_) return true;
    if (Dialoghi().Messaggio("ATTENZIONE", "Le modifiche effettuate andranno perse. Procedo con la chiusura?",
                             IconaDialogo::Avviso, Pulsanti::SiNo) != Risposta::Si)
        return false;
    salvaAbilitato_ = false;
    return true;
}

bool TEditCmpModello::CambiaCodice(const std::string& codice) {
    // With nothing unsaved the new code's body can always be shown.
    if (!salvaAbilitato_) return true;
    // Same code: the unsaved text is kept and not reloaded.
    if (codice == Codice) return false;
    return OffriSalvataggio(Pulsanti::SiNo);
}

bool TEditCmpModello::LasciaListino() { return !salvaAbilitato_ || OffriSalvataggio(Pulsanti::SiNoAnnulla); }

bool TEditCmpModello::OffriSalvataggio(Pulsanti pulsanti) {
    // The text belongs to Codice: it is saved there or nowhere.
    const Risposta r = Dialoghi().Messaggio(
        TitoloProdotto, "Il corpo del composto " + Codice + " non è stato salvato. Lo salvo?", IconaDialogo::Domanda, pulsanti);
    // Cancel keeps the text only when it was offered; with Yes/No buttons a Cancel answer is not
    // expected.
    if (r == Risposta::Annulla && pulsanti == Pulsanti::SiNoAnnulla) return false;
    // A text its code refused stays here, to be saved again.
    if (r == Risposta::Si && !Salva() && salvaAbilitato_) return false;
    // No, or a save that went through, leaves nothing to save.
    salvaAbilitato_ = false;
    return true;
}

bool TEditCmpModello::PrelevaDaPelmor() {
    // The fetch is refused before the host is asked unless the host reports a single top-level.
    if (!UnSoloTopLevel()) {
        Messaggio("Impossibile creare il composto\r\nSu Pelmor deve esserci un solo top-level!");
        return false;
    }
    std::string corpo;
    EsitoRecCmp esito;
    try {
        // Any exception from the host request is shown as its message and leaves the text
        // unchanged.
        esito = RecCmp(Codice, corpo);
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return false;
    }
    switch (esito) {
        // Only success replaces the text, and it does so as an edit through Cambia, so the fetched
        // body still needs saving.
        case EsitoRecCmp::Fatto: Cambia(corpo); return true;
        case EsitoRecCmp::ErroreComandi:
            Messaggio("Impossibile creare il composto\r\nPelmor ha segnalato un errore sui comandi");
            return false;
        case EsitoRecCmp::CodiceNonValido: Messaggio("Impossibile creare il composto\r\nCodice non valido"); return false;
        // A missing file falls through to the generic failure message.
        case EsitoRecCmp::FileMancante: break;
    }
    Messaggio("Creazione fallita");
    return false;
}

std::string TEditCmpModello::PerFinestra(const std::string& testo) {
    std::string r;
    r.reserve(testo.size());
    for (std::size_t i = 0; i < testo.size(); ++i) {
        // E.g. "a\r\nb\rc" becomes "a\nb\nc": the LF after a CR is skipped, so CR LF gives a
        // single line end.
        if (testo[i] == '\r') {
            r += '\n';
            if (i + 1 < testo.size() && testo[i + 1] == '\n') ++i;
        } else {
            r += testo[i];
        }
    }
    return r;
}

std::string TEditCmpModello::DaFinestra(const std::string& testo, const std::string& prima) {
    // A previous text with LF but no CR keeps LF line ends and is returned unchanged; otherwise
    // every LF becomes CR LF, e.g. "a\nb" gives "a\r\nb". An empty previous text also gets CR LF.
    if (prima.find('\n') != std::string::npos && prima.find('\r') == std::string::npos) return testo;
    std::string r;
    // Room for about one added CR every 16 characters, so most inputs need no reallocation.
    r.reserve(testo.size() + testo.size() / 16);
    for (char c : testo) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

}  // namespace sorvi
