#include "interchange/EsportaTesto.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <system_error>

#include "foundation/Avanzamento.h"
#include "foundation/Host.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/LogImportazione.h"

namespace sorvi {

namespace {

// ---- Texts and values -------------------------------------------------------------


// A column's text; empty when Null.
std::string Testo(TBraskQuery2& q, const std::string& nome) { return q.FieldByName(nome)->AsString(); }
// A column as a whole number in decimal; "0" when Null.
std::string Intero(TBraskQuery2& q, const std::string& nome) {
    return std::to_string(q.FieldByName(nome)->AsInteger());
}
bool Nullo(TBraskQuery2& q, const std::string& nome) { return q.FieldByName(nome)->IsNull(); }
Blob Bytes(TBraskQuery2& q, const std::string& nome) { return q.FieldByName(nome)->AsBytes(); }

// The general number form with the process's decimal separator, at most 15 significant digits.
std::string Numero(double v) { return Formatta("%g", {v}); }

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

// The stored creation date as the Italian short date, a blank and the long
// time (left out at midnight); empty when the stored value is no readable date.
std::string DataCreazione(TBraskQuery2& q) {
    const Variant v = q.FieldByName("DataCreazione")->Value();
    if (v.tipo() != Variant::Tipo::DataOra || !DataLeggibile(v.Data())) return {};
    return DataItaliana(v.Data());
}

// The ten language descriptions joined with ",", each with its commas encoded.
std::string Descrizioni(TBraskQuery2& q) {
    std::string r;
    for (int i = 1; i <= 10; ++i) {
        if (i > 1) r += ',';
        r += CodificaVirgole(Testo(q, "Descr" + std::to_string(i)));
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
// and handed out a code at a time as the compounds pass. The statement's
// first column is the code and it is ordered by it as the compounds are, with
// only codes of exported compounds: so the rows of a code are always next.
// The rows of the last code stay for a compound repeated on the next row.
class RighePerCodice {
public:
    using Riga = std::vector<Variant>;

    // q opened for one forward pass.
    explicit RighePerCodice(std::unique_ptr<TBraskQuery2> q) : q_(std::move(q)), ds_(*q_->DataSet()) {}

    // The rows of codice, in the statement's order; empty when it has none.
    const std::vector<Riga>& Di(const std::string& codice) {
        if (letto_ && codice == codice_) return righe_;
        letto_ = true;
        codice_ = codice;
        righe_.clear();
        for (; !q_->Eof() && ds_.Field(0)->AsString() == codice; q_->Next()) {
            Riga r;
            r.reserve(static_cast<std::size_t>(ds_.FieldCount()));
            for (int i = 0; i < ds_.FieldCount(); ++i) r.push_back(ds_.Field(i)->Value());
            righe_.push_back(std::move(r));
        }
        return righe_;
    }

    // The value of column nome on r; an unknown column throws EDatabaseError.
    const Variant& operator()(const Riga& r, const std::string& nome) const {
        return r[static_cast<std::size_t>(ds_.FieldByName(nome)->Index())];
    }

private:
    std::unique_ptr<TBraskQuery2> q_;
    TDataSet& ds_;
    bool letto_ = false;
    std::string codice_;
    std::vector<Riga> righe_;
};

// A value's bytes; a text gives its bytes.
Blob Bytes(const Variant& v) {
    if (v.tipo() == Variant::Tipo::Blob) return v.Bytes();
    const std::string s = v.AsString();
    return Blob(s.begin(), s.end());
}

// The statement of the ordering rows of the codes that meet condizione (on
// o.Codice), ordered by code; with testo, with the descriptions of their
// primary and secondary values and characteristics.
std::string SqlOrdinamenti(bool testo, const std::string& condizione) {
    const std::string ordine = " order by o.Codice, o.ValPri, o.ValSec, o.Ordine";
    if (!testo) return "select o.Codice as CodiceGruppo, o.* from OrdineCodici o where " + condizione + ordine;
    return "select o.Codice as CodiceGruppo, o.*, cp.Descrizione as DesCarPri, vp.Descrizione as DesValPri, "
           "cs.Descrizione as DesCarSec, vs.Descrizione as DesValSec from OrdineCodici o "
           "inner join valori vp on vp.Codice = o.ValPri inner join caratt cp on cp.Codice = vp.Caratt "
           "inner join valori vs on vs.Codice = o.ValSec inner join caratt cs on cs.Codice = vs.Caratt "
           "where " + condizione + ordine;
}

// The ordering texts of codes (see EsportaOrdinamenti) from their rows read by code.
class Ordinamenti {
public:
    Ordinamenti(TDMMain& dm, std::unique_ptr<TBraskQuery2> q, bool testo)
        : dm_(dm), righe_(std::move(q)), testo_(testo), extra_(dm.IsNuovoOrdinamento()) {}

    // The ordering text of codice; empty when it has no rows.
    std::string Di(const std::string& codice) {
        std::string r;
        for (const auto& o : righe_.Di(codice)) {
            if (testo_)
                r += righe_(o, "DesCarPri").AsString() + "#" + righe_(o, "DesValPri").AsString() + "#" +
                     righe_(o, "DesCarSec").AsString() + "#" + righe_(o, "DesValSec").AsString() + "#" +
                     Intero(o, "Ordine");
            else
                r += Intero(o, "ValPri") + "#" + Intero(o, "ValSec") + "#" + Intero(o, "Ordine");
            for (int i = 2; extra_ && i <= 9; ++i) {
                const Variant& val = righe_(o, "Val" + std::to_string(i));
                if (val.IsNull()) break;
                r += testo_ ? DescrizioneValore(val.AsInteger()) : "#" + std::to_string(val.AsInteger());
            }
            r += "|";
        }
        return r;
    }

private:
    std::string Intero(const RighePerCodice::Riga& o, const std::string& nome) const {
        return std::to_string(righe_(o, nome).AsInteger());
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

std::string Motivo(int errore) { return std::error_code(errore, std::generic_category()).message(); }

// Makes cartella (its parent must exist); an existing folder stays.
void CreaCartella(const std::string& cartella) {
    std::error_code ec;
    std::filesystem::create_directory(cartella, ec);
    if (ec || !std::filesystem::is_directory(cartella))
        throw EErroreEsportazione("Impossibile creare la cartella " + cartella + ": " +
                                  (ec ? ec.message() : Motivo(ENOTDIR)));
}

// The name of a file written from data: the forbidden characters dropped.
std::string NomeFile(const std::string& nome) { return PulisciNomeFile(nome); }

// Writes dati as the file nome (already cleaned) of cartella, replacing an
// existing one; makes cartella when missing. A name that would not stay in
// its folder is refused.
void ScriviFile(const std::string& cartella, const std::string& nome, const Blob& dati) {
    if (nome.empty() || nome == "." || nome == ".." || nome.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw EErroreEsportazione("Nome di file non valido in " + cartella + ": \"" + nome + "\"");
    CreaCartella(cartella);
    const std::string file = cartella + nome;
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw EErroreEsportazione("Impossibile scrivere il file " + file + ": " + Motivo(errno ? errno : EIO));
    out.write(reinterpret_cast<const char*>(dati.data()), static_cast<std::streamsize>(dati.size()));
    out.close();
    if (!out) throw EErroreEsportazione("Impossibile scrivere il file " + file + ": " + Motivo(errno ? errno : EIO));
}

// The text file: UTF-8 with its signature, every line ended by CR LF. What was
// written stays when the export stops. A line break inside a line (a value of
// a one-line field holding one) is written as a blank and logged, so that no
// text of a field can be read back as a line of its own.
class ScrittoreTesto {
public:
    explicit ScrittoreTesto(std::string file) : file_(std::move(file)) {
        errno = 0;
        out_.open(file_, std::ios::binary | std::ios::trunc);
        if (!out_) Errore();
        Scrivi("\xEF\xBB\xBF");
    }
    void Righe(const std::vector<std::string>& righe) {
        std::string blocco;
        for (const auto& r : righe) blocco += UnaRiga(r) + "\r\n";
        Scrivi(blocco);
    }
    void Riga(const std::string& riga) { Scrivi(UnaRiga(riga) + "\r\n"); }
    void Chiudi() {
        out_.close();
        if (!out_) Errore();
    }

private:
    // riga with each CR LF, CR or LF made one blank; the change logged.
    std::string UnaRiga(const std::string& riga) {
        ++numero_;
        if (riga.find_first_of("\r\n") == std::string::npos) return riga;
        std::string r;
        for (std::size_t i = 0; i < riga.size(); ++i) {
            if (riga[i] == '\r' && i + 1 < riga.size() && riga[i + 1] == '\n') ++i;
            r += (riga[i] == '\r' || riga[i] == '\n') ? ' ' : riga[i];
        }
        LogHost("Esportazione " + file_ + ", riga " + std::to_string(numero_) +
                ": a capo dentro un campo sostituito da uno spazio (" + r.substr(0, r.find('=') + 1) + ")");
        return r;
    }
    void Scrivi(const std::string& s) {
        out_.write(s.data(), static_cast<std::streamsize>(s.size()));
        if (!out_) Errore();
    }
    [[noreturn]] void Errore() {
        throw EErroreEsportazione("Impossibile scrivere il file " + file_ + ": " + Motivo(errno ? errno : EIO));
    }

    std::string file_;
    std::ofstream out_;
    int numero_ = 0;  // lines written
};

// ---- One compound -----------------------------------------------------------------

// What stays the same for every compound of one run.
struct Esportazione {
    TDMMain& dm;
    std::string cartella;  // F, ending with "/"
    TTipoScrittura tipoScrittura;
    bool senzaImmagini;
    bool perDescrizione;  // compounds-only: ordering and links by description
    bool nomeDaCodice;
    int versione;
    // The rows of the tables with several rows per compound, read along with
    // the compounds (versioned pictures and generic links when the list has them).
    std::unique_ptr<RighePerCodice> oggetti, immagini, legami, legamiGenerici;
    std::unique_ptr<Ordinamenti> ordini;
    // Every file named so far, as folder + name in lower case: two codes that
    // clean to one name, or differ only in case, must not share a file.
    std::set<std::string> nomiUsati;
};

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

// The field rule: a line "nome=value" when the column is not Null; a real
// column as a number (0 included), any other as trimmed text when not empty.
void AggiungiCampoExport(TBraskQuery2& q, std::vector<std::string>& righe, const std::string& nome) {
    TCampo* c = q.FieldByName(nome);
    const Variant v = c->Value();
    if (v.IsNull()) return;
    if (c->DataType() == ftFloat || c->DataType() == ftCurrency || v.tipo() == Variant::Tipo::Reale) {
        righe.push_back(nome + "=" + Numero(v.AsFloat()));
        return;
    }
    const std::string t = Trim(v.AsString());
    if (!t.empty()) righe.push_back(nome + "=" + t);
}

// The statement of the "Legame" lines (legami) or, with generici, the
// "LegameGen" lines (legami_generici) of the codes that meet condizione (on
// l.Codice), ordered by code.
std::string SqlLegami(bool generici, const std::string& condizione) {
    return std::string("select l.Codice as CodiceGruppo, l.*, c.Descrizione as DesCar, v.Descrizione as DesVal from ") +
           (generici ? "legami_generici" : "legami") +
           " l, caratt c, valori v where l.CodCaratt = c.Codice and l.CodValori = v.Codice and " + condizione +
           " order by l.Codice, l.CodCaratt, l.CodValori";
}

// The "Legame" lines or, with generici, the "LegameGen" lines of codice.
void AggiungiLegami(Esportazione& e, const std::string& codice, bool generici, std::vector<std::string>& righe) {
    RighePerCodice& t = generici ? *e.legamiGenerici : *e.legami;
    const std::string chiave = e.perDescrizione ? (generici ? "LegameTestoGen=" : "LegameTesto=")
                                                : (generici ? "LegameGen=" : "Legame=");
    for (const auto& l : t.Di(codice)) {
        std::string r = e.perDescrizione ? t(l, "DesCar").AsString() + "|" + t(l, "DesVal").AsString()
                                         : std::to_string(t(l, "CodCaratt").AsInteger()) + "|" +
                                               std::to_string(t(l, "CodValori").AsInteger());
        if (generici) r += "|" + t(l, "Nota").AsString();
        righe.push_back(chiave + r);
    }
}

// The block of one compound (the current row of q) in righe; writes its object
// and versioned-picture files on the way. nome is N, the name of its files;
// nomi receives the names given to its picture, sheet and photo.
void EsportaComposto(Esportazione& e, TBraskQuery2& q, int progr, const std::string& nome,
                     const std::string& tipoImmagine, std::vector<std::string>& righe, NomiFile& nomi) {
    nomi = {};
    righe.clear();
    const std::string codice = Testo(q, "Codice");
    righe.push_back("Progr=" + std::to_string(progr));
    righe.push_back("+Cod=" + codice);
    const std::string desArticolo = e.tipoScrittura == tsDESDADB ? DesArticolo(codice) : std::string();
    righe.push_back("DesEstes=" + Testo(q, "DescrEstesa") + ";" + desArticolo);
    AggiungiCampoExport(q, righe, "Azioni");
    nomi.immagine = NomeLibero(e, CartellaBmp, nome, NomeFile("." + tipoImmagine));
    righe.push_back("Immagine=" + nomi.immagine);
    for (const char* c : {"Filtro", "FiltroP4", "FiltroModalita", "FiltroEsteso"}) AggiungiCampoExport(q, righe, c);
    if (e.versione >= VersioneDataCreazione && !Nullo(q, "DataCreazione"))
        righe.push_back("DataCreazione=" + DataCreazione(q));
    if (e.versione >= VersioneAttributo) AggiungiCampoExport(q, righe, "Attributo");
    if (e.dm.IsGenericiEnabled() && q.FieldByName("Generico")->AsInteger() == 1) righe.push_back("Generico=1");
    righe.push_back("*=*");

    for (const char* c : {"CodProduttore", "XReale", "YReale", "ZReale", "Prezzo", "CodLavorazione", "XLav", "YLav",
                          "ZLav", "FileSat", "Nota"})
        AggiungiCampoExport(q, righe, c);
    for (int i = 1; i <= 5; ++i) AggiungiCampoExport(q, righe, "User" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) AggiungiCampoExport(q, righe, "Descr" + std::to_string(i));

    const Blob scheda = Bytes(q, "SchedaTecnica");
    if (scheda.size() > 1) {
        const std::string tipo = Testo(q, "TipoSchedaTecnica");
        if (tipo == "lnk")
            righe.push_back("SchedaTecnica=lnk:" + std::string(scheda.begin(), scheda.end()));
        else
            righe.push_back("SchedaTecnica=" + (nomi.scheda = NomeLibero(e, CartellaSchede, nome, NomeFile("." + tipo))));
    }
    if (Bytes(q, "Foto").size() > 1) {
        nomi.foto = NomeLibero(e, CartellaFoto, nome, NomeFile("." + Testo(q, "TipoFoto")));
        righe.push_back("Foto=" + nomi.foto);
    }

    RighePerCodice& og = *e.oggetti;
    for (const auto& o : og.Di(codice)) {
        const Blob oggetto = Bytes(og(o, "Oggetto"));
        if (oggetto.size() <= 10) continue;
        std::string tipo = Trim(og(o, "TipoOggetto").AsString());
        if (tipo.find('.') == std::string::npos) tipo = "." + tipo;
        const std::string file =
            NomeLibero(e, CartellaOggetti, nome, NomeFile("_" + Trim(og(o, "NomeOggetto").AsString()) + tipo));
        righe.push_back("Oggetto=" + file);
        ScriviFile(e.cartella + CartellaOggetti, file, oggetto);
    }

    const std::string ordine = e.ordini->Di(codice);
    if (!ordine.empty()) righe.push_back((e.perDescrizione ? "OrdineTesto=" : "Ordine=") + ordine);
    AggiungiLegami(e, codice, false, righe);

    if (e.versione >= VersioneImmagini) {
        RighePerCodice& im = *e.immagini;
        for (const auto& i : im.Di(codice)) {
            if (im(i, "Immagine").IsNull()) continue;
            // Captures keep the type with its dot (".png"): one dot is written all the same.
            std::string tipo = im(i, "TipoImmagine").AsString();
            tipo.erase(0, tipo.find_first_not_of('.'));
            const std::string file = NomeLibero(e, CartellaImmVersione, nome,
                                                NomeFile("_" + im(i, "Versione").AsString() + "." + tipo));
            righe.push_back("ImmVersione=" + file);
            ScriviFile(e.cartella + CartellaImmVersione, file, Bytes(im(i, "Immagine")));
        }
    }
    if (e.versione >= VersioneLegamiGenerici) AggiungiLegami(e, codice, true, righe);

    righe.push_back("Composto=");
    std::vector<std::string> corpo;
    try {
        corpo = DividiRighe(Testo(q, "CmpBlob"));
    } catch (const EDatabaseError&) {
        Messaggio("Error code : " + codice);
        corpo.clear();
    }
    righe.insert(righe.end(), corpo.begin(), corpo.end());
    righe.push_back(RigaSeparatore);
}

// The picture, sheet and photo files of the compound on the current row of q,
// under the names its block gave them. A picture that cannot be written is
// shown and skipped; the others stop the run.
void ScriviImmagini(Esportazione& e, TBraskQuery2& q, const std::string& nome, const NomiFile& nomi) {
    if (!Nullo(q, "BitMap")) {
        try {
            ScriviFile(e.cartella + CartellaBmp, nomi.immagine, Bytes(q, "BitMap"));
        } catch (const std::exception& err) {
            Messaggio(TraduciTesto("MSG", "Errore su record") + " " + nome + " " + err.what());
        }
    }
    const Blob scheda = Bytes(q, "SchedaTecnica");
    if (!nomi.scheda.empty()) ScriviFile(e.cartella + CartellaSchede, nomi.scheda, scheda);
    const Blob foto = Bytes(q, "Foto");
    if (foto.size() > 10 && !nomi.foto.empty()) ScriviFile(e.cartella + CartellaFoto, nomi.foto, foto);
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
    s.Add("SELECT composti.Codice ,composti.DescrEstesa, composti.Filtro,composti.FiltroP4, "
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
    s.Add("order by composti.Codice ");
    return q;
}

// The number of rows of the statement of the compounds to export.
int ContaComposti(TDMMain& dm, const std::vector<std::string>& codici) {
    auto q = Apri(dm, "select count(*) as N " + DaComposti(codici));
    return q->Eof() ? 0 : static_cast<int>(q->FieldByName("N")->AsInteger());
}

// The condition on colonna that keeps the codes of the compounds to export.
std::string CondizioneComposti(const std::string& colonna, const std::vector<std::string>& codici) {
    return colonna + " in (select Codice from composti" +
           (codici.empty() ? std::string() : " where Codice in (" + ElencoCodici(codici) + ")") + ")";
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
    while (!q->Eof()) {
        const std::int64_t codice = q->FieldByName("Codice")->AsInteger();
        const std::string testa = "Car=" + std::to_string(codice) + "|" + Intero(*q, "Gruppo");
        const std::string coda = "|" + Testo(*q, "Descrizione") + "|" + Descrizioni(*q);
        std::string posto;
        for (; !q->Eof() && q->FieldByName("Codice")->AsInteger() == codice; q->Next())
            if (!Nullo(*q, "CodValore")) posto += (posto.empty() ? ";S" : "S") + Intero(*q, "CodValore");
        if (codice == primaria) posto = ";P";
        righe.push_back(testa + posto + coda);
    }

    q = Apri(dm,
             "select * from valori left join ragni on valori.Codice = ragni.CodValore "
             "order by valori.Caratt, valori.Ordine, valori.Codice, ragni.CodCaratt");
    while (!q->Eof()) {
        const std::int64_t codice = q->FieldByName("Codice")->AsInteger();
        const std::string testa = "Val=" + std::to_string(codice) + "|" + Intero(*q, "Caratt");
        const std::string coda = "|" + Testo(*q, "Descrizione") + "|" + Descrizioni(*q);
        std::string figli;
        for (; !q->Eof() && q->FieldByName("Codice")->AsInteger() == codice; q->Next())
            if (!Nullo(*q, "CodCaratt")) figli += ";" + Intero(*q, "CodCaratt");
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
    return Ordinamenti(dm, Apri(dm, SqlOrdinamenti(testo, "o.Codice = ?"), {codice}), testo).Di(codice);
}

namespace {

// Opens the statements of e's rows by code for the compounds to export.
void ApriRighePerCodice(Esportazione& e, const std::vector<std::string>& codici) {
    auto apri = [&](const std::string& sql) { return std::make_unique<RighePerCodice>(Apri(e.dm, sql)); };
    e.oggetti = apri("select Codice as CodiceGruppo, NomeOggetto, TipoOggetto, Oggetto from oggetti where " +
                     CondizioneComposti("Codice", codici) + " order by Codice, NomeOggetto");
    if (e.versione >= VersioneImmagini)
        e.immagini = apri("select Codice as CodiceGruppo, Versione, Immagine, TipoImmagine from immagini where " +
                          CondizioneComposti("Codice", codici) + " order by Codice, Versione");
    e.legami = apri(SqlLegami(false, CondizioneComposti("l.Codice", codici)));
    if (e.versione >= VersioneLegamiGenerici)
        e.legamiGenerici = apri(SqlLegami(true, CondizioneComposti("l.Codice", codici)));
    e.ordini = std::make_unique<Ordinamenti>(
        e.dm, Apri(e.dm, SqlOrdinamenti(e.perDescrizione, CondizioneComposti("o.Codice", codici))), e.perDescrizione);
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

    Esportazione e{dm, cartella, tipoScrittura, senza_immagini, metti_des_legami, conImmNomeCod,
                   dm.GetVersioneTabelle(), {}, {}, {}, {}, {}, {}};
    const std::string file = cartella + (metti_des_legami ? FileTuttoLisSoloComp : FileTuttoLis);

    avanzamento.Inizia(1, TraduciTesto("MSG", "Salvataggio file composti"));
    ScrittoreTesto testo(file);
    testo.Riga("Versione_tabelle=" + std::to_string(e.versione));
    if (metti_des_legami)
        testo.Riga(RigaSeparatore);
    else
        testo.Righe(EsportaCaratteristiche(dm));

    ApriRighePerCodice(e, listaCodici);
    avanzamento.Inizia(std::max(ContaComposti(dm, listaCodici), 1), TraduciTesto("MSG", "Salvataggio file composti"));
    auto q = IstruzioneComposti(dm, listaCodici);
    q->ApriAvanti();

    std::vector<std::string> blocco;
    NomiFile nomi;
    for (int progr = 1; !q->Eof(); q->Next(), ++progr) {
        if (avanzamento.Annullato()) {
            testo.Chiudi();
            return Esito::Annullato("Esportazione interrotta dopo " + std::to_string(progr - 1) + " composti");
        }
        const std::string codice = Testo(*q, "Codice");
        const std::string nome = conImmNomeCod ? PulisciNomeFile(codice) : std::to_string(progr);
        std::string tipoImmagine;
        if (e.versione >= VersioneTipoBitMap) tipoImmagine = Trim(Testo(*q, "TipoBitMap"));
        if (tipoImmagine.empty()) tipoImmagine = "dis";

        EsportaComposto(e, *q, progr, nome, tipoImmagine, blocco, nomi);
        testo.Righe(blocco);
        if (!senza_immagini) ScriviImmagini(e, *q, nome, nomi);
        avanzamento.Passo();
    }
    testo.Chiudi();
    return Esito::Ok();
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
