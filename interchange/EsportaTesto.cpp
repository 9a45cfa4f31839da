#include "interchange/EsportaTesto.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/Avanzamento.h"
#include "foundation/Host.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/LogImportazione.h"
#include "platform/CodePage.h"
#include "platform/FileAtomico.h"
#include "platform/FileEsterno.h"

#include <sqlite3.h>

namespace sorvi {

namespace {

// ---- Texts and values -------------------------------------------------------------


// A column's text; empty when Null.
std::string Testo(TBraskQuery2& q, const std::string& nome) { return q.FieldByName(nome)->AsString(); }
// A column as a whole number in decimal; "0" when Null.
std::string Intero(TBraskQuery2& q, const std::string& nome) {
    return std::to_string(q.FieldByName(nome)->AsInteger());
}

// The position of column nome in ds; an unknown column throws EDatabaseError.
int Posizione(const TDataSet& ds, const std::string& nome) { return ds.FieldByName(nome)->Index(); }

// A value's text (its bytes for a blob), in place when it holds text or
// bytes, else converted into appoggio.
std::string_view Vista(const Variant& v, std::string& appoggio) {
    if (v.tipo() == Variant::Tipo::Testo) return v.Testo();
    if (v.tipo() == Variant::Tipo::Blob)
        return {reinterpret_cast<const char*>(v.Bytes().data()), v.Bytes().size()};
    appoggio = v.AsString();
    return appoggio;
}

// The Italian short date, a blank and the long time; the time left out at midnight.
std::string DataItaliana(DataOra d) {
    const PartiData p = ScomponiData(d);
    char buf[48];
    if (p.ora == 0 && p.minuto == 0 && p.secondo == 0 && p.milli == 0)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.giorno, p.mese, p.anno);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", p.giorno, p.mese, p.anno, p.ora, p.minuto,
                      p.secondo);
    return buf;
}

// The stored creation date v as the Italian short date, a blank and the long
// time (left out at midnight); empty when it is no readable date.
std::string DataCreazione(const Variant& v) {
    if (v.tipo() != Variant::Tipo::DataOra || !DataLeggibile(v.Data())) return {};
    return DataItaliana(v.Data());
}

// The columns of a characteristic or value row of the characteristics
// section, looked up once: its code, the code it hangs from (group or
// characteristic), description, ten language descriptions and the code of
// the joined row below it (Null when none).
struct ColonneSezione {
    ColonneSezione(const TDataSet& ds, const std::string& padre, const std::string& figlio)
        : codice(ds.FieldByName("Codice")->Index()), padre(ds.FieldByName(padre)->Index()),
          descrizione(ds.FieldByName("Descrizione")->Index()), figlio(ds.FieldByName(figlio)->Index()) {
        for (int i = 0; i < 10; ++i) descr[i] = ds.FieldByName("Descr" + std::to_string(i + 1))->Index();
    }
    int codice, padre, descrizione, figlio;
    int descr[10];
};

// Parts of the current row's characteristics-section line: "|" and the code
// it hangs from; "|" description "|" and the ten language descriptions
// joined with ",", each with its commas encoded.
std::string Padre(const TDataSet& ds, const ColonneSezione& k) {
    return "|" + std::to_string(ds.Field(k.padre)->AsInteger());
}
std::string Descrizioni(const TDataSet& ds, const ColonneSezione& k) {
    std::string r = "|" + ds.Field(k.descrizione)->AsString() + "|";
    for (int i = 0; i < 10; ++i) {
        if (i > 0) r += ',';
        r += CodificaVirgole(ds.Field(k.descr[i])->AsString());
    }
    return r;
}

// ---- Statements ---------------------------------------------------------------------

// A new statement on dm's list with the given lines; not opened.
std::unique_ptr<TBraskQuery2> Istruzione(TDMMain& dm, std::initializer_list<std::string> righe) {
    auto q = dm.GetQuery();
    if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
    for (const auto& r : righe) q->SQL()->Add(r);
    return q;
}

// A new statement with the text and the "?" parameters bound in order, opened
// for one forward pass.
// Failures propagate.
std::unique_ptr<TBraskQuery2> Apri(TDMMain& dm, const std::string& sql, const std::vector<Variant>& parametri = {}) {
    auto q = Istruzione(dm, {sql});
    for (std::size_t i = 0; i < parametri.size(); ++i) q->SetParam(static_cast<int>(i), parametri[i]);
    q->ApriAvanti();
    return q;
}

// The rows of one table for the compounds of a run, read in one forward pass
// and handed out a compound at a time as the compounds pass. The statement's
// first two columns name the compound a row belongs to (see GruppiComposti),
// and it is ordered as the compounds are, so the rows of a compound are
// always next. Joined to composti, a row carries its compound's exact code
// and model, whatever the database's comparison matched (a case-blind or
// blank-padded column gives a compound its rows as a statement per compound
// would). Read by code alone, on a list that compares codes byte by byte, rows
// whose code comes before the compound's belong to no compound and are passed
// over. The rows of the last compound stay for it repeated on the next row.
// A row keeps the named columns only, in the order they were named.
class RighePerCodice {
public:
    using Riga = std::vector<Variant>;

    // q opened for one forward pass, or none for a table without rows;
    // colonne the columns a row keeps (an unknown one throws EDatabaseError);
    // perCodice: rows are matched by code alone, in byte order.
    RighePerCodice(std::unique_ptr<TBraskQuery2> q, const std::vector<std::string>& colonne, bool perCodice)
        : q_(std::move(q)), ds_(q_ ? q_->DataSet() : nullptr), perCodice_(perCodice) {
        for (const auto& c : colonne)
            if (ds_) colonne_.push_back(Posizione(*ds_, c));
        if (q_) Leggi();
    }

    // The rows of the compound codice/modello, in the statement's order; empty
    // when it has none. Valid until the next call.
    std::span<const Riga> Di(std::string_view codice, std::string_view modello) {
        if (!q_) return {};
        if (letto_ && codice == codice_ && (perCodice_ || modello == modello_)) return {righe_.data(), quante_};
        letto_ = true;
        codice_ = codice;
        modello_ = modello;
        quante_ = 0;
        if (perCodice_)
            while (!fine_ && chiave_ < codice) Avanza();
        for (; !fine_ && Gruppo(codice, modello); Avanza()) {
            // The rows of earlier codes are filled again, not made anew.
            if (quante_ == righe_.size()) righe_.emplace_back(colonne_.size());
            Riga& r = righe_[quante_++];
            for (std::size_t i = 0; i < colonne_.size(); ++i) r[i] = ds_->Field(colonne_[i])->Value();
        }
        return {righe_.data(), quante_};
    }

    // Joined to composti: the rows no compound took, counted to the end, and
    // the code of the first (none unless the two statements disagreed on the
    // order). Read by code: none (what is left belongs to no compound).
    std::pair<long, std::string> Rimaste() {
        std::pair<long, std::string> r{0, {}};
        for (; q_ && !perCodice_ && !q_->Eof(); q_->Next())
            if (r.first++ == 0) r.second = ds_->Testo(0, appoggio_);
        return r;
    }

private:
    // The current row's code, read once for every compound it is compared with.
    void Leggi() {
        fine_ = q_->Eof();
        if (!fine_) chiave_ = ds_->Testo(0, appoggio_);
    }
    void Avanza() {
        q_->Next();
        Leggi();
    }
    bool Gruppo(std::string_view codice, std::string_view modello) {
        return chiave_ == codice && (perCodice_ || ds_->Testo(1, appoggioModello_) == modello);
    }

    std::unique_ptr<TBraskQuery2> q_;
    TDataSet* ds_;
    bool perCodice_;
    std::vector<int> colonne_;
    bool fine_ = true;
    std::string_view chiave_;  // until the next row
    bool letto_ = false;
    std::string codice_, modello_, appoggio_, appoggioModello_;
    std::vector<Riga> righe_;  // the first quante_ are codice_'s
    std::size_t quante_ = 0;
};

// How the statement of a table's rows by compound (RighePerCodice) reaches
// its compounds: the columns naming the compound, the tables with their
// condition, and the leading order; colonna is the table's code column.
// - Unione: the table joined to composti k on its code (the comparison is
//   the table's own, as in a statement per compound), keeping the compounds
//   to export; the compound's code and model from k.
// - PerCodice: the table alone in the order of its code, for a run of every
//   compound on a list whose code columns compare byte by byte.
// - UnCodice: the table's rows of one code.
struct GruppiComposti {
    enum class Modo { Unione, PerCodice, UnCodice };
    Modo modo;
    std::string composti;  // Unione: the condition on k, or empty for every compound
    std::string codice;    // UnCodice: the code quoted for SQL

    bool SoloCodice() const { return modo != Modo::Unione; }
    std::string Colonne(const std::string& colonna) const {
        switch (modo) {
            case Modo::Unione: return "k.Codice as CodiceGruppo, k.Modello as ModelloGruppo";
            case Modo::PerCodice: return colonna + " as CodiceGruppo, '' as ModelloGruppo";
            case Modo::UnCodice: break;
        }
        return codice + " as CodiceGruppo, '' as ModelloGruppo";
    }
    // " from " tabella (with its alias) and the joins unioni, then the condition.
    std::string Da(const std::string& tabella, const std::string& colonna, const std::string& unioni = {}) const {
        switch (modo) {
            case Modo::Unione:
                return " from composti k inner join " + tabella + " on " + colonna + " = k.Codice" + unioni +
                       (composti.empty() ? std::string() : " where " + composti);
            case Modo::PerCodice: return " from " + tabella + unioni;
            case Modo::UnCodice: break;
        }
        return " from " + tabella + unioni + " where " + colonna + " = " + codice;
    }
    // " order by " the compound, then propri.
    std::string Ordine(const std::string& colonna, const std::string& propri) const {
        switch (modo) {
            case Modo::Unione: return " order by k.Codice, k.Modello, " + propri;
            case Modo::PerCodice: return " order by " + colonna + ", " + propri;
            case Modo::UnCodice: break;
        }
        return " order by " + propri;
    }
};

// The statement of the ordering rows of the compounds of gruppi, ordered by
// compound; with testo, with the descriptions of their primary and secondary
// values and characteristics.
std::string SqlOrdinamenti(bool testo, const GruppiComposti& gruppi) {
    const std::string ordine = gruppi.Ordine("o.Codice", "o.ValPri, o.ValSec, o.Ordine");
    if (!testo) return "select " + gruppi.Colonne("o.Codice") + ", o.*" + gruppi.Da("OrdineCodici o", "o.Codice") + ordine;
    return "select " + gruppi.Colonne("o.Codice") + ", o.*, cp.Descrizione as DesCarPri, vp.Descrizione as DesValPri, "
           "cs.Descrizione as DesCarSec, vs.Descrizione as DesValSec" +
           gruppi.Da("OrdineCodici o", "o.Codice",
                     " inner join valori vp on vp.Codice = o.ValPri inner join caratt cp on cp.Codice = vp.Caratt"
                     " inner join valori vs on vs.Codice = o.ValSec inner join caratt cs on cs.Codice = vs.Caratt") +
           ordine;
}

// The ordering texts of codes (see EsportaOrdinamenti) from their rows read by code.
class Ordinamenti {
public:
    Ordinamenti(TDMMain& dm, std::unique_ptr<TBraskQuery2> q, bool perCodice, bool testo)
        : dm_(dm), righe_(std::move(q), Colonne(testo, dm.IsNuovoOrdinamento()), perCodice), testo_(testo),
          extra_(dm.IsNuovoOrdinamento()) {}

    // The ordering text of the compound codice/modello; empty when it has no rows.
    std::string Di(std::string_view codice, std::string_view modello) {
        std::string r;
        for (const auto& o : righe_.Di(codice, modello)) {
            // Text: four descriptions and the order; code: two values and the order.
            const std::size_t primi = testo_ ? 4 : 2;
            for (std::size_t i = 0; i < primi; ++i) {
                r += testo_ ? o[i].AsString() : std::to_string(o[i].AsInteger());
                r += '#';
            }
            r += std::to_string(o[primi].AsInteger());
            for (std::size_t i = primi + 1; i < o.size(); ++i) {
                const Variant& val = o[i];
                if (val.IsNull()) break;
                r += testo_ ? DescrizioneValore(val.AsInteger()) : "#" + std::to_string(val.AsInteger());
            }
            r += '|';
        }
        return r;
    }

    RighePerCodice& Righe() { return righe_; }

private:
    // The columns a row keeps: the two values or their four descriptions,
    // the order, and with extra the values Val2 to Val9.
    static std::vector<std::string> Colonne(bool testo, bool extra) {
        std::vector<std::string> c = testo ? std::vector<std::string>{"DesCarPri", "DesValPri", "DesCarSec", "DesValSec"}
                                           : std::vector<std::string>{"ValPri", "ValSec"};
        c.emplace_back("Ordine");
        for (int i = 2; extra && i <= 9; ++i) c.push_back("Val" + std::to_string(i));
        return c;
    }
    // "#" characteristic "#" value of the value with code valore; empty when it is missing.
    std::string DescrizioneValore(std::int64_t valore) {
        if (!qValore_)
            qValore_ = Istruzione(dm_, {"select c.Descrizione as DesCar, v.Descrizione as DesVal from valori v ",
                                        "inner join caratt c on v.Caratt = c.Codice", " where v.Codice= :Codice"});
        qValore_->Close();
        qValore_->SetParamByName("Codice", valore);
        qValore_->ApriAvanti();
        if (qValore_->Eof()) return {};
        return "#" + Testo(*qValore_, "DesCar") + "#" + Testo(*qValore_, "DesVal");
    }

    TDMMain& dm_;
    RighePerCodice righe_;
    bool testo_, extra_;
    std::unique_ptr<TBraskQuery2> qValore_;  // made at the first extra value
};

// ---- Files ------------------------------------------------------------------------

// A text quoted in a log line: at most its first 40 bytes, with its length when longer.
std::string Riassunto(std::string_view testo) {
    constexpr std::size_t kMassimo = 40;
    std::string r = "\"" + std::string(TagliaUtf8(testo, kMassimo)) + "\"";
    if (testo.size() > kMassimo) r += " (" + std::to_string(testo.size()) + " byte)";
    return r;
}

std::string Motivo(int errore) { return std::error_code(errore, std::generic_category()).message(); }

// Makes cartella (its parent must exist); an existing folder stays. A
// symbolic link in its place is replaced by a folder, never followed out of
// the export's folder.
void CreaCartella(const std::string& cartella) {
    std::string nome = cartella;
    while (nome.size() > 1 && nome.back() == '/') nome.pop_back();  // a trailing "/" would follow a link
    const std::filesystem::path p(nome);
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) std::filesystem::remove(p, ec);
    ec.clear();
    std::filesystem::create_directory(p, ec);
    if (ec || !std::filesystem::is_directory(std::filesystem::symlink_status(p)))
        throw EErroreEsportazione("Impossibile creare la cartella " + cartella + ": " +
                                  (ec ? ec.message() : Motivo(ENOTDIR)));
}

// Files the export writes are made again from the list when lost: replaced
// at once, without waiting for the disk.
constexpr auto kScarico = SostituzioneFile::Scarico::Nessuno;

// The name of a file written from data: the forbidden characters dropped.
std::string NomeFile(const std::string& nome) { return PulisciNomeFile(nome); }

// Writes dati as the file nome (already cleaned) of cartella, replacing
// whatever stands under that name; makes cartella when missing. A name that
// would not stay in its folder is refused.
void ScriviFile(const std::string& cartella, const std::string& nome, std::string_view dati) {
    if (!NomeFileUsabile(nome) || nome.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw EErroreEsportazione("Nome di file non valido in " + cartella + ": \"" + nome + "\"");
    CreaCartella(cartella);
    const std::string file = cartella + nome;
    try {
        SostituzioneFile nuovo(file, kScarico);
        if (!nuovo.Scrivi(dati.data(), dati.size())) throw std::system_error(errno, std::generic_category());
        nuovo.Conferma();
    } catch (const std::system_error& e) {
        throw EErroreEsportazione("Impossibile scrivere il file " + file + ": " + e.code().message());
    }
}

// The text file: UTF-8 with its signature, every line ended by CR LF. Lines
// gather in a block that goes to the file whole, so what was written stays
// whole blocks when the export stops. A line break inside a line (a value of
// a one-line field holding one) is written as a blank and logged with the
// block, so that no text of a field can be read back as a line of its own.
// Written blocks wait in memory up to kLotto bytes, and go out at the
// latest when the writer closes or is destroyed. The file is written under a
// temporary name and takes its own name when closed or destroyed, replacing
// whatever stood there.
class ScrittoreTesto {
public:
    explicit ScrittoreTesto(std::string file) : file_(std::move(file)) {
        try {
            out_.emplace(file_, kScarico);
        } catch (const std::system_error& e) {
            Errore(e.code().value());
        }
        uscita_ = "\xEF\xBB\xBF";
    }
    ~ScrittoreTesto() {
        // A run stopped by a failure keeps the blocks written so far.
        if (!out_) return;
        try {
            if (out_->Scrivi(uscita_.data(), uscita_.size())) out_->Conferma();
        } catch (const std::exception& e) {
            LogHost("Esportazione " + file_ + ": " + e.what());
        }
    }
    ScrittoreTesto(const ScrittoreTesto&) = delete;
    ScrittoreTesto& operator=(const ScrittoreTesto&) = delete;

    // Adds to the block the line made of parti.
    void Riga(std::initializer_list<std::string_view> parti) {
        const std::size_t inizio = blocco_.size();
        for (std::string_view p : parti) blocco_.append(p.data(), p.size());
        ++righe_;
        const std::size_t n = blocco_.size() - inizio;
        if (std::memchr(blocco_.data() + inizio, '\r', n) || std::memchr(blocco_.data() + inizio, '\n', n))
            SenzaACapo(inizio);
        blocco_.append("\r\n", 2);
    }
    // Adds to the block one line for each line of testo (cut at CR LF, LF or
    // CR; a final line break adds no empty line).
    void RigheDi(std::string_view testo) {
        std::size_t da = 0;
        for (std::size_t i = 0; i < testo.size(); ++i) {
            if (testo[i] != '\r' && testo[i] != '\n') continue;
            RigaIntera(testo.substr(da, i - da));
            if (testo[i] == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n') ++i;
            da = i + 1;
        }
        if (da < testo.size()) RigaIntera(testo.substr(da));
    }
    // Adds righe to the block.
    void Righe(const std::vector<std::string>& righe) {
        for (const auto& r : righe) Riga({r});
    }
    // Writes the block to the file and its notes to the host log.
    void ScriviBlocco() {
        for (const auto& n : note_) LogHost(n);
        note_.clear();
        uscita_ += blocco_;
        blocco_.clear();
        numero_ += righe_;
        righe_ = 0;
        if (uscita_.size() >= kLotto) Svuota();
    }
    void Chiudi() {
        Svuota();
        try {
            out_->Conferma();
        } catch (const std::system_error& e) {
            out_.reset();
            Errore(e.code().value());
        }
        out_.reset();
    }

private:
    // The block's last line, from inizio, with each CR LF, CR or LF made one blank; the change noted.
    void SenzaACapo(std::size_t inizio) {
        const std::string riga = blocco_.substr(inizio);
        std::string r;
        for (std::size_t i = 0; i < riga.size(); ++i) {
            if (riga[i] == '\r' && i + 1 < riga.size() && riga[i + 1] == '\n') ++i;
            r += (riga[i] == '\r' || riga[i] == '\n') ? ' ' : riga[i];
        }
        blocco_.replace(inizio, std::string::npos, r);
        note_.push_back("Esportazione " + file_ + ", riga " + std::to_string(numero_ + righe_) +
                        ": a capo dentro un campo sostituito da uno spazio (" + r.substr(0, r.find('=') + 1) + ")");
    }
    // riga, known to hold no line break, added to the block.
    void RigaIntera(std::string_view riga) {
        ++righe_;
        blocco_.append(riga.data(), riga.size());
        blocco_.append("\r\n", 2);
    }
    // The blocks waiting in memory written to the file.
    // A write that fails drops the new file: the old one, if any, stays.
    void Svuota() {
        if (!out_->Scrivi(uscita_.data(), uscita_.size())) {
            const int errore = errno;
            out_.reset();
            Errore(errore);
        }
        uscita_.clear();
    }
    [[noreturn]] void Errore(int errore) {
        throw EErroreEsportazione("Impossibile scrivere il file " + file_ + ": " + Motivo(errore ? errore : EIO));
    }

    static constexpr std::size_t kLotto = 1 << 18;

    std::string file_;
    std::optional<SostituzioneFile> out_;  // none once closed
    std::string uscita_;  // written blocks not yet in the file
    int numero_ = 0;      // lines written
    std::string blocco_;
    int righe_ = 0;                   // lines of the block
    std::vector<std::string> note_;   // log lines of the block
};

// ---- One compound -----------------------------------------------------------------

// A column the field rule writes: its line key (the column's name and "="), its
// position in the compounds statement, and whether it holds reals.
struct CampoExport {
    std::string nome;
    int colonna;
    bool reale;
    // The last number written and its text: a column often repeats its value.
    std::uint64_t ultimo = 0;
    std::string testoUltimo;
    // Null on the last compound: a column mostly keeps being Null or not, and
    // asking first for what it was saves a second look at the value.
    bool nullo = false;
};

// The general number form of v (the process's decimal separator, at most 15
// significant digits) for the column c.
std::string_view NumeroCampo(CampoExport& c, double v) {
    const auto bit = std::bit_cast<std::uint64_t>(v);
    if (c.testoUltimo.empty() || bit != c.ultimo) {
        c.ultimo = bit;
        c.testoUltimo = NumeroGenerale(v);
    }
    return c.testoUltimo;
}

// The positions of the compounds statement's columns, looked up once.
struct ColonneComposti {
    explicit ColonneComposti(const TDataSet& ds, int versione, bool generici) {
        auto campo = [&](const std::string& nome) {
            const TCampo& c = *ds.FieldByName(nome);
            const bool reale = c.DataType() == ftFloat || c.DataType() == ftCurrency;
            return CampoExport{nome + "=", c.Index(), reale, 0, {}, false};
        };
        codice = Posizione(ds, "Codice");
        modello = Posizione(ds, "Modello");
        descrEstesa = Posizione(ds, "DescrEstesa");
        azioni = campo("Azioni");
        for (const char* c : {"Filtro", "FiltroP4", "FiltroModalita", "FiltroEsteso"}) filtri.push_back(campo(c));
        if (versione >= VersioneDataCreazione) dataCreazione = Posizione(ds, "DataCreazione");
        if (versione >= VersioneAttributo) attributo = campo("Attributo");
        if (generici) generico = Posizione(ds, "Generico");
        for (const char* c : {"CodProduttore", "XReale", "YReale", "ZReale", "Prezzo", "CodLavorazione", "XLav",
                              "YLav", "ZLav", "FileSat", "Nota"})
            aus.push_back(campo(c));
        for (int i = 1; i <= 5; ++i) aus.push_back(campo("User" + std::to_string(i)));
        for (int i = 1; i <= 10; ++i) aus.push_back(campo("Descr" + std::to_string(i)));
        scheda = Posizione(ds, "SchedaTecnica");
        tipoScheda = Posizione(ds, "TipoSchedaTecnica");
        foto = Posizione(ds, "Foto");
        tipoFoto = Posizione(ds, "TipoFoto");
        bitMap = Posizione(ds, "BitMap");
        if (versione >= VersioneTipoBitMap) tipoBitMap = Posizione(ds, "TipoBitMap");
        corpo = Posizione(ds, "CmpBlob");
    }

    int codice, modello, descrEstesa;
    CampoExport azioni;
    std::vector<CampoExport> filtri;
    int dataCreazione = -1;  // -1: not in this table version
    std::optional<CampoExport> attributo;
    int generico = -1;  // -1: no generic compounds
    std::vector<CampoExport> aus;  // the "*=*" part, in its order
    int scheda, tipoScheda, foto, tipoFoto, bitMap;
    int tipoBitMap = -1;
    int corpo;
};

// The description of every characteristic and value by code, read once.
struct DescrizioniCodici {
    std::unordered_map<std::int64_t, std::string> caratt, valori;
};

// The descriptions of the characteristics and values of dm's list.
DescrizioniCodici LeggiDescrizioniCodici(TDMMain& dm) {
    DescrizioniCodici d;
    for (auto* t : {&d.caratt, &d.valori}) {
        auto q = Apri(dm, std::string("select Codice, Descrizione from ") + (t == &d.caratt ? "caratt" : "valori"));
        const TDataSet& ds = *q->DataSet();
        for (; !q->Eof(); q->Next()) t->emplace(ds.Field(0)->AsInteger(), ds.Field(1)->AsString());
    }
    return d;
}

// One link of a compound whose characteristic and value are both in the list.
struct Legame {
    const std::pair<const std::int64_t, std::string>* caratt;
    const std::pair<const std::int64_t, std::string>* valore;
    const Variant* nota;  // generic links only
};

// The parts after N of the names of a compound's files, one for each file
// its block names: its picture (always named), its sheet and photo (empty
// when the block names none: no such blob, or a linked sheet), and one for
// each of its rows of objects and of versioned pictures (empty for a row
// that gives no file). Each comes cleaned.
struct CodeFile {
    std::string immagine, scheda, foto;
    std::vector<std::string> oggetti, versioni;

    std::size_t PiuLunga() const {
        std::size_t n = std::max({immagine.size(), scheda.size(), foto.size()});
        for (const auto* v : {&oggetti, &versioni})
            for (const auto& c : *v) n = std::max(n, c.size());
        return n;
    }
};

// What stays the same for every compound of one run.
struct Esportazione {
    TDMMain& dm;
    std::string cartella;  // F, ending with "/"
    TTipoScrittura tipoScrittura;
    bool senzaImmagini;
    bool perDescrizione;  // compounds-only: ordering and links by description
    bool nomeDaCodice;
    int versione;
    std::size_t nomeMassimo;  // the longest file name the folders take
    // The rows of the tables with several rows per compound, read along with
    // the compounds (versioned pictures and generic links when the list has them).
    std::unique_ptr<RighePerCodice> oggetti{}, immagini{}, legami{}, legamiGenerici{};
    std::unique_ptr<Ordinamenti> ordini{};
    DescrizioniCodici descrizioni{};  // what a link names must be there
    std::vector<Legame> legamiCodice{};  // the links of the compound being written
    // Every file named so far, as folder + name in lower case: two codes that
    // clean to one name, or differ only in case, must not share a file.
    // Named by running number, only the compound's own names are kept: its
    // number, followed by "~", "." or "_", sets its names apart from any other's.
    std::unordered_set<std::string> nomiUsati{};
    CodeFile code{};  // of the compound being written
    std::string appoggio[2]{};  // values converted for the compound being written
    // Compounds left out, their body holding a line that would end their
    // block, compounds written without their picture, which could not be,
    // and compounds one of whose named files stays as an earlier export left
    // it, since what stands under its name could not be removed.
    std::vector<std::string> senzaCorpo{}, senzaImmagine{}, nonRimossi{};
    // The names that stood in the picture, sheet and photo folders when the
    // run began (none: not known): only these can need clearing, and a run
    // into a new folder asks the file system nothing per compound.
    std::unordered_map<std::string_view, std::optional<std::unordered_set<std::string>>> presenti{};
};

// The names standing in the folder cartella; none when it cannot be listed.
std::optional<std::unordered_set<std::string>> NomiPresenti(const std::string& cartella) {
    std::error_code ec;
    const auto stato = std::filesystem::symlink_status(cartella, ec);
    if (stato.type() == std::filesystem::file_type::not_found) return std::unordered_set<std::string>{};
    std::unordered_set<std::string> nomi;
    for (std::filesystem::directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec))
        nomi.insert(it->path().filename().string());
    if (ec) return std::nullopt;
    return nomi;
}

// The names the text gives a compound's picture, sheet and photo files (empty: no line).
struct NomiFile {
    std::string immagine, scheda, foto;
};

// A name for a file of cartella not named before in this run, compared without
// regard to case: testa + coda, else testa + "~2" + coda, "~3" ... Both parts
// come cleaned; the name the import takes from coda (after the last "_") stays.
std::string NomeLibero(Esportazione& e, const char* cartella, const std::string& testa, const std::string& coda) {
    for (int n = 1;; ++n) {
        std::string nome = testa + (n == 1 ? std::string() : "~" + std::to_string(n)) + coda;
        if (e.nomiUsati.insert(cartella + Minuscolo(nome)).second) return nome;
    }
}

// The name of a compound's one file of cartella (its picture, sheet or photo):
// by running number no other compound's name can match it, so it is taken
// as it is; by code, as NomeLibero gives it.
std::string NomeProprio(Esportazione& e, const char* cartella, const std::string& testa, const std::string& coda) {
    return e.nomeDaCodice ? NomeLibero(e, cartella, testa, coda) : testa + coda;
}

// The field rule: a line "nome=value" when the column is not Null; a real
// column as a number (0 included), any other as trimmed text when not empty.
void AggiungiCampoExport(const TDataSet& ds, CampoExport& c, ScrittoreTesto& testo) {
    std::string_view t;
    if (!c.reale) {
        if (c.nullo && ds.Nullo(c.colonna)) return;
        // Text read in place is never Null.
        if (ds.TestoDiretto(c.colonna, t)) {
            c.nullo = false;
            t = Rifila(t);
            if (!t.empty()) testo.Riga({c.nome, t});
            return;
        }
    }
    const Variant v = ds.Field(c.colonna)->Value();
    c.nullo = v.IsNull();
    if (c.nullo) return;
    if (c.reale || v.tipo() == Variant::Tipo::Reale) {
        testo.Riga({c.nome, NumeroCampo(c, v.AsFloat())});
        return;
    }
    const std::string s = v.AsString();
    t = Rifila(s);
    if (!t.empty()) testo.Riga({c.nome, t});
}

// The statement of the links (legami) or, with generici, the generic links
// (legami_generici, with their notes) of the compounds of gruppi, by
// compound, then in the order of their key: model, characteristic, value.
std::string SqlLegami(bool generici, const GruppiComposti& gruppi) {
    return "select " + gruppi.Colonne("l.Codice") + ", l.CodCaratt, l.CodValori" + (generici ? ", l.Nota" : "") +
           gruppi.Da(generici ? "legami_generici l" : "legami l", "l.Codice") +
           gruppi.Ordine("l.Codice", "l.Modello, l.CodCaratt, l.CodValori");
}

// The "Legame" lines or, with generici, the "LegameGen" lines of codice:
// its links whose characteristic and value are in the list, by
// characteristic and value (then by model).
void AggiungiLegami(Esportazione& e, const std::string& codice, const std::string& modello, bool generici,
                    ScrittoreTesto& testo) {
    auto& scelti = e.legamiCodice;
    scelti.clear();
    for (const auto& l : (generici ? *e.legamiGenerici : *e.legami).Di(codice, modello)) {
        const auto car = e.descrizioni.caratt.find(l[0].AsInteger());
        const auto val = e.descrizioni.valori.find(l[1].AsInteger());
        if (car != e.descrizioni.caratt.end() && val != e.descrizioni.valori.end())
            scelti.push_back({&*car, &*val, generici ? &l[2] : nullptr});
    }
    const auto prima = [](const Legame& a, const Legame& b) {
        return std::pair(a.caratt->first, a.valore->first) < std::pair(b.caratt->first, b.valore->first);
    };
    // Out of order only when a code has links of several models.
    if (!std::is_sorted(scelti.begin(), scelti.end(), prima)) std::stable_sort(scelti.begin(), scelti.end(), prima);
    const std::string_view chiave = e.perDescrizione ? (generici ? "LegameTestoGen=" : "LegameTesto=")
                                                     : (generici ? "LegameGen=" : "Legame=");
    // By code, the codes are written straight from their numbers.
    char cifreCar[24], cifreVal[24];
    const auto comeTesto = [&](const std::pair<const std::int64_t, std::string>* p, char* cifre) {
        if (e.perDescrizione) return std::string_view(p->second);
        const char* fine = std::to_chars(cifre, cifre + 24, p->first).ptr;
        return std::string_view(cifre, static_cast<std::size_t>(fine - cifre));
    };
    for (const Legame& l : scelti) {
        const std::string_view car = comeTesto(l.caratt, cifreCar), val = comeTesto(l.valore, cifreVal);
        if (generici)
            testo.Riga({chiave, car, "|", val, "|", l.nota->AsString()});
        else
            testo.Riga({chiave, car, "|", val});
    }
}

// The type an object's file name ends with: its stored type trimmed, with a
// "." before it when it holds none.
std::string TipoOggetto(const Variant& tipo) {
    std::string t = Trim(tipo.AsString());
    return t.find('.') == std::string::npos ? "." + t : t;
}

// The type a versioned picture's file name ends with: captures keep the type
// with its dot (".png"), and one dot is written all the same.
std::string TipoVersione(const Variant& tipo) {
    std::string t = tipo.AsString();
    t.erase(0, t.find_first_not_of('.'));
    return "." + t;
}

// Fills e.code for the compound on the current row of ds (code codice, model
// modello, picture type tipoImmagine).
void CodeComposto(Esportazione& e, const TDataSet& ds, const ColonneComposti& k, const std::string& codice,
                  const std::string& modello, const std::string& tipoImmagine) {
    CodeFile& c = e.code;
    c.immagine = NomeFile("." + tipoImmagine);
    c.scheda.clear();
    if (ds.Testo(k.scheda, e.appoggio[0]).size() > 1) {
        const std::string tipo(ds.Testo(k.tipoScheda, e.appoggio[1]));
        if (tipo != "lnk") c.scheda = NomeFile("." + tipo);
    }
    c.foto.clear();
    if (ds.Testo(k.foto, e.appoggio[0]).size() > 1)
        c.foto = NomeFile("." + std::string(ds.Testo(k.tipoFoto, e.appoggio[1])));
    // Objects: name, type, contents; an object of 10 bytes or less gives no file.
    c.oggetti.clear();
    for (const auto& o : e.oggetti->Di(codice, modello))
        c.oggetti.push_back(Vista(o[2], e.appoggio[0]).size() <= 10
                                ? std::string()
                                : NomeFile("_" + Trim(o[0].AsString()) + TipoOggetto(o[1])));
    // Versioned pictures: version, picture, type.
    c.versioni.clear();
    if (e.immagini)
        for (const auto& i : e.immagini->Di(codice, modello))
            c.versioni.push_back(i[1].IsNull() ? std::string() : NomeFile("_" + i[0].AsString() + TipoVersione(i[2])));
}

// N, the name of the files of a compound whose parts after N are in e.code:
// its code cleaned when files go by code and it then names a file ("/."
// would not) and every name fits the folders, else its running number.
std::string NomeComposto(const Esportazione& e, const std::string& codice, int progr) {
    if (e.nomeDaCodice) {
        std::string nome = NomeFile(codice);
        if (NomeFileUsabile(nome) && nome.size() + e.code.PiuLunga() <= e.nomeMassimo) return nome;
    }
    return std::to_string(progr);
}

// The block of one compound (the current row of ds, code codice, model modello) in testo;
// writes its object and versioned-picture files on the way. nome is N, the
// name of its files, and e.code the rest of their names; nomi receives the
// names given to its picture, sheet and photo.
void EsportaComposto(Esportazione& e, const TDataSet& ds, ColonneComposti& k, int progr, const std::string& codice,
                     const std::string& modello, const std::string& nome, ScrittoreTesto& testo, NomiFile& nomi) {
    nomi = {};
    testo.Riga({"Progr=", std::to_string(progr)});
    testo.Riga({"+Cod=", codice});
    const std::string desArticolo = e.tipoScrittura == tsDESDADB ? DesArticolo(codice) : std::string();
    testo.Riga({"DesEstes=", ds.Testo(k.descrEstesa, e.appoggio[0]), ";", desArticolo});
    AggiungiCampoExport(ds, k.azioni, testo);
    nomi.immagine = NomeProprio(e, CartellaBmp, nome, e.code.immagine);
    testo.Riga({"Immagine=", nomi.immagine});
    for (auto& c : k.filtri) AggiungiCampoExport(ds, c, testo);
    if (k.dataCreazione >= 0) {
        const Variant data = ds.Field(k.dataCreazione)->Value();
        if (!data.IsNull()) testo.Riga({"DataCreazione=", DataCreazione(data)});
    }
    if (k.attributo) AggiungiCampoExport(ds, *k.attributo, testo);
    if (k.generico >= 0 && ds.Field(k.generico)->AsInteger() == 1) testo.Riga({"Generico=1"});
    testo.Riga({"*=*"});
    for (auto& c : k.aus) AggiungiCampoExport(ds, c, testo);

    if (!e.code.scheda.empty())
        testo.Riga({"SchedaTecnica=", nomi.scheda = NomeProprio(e, CartellaSchede, nome, e.code.scheda)});
    else if (const std::string_view scheda = ds.Testo(k.scheda, e.appoggio[0]); scheda.size() > 1)
        testo.Riga({"SchedaTecnica=lnk:", scheda});
    if (!e.code.foto.empty()) testo.Riga({"Foto=", nomi.foto = NomeProprio(e, CartellaFoto, nome, e.code.foto)});

    const auto oggetti = e.oggetti->Di(codice, modello);
    for (std::size_t i = 0; i < oggetti.size(); ++i) {
        if (e.code.oggetti[i].empty()) continue;
        const std::string file = NomeLibero(e, CartellaOggetti, nome, e.code.oggetti[i]);
        testo.Riga({"Oggetto=", file});
        ScriviFile(e.cartella + CartellaOggetti, file, Vista(oggetti[i][2], e.appoggio[0]));
    }

    const std::string ordine = e.ordini->Di(codice, modello);
    if (!ordine.empty()) testo.Riga({e.perDescrizione ? "OrdineTesto=" : "Ordine=", ordine});
    AggiungiLegami(e, codice, modello, false, testo);

    if (e.immagini) {
        const auto versioni = e.immagini->Di(codice, modello);
        for (std::size_t i = 0; i < versioni.size(); ++i) {
            if (e.code.versioni[i].empty()) continue;
            const std::string file = NomeLibero(e, CartellaImmVersione, nome, e.code.versioni[i]);
            testo.Riga({"ImmVersione=", file});
            ScriviFile(e.cartella + CartellaImmVersione, file, Vista(versioni[i][1], e.appoggio[0]));
        }
    }
    if (e.legamiGenerici) AggiungiLegami(e, codice, modello, true, testo);

    testo.Riga({"Composto="});
    try {
        testo.RigheDi(ds.Testo(k.corpo, e.appoggio[0]));
    } catch (const EDatabaseError&) {
        Messaggio("Error code : " + codice);
    }
    testo.Riga({RigaSeparatore});
}

// Removes whatever stands under the name nome of the folder cartella of the
// export, a file a compound's block names but the run does not write: the
// import would take a file an earlier export left there. True when nothing
// stands there now; a failure is logged.
bool RimuoviNonScritto(const Esportazione& e, const char* cartella, const std::string& nome) {
    if (const auto p = e.presenti.find(cartella); p != e.presenti.end() && p->second && !p->second->contains(nome))
        return true;
    try {
        RimuoviFileInCartella(e.cartella, cartella + nome);
        return true;
    } catch (const std::system_error& err) {
        LogHost(std::string("Esportazione: ") + err.what());
        return false;
    }
}

// The picture, sheet and photo files of the compound on the current row of
// ds (code codice), under the names its block gave them. Each is written
// when the run writes it; otherwise (no picture, a photo of 10 bytes or
// less, a run without pictures) whatever stands under its name is removed,
// and what cannot be is noted in e. A picture that cannot be written is
// shown, skipped and noted in e (its name cleared as far as it can be); the
// others stop the run.
void ScriviImmagini(Esportazione& e, const TDataSet& ds, const ColonneComposti& k, const std::string& codice,
                    const std::string& nome, const NomiFile& nomi) {
    bool rimossi = true;
    if (e.senzaImmagini || ds.Nullo(k.bitMap)) {
        rimossi = RimuoviNonScritto(e, CartellaBmp, nomi.immagine);
    } else {
        try {
            ScriviFile(e.cartella + CartellaBmp, nomi.immagine, ds.Testo(k.bitMap, e.appoggio[0]));
        } catch (const std::exception& err) {
            Messaggio(TraduciTesto("MSG", "Errore su record") + " " + nome + " " + err.what());
            e.senzaImmagine.push_back(codice);
            RimuoviNonScritto(e, CartellaBmp, nomi.immagine);
        }
    }
    if (!nomi.scheda.empty()) {
        if (e.senzaImmagini)
            rimossi &= RimuoviNonScritto(e, CartellaSchede, nomi.scheda);
        else
            ScriviFile(e.cartella + CartellaSchede, nomi.scheda, ds.Testo(k.scheda, e.appoggio[0]));
    }
    if (!nomi.foto.empty()) {
        const std::string_view foto = ds.Testo(k.foto, e.appoggio[0]);
        if (e.senzaImmagini || foto.size() <= 10)
            rimossi &= RimuoviNonScritto(e, CartellaFoto, nomi.foto);
        else
            ScriviFile(e.cartella + CartellaFoto, nomi.foto, foto);
    }
    if (!rimossi) e.nonRimossi.push_back(codice);
}

// Whether a line of the body, cut as the text file's lines are (at CR LF,
// LF or CR), would end the compound's block when read back. A body that
// cannot be read holds none: it is written empty.
bool CorpoChiudeBlocco(const TDataSet& ds, const ColonneComposti& k, std::string& appoggio) {
    std::string_view corpo;
    try {
        corpo = ds.Testo(k.corpo, appoggio);
    } catch (const EDatabaseError&) {
        return false;
    }
    // Such a line begins the body or follows a CR or LF: look only where its
    // hyphens stand, which a body seldom holds.
    for (std::size_t p = corpo.find(InizioFineBlocco); p != std::string_view::npos;
         p = corpo.find(InizioFineBlocco, p + 1))
        if (p == 0 || corpo[p - 1] == '\r' || corpo[p - 1] == '\n') return true;
    return false;
}

// The codes, the first few of them named.
std::string Nominati(const std::vector<std::string>& codici) {
    constexpr std::size_t kNominati = 10;
    std::string r;
    for (std::size_t i = 0; i < codici.size() && i < kNominati; ++i) r += (i ? ", " : "") + Riassunto(codici[i]);
    if (codici.size() > kNominati) r += ", ...";
    return r;
}

// The outcome of a whole run: Ok, or Errore saying that it is incomplete and
// naming the compounds left out, written without their picture, or with a
// named file that an earlier export left and that could not be removed.
Esito EsitoEsportazione(const Esportazione& e) {
    std::string mancanze;
    const auto aggiungi = [&](const std::vector<std::string>& codici, const char* perche) {
        if (codici.empty()) return;
        mancanze += (mancanze.empty() ? ": " : "; ") + std::to_string(codici.size()) + " composti " + perche + ": " +
                    Nominati(codici);
    };
    aggiungi(e.senzaCorpo,
             "non esportati, il loro corpo ha una riga che comincia con \"-----\", che l'importazione leggerebbe come "
             "fine del composto");
    aggiungi(e.senzaImmagine, "esportati senza la loro immagine, che non si è potuta scrivere");
    aggiungi(e.nonRimossi,
             "esportati con un file di un'esportazione precedente sotto un nome che il composto usa, che non si è "
             "potuto rimuovere e che l'importazione prenderebbe");
    return mancanze.empty() ? Esito::Ok() : Esito::Errore("Esportazione incompleta" + mancanze);
}

// codici quoted for SQL, separated by ",".
std::string ElencoCodici(const std::vector<std::string>& codici) {
    std::string in;
    for (const auto& c : codici) in += (in.empty() ? "" : ",") + QuotaSql(c);
    return in;
}

// The tables and the condition of the compounds to export (all when codici is empty).
std::string DaComposti(const std::vector<std::string>& codici) {
    std::string s = "FROM (composti left join infaus on infaus.Codice=composti.Codice) "
                    "left join infcomp on infcomp.Codice=composti.Codice";
    if (!codici.empty()) s += " where composti.Codice in (" + ElencoCodici(codici) + ")";
    return s;
}

// The statement of the compounds to export, in ascending order of code.
std::unique_ptr<TBraskQuery2> IstruzioneComposti(TDMMain& dm, const std::vector<std::string>& codici) {
    const int v = dm.GetVersioneTabelle();
    auto q = Istruzione(dm, {});
    TLineeSQL& s = *q->SQL();
    s.Add("SELECT composti.Codice, composti.Modello ,composti.DescrEstesa, composti.Filtro,composti.FiltroP4, "
          "composti.FiltroModalita, composti.FiltroEsteso, composti.CmpBlob");
    if (v >= VersioneAttributo) s.Add(", composti.Attributo");
    s.Add(",infcomp.Azioni");
    s.Add(", infaus.CodProduttore,infaus.XReale,infaus.YReale,infaus.ZReale,infaus.Prezzo,infaus.CodLavorazione,"
          "infaus.XLav,infaus.YLav,infaus.ZLav");
    s.Add(",infaus.FileSat,infaus.Nota,infaus.User1,infaus.User2,infaus.User3,infaus.User4,infaus.User5");
    s.Add(",infaus.Descr1,infaus.Descr2,infaus.Descr3,infaus.Descr4,infaus.Descr5");
    s.Add(",infaus.Descr6,infaus.Descr7,infaus.Descr8,infaus.Descr9,infaus.Descr10");
    s.Add(", composti.BitMap, infaus.TipoSchedaTecnica, infaus.SchedaTecnica, infaus.TipoFoto, infaus.Foto ");
    if (v >= VersioneDataCreazione) s.Add(", composti.DataCreazione ");
    if (v >= VersioneTipoBitMap) s.Add(", composti.TipoBitMap ");
    s.Add(dm.IsGenericiEnabled() ? ", composti.Generico " : ", 0 as Generico ");
    s.Add(DaComposti(codici));
    // The model orders the rows of a code as the statements of the rows by compound do.
    s.Add("order by composti.Codice, composti.Modello ");
    return q;
}

// The condition on composti k that keeps the compounds to export; empty for all.
std::string CondizioneComposti(const std::vector<std::string>& codici) {
    return codici.empty() ? std::string() : "k.Codice in (" + ElencoCodici(codici) + ")";
}

// The number of compounds to export, for the progress: the rows of composti
// (a compound that several price rows repeat adds no step to the maximum;
// counting the joined rows would read infaus and infcomp once more).
int ContaComposti(TDMMain& dm, const std::vector<std::string>& codici) {
    auto q = Apri(dm, "select count(*) as N from composti k" +
                          (codici.empty() ? std::string() : " where " + CondizioneComposti(codici)));
    return q->Eof() ? 0 : static_cast<int>(q->FieldByName("N")->AsInteger());
}

}  // namespace

// ---- Public operations ------------------------------------------------------------

std::string CodificaVirgole(std::string_view testo) {
    std::string r;
    for (char c : testo) {
        if (c == ',')
            r += "{V}";
        else
            r += c;
    }
    return r;
}

std::string DecodificaVirgole(std::string_view testo) {
    std::string r;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if (testo.substr(i, 3) == "{V}") {
            r += ',';
            i += 2;
        } else {
            r += testo[i];
        }
    }
    return r;
}

std::vector<std::string> EsportaCaratteristiche(TDMMain& dm) {
    std::vector<std::string> righe;
    auto q = Apri(dm, "select Codice, Descrizione from gruppi order by Codice");
    for (; !q->Eof(); q->Next()) righe.push_back("Grp=" + Intero(*q, "Codice") + "|" + Testo(*q, "Descrizione"));

    const std::int64_t primaria = dm.GetIdxPrimaria();
    q = Apri(dm,
             "select * from caratt left join ragni2 on caratt.Codice = ragni2.CodCaratt "
             "order by caratt.Codice, ragni2.CodValore");
    const TDataSet* ds = q->DataSet();
    ColonneSezione k(*ds, "Gruppo", "CodValore");
    while (!q->Eof()) {
        const std::int64_t codice = ds->Field(k.codice)->AsInteger();
        const std::string testa = "Car=" + std::to_string(codice) + Padre(*ds, k);
        const std::string coda = Descrizioni(*ds, k);
        std::string posto;
        for (; !q->Eof() && ds->Field(k.codice)->AsInteger() == codice; q->Next())
            if (!ds->Nullo(k.figlio))
                posto += (posto.empty() ? ";S" : "S") + std::to_string(ds->Field(k.figlio)->AsInteger());
        if (codice == primaria) posto = ";P";
        righe.push_back(testa + posto + coda);
    }

    q = Apri(dm,
             "select * from valori left join ragni on valori.Codice = ragni.CodValore "
             "order by valori.Caratt, valori.Ordine, valori.Codice, ragni.CodCaratt");
    ds = q->DataSet();
    k = ColonneSezione(*ds, "Caratt", "CodCaratt");
    while (!q->Eof()) {
        const std::int64_t codice = ds->Field(k.codice)->AsInteger();
        const std::string testa = "Val=" + std::to_string(codice) + Padre(*ds, k);
        const std::string coda = Descrizioni(*ds, k);
        std::string figli;
        for (; !q->Eof() && ds->Field(k.codice)->AsInteger() == codice; q->Next())
            if (!ds->Nullo(k.figlio)) figli += ";" + std::to_string(ds->Field(k.figlio)->AsInteger());
        righe.push_back(testa + figli + coda);
    }

    if (dm.GetVersioneTabelle() >= VersioneAttributo) {
        q = Apri(dm, "select * from attributi order by Codice");
        TDataSet& ds = *q->DataSet();
        for (; !q->Eof(); q->Next()) {
            std::string r = "Attributo=";
            for (int i = 0; i < ds.FieldCount(); ++i) {
                const TCampo& c = *ds.Field(i);
                if (!c.IsNull()) r += c.FieldName() + ";" + c.AsString() + "|";
            }
            righe.push_back(r);
        }
    }
    righe.push_back(RigaSeparatore);
    return righe;
}

std::string EsportaOrdinamenti(TDMMain& dm, const std::string& codice, bool testo) {
    const GruppiComposti uno{GruppiComposti::Modo::UnCodice, {}, QuotaSql(codice)};
    return Ordinamenti(dm, Apri(dm, SqlOrdinamenti(testo, uno)), true, testo).Di(codice, "");
}

namespace {

// The statement sql opened, or none when tabella has no row: joined to every
// compound, even an empty table costs a pass over composti.
std::unique_ptr<TBraskQuery2> ApriSePiena(TDMMain& dm, const char* tabella, const std::string& sql) {
    if (Apri(dm, std::string("select 1 from ") + tabella)->Eof()) return nullptr;
    return Apri(dm, sql);
}

// Whether the column Codice of tabella compares byte by byte (SQLite's
// BINARY); false when it cannot be told (a list other than SQLite).
bool CodiceBinario(TDMMain& dm, const char* tabella) {
    sqlite3* db = dm.GetDatabase().HandleSqlite();
    const char* confronto = nullptr;
    return db &&
           sqlite3_table_column_metadata(db, nullptr, tabella, "Codice", nullptr, &confronto, nullptr, nullptr,
                                         nullptr) == SQLITE_OK &&
           confronto && sqlite3_stricmp(confronto, "BINARY") == 0;
}

// Opens the statements of e's rows by compound for the compounds to export.
// A run of every compound over code columns that compare byte by byte reads
// each table in its own order, matched by code (no pass over composti per
// table); any other run joins the table to composti.
void ApriRighePerCodice(Esportazione& e, const std::vector<std::string>& codici) {
    const bool binari = codici.empty() && CodiceBinario(e.dm, "composti");
    const auto gruppi = [&](const char* tabella) {
        return binari && CodiceBinario(e.dm, tabella)
                   ? GruppiComposti{GruppiComposti::Modo::PerCodice, {}, {}}
                   : GruppiComposti{GruppiComposti::Modo::Unione, CondizioneComposti(codici), {}};
    };
    const auto righe = [&](const char* tabella, const GruppiComposti& g, const std::string& sql,
                           std::vector<std::string> colonne) {
        return std::make_unique<RighePerCodice>(ApriSePiena(e.dm, tabella, sql), colonne, g.SoloCodice());
    };
    const GruppiComposti oggetti = gruppi("oggetti");
    e.oggetti = righe("oggetti", oggetti,
                      "select " + oggetti.Colonne("x.Codice") + ", x.NomeOggetto, x.TipoOggetto, x.Oggetto" +
                          oggetti.Da("oggetti x", "x.Codice") + oggetti.Ordine("x.Codice", "x.NomeOggetto, x.Modello"),
                      {"NomeOggetto", "TipoOggetto", "Oggetto"});
    if (e.versione >= VersioneImmagini) {
        const GruppiComposti immagini = gruppi("immagini");
        e.immagini = righe("immagini", immagini,
                           "select " + immagini.Colonne("x.Codice") + ", x.Versione, x.Immagine, x.TipoImmagine" +
                               immagini.Da("immagini x", "x.Codice") + immagini.Ordine("x.Codice", "x.Versione"),
                           {"Versione", "Immagine", "TipoImmagine"});
    }
    const auto legami = [&](bool generici) {
        const char* tabella = generici ? "legami_generici" : "legami";
        const GruppiComposti g = gruppi(tabella);
        std::vector<std::string> colonne{"CodCaratt", "CodValori"};
        if (generici) colonne.emplace_back("Nota");
        return righe(tabella, g, SqlLegami(generici, g), colonne);
    };
    e.descrizioni = LeggiDescrizioniCodici(e.dm);
    e.legami = legami(false);
    if (e.versione >= VersioneLegamiGenerici) e.legamiGenerici = legami(true);
    const GruppiComposti ordini = gruppi("OrdineCodici");
    e.ordini = std::make_unique<Ordinamenti>(
        e.dm, ApriSePiena(e.dm, "OrdineCodici", SqlOrdinamenti(e.perDescrizione, ordini)), ordini.SoloCodice(),
        e.perDescrizione);
}

// Logs the rows of e's tables that no compound took: none unless the
// database ordered the compounds and their rows apart.
void RigheNonEsportate(Esportazione& e) {
    const std::pair<const char*, RighePerCodice*> tabelle[] = {
        {"oggetti", e.oggetti.get()}, {"immagini", e.immagini.get()}, {"legami", e.legami.get()},
        {"legami_generici", e.legamiGenerici.get()}, {"OrdineCodici", e.ordini ? &e.ordini->Righe() : nullptr}};
    for (const auto& [tabella, righe] : tabelle) {
        if (!righe) continue;
        const auto [quante, primo] = righe->Rimaste();
        if (quante > 0)
            LogHost("Esportazione: " + std::to_string(quante) + " righe di " + tabella +
                    " non scritte con il loro composto (la prima del codice " + Riassunto(primo) + ")");
    }
}

// The run; failures throw. Answers Annullato when the user stopped it between two compounds.
Esito Esporta(TDMMain& dm, const std::string& nomeDir, TTipoScrittura tipoScrittura, bool senza_immagini,
              bool metti_des_legami, bool conImmNomeCod, const std::vector<std::string>& listaCodici,
              IAvanzamento& avanzamento) {
    if (nomeDir.empty()) throw EErroreEsportazione("Cartella di esportazione non indicata");
    std::string cartella = nomeDir;
    if (cartella.back() != '/') cartella += '/';
    {
        std::error_code ec;
        std::filesystem::create_directories(cartella, ec);
        if (ec || !std::filesystem::is_directory(cartella))
            throw EErroreEsportazione("Impossibile creare la cartella " + cartella + ": " +
                                      (ec ? ec.message() : Motivo(ENOTDIR)));
    }
    if (!senza_immagini)
        for (const char* c : {CartellaBmp, CartellaSchede, CartellaFoto, CartellaOggetti, CartellaImmVersione})
            CreaCartella(cartella + c);

    Esportazione e{.dm = dm,
                   .cartella = cartella,
                   .tipoScrittura = tipoScrittura,
                   .senzaImmagini = senza_immagini,
                   .perDescrizione = metti_des_legami,
                   .nomeDaCodice = conImmNomeCod,
                   .versione = dm.GetVersioneTabelle(),
                   .nomeMassimo = NomeMassimoSostituibile(cartella)};
    for (const char* c : {CartellaBmp, CartellaSchede, CartellaFoto}) e.presenti[c] = NomiPresenti(cartella + c);
    const std::string file = cartella + (metti_des_legami ? FileTuttoLisSoloComp : FileTuttoLis);

    avanzamento.Inizia(1, TraduciTesto("MSG", "Salvataggio file composti"));
    ScrittoreTesto testo(file);
    testo.Riga({"Versione_tabelle=", std::to_string(e.versione)});
    testo.ScriviBlocco();
    if (metti_des_legami)
        testo.Riga({RigaSeparatore});
    else
        testo.Righe(EsportaCaratteristiche(dm));
    testo.ScriviBlocco();

    ApriRighePerCodice(e, listaCodici);
    const int composti = ContaComposti(dm, listaCodici);
    if (conImmNomeCod) e.nomiUsati.reserve(static_cast<std::size_t>(composti) * 2);
    avanzamento.Inizia(std::max(composti, 1), TraduciTesto("MSG", "Salvataggio file composti"));
    auto q = IstruzioneComposti(dm, listaCodici);
    q->ApriAvanti();

    const TDataSet& ds = *q->DataSet();
    ColonneComposti k(ds, e.versione, dm.IsGenericiEnabled());
    NomiFile nomi;
    for (int progr = 1; !q->Eof(); q->Next()) {
        if (avanzamento.Annullato()) {
            testo.Chiudi();
            return Esito::Annullato("Esportazione interrotta dopo " + std::to_string(progr - 1) + " composti");
        }
        const std::string codice(ds.Testo(k.codice, e.appoggio[0]));
        if (CorpoChiudeBlocco(ds, k, e.appoggio[0])) {
            LogHost("Esportazione " + file + ": composto " + Riassunto(codice) +
                    " non esportato, una riga del suo corpo comincia con \"-----\" (fine del composto)");
            e.senzaCorpo.push_back(codice);
            avanzamento.Passo();
            continue;
        }
        const std::string modello(ds.Testo(k.modello, e.appoggio[0]));
        std::string tipoImmagine;
        if (k.tipoBitMap >= 0) tipoImmagine = Trim(ds.Testo(k.tipoBitMap, e.appoggio[0]));
        if (tipoImmagine.empty()) tipoImmagine = "dis";
        CodeComposto(e, ds, k, codice, modello, tipoImmagine);
        const std::string nome = NomeComposto(e, codice, progr);
        if (!conImmNomeCod) e.nomiUsati.clear();

        try {
            EsportaComposto(e, ds, k, progr, codice, modello, nome, testo, nomi);
            testo.ScriviBlocco();
            ScriviImmagini(e, ds, k, codice, nome, nomi);
        } catch (const EErroreEsportazione& err) {
            throw EErroreEsportazione("Esportazione interrotta al composto " + Riassunto(codice) + ": " + err.what());
        }
        avanzamento.Passo();
        ++progr;
    }
    RigheNonEsportate(e);
    testo.Chiudi();
    return EsitoEsportazione(e);
}

}  // namespace

Esito EsportaTuttoUTF8(TDMMain& dm, const std::string& nomeDir, TTipoScrittura tipoScrittura, bool senza_immagini,
                       bool metti_des_legami, bool conImmNomeCod, const std::vector<std::string>& listaCodici,
                       IAvanzamento& avanzamento) {
    FineAvanzamento fine{avanzamento};
    try {
        return Esporta(dm, nomeDir, tipoScrittura, senza_immagini, metti_des_legami, conImmNomeCod, listaCodici,
                       avanzamento);
    } catch (const std::exception& e) {
        LogHost(std::string("Esportazione non riuscita: ") + e.what());
        return Esito::Errore(e.what());
    }
}

}  // namespace sorvi
