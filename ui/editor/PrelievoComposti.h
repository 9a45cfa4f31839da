// What the editor fills a compound with from outside its list: the
// command-script body from the host's composition (as a plain compound, a
// preconfigured part or a composition), the complete fetch that also takes a
// picture and the description, and the descriptions and filters of the
// article library. No widgets here.
//
// The host's answer files are read as Windows-1252 and stored as UTF-8. Each
// change of a compound runs in one transaction: a failure leaves the list as
// it was. Messages go through Messaggio, translated under "FormEdit".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browser/ScriptComposti.h"

namespace sorvi {

class TDMMain;
class TImmaginiEditor;
class TLingue;

// The answer files of the fetches, in CartellaTemp().
inline constexpr char FileScriptPcf[] = "zuvass.cmp";
inline constexpr char BaseScriptComposizione[] = "zuvass";  // + ".rit"

// How a "rec_cmp" request to the host ended.
enum class EsitoRecCmp { Fatto, CodiceNonValido, ErroreComandi, FileMancante };

// Has the host write the script of the current composition for codice
// ("rec_cmp" into CartellaTemp() + "zuvdll.cmp", removed first) and reads it
// into testo (UTF-8). A code that is empty or holds a double quote is refused
// before the host is asked; a non-zero answer is ErroreComandi; an answer 0
// that leaves no file is FileMancante.
EsitoRecCmp RecCmp(const std::string& codice, std::string& testo);

// The actions stored by a compound fetch: those given without "E" and "G",
// or "S" when nothing is left.
std::string AzioniComposto(const std::string& azioni);

// The caption of the complete fetch for the picture source.
std::string TitoloPrelievoCompleto(bool immaginePelmor);

class TPrelievoComposti {
public:
    // dm is the editor's data module; immagini its picture commands (used by
    // the complete fetch); lingue the languages the editor shows (those
    // configured since the list was opened included). All must outlive this object.
    TPrelievoComposti(TDMMain& dm, TImmaginiEditor& immagini, const TLingue& lingue);

    // Called with the code after a command changed its record.
    std::function<void(const std::string& codice)> OnRecordCambiato;
    // Called with the code and its new description ("Preleva descrizioni").
    std::function<void(const std::string& codice, const std::string& descrizione)> OnDescrizione;
    // The size dialog of the preconfigured-part writer.
    MostraIngombro Ingombro = MostraIngombroInstallato;
    // Where the complete fetch takes its picture: the host's print (true) or the renderer.
    bool PrelievoImmaginePelmor = true;

    // "Tipo immagine" / "Pelmor" or "Fulgo": both toggle the source; answers
    // the new caption of the complete fetch.
    std::string CambiaTipoImmagine();

    // The three body fetches: codice is the current code, selezionati how many
    // codes are selected (exactly one is needed). True when the body was stored.
    bool PrelevaComposto(const std::string& codice, int selezionati);
    bool PrelevaPreconfigurato(const std::string& codice, int selezionati);
    bool PrelevaComposizione(const std::string& codice, int selezionati);
    // The compound fetch, then the picture from the chosen source, then the
    // description; stops when the body could not be fetched.
    bool PrelievoCompleto(const std::string& codice, int selezionati);

    // The article library commands, on each code in order; a failing code is
    // reported and the next one still processed.
    void PrelevaDescrizioni(const std::vector<std::string>& codici);
    void PrelevaDescrizioniLingua(const std::vector<std::string>& codici);
    void PrelevaFiltro(const std::vector<std::string>& codici);
    void PrelevaTutto(const std::vector<std::string>& codici);

    // The body of codice as stored ("" when none).
    std::string LeggiCorpo(const std::string& codice);

private:
    bool PuoPrelevare(const std::string& codice, int selezionati) const;
    std::string AzioniAttuali(const std::string& codice);
    bool ScriviCorpo(const std::string& codice, const std::string& corpo, const std::string& azioni);
    void Cambiato(const std::string& codice);

    TDMMain& dm_;
    TImmaginiEditor& immagini_;
    const TLingue& lingue_;
};

}  // namespace sorvi
