// The editor's commands on a compound's sheet, picture, objects and
// versioned pictures, the export of the codes shown and the guided window.
#include "ui/editor/ImmaginiEditor.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "browser/CatturaComposti.h"
#include "foundation/ImportaFile.h"
#include "foundation/Host.h"
#include "foundation/ImageDB.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "foundation/ValoriProcesso.h"
#include "interchange/EsportaTesto.h"
#include "platform/CartellaTemp.h"
#include "platform/Dialoghi.h"
#include "platform/Processi.h"
#include "ui/editor/FileEditor.h"

namespace fs = std::filesystem;

namespace sorvi {

namespace {

// The picture dialog's filter.
constexpr char FiltroImmagini[] =
    "All (*.bmp *.ico *.emf *.wmf *.jpg *.png);;Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;"
    "Metafiles (*.wmf);;JPEG (*.jpg);;Png (*.png)";

// Looks the text up in the "FormEdit" section of the translations; Msg below does the same in the
// "MSG" section.
std::string Form(const std::string& testo) { return TraduciTesto("FormEdit", testo); }
std::string Msg(const std::string& testo) { return TraduciTesto("MSG", testo); }

// The path with every "\" turned into "/".
std::string Barre(std::string testo) {
    // Only the slash direction changes; the length stays the same, so offsets found in the turned
    // text also hold in the original.
    for (char& c : testo)
        if (c == '\\') c = '/';
    return testo;
}

// A function-local static, built empty on first use and shared by ImpostaApriGuidata and
// ApriFinestraGuidata; it stays empty until something sets it.
ApriGuidata& ApriGuidataImpostata() {
    static ApriGuidata apri;
    return apri;
}

}  // namespace

// ---- Links ------------------------------------------------

std::string CollegamentoScheda(const std::string& file, const std::string& cartellaInstallazione) {
    // Both sides are lowered and given forward slashes so that the prefix test ignores case and
    // slash direction. For example, folder "C:\Host" and file "c:/host/doc/a.pdf" both become
    // "c:/host...".
    const std::string cartella = Minuscolo(Barre(cartellaInstallazione));
    const std::string nome = Minuscolo(Barre(file));
    // An empty folder never matches, since every name would start with it; such files are stored
    // as given.
    if (cartella.empty() || nome.compare(0, cartella.size(), cartella) != 0) return file;
    // The rest is cut from the file as typed, so its own case and backslashes are kept. For
    // example, "C:\Host\doc\a.pdf" against "c:/host" gives "\doc\a.pdf", which is stored as
    // "%install_dir%\doc\a.pdf".
    const std::string resto = file.substr(cartella.size());
    // Only a whole folder counts: "/opt/host" is no folder of "/opt/hostile/x".
    if (cartella.back() != '/' && !resto.empty() && resto[0] != '/' && resto[0] != '\\') return file;
    return SegnapostoInstallazione + resto;
}

std::string RisolviCollegamento(const std::string& collegamento, const std::string& cartellaInstallazione) {
    // The placeholder's length without its terminating zero: the 13 characters of "%install_dir%".
    const std::size_t n = sizeof(SegnapostoInstallazione) - 1;
    // The placeholder is all lowercase, so lowering the link's head makes the match ignore case.
    if (Minuscolo(collegamento.substr(0, n)) != SegnapostoInstallazione) return collegamento;
    std::string cartella = Barre(cartellaInstallazione);
    std::string resto = Barre(collegamento.substr(n));
    const bool barraCartella = !cartella.empty() && cartella.back() == '/';
    const bool barraResto = !resto.empty() && resto[0] == '/';
    // Exactly one slash goes between folder and rest. For example, folder "/opt/host" and rest
    // "\doc\a.pdf" give rest "/doc/a.pdf", so no slash is added and the result is
    // "/opt/host/doc/a.pdf".
    if (barraCartella && barraResto) resto.erase(0, 1);
    if (!barraCartella && !barraResto) cartella += '/';
    return cartella + resto;
}

void ImpostaApriGuidata(ApriGuidata apri) { ApriGuidataImpostata() = std::move(apri); }

// ---- The editor's commands ---------------------------------------------------------

TImmaginiEditor::TImmaginiEditor(TDMMain& dm) : ApriFile(ApriDocumento), dm_(dm) {}

bool TImmaginiEditor::Connesso() const { return dm_.GetDatabase().Connected(); }

// A prefix set through ImpostaPrefisso wins, even an empty one; the data module's auxiliary prefix
// is used only when none was set.
std::string TImmaginiEditor::Prefisso() const { return prefisso_ ? *prefisso_ : dm_.GetDBAux(); }

void TImmaginiEditor::Cambiato(const std::string& codice) {
    if (OnRecordCambiato) OnRecordCambiato(codice);
}

// A null dati means deletion: both SchedaTecnica and TipoSchedaTecnica become Null, and no row is
// created.
bool TImmaginiEditor::ScriviScheda(const std::string& codice, const std::string* dati, const std::string& tipo) {
    if (!Connesso() || codice.empty()) return false;
    const Variant scheda = dati ? Variant(ComeBlob(*dati)) : Variant();
    const Variant tipoScheda = dati ? Variant(tipo) : Variant();
    TransazioneConnessione t(dm_.GetDatabase());
    std::unique_ptr<TBraskQuery2> q;
    // Only when storing: if the select gives no row for the code, a bare infaus row with Modello
    // '_' is inserted first. A failed insert returns false before the transaction is confirmed.
    if (dati && !dm_.preparaQueryDaLiberare("select Codice from infaus where Codice = :Codice", {codice}, q) &&
        !dm_.eseguiQuery("insert into infaus (Codice, Modello) values (:Codice, '_')", {codice}))
        return false;
    // The select's query is released before the update runs on the same connection.
    q.reset();
    if (!dm_.eseguiQuery("update infaus set SchedaTecnica = :SchedaTecnica, TipoSchedaTecnica = :Tipo "
                         "where Codice = :Codice",
                         {scheda, tipoScheda, codice}))
        return false;
    // Reached only once the update succeeded; every earlier return leaves t unconfirmed.
    t.Conferma();
    // The window is told to reload only after the commit, so it reads the stored sheet.
    Cambiato(codice);
    return true;
}

bool TImmaginiEditor::InserisciScheda(const std::string& codice) {
    if (!Connesso() || codice.empty()) return false;
    std::string file;
    if (!Dialoghi().ApriFile(Form("Scheda Tecnica"), "Tutti i file (*)", file)) return false;
    // On "yes" only the path, made relative to the installation folder where possible, is stored
    // with type "lnk". On "no" the file's bytes are stored.
    const bool soloCollegamento = Dialoghi().Messaggio(TitoloProdotto, "Memorizzare solo il collegamento?",
                                                       IconaDialogo::Domanda, Pulsanti::SiNo) == Risposta::Si;
    if (soloCollegamento) {
        const std::string collegamento = CollegamentoScheda(file, CartellaInstallazione());
        return ScriviScheda(codice, &collegamento, "lnk");
    }
    std::string dati;
    try {
        // The whole file goes into memory; a read error is shown and nothing is stored.
        dati = LeggiFileIntero(file);
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return false;
    }
    // The type is the extension without its dot, cut to 10 characters. For example, "a.pdf" gives
    // "pdf"; a file without an extension gives an empty type.
    std::string tipo = fs::path(file).extension().string();
    if (!tipo.empty()) tipo.erase(0, 1);
    return ScriviScheda(codice, &dati, tipo.substr(0, 10));
}

bool TImmaginiEditor::InserisciCollegamento(const std::string& codice) {
    if (!Connesso() || codice.empty()) return false;
    std::string valore;
    std::unique_ptr<TBraskQuery2> q;
    if (dm_.preparaQueryDaLiberare("select SchedaTecnica, TipoSchedaTecnica from infaus where Codice = :Codice",
                                   {codice}, q) &&
        Minuscolo(q->GetFieldValue("TipoSchedaTecnica").AsString()) == "lnk") {
        const Blob b = q->FieldByName("SchedaTecnica")->AsBytes();
        valore.assign(b.begin(), b.end());
    }
    q.reset();
    if (valore.empty()) valore = "http://";
    // Cancelling the input stores nothing and answers false.
    if (!Dialoghi().Input(Msg("Scheda come collegamento web"), Msg("Inserire il collegamento da visualizzare"),
                          valore))
        return false;
    return ScriviScheda(codice, &valore, "lnk");
}

std::string TImmaginiEditor::VisualizzaScheda(const std::string& codice) {
    if (!Connesso() || codice.empty()) return {};
    std::unique_ptr<TBraskQuery2> q;
    Blob scheda;
    std::string tipo;
    if (dm_.preparaQueryDaLiberare("select SchedaTecnica, TipoSchedaTecnica from infaus where Codice = :Codice",
                                   {codice}, q)) {
        scheda = q->FieldByName("SchedaTecnica")->AsBytes();
        tipo = Minuscolo(q->GetFieldValue("TipoSchedaTecnica").AsString());
    }
    q.reset();
    // Covers both a missing infaus row and an empty sheet.
    if (scheda.empty()) {
        Dialoghi().Messaggio(Msg("Attenzione"), Msg("Scheda non presente"), IconaDialogo::Avviso, Pulsanti::Ok);
        return {};
    }
    std::string file;
    // A link is resolved against the installation folder and opened where it lies. A stored file
    // is written to a temporary name numbered by the process-wide ContatoreSchede, so each view
    // gets a name of its own.
    if (tipo == "lnk") {
        file = RisolviCollegamento(std::string(scheda.begin(), scheda.end()), CartellaInstallazione());
    } else {
        // A private file with a new number each time; the type cannot lead out of the folder.
        file = CartellaTemp() + "sorvi" + std::to_string(Processo().ContatoreSchede++) + "." + PulisciNomeFile(tipo);
    }
    // The check runs on the resolved link too, so a link to a program is refused and logged like a
    // stored one.
    if (NomeFileEseguibile(file)) {
        LogHost("Visualizza " + codice + ": tipo di scheda eseguibile rifiutato (" + tipo + ")");
        Dialoghi().Messaggio(TitoloProdotto, "Tipo di file non consentito: " + tipo, IconaDialogo::Avviso, Pulsanti::Ok);
        return {};
    }
    // Only stored files are written out; a link names a file or address that already exists.
    if (tipo != "lnk") {
        try {
            ScriviFileIntero(file, std::string(scheda.begin(), scheda.end()));
        } catch (const std::exception& e) {
            Messaggio(e.what());
            return {};
        }
    }
    // With no ApriFile set nothing is opened, yet the name is still returned.
    if (ApriFile) ApriFile(file);
    return file;
}

bool TImmaginiEditor::EliminaScheda(const std::string& codice) { return ScriviScheda(codice, nullptr, {}); }

// ---- Picture of the compound ----------------------------------------------------------

bool TImmaginiEditor::SalvaImmagineComposto(const std::string& codice, const std::string& file) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; it simply answers
    // false.
    if (codice.empty() || file.empty() || !fs::is_regular_file(file, ec)) return false;
    bool scritta = false;
    {
        // The transaction lives in this block only, so it is committed or dropped before the
        // picture box is touched.
        TransazioneConnessione t(dm_.GetDatabase());
        try {
            // A picture the data module rejects with an exception is reported, and the transaction
            // goes unconfirmed.
            scritta = dm_.CaricaImmagineSuDB(codice, file);
        } catch (const std::exception& e) {
            Messaggio(Form("Immagine non Valida") + "\r\n" + e.what());
        }
        if (scritta) t.Conferma();
    }
    if (!scritta) return false;
    // The box is refreshed only after the commit; a file the box cannot load empties it, yet the
    // store still counts as done.
    if (riquadro_) {
        try {
            riquadro_->CaricaFileNoStretch(file);
        } catch (const std::exception&) {
            riquadro_->Libera();
        }
    }
    Cambiato(codice);
    return true;
}

void TImmaginiEditor::MostraImmagine(const std::string& codice) {
    if (!riquadro_) return;
    std::unique_ptr<TBraskQuery2> q;
    // Any failure (no connection, empty code, no row) empties the box instead of keeping the last
    // picture.
    if (Connesso() && !codice.empty() &&
        dm_.preparaQueryDaLiberare("select BitMap from composti where Codice = :Codice", {codice}, q))
        riquadro_->CaricaNoStretch(q->GetFieldValue("BitMap"));
    else
        riquadro_->Libera();
}

bool TImmaginiEditor::PrelevaImmagineDaFile(const std::string& codice) {
    if (codice.empty()) return false;
    std::string file;
    if (!Dialoghi().ApriFile(Form("Preleva immagine da file"), FiltroImmagini, file)) return false;
    return SalvaImmagineComposto(codice, file);
}

bool TImmaginiEditor::PrelevaImmagineDaStampa(const std::string& codice, bool perHtml) {
    if (!Connesso() || codice.empty()) return false;
    // Without perHtml the file goes on unchecked; an empty name is then refused by
    // SalvaImmagineComposto.
    std::string file = PrelevaWmf();
    if (perHtml) {
        file = ConvertiImmagineHtml(file, true);
        if (file.empty()) return false;
    }
    return SalvaImmagineComposto(codice, file);
}

bool TImmaginiEditor::PrelevaImmagineDaFulgo(const std::string& codice) {
    if (!Connesso() || codice.empty()) return false;
    // An empty name from PrelevaFulgo ends as false in SalvaImmagineComposto.
    return SalvaImmagineComposto(codice, PrelevaFulgo());
}

bool TImmaginiEditor::SalvaImmagineSuFile(const std::string& codice) {
    if (!Connesso() || codice.empty()) return false;
    // TipoBitMap is read and cleared only on tables of version 14 or later.
    const bool conTipo = dm_.GetVersioneTabelle() >= 14;
    std::unique_ptr<TBraskQuery2> q;
    if (!dm_.preparaQueryDaLiberare(
            std::string("select BitMap") + (conTipo ? ", TipoBitMap" : "") + " from composti where Codice = :Codice",
            {codice}, q))
        return false;
    const Blob dati = q->FieldByName("BitMap")->AsBytes();
    // The stored type is trimmed and cleaned before it becomes a file extension. For example, "
    // png " gives the filter "*.png (*.png)"; an empty type falls back to "dis".
    std::string estensione = conTipo ? PulisciNomeFile(Trim(q->GetFieldValue("TipoBitMap").AsString())) : "";
    q.reset();
    if (estensione.empty()) estensione = "dis";
    std::string file;
    if (!Dialoghi().SalvaFile(Form("Salva immagine su file"), "*." + estensione + " (*." + estensione + ")", file))
        return false;
    // An extension is added only when the user typed none.
    if (fs::path(file).extension().empty()) file += "." + estensione;
    try {
        ScriviFileIntero(file, std::string(dati.begin(), dati.end()));
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return false;
    }
    return true;
}

bool TImmaginiEditor::SalvaPng(const std::string& codice) {
    if (!Connesso() || codice.empty() || !riquadro_) return false;
    std::string file;
    if (!Dialoghi().SalvaFile(Form("Salva in formato PNG"), "Png (*.png)", file)) return false;
    if (fs::path(file).extension().empty()) file += ".png";
    Blob png;
    // The PNG is drawn from the picture box at LatoMiniatura (100) pixels per side, not read from
    // the database.
    if (!riquadro_->GetPngStream(LatoMiniatura, LatoMiniatura, png)) return false;
    try {
        ScriviFileIntero(file, std::string(png.begin(), png.end()));
    } catch (const std::exception& e) {
        Messaggio(e.what());
        return false;
    }
    return true;
}

bool TImmaginiEditor::EliminaImmagini(const std::vector<std::string>& codici) {
    if (!Connesso() || codici.empty()) return false;
    if (Dialoghi().Messaggio(TitoloProdotto, Form("Cancello le immagini dei composti selezionati? "),
                             IconaDialogo::Domanda, Pulsanti::OkAnnulla) != Risposta::Ok)
        return false;
    // On version 14 or later this builds "update composti set BitMap=NULL , TipoBitMap=NULL  where
    // Codice=:Cod".
    std::string s = "update composti set BitMap=NULL ";
    if (dm_.GetVersioneTabelle() >= 14) s += ", TipoBitMap=NULL ";
    s += " where Codice=:Cod";
    bool tutte = true;
    for (const std::string& codice : codici) {
        // One transaction per code: a failed code leaves its picture and does not stop the rest;
        // the answer is false if any failed.
        TransazioneConnessione t(dm_.GetDatabase());
        if (dm_.eseguiQuery(s, {codice})) {
            t.Conferma();
            Cambiato(codice);
        } else {
            tutte = false;
        }
    }
    // The box is emptied even when some deletions failed.
    if (riquadro_) riquadro_->Libera();
    return tutte;
}

void TImmaginiEditor::GeneraImmagineHtml(const std::vector<std::string>& codici) {
    if (!Connesso() || codici.empty()) return;
    // The last argument is true only when a single code is converted; for two or more a single
    // closing message is shown instead.
    for (const std::string& codice : codici) ConvertiImmaginiCompostiHtml(dm_.GetDatabase(), codice, codici.size() == 1);
    if (codici.size() >= 2) Messaggio("Conversione terminata");
}

// ---- Objects and versioned pictures ------------------------------------------------------

std::vector<RigaOggetto> TImmaginiEditor::CaricaOggetti(const std::string& codice) {
    std::vector<RigaOggetto> righe;
    if (!Connesso()) return righe;
    std::string s = "select NomeOggetto, TipoOggetto ";
    // The size column depends on the list's database: whole KB by integer division on SQL Server
    // and SQLite (1500 bytes gives 1), an empty text otherwise.
    switch (dm_.GetDatabase().GetTipoListino()) {
        case TL_SQLSERVER: s += ", DATALENGTH(Oggetto)/1024 KB "; break;
        case TL_SQLITE: s += ", LENGTH(Oggetto)/1024 KB "; break;
        default: s += ", '' as KB "; break;
    }
    // The objects table name carries the active list's prefix.
    s += "from " + Prefisso() + "oggetti o where o.Codice = :Codice";
    std::unique_ptr<TBraskQuery2> q;
    if (!dm_.preparaQueryDaLiberare(s, {codice}, q)) return righe;
    for (; !q->Eof(); q->Next())
        righe.push_back({q->GetFieldValue("NomeOggetto").AsString(), q->GetFieldValue("TipoOggetto").AsString(),
                         q->GetFieldValue("KB").AsString()});
    return righe;
}

std::optional<std::vector<ImmagineVersione>> TImmaginiEditor::CaricaImmaginiVersione(const std::string& codice) {
    // Without a connection the answer is an empty list, with no message, not nullopt.
    if (!Connesso()) return std::vector<ImmagineVersione>{};
    if (!dm_.IsImmaginiVersione()) {
        Messaggio("Versione listino non abilitata a questa funzione");
        return std::nullopt;
    }
    std::vector<ImmagineVersione> righe;
    std::unique_ptr<TBraskQuery2> q;
    if (!dm_.preparaQueryDaLiberare("select * from " + Prefisso() + "immagini where Codice = :Codice", {codice}, q))
        return righe;
    for (; !q->Eof(); q->Next()) {
        ImmagineVersione r{q->GetFieldValue("Versione").AsString(), q->GetFieldValue("TipoImmagine").AsString(), {}};
        TImageDB img;
        try {
            img.LoadFromField(q->GetFieldValue("Immagine"));
            // A picture that loads but cannot be rendered at 100 x 100 also gets an empty
            // thumbnail.
            if (!img.GetBitmapBmp(LatoMiniatura, LatoMiniatura, r.miniatura)) r.miniatura = {};
        } catch (const std::exception&) {
            r.miniatura = {};  // a picture that cannot be drawn gets no thumbnail
        }
        righe.push_back(std::move(r));
    }
    return righe;
}

bool TImmaginiEditor::AggiungiImmagine(const std::string& codice) {
    if (!Connesso() || codice.empty()) return false;
    std::string versione;
    if (!Dialoghi().Input("Creazione nuova immagine", "Inserire il codice di versione dell'immagine", versione))
        return false;
    std::string file;
    if (!Dialoghi().ApriFile(Form("Preleva immagine da file"), FiltroImmagini, file)) return false;
    // No query from the data module means nothing is stored.
    auto q = dm_.GetQuery();
    if (!q) return false;
    // ImportaImmagineDaFile replaces the old picture in one transaction of its own.
    return ImportaImmagineDaFile(*q, file, codice, versione);
}

bool TImmaginiEditor::EliminaImmagineVersione(const std::string& codice, const std::string& versione) {
    if (!Connesso() || codice.empty()) return false;
    TransazioneConnessione t(dm_.GetDatabase());
    if (!dm_.eseguiQuery("delete from " + Prefisso() + "immagini where Codice=:Codice and Versione=:Versione",
                         {codice, versione}))
        return false;
    t.Conferma();
    return true;
}

// ---- Whole list --------------------------------------------------------------------------------

bool TImmaginiEditor::EsportaCodici(const std::vector<std::string>& codici) {
    if (codici.empty()) return false;
    std::string cartella;
    if (!Dialoghi().ScegliCartella(Form("Esporta codici maschera su file"), cartella)) return false;
    Esito esito;
    try {
        // A thrown exception becomes an Errore outcome, so both paths share the message below.
        esito = EsportaTuttoUTF8(dm_, cartella, tsNESSUNA, false, true, true, codici);
    } catch (const std::exception& e) {
        esito = Esito::Errore(e.what());
    }
    // Only the Errore state shows its text; the answer comes from Riuscito alone.
    if (esito.stato == Esito::Stato::Errore) Messaggio(esito.testo);
    return esito.Riuscito();
}

bool TImmaginiEditor::ApriFinestraGuidata() {
    // The second test is false while no window was provided through ImpostaApriGuidata.
    if (!Connesso() || !ApriGuidataImpostata()) return false;
    ApriGuidataImpostata()(dm_.GetConnectionString());
    return true;
}

}  // namespace sorvi
