// The data module's pictures (stored, read with the preferred version, the
// HTML-print picture) and the conversion of a compound's picture into its
// HTML-print picture by the external converter.
#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/Utility.h"
#include "platform/CartellaTemp.h"
#include "platform/Libreria.h"
#include "platform/Processi.h"

namespace fs = std::filesystem;

namespace sorvi {

namespace {


// The type stored in TipoBitMap for a picture file; tipo gives the kind of
// a ".dis" file, read from its first bytes.
template <class Tipo>
std::string TipoBitMapFile(const std::string& nome, Tipo tipo) {
    // extension() keeps the leading dot, which the next line drops: "foto.JPG" gives "JPG", and a
    // name without an extension gives an empty type.
    std::string estensione = fs::path(nome).extension().string();
    if (!estensione.empty()) estensione.erase(0, 1);
    // The comparison ignores case, but any other extension is returned as written; tipo() is
    // called only for ".dis" files, so only they have their first bytes read.
    if (Minuscolo(estensione) != "dis") return estensione;
    const std::string daTipo = EstensioneImmagine(tipo());
    // When the kind read from the bytes gives no extension, the file's own extension text stays,
    // with its case unchanged.
    return daTipo.empty() ? estensione : daTipo;
}

// A control loaded from a blob column; data that cannot be decoded leaves it empty.
std::unique_ptr<TImageDB> ControlloDa(const Variant& campo) {
    // The control is returned even when decoding fails, so callers get an empty control rather
    // than nullptr for bad data.
    auto img = std::make_unique<TImageDB>();
    try {
        img->LoadFromField(campo);
    } catch (const std::exception&) {
        img->Libera();
    }
    return img;
}

std::string& CartellaConvertitoreImpostata() {
    // Function-local static shared by the setter and CartellaConvertitoreHtml; empty means the
    // default folder beside the program.
    static std::string cartella;
    return cartella;
}

// A private folder for one conversion's work files, removed with them.
class CartellaLavoro {
public:
    // The folder is made when the object is built, so a failure to create it comes out as an
    // exception from the constructor.
    CartellaLavoro() : percorso_(CreaCartellaTemporanea("ConvHtml-")) {}
    ~CartellaLavoro() {
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is left behind silently.
        std::error_code ec;
        fs::remove_all(percorso_, ec);
    }
    CartellaLavoro(const CartellaLavoro&) = delete;
    CartellaLavoro& operator=(const CartellaLavoro&) = delete;
    const std::string& Percorso() const { return percorso_; }

private:
    std::string percorso_;
};

// Whether the list has the column infcomp.BitMapHtml.
bool HaColonnaHtml(TBraskConnection& conn) {
    auto q = conn.GetQuery();
    if (!q) return false;
    // The condition "1=0" matches no row, so only the column's name is checked. The answer is
    // whatever preparaQuery0Msg reports, and a thrown error counts as no column.
    q->SQL()->SetText("select BitMapHtml from infcomp where 1=0");
    try {
        std::string msg;
        return q->preparaQuery0Msg(msg);
    } catch (const std::exception&) {
        return false;
    }
}

void Avvisa(bool conMessaggi, const std::string& testo) {
    if (conMessaggi) Messaggio(testo);
}

// Saves composti.BitMap of codice to file. False, silently, when the code has no picture.
bool SalvaBitMap(TBraskConnection& conn, const std::string& codice, const std::string& file) {
    auto q = conn.GetQuery();
    if (!q) return false;
    q->SQL()->SetText("select BitMap from composti where Codice = :codice");
    q->SetParam(0, codice);
    // No composti row for the code gives false with no message, the same as a Null picture.
    if (!q->preparaQuery0()) return false;
    const Variant v = q->GetFieldValue("BitMap");
    if (v.IsNull()) return false;
    std::string dati;
    // Blob data is copied byte for byte; any other field type is written as its string form.
    if (v.tipo() == Variant::Tipo::Blob)
        dati.assign(v.Bytes().begin(), v.Bytes().end());
    else
        dati = v.AsString();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(dati.data(), static_cast<std::streamsize>(dati.size()));
    // Closing before the check makes a failed final flush count as a failed write. The exception
    // is caught by ConvertiImmaginiCompostiHtml.
    out.close();
    if (!out) throw std::runtime_error("Scrittura di " + file + " non riuscita");
    return true;
}

// Makes sure infcomp has a row for codice; false when it could not be made.
bool RigaInfcomp(TBraskConnection& conn, const std::string& codice) {
    auto q = conn.GetQuery();
    q->SQL()->SetText("select Codice from infcomp where Codice = ?");
    q->SetParam(0, codice);
    // An existing row is enough. Otherwise the same statement is closed and reused for the insert.
    if (q->preparaQuery0()) return true;
    q->Close();
    q->SQL()->SetText("insert into infcomp (Codice, Modello) values (?,'_')");
    q->SetParam(0, codice);
    return q->EseguiSQL(true);
}

}  // namespace

// ---- Pictures of the data module ----------------------------------------------

bool TDMMain::CaricaImmagineSuDB(const std::string& cod, const std::string& nome) {
    if (!QueryInsertImage) return false;
    // Only statements prepared for table version 14 or later hold ":TipoBitMap", so the
    // statement's text decides whether a type is bound.
    const bool conTipo = QueryInsertImage->SQL()->Text().find(":TipoBitMap") != std::string::npos;
    const std::string tipo = conTipo ? TipoBitMapFile(nome, [&] { return TipoImmagineFile(nome); }) : std::string();
    // The prepared statement is shared across calls, so it is closed before its parameters are
    // bound again.
    QueryInsertImage->Close();
    QueryInsertImage->SetParamByNameFile("CB", nome, ftBlob);
    return InserisciImmagine(cod, conTipo, tipo);
}

bool TDMMain::CaricaImmagineSuDB(const std::string& cod, const std::string& nome, const std::string& dati,
                                 std::string* errore) {
    if (!QueryInsertImage) return false;
    const bool conTipo = QueryInsertImage->SQL()->Text().find(":TipoBitMap") != std::string::npos;
    // The kind comes from the first bytes already in dati, so this overload never opens the file
    // named by nome.
    const auto daDati = [&] {
        return TipoImmagineDaIntestazione(
            TestoIntestazione(reinterpret_cast<const std::uint8_t*>(dati.data()), dati.size()));
    };
    const std::string tipo = conTipo ? TipoBitMapFile(nome, daDati) : std::string();
    QueryInsertImage->Close();
    QueryInsertImage->SetParamByName("CB", Variant(Blob(dati.begin(), dati.end())), ftBlob);
    return InserisciImmagine(cod, conTipo, tipo, errore);
}

bool TDMMain::InserisciImmagine(const std::string& cod, bool conTipo, const std::string& tipo, std::string* errore) {
    if (conTipo) QueryInsertImage->SetParamByName("TipoBitMap", tipo);
    QueryInsertImage->SetParamByName("Codice", cod);
    // Without errore, the failure's message is shown; with errore, messages are off and the reason
    // is written there.
    return QueryInsertImage->EseguiSQL(!errore, errore);
}

std::unique_ptr<TImageDB> TDMMain::GetImageDB(const std::string& cod) {
    if (!qrGetImgVersione) return nullptr;
    TBraskQuery2& q = *qrGetImgVersione;
    // As with the insert, the statement's text tells whether this list keeps versioned pictures.
    const bool versioni = q.SQL()->Text().find(":Versione") != std::string::npos;
    std::unique_ptr<TImageDB> img;
    try {
        // The shared statement is closed both before binding and after the try, so an exception
        // never leaves it open for the next caller.
        q.Close();
        if (versioni) q.SetParamByName("Versione", m_versioneimmagine);
        q.SetParamByName("Codice", cod);
        if (q.preparaQuery0()) {
            Variant campo;
            if (versioni) campo = q.GetFieldValue("Immagine");
            // A Null Immagine, or one never read because versions are off, falls back to
            // composti.BitMap.
            if (campo.IsNull()) campo = q.GetFieldValue("BitMap");
            img = ControlloDa(campo);
        }
    } catch (const std::exception& e) {
        // Any exception is logged and gives nullptr, the same as an unknown code.
        LogHost(std::string("GetImageDB ") + e.what());
        img.reset();
    }
    q.Close();
    return img;
}

std::unique_ptr<TImageDB> TDMMain::GetImageDBHtml(const std::string& cod) {
    try {
        std::unique_ptr<TBraskQuery2> q;
        // A list without the column (never upgraded) fails here: no picture.
        if (!preparaQueryDaLiberare("select BitMapHtml from infcomp where Codice = :codice", {cod}, q))
            return nullptr;
        const Variant campo = q->GetFieldValue("BitMapHtml");
        if (campo.IsNull()) return nullptr;
        return ControlloDa(campo);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---- HTML-print pictures --------------------------------------------------------

std::string CartellaConvertitoreHtml() {
    // Works on a copy, so adding "/" leaves the stored setting unchanged: "/opt/conv" gives
    // "/opt/conv/".
    std::string c = CartellaConvertitoreImpostata();
    if (c.empty()) return CartellaProgramma() + "ConvHtml/";
    if (c.back() != '/') c += '/';
    return c;
}

void ImpostaCartellaConvertitoreHtml(const std::string& cartella) { CartellaConvertitoreImpostata() = cartella; }

int EseguiEAttendi(const std::vector<std::string>& argomenti) {
    // The callback runs while the converter runs, and processes events only when a Qt application
    // exists.
    const EsitoProcesso esito = EseguiProgramma(argomenti, [] {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    });
    return esito.avviato ? esito.codice : -1;
}

std::string ConvertiImmagineHtml(const std::string& ingresso, bool conMessaggi) {
    const std::string cartella = CartellaConvertitoreHtml();
    const std::string convertitore = cartella + "ConvertiHtml.sh";
    // The output name is appended to the whole input name: "…/Ain.dis" gives "…/Ain.disout.dis".
    const std::string uscita = ingresso + "out.dis";
    std::error_code ec;
    if (!fs::is_regular_file(convertitore, ec)) {
        Avvisa(conMessaggi, "Convertitore immagini non presente");
        return {};
    }
    // An output left by an earlier run must not pass for this one's.
    fs::remove(uscita, ec);
    // If the old output survived the removal, the converter is not run at all, so a stale file can
    // never be taken as this run's result.
    if (!fs::exists(fs::symlink_status(uscita, ec)) &&
        EseguiEAttendi({convertitore, cartella, ingresso, uscita}) == 0 && fs::is_regular_file(uscita, ec))
        return uscita;
    // Any output left by a failed or rejected run is removed.
    fs::remove(uscita, ec);
    Avvisa(conMessaggi, "Conversione immagine fallita");
    return {};
}

bool ConvertiImmaginiCompostiHtml(TBraskConnection& conn, const std::string& codice, bool conMessaggi) {
    // A connection that gives no statement answers false without any message.
    if (!conn.GetQuery()) return false;
    if (!HaColonnaHtml(conn)) {
        Avvisa(conMessaggi, "Stuttura tabelle non aggiornata");
        return false;
    }
    // The folder is declared outside the try so it and the converter's output survive until the
    // blob is read for the update below.
    std::unique_ptr<CartellaLavoro> lavoro;
    std::string ingresso;
    try {
        lavoro = std::make_unique<CartellaLavoro>();
        // PulisciNomeFile turns the code into a usable file name inside the work folder.
        ingresso = lavoro->Percorso() + PulisciNomeFile(codice) + "in.dis";
        if (!SalvaBitMap(conn, codice, ingresso)) return false;
    } catch (const std::exception& e) {
        Avvisa(conMessaggi, std::string("Eccezione ") + e.what());
        return false;
    }
    const std::string uscita = ConvertiImmagineHtml(ingresso, conMessaggi);
    if (uscita.empty()) {
        Avvisa(conMessaggi, "Conversione immagine fallita");
        return false;
    }
    auto q = conn.GetQuery();
    try {
        if (!RigaInfcomp(conn, codice)) return false;
        q->SQL()->SetText("update infcomp set BitMapHtml = :BitMapHtml where Codice = :codice");
        // The output file is read into the parameter here, while the work folder still exists.
        q->SetParamByNameFile("BitMapHtml", uscita, ftBlob);
        q->SetParamByName("codice", codice);
    } catch (const std::exception& e) {
        Avvisa(conMessaggi, std::string("Eccezione out ") + e.what());
        return false;
    }
    // A failed update answers false, and the completion message is never shown for it.
    if (!q->EseguiSQL(true)) return false;
    Avvisa(conMessaggi, "Conversione completata");
    return true;
}

}  // namespace sorvi
