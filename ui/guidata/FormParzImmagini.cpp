// The picture and description pages of the guided window: pictures and
// versioned pictures from a folder, HTML pictures, descriptions from the
// article library. Each code is written on its own, so that a cancelled or
// failed run leaves every code either done or untouched.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/Host.h"
#include "foundation/ImportaFile.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"
#include "platform/FileEsterno.h"
#include "ui/guidata/FormParzLogica.h"
#include "platform/Testo.h"

namespace fs = std::filesystem;

namespace sorvi {

namespace {

// A picture file of a folder: its path, its name, its name without the
// extension and its extension lower-cased without the dot (at most 10 characters).
struct FileImmagine {
    std::string percorso;
    std::string file;
    std::string nome;
    std::string estensione;
};

// The names of cartella (ending with a delimiter) whose extension is one of
// ammesse, by name, folders left out. Links and special files are listed
// as they stand, not followed: LeggiImmagine refuses them. A missing folder
// gives none.
std::vector<FileImmagine> FileImmagini(const std::string& cartella, std::initializer_list<const char*> ammesse) {
    std::vector<FileImmagine> r;
    std::error_code ec;
    for (fs::directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
        if (fs::is_directory(it->symlink_status(ec))) continue;
        const fs::path& p = it->path();
        std::string est = Minuscolo(p.extension().string());
        if (!est.empty()) est.erase(0, 1);
        est = est.substr(0, 10);
        if (std::none_of(ammesse.begin(), ammesse.end(), [&](const char* a) { return est == a; })) continue;
        r.push_back({cartella + p.filename().string(), p.filename().string(), p.stem().string(), est});
    }
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.percorso < b.percorso; });
    return r;
}

// The content of the picture file f of cartella: only a regular file reached
// without a link, within the size limit of outside files. Anything else is
// passed over with a host log line (pagina names the page).
std::optional<std::string> LeggiImmagine(const std::string& cartella, const FileImmagine& f, const char* pagina) {
    try {
        return LeggiFileInCartella(cartella, f.file, LimiteFileEsterno);
    } catch (const std::system_error& e) {
        LogHost(NonFileDellaCartella(e) ? "File ignorato, non è un file normale della cartella : " + f.percorso
                                        : std::string(pagina) + " " + f.percorso + ": " + e.what());
        return std::nullopt;
    }
}

// A message of the window's section with its "%d" filled with n.
void MostraConteggio(const std::string& testo, int n) {
    Dialoghi().Messaggio(TitoloProdotto, Formatta(TraduciTesto(SezioneFormParz, testo), {n}),
                         IconaDialogo::Informazione, Pulsanti::Ok);
}

// The column Codice of every row of sql on dm.
std::vector<std::string> Codici(TDMMain& dm, const std::string& sql) {
    std::vector<std::string> r;
    auto q = dm.GetQuery();
    if (!q) return r;
    q->SQL()->SetText(sql);
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) r.push_back(VarToAnsi(q->GetFieldValue("Codice")));
    q->Close();
    return r;
}

// Runs f on every item, moving the progress sink (captioned testo) by one
// each; stops before the next item once the sink is cancelled (Annullato).
// The sink is ended on every path.
template <class T, class F>
Esito PerOgni(IAvanzamento& a, const std::vector<T>& voci, const std::string& testo, F&& f) {
    const FineAvanzamento fine{a};
    a.Inizia(static_cast<int>(voci.size()), testo);
    for (const T& v : voci) {
        if (a.Annullato()) return Esito::Annullato();
        f(v);
        a.Passo();
    }
    return Esito::Ok();
}

}  // namespace

// ---- Cambia dati / Modifica immagini ------------------------------------------------

Esito TLogicaParz::AggiornaImmagini(const std::string& cartella, int& conteggio) {
    conteggio = 0;
    if (!Pronto()) return Esito::Annullato();
    if (Trim(cartella).empty()) return NonFatto("Scegliere la cartella delle immagini");
    const std::string dir = CartellaEsportazione(cartella);
    const auto files = FileImmagini(dir, {"jpg", "bmp", "wmf", "emf"});
    const bool conTipo = dm_->GetVersioneTabelle() >= 14;
    auto q = dm_->GetQuery();
    const Esito esito = PerOgni(avanzamento_, files, "Modifica immagini", [&](const FileImmagine& f) {
        // The code is the file's name without its extension, so that codes
        // holding dots keep them; the file loaded is the one found.
        try {
            q->Close();
            q->ClearParams();
            q->SQL()->SetText("select Codice from composti where UPPER(Codice)=:Codice");
            q->SetParamByName("Codice", Maiuscolo(f.nome));
            if (q->preparaQuery0()) {
                const std::string codice = VarToAnsi(q->GetFieldValue("Codice"));
                q->Close();
                const auto dati = LeggiImmagine(dir, f, "Modifica immagini");
                if (!dati) return;
                q->ClearParams();
                q->SQL()->SetText(std::string("update composti set BitMap=:BitMap") +
                                  (conTipo ? ", TipoBitMap=:TipoBitMap" : "") + " where Codice=:Codice");
                q->SetParamByName("BitMap", importa::ComeBlob(*dati), ftBlob);
                if (conTipo) q->SetParamByName("TipoBitMap", f.estensione);
                q->SetParamByName("Codice", codice);
                if (q->EseguiSQL(false)) ++conteggio;
            }
        } catch (const std::exception& e) {
            LogHost("Modifica immagini " + f.percorso + ": " + e.what());
        }
        q->Close();
    });
    MostraConteggio("Aggiornate correttamente %d immagini", conteggio);
    return esito;
}

// ---- Importa Immagini Versione --------------------------------------------------

Esito TLogicaParz::ImportaImmaginiVersione(const std::string& cartella, int& conteggio) {
    conteggio = 0;
    if (!Pronto()) return Esito::Annullato();
    if (Trim(cartella).empty()) return NonFatto("Scegliere la cartella delle immagini");
    const std::string dir = CartellaEsportazione(Trim(cartella));
    const auto files = FileImmagini(dir, {"jpg", "bmp", "wmf", "emf", "png"});
    auto q = dm_->GetQuery();
    const Esito esito = PerOgni(avanzamento_, files, "Importa Immagini Versione", [&](const FileImmagine& f) {
        const auto dati = LeggiImmagine(dir, f, "Importa Immagini Versione");
        if (dati && ImportaImmagineDaFile(*q, f.percorso, "", "", *dati)) ++conteggio;
    });
    MostraConteggio("Importate correttamente %d immagini", conteggio);
    return esito;
}

// ---- Genera Immagini Html ------------------------------------------------------

Esito TLogicaParz::GeneraImmaginiHtml(bool soloVuote, int& conteggio) {
    conteggio = 0;
    if (!Pronto()) return Esito::Annullato();
    std::vector<std::string> codici;
    try {
        codici = Codici(*dm_, std::string("select c.Codice from composti c join infcomp i on i.Codice = c.Codice "
                                          "where c.BitMap is not null ") +
                                  (soloVuote ? " and i.BitMapHtml is null" : "") + " order by c.Codice");
    } catch (const std::exception& e) {
        return Fallita(e.what());
    }
    // Only the pictures really converted are counted.
    const Esito esito = PerOgni(avanzamento_, codici, "Genera Immagini Html", [&](const std::string& codice) {
        if (ConvertiImmaginiCompostiHtml(dm_->GetDatabase(), codice, false)) ++conteggio;
    });
    MostraConteggio("Importate correttamente %d immagini", conteggio);
    return esito;
}

// ---- Caricamento massivo da DB ------------------------------------------------

bool TLogicaParz::RiempiCodice(const std::string& codice, bool principale, bool lingua) {
    TransazioneConnessione trans(dm_->GetDatabase());
    if (lingua) AggiornaDescrizioniInfaus(dm_->GetQuery(), codice, dm_->m_lingue);
    if (principale) {
        LogHost("  riempiTraduzioniDaDB " + codice);
        const std::string d = DesArticolo(codice);
        if (!d.empty() && d != "NODESC" &&
            !dm_->eseguiQuery("update composti set DescrEstesa=:DescrEstesa where Codice =:Codice", {d, codice}))
            return false;
        LogHost("  riempiTraduzioniDaDB end " + d);
    }
    trans.Conferma();
    return true;
}

Esito TLogicaParz::RiempiTraduzioniDaDB(bool principale, bool lingua) {
    if (!Pronto()) return Esito::Annullato();
    if (!(principale || lingua))
        return NonFatto("Scegliere almeno una delle due opzioni (descrizioni principali o in lingua)");
    struct Traccia {
        Traccia() { LogHost("{ riempiTraduzioniDaDB"); }
        ~Traccia() { LogHost("}// riempiTraduzioniDaDB"); }
    } traccia;
    std::vector<std::string> codici;
    try {
        codici = Codici(*dm_, "select Codice from composti order by Codice");
    } catch (const std::exception& e) {
        return Fallita(e.what());
    }
    LogHost(" riempiTraduzioniDaDB  " + std::to_string(codici.size()));
    int fatti = 0;
    const Esito esito = PerOgni(avanzamento_, codici, "Importazione da DB", [&](const std::string& codice) {
        try {
            if (RiempiCodice(codice, principale, lingua)) ++fatti;
        } catch (const std::exception& e) {
            LogHost("riempiTraduzioniDaDB " + codice + ": " + e.what());
        }
    });
    MostraConteggio(esito.Riuscito() ? "Caricamento massivo terminato: %d codici esaminati"
                                     : "Caricamento massivo annullato: %d codici esaminati",
                    fatti);
    return esito;
}

}  // namespace sorvi
