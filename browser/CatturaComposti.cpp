// Compounds captured from the host, their deletion, pictures taken from the
// host, objects and pictures imported from files.
#include "browser/CatturaComposti.h"
#include "foundation/ImportaFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "browser/ConfineHost.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/FileEsterno.h"
#include "platform/CartellaTemp.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace sorvi {

namespace {

namespace fs = std::filesystem;

// ImpostaErrore writes this host variable. CreaComposto and EliminaCompostoAux clear it to empty
// before doing any work, then set it again on each failure they detect.
constexpr char VarErrore[] = "CMP_CREA_ERRORE";
// The longest settings value taken from the host's settings file.
constexpr std::size_t MaxValoreIni = 1024;

// The capture failed with a text for CMP_CREA_ERRORE; nothing else to report.
struct ErroreCattura {
    // This text ends up in CMP_CREA_ERRORE through the catch in CreaComposto. It is thrown by
    // Linguetta and by the argument checks.
    std::string testo;
};

void ImpostaErrore(const std::string& testo) { ImpostaVariabileTesto(VarErrore, testo); }


using importa::ComeBlob;
using importa::Esegui;
using importa::Estensione;
using importa::FileEsiste;
using importa::LeggiFile;
using importa::Statement;

// The first row of a statement, or nullptr when it has none.
std::unique_ptr<TBraskQuery2> PrimaRiga(std::unique_ptr<TBraskQuery2> q) {
    // Opens the statement and keeps only the query positioned on its first row. An empty result
    // gives nullptr, which is how CodiceInComposti and LegaCartella test whether a row exists.
    q->Open();
    if (q->Eof()) return nullptr;
    return q;
}


// ---- Capture ---------------------------------------------------------------------

}  // namespace

void InserisciComposto(TDMMain& dm, const std::string& codice, const std::string& descrizione,
                       const std::string& filtro, const std::string& corpo, const std::string& immagine) {
    // BitMap is written only when the picture file exists. TipoBitMap also needs a table version
    // above 13, and DataCreazione needs a version above 12. So at version 13 with a picture, the
    // row gets BitMap and DataCreazione but no TipoBitMap.
    const bool conImmagine = FileEsiste(immagine);
    const bool conTipo = conImmagine && dm.GetVersioneTabelle() > 13;
    const bool conData = dm.GetVersioneTabelle() > 12;
    // The column list and the values list grow with the same conditions in the same order. Each
    // optional column therefore lines up with its own parameter, and reordering one list without
    // the other would misplace values.
    std::vector<std::string> righe = {"insert into composti ", "(Codice, Modello, CmpBlob, DescrEstesa, Filtro "};
    if (conImmagine) righe.push_back(", BitMap ");
    if (conTipo) righe.push_back(", TipoBitMap ");
    if (conData) righe.push_back(", DataCreazione ");
    righe.insert(righe.end(), {")", "values", "(:Codice, '_', :CmpBlob, :DescrEstesa, :Filtro "});
    if (conImmagine) righe.push_back(",:BitMap");
    if (conTipo) righe.push_back(", :TipoBitMap ");
    if (conData) righe.push_back(", :DataCreazione ");
    righe.push_back(")");

    auto q = Statement(dm, righe, {{"Codice", codice}, {"DescrEstesa", descrizione}, {"Filtro", filtro}});
    q->SetParamByName("CmpBlob", corpo, ftMemo);
    if (conImmagine) q->SetParamByName("BitMap", ComeBlob(LeggiFile(immagine)), ftBlob);
    if (conTipo) {
        const std::string est = Estensione(immagine);
        // The first character of the extension is dropped before storing; an empty extension stays
        // empty.
        q->SetParamByName("TipoBitMap", est.empty() ? est : est.substr(1));
    }
    if (conData) q->SetParamByName("DataCreazione", OraSenzaMillisecondi());
    Esegui(*q);
}

namespace {

struct ArgomentiCattura {
    std::string codice, descrizione, azioni, filtro, modello;
};

ArgomentiCattura Argomenti(const std::string& testo) {
    // Pipe fields 1 to 5 map, in order, to code, description, actions, filter and model.
    return {CampoPipe(testo, 1), CampoPipe(testo, 2), CampoPipe(testo, 3), CampoPipe(testo, 4), CampoPipe(testo, 5)};
}

// (characteristic, value) of the tab with that description in the tree the
// tab tree reads; ErroreCattura when none.
std::pair<int, int> Linguetta(TDMMain& dm, const std::string& descrizione) {
    // Looks up valori in the auxiliary database by description. Only the first row is used, so
    // duplicate descriptions resolve to whichever row comes first. The pair is (Caratt, Codice):
    // the characteristic first, then the value.
    auto q = PrimaRiga(Statement(dm, {"select Codice, Caratt from " + dm.GetDBAux() +
                                      "valori where Descrizione=:Descrizione"},
                                 {{"Descrizione", descrizione}}));
    if (!q) throw ErroreCattura{ErroreLinguetta + descrizione};
    return {static_cast<int>(q->GetFieldValue("Caratt").AsInteger()),
            static_cast<int>(q->GetFieldValue("Codice").AsInteger())};
}

bool CodiceInComposti(TDMMain& dm, const std::string& codice) {
    return PrimaRiga(Statement(dm, {"select Codice from composti where Codice=:Codice"}, {{"Codice", codice}})) !=
           nullptr;
}

// Writes the composti row, its links and its infcomp row in one transaction.
void ScriviComposto(TDMMain& dm, const ArgomentiCattura& a, const std::string& script, const std::string& immagine,
                    std::pair<int, int> pri, std::optional<std::pair<int, int>> sec) {
    // The host writes its script as 8-bit text; the list keeps UTF-8.
    const std::string corpo = AnsiToUtf8(LeggiFile(script));
    // Conferma is reached only when every insert before it returned without throwing.
    TransazioneConnessione t(dm.GetDatabase());
    InserisciComposto(dm, a.codice, a.descrizione, a.filtro, corpo, immagine);
    LegaCartella(dm, a.codice, pri.first, pri.second);
    // The secondary link is added only when a secondary tab was named. LegaCartella skips an
    // existing link, so a secondary equal to the primary still gives one legami row.
    if (sec) LegaCartella(dm, a.codice, sec->first, sec->second);
    Esegui(*Statement(dm,
                      {"insert into infcomp (Codice, Modello, Connessioni, Azioni) values (:Codice,'_','',:Azioni)"},
                      {{"Codice", a.codice}, {"Azioni", a.azioni}}));
    t.Conferma();
}

// The capture of both verbs; pcf tells the preconfigured-part form.
void CreaComposto(TDMMain* dm, const std::string& argomenti, bool pcf, const MostraIngombro* mostra) {
    // Without an active host nothing happens, and CMP_CREA_ERRORE is not even cleared.
    if (!HostAttivo()) return;
    if (!dm) {
        ImpostaErrore(ErroreNoAusiliario);
        return;
    }
    ArgomentiCattura a = Argomenti(argomenti);
    ImpostaErrore("");
    try {
        // E is prepended only when absent: for example, actions "AB" become "EAB", while "BE"
        // stays unchanged.
        if (pcf && a.azioni.find('E') == std::string::npos) a.azioni = "E" + a.azioni;
        const std::optional<std::string> desPri = VariabileTesto("CMP_CREA_DESVALPRI");
        if (!desPri) throw ErroreCattura{ErroreNoDesValPri};
        const std::optional<std::string> varSec = VariabileTesto("CMP_CREA_DESVALSEC");
        // The secondary description is optional; when it is missing or only blanks after Trim, no
        // secondary tab is looked up.
        const std::string desSec = varSec ? Trim(*varSec) : std::string();
        // The code crosses the host's command line between double quotes.
        if (a.codice.empty() || a.codice.find('"') != std::string::npos) throw ErroreCattura{ErroreCodiceNonValido};
        // A non-empty text from CodiceOltreLimite becomes the error text itself.
        if (std::string oltre = CodiceOltreLimite(a.codice); !oltre.empty()) throw ErroreCattura{std::move(oltre)};

        // The tab lookups and the duplicate-code check all run before any host command. A failed
        // check therefore leaves both the host and the list untouched.
        const std::pair<int, int> pri = Linguetta(*dm, Trim(*desPri));
        std::optional<std::pair<int, int>> sec;
        if (!desSec.empty()) sec = Linguetta(*dm, desSec);
        if (CodiceInComposti(*dm, a.codice)) throw ErroreCattura{ErroreCodicePresente};

        // The script file is removed after the store event and before it is written again, so a
        // script left over from an earlier capture cannot be read in its place.
        const std::string script = CartellaTemp() + FileScriptCattura;
        std::error_code ec;
        if (pcf) {
            EseguiComando("esegui OnPcfStore");
            fs::remove(script, ec);
            std::vector<std::string> pcf2;
            ScriviPcf(a.codice, FileDaHost(a.modello), script, pcf2, *mostra);
        } else {
            EseguiComando("esegui OnCmpStore");
            fs::remove(script, ec);
            // The code is passed between double quotes, which the earlier check on '"' keeps
            // intact. Any non-zero status from the command is reported as ErroreComandi.
            if (EseguiComando("rec_cmp \"" + FileAlHost(script) + "\" \"" + a.codice + "\"") != 0)
                throw ErroreCattura{ErroreComandi};
        }
        // The picture is fetched after the script is written. The picture column is filled only
        // when the returned file exists.
        ScriviComposto(*dm, a, script, PrelevaWmf(), pri, sec);
    } catch (const ErroreCattura& e) {
        // Capture errors are only recorded. Any other exception is recorded and then rethrown to
        // the caller.
        ImpostaErrore(e.testo);
    } catch (const std::exception& e) {
        // Reported to the host as well: an empty error would read as success.
        ImpostaErrore(e.what());
        throw;
    }
}

}  // namespace

// ---- The auxiliary list ---------------------------------------------------------

TDMMain* GetDMMainLoc(const TGestore* gestore) {
    if (!gestore) return nullptr;
    int id = 0;
    if (HostAttivo()) {
        // Rounds half to even: 2.5 gives 2, 3.5 gives 4, 2.6 gives 3, and -2.5 gives -2. A
        // non-finite value, or one beyond int range, returns nullptr instead of falling back to
        // list 0. Without the host or the variable, id stays 0.
        if (const std::optional<double> v = VariabileNumero("CMP_CREA_IDLISTINO")) {
            if (!std::isfinite(*v) || std::fabs(*v) > std::numeric_limits<int>::max()) return nullptr;
            double r = std::floor(*v);
            const double resto = *v - r;
            if (resto > 0.5 || (resto == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
            id = static_cast<int>(r);
        }
    }
    return gestore->GetDMMain(id);
}

void LegaCartella(TDMMain& dm, const std::string& codice, int car, int val) {
    // The existing link is searched first, so repeated calls with the same code, characteristic
    // and value insert only once.
    const std::string legami = dm.GetDBAux() + "legami";
    const std::vector<std::pair<std::string, Variant>> chiave = {
        {"Codice", codice}, {"CodCaratt", car}, {"CodValori", val}};
    if (PrimaRiga(Statement(dm, {"select Codice from " + legami +
                                 " where Codice=:Codice and CodCaratt=:CodCaratt and CodValori=:CodValori"},
                            chiave)))
        return;
    Esegui(*Statement(dm, {"insert into " + legami + " (Codice, Modello, CodCaratt, CodValori) " +
                           "values (:Codice, '_', :CodCaratt, :CodValori)"},
                      chiave));
}

// ---- Capture verbs ------------------------------------------------------------------

void CreaCompostoDaComandi(TDMMain* dm, const std::string& argomenti) {
    // The two verbs differ only in the pcf flag. mostra is read only on the pcf path, so nullptr
    // is never dereferenced here.
    CreaComposto(dm, argomenti, false, nullptr);
}

void CreaCompostoDaPcf(TDMMain* dm, const std::string& argomenti, const MostraIngombro& mostra) {
    CreaComposto(dm, argomenti, true, &mostra);
}

void EliminaCompostoAux(TDMMain* dm, const std::string& codice) {
    if (!dm) {
        ImpostaErrore(ErroreNoAusiliario);
        return;
    }
    ImpostaErrore("");
    // The code is trimmed before the lookup. A code that is not found is reported through the
    // variable, not as an exception.
    const std::string cod = Trim(codice);
    try {
        if (!CodiceInComposti(*dm, cod)) {
            ImpostaErrore("Codice " + cod + " non trovato");
            return;
        }
        std::string motivo;
        // When eliminaComposto returns false, its reason is appended to the error text.
        if (!dm->eliminaComposto(cod, &motivo))
            ImpostaErrore("Impossibile eliminare il composto " + cod + ": " + motivo);
    } catch (const std::exception& e) {
        ImpostaErrore(e.what());
        throw;
    }
}

// ---- Pictures from the host ---------------------------------------------------------

std::string PrelevaWmf() {
    if (!HostAttivo()) return {};
    LanciaEvento("OnCmpPrePrelevaWmf");
    // After printing without preview, the path is read from the host's settings file under
    // SettaggiStampa/ultimoDis and cut to MaxValoreIni. It is empty when the host has no settings
    // file. The post event fires either way.
    EseguiComando("P4_PRINT -nopreview");
    std::string file;
    const std::string ini = FileIniHost();
    if (!ini.empty()) {
        const std::string valore = TIniFile(ini).ReadString("SettaggiStampa", "ultimoDis", "");
        file = std::string(TagliaUtf8(valore, MaxValoreIni));
    }
    LanciaEvento("OnCmpPostPrelevaWmf");
    return file;
}

std::string PrelevaFulgo() {
    if (!HostAttivo()) return {};
    LanciaEvento("OnCmpPrePrelevaFulgo");
    std::string file = CartellaTemp() + FileImmagineFulgo;
    std::error_code ec;
    // The previous output is removed first, so the existence check after the command reflects this
    // render only.
    fs::remove(file, ec);
    std::string preset = VariabileTesto("CMP_PRESETFULGO").value_or("");
    // The preset crosses the host's command line between double quotes.
    if (preset.find('"') != std::string::npos) {
        LogHost("CMP_PRESETFULGO non valido: " + preset);
        preset.clear();
    }
    if (preset.empty()) preset = "sorvi";
    EseguiComando("ZPRINT CMD GO FULGO BATCH RND_OUTFILE \"" + FileAlHost(file) + "\" RND_PRESET \"" + preset +
                  "\"");
    if (!FileEsiste(file)) file.clear();
    LanciaEvento("OnCmpPostPrelevaFulgo");
    return file;
}

}  // namespace sorvi
