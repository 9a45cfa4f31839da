#include "interchange/ImportaExcel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "foundation/LibreriaArticoli.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/CartellaExcel.h"
#include "interchange/ImportaTesto.h"
#include "interchange/LogImportazione.h"
#include "interchange/RigheImportate.h"
#include "interchange/TransazioniRighe.h"
#include "platform/Dialoghi.h"

#include <sqlite3.h>

namespace sorvi {

namespace {

namespace fs = std::filesystem;

constexpr int kLivelli = 5;
const char* const kColonneLivelli[kLivelli] = {"primaria", "secondaria", "terzo_livello", "quarto_livello",
                                               "quinto_livello"};
const char* const kErroreLegame[kLivelli] = {
    "Errore creando il legame per: ", "Errore creando il legame secodaria per: ",
    "Errore creando il legame 3° livello per: ", "Errore creando il legame 4° livello per: ",
    "Errore creando il legame 5° livello per: "};
const char* const kErroreGruppo[kLivelli] = {"", "Errore in creazione del gruppo per la secondaria",
                                             "Errore in creazione del gruppo per il terzo livello",
                                             "Errore in creazione del gruppo per il quarto livello",
                                             "Errore in creazione del gruppo per il quinto livello"};

// The first n characters (not bytes) of a UTF-8 text.
std::string PrimiCaratteri(const std::string& s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t contati = 0; i < s.size() && contati < n; ++contati) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

// A whole number read from the list; nothing for Null or another kind.
std::optional<int> Intero(const Variant& v) {
    if (v.tipo() == Variant::Tipo::Intero) return static_cast<int>(v.Intero());
    if (v.tipo() == Variant::Tipo::Reale) return static_cast<int>(v.Reale());
    return std::nullopt;
}

// The first column of the first row of s as a whole number; nothing when no row.
std::optional<int> PrimoIntero(TDMMain& dm, const std::string& s, const std::vector<Variant>& par,
                               const std::string& colonna) {
    std::unique_ptr<TBraskQuery2> q;
    if (!dm.preparaQueryDaLiberare(s, par, q)) return std::nullopt;
    return Intero(q->GetFieldValue(colonna));
}

// Runs an insert statement again with new values. False with err set
// ("<chi>: Err: <testo><cod>", or the exception's text) when it fails.
bool EseguiInserimento(TBraskQuery2& q, const std::vector<Variant>& par, const char* chi, const char* testo,
                       const std::string& cod, std::string& err) {
    try {
        q.Close();
        for (std::size_t i = 0; i < par.size(); ++i) q.SetParam(static_cast<int>(i), par[i]);
        if (!q.EseguiSQL(false)) {
            err = std::string(chi) + ": Err: " + testo + cod;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        err = std::string(chi) + ": Cod: " + cod + " Err: " + e.what();
        return false;
    }
}

// The pictures of a folder found by name without regard to case, as a
// folder copied from Windows needs: "\\" and "/" both separate sub-folders,
// and among names that differ only in case the first in byte order wins.
// Nothing outside the folder is reached (".." and links are not followed).
// Each folder is listed once.
class CartellaImmagini {
public:
    explicit CartellaImmagini(std::string radice) : radice_(std::move(radice)) {}

    // The path of the picture nome (plus "." + estensione when that is not
    // empty); empty when the folder holds none.
    std::string Trova(const std::string& nome, const std::string& estensione) {
        // No folder given: a name is never looked up in the working folder.
        if (radice_.empty()) return {};
        std::vector<std::string> parti;
        std::string parte;
        for (const char c : nome + (estensione.empty() ? "" : "." + estensione)) {
            if (c != '/' && c != '\\') {
                parte += c;
                continue;
            }
            if (!parte.empty() && parte != ".") parti.push_back(parte);
            parte.clear();
        }
        if (!parte.empty() && parte != ".") parti.push_back(parte);
        std::string percorso = radice_;
        for (std::size_t i = 0; i < parti.size(); ++i) {
            if (parti[i] == "..") return {};
            const auto& voci = Voci(percorso);
            const auto v = voci.find(Minuscolo(parti[i]));
            const bool ultima = i + 1 == parti.size();
            if (v == voci.end() || v->second.cartella == ultima) return {};
            percorso += v->second.nome + (ultima ? "" : "/");
        }
        return parti.empty() ? std::string() : percorso;
    }

private:
    struct Voce {
        std::string nome;
        bool cartella;
    };
    // The regular files and folders of cartella, by their name in lower case.
    const std::map<std::string, Voce>& Voci(const std::string& cartella) {
        auto it = elenchi_.find(cartella);
        if (it != elenchi_.end()) return it->second;
        std::map<std::string, Voce> voci;
        std::error_code ec;
        for (fs::directory_iterator d(cartella, ec), fine; !ec && d != fine; d.increment(ec)) {
            const fs::file_type tipo = d->symlink_status(ec).type();
            if (tipo != fs::file_type::regular && tipo != fs::file_type::directory) continue;
            const std::string n = d->path().filename().string();
            auto [v, nuova] = voci.try_emplace(Minuscolo(n), Voce{n, tipo == fs::file_type::directory});
            if (!nuova && n < v->second.nome) v->second = Voce{n, tipo == fs::file_type::directory};
        }
        return elenchi_.emplace(cartella, std::move(voci)).first->second;
    }

    std::string radice_;
    std::map<std::string, std::map<std::string, Voce>> elenchi_;
};

// The text of a cell, trimmed.
struct RigaFoglio {
    const TFoglioExcel& foglio;
    std::size_t riga;
    std::string operator()(const char* colonna) const { return Trim(foglio.Cella(riga, colonna)); }
};

// The level codes and texts kept from row to row.
struct Livello {
    int caratt = -1, valore = -1;
    std::optional<std::string> testo;  // nothing: no text remembered
};

class ImportazioneArticoli {
public:
    ImportazioneArticoli(TDMMain& dm, const std::string& file, const OpzioniImportaExcel& o, LogImportazione& log,
                         EsitoImportazione& esito)
        : dm_(dm), o_(o), log_(log), esito_(esito), righe_(dm, log, esito.TotaleImportati),
          immagini_(CartellaConBarra(o.pathImmagini)) {
        intestazione_ = "//Importato da foglio Excel " + fs::path(file).filename().string() + " [" +
                        Adesso("%d/%m/%Y %H:%M:%S") + "]";
    }

    static std::string CartellaConBarra(std::string c) {
        if (!c.empty() && c.back() != '/' && c.back() != '\\') c += '/';
        return c;
    }

    // Reads every row; false when the user cancelled.
    bool Esegui(const TFoglioExcel& foglio, IAvanzamento& avanzamento) {
        // The group goes in with the first batch of rows: no commit of its own.
        righe_.Inizia(true);
        Gruppo();
        righe_.Conferma(false);
        Esistenti();
        const bool conAzione = foglio.HaColonna("azione");
        const std::size_t n = foglio.NumeroRighe();
        for (std::size_t i = 0; i < n; ++i) {
            if (avanzamento.Annullato()) {
                righe_.Fine();
                return false;
            }
            Riga(RigaFoglio{foglio, i}, conAzione);
            avanzamento.Posizione(static_cast<int>(i + 1));
            avanzamento.Didascalia(std::to_string(i + 1) + "/" + std::to_string(n));
        }
        righe_.Fine();
        return true;
    }

private:
    // The group of the imported characteristics, made when missing.
    void Gruppo() {
        try {
            if (const auto g = PrimoIntero(dm_, "select Codice from gruppi where Descrizione = ?",
                                           {"CarattImportate"}, "Codice")) {
                gruppo_ = *g;
                return;
            }
            std::unique_ptr<TBraskQuery2> q;
            gruppo_ = 100;
            if (dm_.preparaQueryDaLiberare("select Max(Codice)+1 as Prossimo from gruppi", q))
                gruppo_ = Intero(q->GetFieldValue("Prossimo")).value_or(0);
            if (!dm_.eseguiQuery("insert into gruppi (Codice, Descrizione) values (?, ?)", {gruppo_, "CarattImportate"}))
                throw std::runtime_error("inserimento non riuscito");
        } catch (const std::exception& e) {
            log_.Riga(std::string("Errore in creazione del gruppo: ") + e.what());
        }
    }

    // The codes the list holds before the import, in composti and in infcomp
    // (one reading each instead of look-ups for every row).
    void Esistenti() {
        try {
            for (const auto& [s, codici] : {std::pair{" select Codice from composti order by Codice", &esistenti_},
                                            std::pair{"select Codice from infcomp", &infcomp_}}) {
                std::unique_ptr<TBraskQuery2> q;
                if (!dm_.preparaQueryDaLiberare(s, q)) continue;
                for (; !q->Eof(); q->Next()) codici->insert(Minuscolo(q->GetFieldValue("Codice").AsString()));
            }
        } catch (const std::exception& e) {
            log_.Riga(std::string("Exception in creazione della cache articoli: ") + e.what());
        }
    }

    void Riga(const RigaFoglio& cella, bool conAzione) {
        const std::string codice = cella("c_articolo");
        if (codice.empty()) return;
        AvvisaRigaRiparata(log_, cella.foglio, cella.riga, codice);
        // Refused before anything else: no other line quotes such a code.
        if (const std::string oltre = CodiceOltreLimite(codice); !oltre.empty()) {
            ++esito_.DaImportare;
            ++esito_.NonInseriti;
            log_.Riga("Articolo rifiutato: " + oltre + ": " + Citazione(codice));
            return;
        }
        const std::string chiave = Minuscolo(codice);
        if (o_.soloNuovi && esistenti_.count(chiave)) {
            log_.Riga("Warning: Articolo già presente, ignoro: " + codice);
            return;
        }
        const bool duplicato = !visti_.insert(chiave).second;
        if (duplicato) {
            log_.Riga("Warning: Articolo duplicato: " + codice);
            ++esito_.Duplicati;
        }
        ++esito_.DaImportare;
        std::string azione = conAzione ? cella("azione") : std::string();
        if (azione.empty()) azione = o_.azione;
        std::string immagine;
        if (const std::string nome = cella("c_immagine_sorvi"); !nome.empty()) {
            immagine = immagini_.Trova(nome, o_.extImmagini);
            if (immagine.empty())
                log_.Riga("Immagine non trovata per: " + codice + " " +
                          Citazione(nome + (o_.extImmagini.empty() ? "" : "." + o_.extImmagini)));
        }
        std::string descrizione = cella("ds_articolo");
        if (o_.desDaDB) {
            const std::string lib = DesArticolo(codice);
            // "NODESC" is the library's "no description": it never becomes one.
            if (!lib.empty() && lib != "NODESC") descrizione = lib;
        }
        const std::string archetipo = cella("c_archetipo");
        if (archetipo.empty()) {
            log_.Riga("Caratt.primaria ed nome dell'elemento mancanti per: " + codice);
            return;
        }
        std::array<std::string, kLivelli> testi;
        for (int n = 0; n < kLivelli; ++n) testi[n] = cella(kColonneLivelli[n]);
        // Codes met earlier in this import were already replaced: only a duplicate comes back, and it is skipped.
        const bool esisteva = !duplicato && esistenti_.count(chiave) > 0;
        // A row that replaces no compound, makes no value of the tree and
        // loads nothing more writes only statements that stand whole: on
        // failure it undoes its compound row itself, without a savepoint.
        const bool semplice = !esisteva && immagine.empty() && !o_.desDaDBLingua && LivelliNoti(testi);
        righe_.Inizia(semplice);
        try {
            if (!duplicato) Composto(codice, descrizione, azione, immagine, archetipo, cella, esisteva, semplice);
            Legami(codice, testi, duplicato);
        } catch (const std::exception& e) {
            // What the rolled-back row made is gone: nothing of it may be reused.
            livelli_ = {};
            ++esito_.NonInseriti;
            log_.Riga(e.what());
            righe_.Annulla();
            return;
        }
        // Counted in TotaleImportati once committed.
        righe_.Conferma();
    }

    // True when every level of the row repeats the text remembered for it, up
    // to the first empty one: the row only links to values already known.
    bool LivelliNoti(const std::array<std::string, kLivelli>& testi) const {
        for (int n = 0; n < kLivelli && !testi[n].empty(); ++n)
            if (livelli_[n].testo != testi[n]) return false;
        return true;
    }

    void Composto(const std::string& codice, const std::string& descrizione, const std::string& azione,
                  const std::string& immagine, const std::string& archetipo, const RigaFoglio& cella, bool esisteva,
                  bool semplice) {
        if (esisteva && !dm_.EliminaRigheComposto(codice))
            throw ErroreRiga("Errore in inserimento composto: " + codice + " cancellazione non riuscita");
        // The body goes in with the record: one statement instead of an insert and an update.
        const std::string corpo = intestazione_ + "\r\nPATH 1\r\nPUSH\r\nCOMPONENDO 1\r\nELEMENTO " + archetipo +
                                  "\r\nSTRUTTURA\r\nSet_s \\0\r\nCOMPONENDO 0\r\nPOP\r\n";
        std::string err;
        if (!InsCompostoConCorpo(codice, descrizione, cella, corpo, err))
            throw ErroreRiga("Errore in inserimento composto: " + codice + " " + err);
        // A code whose infcomp row outlived its compound keeps that row and gets the
        // letters added; any other code has none now (its old one went with the
        // compound), so the row is made without asking.
        const bool conInfComp = !esisteva && infcomp_.count(Minuscolo(codice)) > 0;
        if (!(conInfComp ? EditAzione(dm_, codice, azione, err) : InsInfComp(dm_, codice, "_", azione, "", err))) {
            if (semplice && !tenute_.Prova("delete from composti where Codice = ?", {codice}))
                err += " (il composto inserito resta senza infcomp)";
            throw ErroreRiga("Errore in associazione azione: " + codice + " " + err);
        }
        if (!immagine.empty() && !dm_.CaricaImmagineSuDB(codice, immagine))
            throw ErroreRiga("Errore in inserimento immagine: " + codice);
        if (o_.desDaDBLingua) AggiornaDescrizioniInfaus(dm_.GetQuery(), codice, dm_.m_lingue);
    }

    void Legami(const std::string& codice, const std::array<std::string, kLivelli>& testi, bool duplicato) {
        std::vector<int> legati;  // the levels whose link is to be written
        for (int n = 0; n < kLivelli; ++n) {
            Livello& l = livelli_[n];
            // An empty level ends the chain: the levels below hang from it.
            if (testi[n].empty()) {
                for (int m = n; m < kLivelli; ++m) livelli_[m] = {};
                break;
            }
            if (l.testo != testi[n]) {
                NuovoValore(n, testi, codice);
                for (int m = n + 1; m < kLivelli; ++m) livelli_[m] = {};
            }
            if (l.caratt != -1 && l.valore != -1) legati.push_back(n);
        }
        // A link the list refuses must not keep out the others, and is logged.
        std::vector<int> rifiutati;
        if (!ScriviLegamiInsieme(codice, legati, rifiutati)) {
            rifiutati.clear();
            for (int n : legati)
                if (!ScriviLegame(codice, livelli_[n])) rifiutati.push_back(n);
        }
        if (!duplicato)
            for (int n : rifiutati) log_.Riga(kErroreLegame[n] + codice);
    }

    // The links of the levels legati in one statement on a SQLite list (one
    // statement a row instead of one a link); rifiutati receives the levels
    // whose link the list refused, an existing one included, while the others
    // went in. False when the statement failed as a whole, leaving none of them in.
    bool ScriviLegamiInsieme(const std::string& codice, const std::vector<int>& legati, std::vector<int>& rifiutati) {
        sqlite3* db = dm_.GetDatabase().HandleSqlite();
        if (legati.size() < 2 || !db) return false;
        // A refused row is passed over, as a statement of its own would fail
        // alone; no statement journal is kept for it.
        std::string s = "insert or ignore into legami (Codice, Modello, CodCaratt, CodValori) values (?, ?, ?, ?)";
        std::vector<Variant> par;
        for (std::size_t i = 0; i < legati.size(); ++i) {
            if (i > 0) s += ", (?, ?, ?, ?)";
            par.insert(par.end(), {codice, "_", livelli_[legati[i]].caratt, livelli_[legati[i]].valore});
        }
        try {
            if (!tenute_.Prova(s, par)) return false;
        } catch (const std::exception&) {
            return false;
        }
        const auto scritte = static_cast<std::size_t>(sqlite3_changes(db));
        if (scritte == legati.size()) return true;
        // Some were refused: the rows written took the last rowids, one after the other.
        std::vector<std::pair<std::int64_t, std::int64_t>> scritti;
        if (scritte > 0) {
            const std::int64_t ultimo = sqlite3_last_insert_rowid(db);
            std::unique_ptr<TBraskQuery2> q;
            if (dm_.preparaQueryDaLiberare(
                    "select CodCaratt, CodValori from legami where rowid > ? and rowid <= ?",
                    {ultimo - static_cast<std::int64_t>(scritte), ultimo}, q))
                for (; !q->Eof(); q->Next())
                    scritti.emplace_back(q->DataSet()->Field(0)->AsInteger(), q->DataSet()->Field(1)->AsInteger());
        }
        // Two levels with the same link: the first wrote it, as with a statement each.
        for (int n : legati) {
            const auto l = std::find(scritti.begin(), scritti.end(),
                                     std::pair<std::int64_t, std::int64_t>(livelli_[n].caratt, livelli_[n].valore));
            if (l == scritti.end())
                rifiutati.push_back(n);
            else
                scritti.erase(l);
        }
        return true;
    }

    // The link of a level; false when the list refuses it (an existing link included).
    bool ScriviLegame(const std::string& codice, const Livello& l) {
        try {
            return tenute_.Prova("insert into legami (Codice, Modello, CodCaratt, CodValori) values (?, ?, ?, ?)",
                                 {codice, "_", l.caratt, l.valore});
        } catch (const std::exception&) {
            return false;
        }
    }

    // The composti row of a new compound with its body (DataCreazione := now
    // without milliseconds from table version 13). False with err set when it fails.
    bool InsCompostoConCorpo(const std::string& codice, const std::string& descrizione, const RigaFoglio& cella,
                             const std::string& corpo, std::string& err) {
        if (!insComposto_) {
            insComposto_ = dm_.GetQuery();
            if (!insComposto_) {
                err = "InsComposto: Cod: " + codice + " Err: Listino non connesso";
                return false;
            }
            insComposto_->SQL()->SetText(
                dm_.GetVersioneTabelle() > 12
                    ? "insert into composti (Codice, Modello, DescrRidotta, DescrEstesa, Filtro, FiltroP4, "
                      "FiltroModalita, FiltroEsteso, CmpBlob, DataCreazione) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                    : "insert into composti (Codice, Modello, DescrRidotta, DescrEstesa, Filtro, FiltroP4, "
                      "FiltroModalita, FiltroEsteso, CmpBlob) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        }
        std::vector<Variant> par{codice, "_", "", descrizione, cella("filtro"), cella("filtro_aus"),
                                 cella("filtro_modal"), "", corpo};
        if (dm_.GetVersioneTabelle() > 12) par.emplace_back(OraSenzaMillisecondi());
        return EseguiInserimento(*insComposto_, par, "InsComposto", "Impossibile inserire il codice: ", codice, err);
    }

    // Finds or makes the value of level n (and its characteristic below level 1).
    void NuovoValore(int n, const std::array<std::string, kLivelli>& testi, const std::string& codice) {
        Livello& l = livelli_[n];
        l = {};
        if (n == 0) {
            l.caratt = dm_.GetIdxPrimaria();
        } else if (n == 1) {
            l.caratt = GetCarattFiglia(dm_, livelli_[0].valore);
            if (l.caratt == -1) l.caratt = CaratteristicaNuova("Imp2" + testi[0], n);
        } else {
            const std::string nome =
                "Imp" + std::to_string(n + 1) + PrimiCaratteri(testi[n - 2], 4) + "_" + testi[n - 1];
            l.caratt = GetIdxCarattFiglie(dm_, nome);
            if (l.caratt == -1) l.caratt = CaratteristicaNuova(nome, n);
        }
        CercaOCreaValore(n, testi, codice);
        if (n > 0) Aggancia(livelli_[n - 1].valore, l.caratt);
        l.testo = testi[n];
    }

    int CaratteristicaNuova(const std::string& nome, int n) {
        const int c = CreaGruppoCarattFiglie(dm_, nome, gruppo_);
        if (c == -1) throw ErroreRiga(kErroreGruppo[n]);
        return c;
    }

    void CercaOCreaValore(int n, const std::array<std::string, kLivelli>& testi, const std::string& codice) {
        Livello& l = livelli_[n];
        const std::string& testo = testi[n];
        std::unique_ptr<TBraskQuery2> q;
        const bool trovato =
            n == 0 ? dm_.preparaQueryDaLiberare("select Codice, Descrizione, Caratt from valori where Descrizione = ?",
                                                {testo}, q)
                   : dm_.preparaQueryDaLiberare(
                         "select Codice, Descrizione, Caratt from valori where Descrizione = ? and Caratt = ?",
                         {testo, l.caratt}, q);
        if (trovato) {
            const auto v = Intero(q->GetFieldValue("Codice"));
            const auto c = Intero(q->GetFieldValue("Caratt"));
            if (v && c) {
                l.valore = *v;
                l.caratt = *c;
                return;
            }
        }
        // What a value that cannot be made logs: the level named, and the text of
        // that level (the third level is named and quoted as the second).
        static const std::pair<const char*, int> kNonTrovata[kLivelli] = {
            {" : caratteristica primaria non trovata: ", 0}, {" : caratteristica secondaria non trovata: ", 1},
            {" : caratteristica secondaria non trovata: ", 1}, {" : caratteristica 4° livello non trovata: ", 3},
            {" : caratteristica 5° livello non trovata: ", 4}};
        const std::string errore =
            "Impossibile inserire: " + codice + kNonTrovata[n].first + Citazione(testi[kNonTrovata[n].second]);
        // The list's primary characteristic may name none (a value under it
        // would hang nowhere); a lower level's was just found or made.
        if (l.caratt < 0 || (n == 0 && !PrimoIntero(dm_, "select Codice from caratt where Codice = ?", {l.caratt},
                                                    "Codice")))
            throw ErroreRiga(errore);
        const int nuovo = dm_.GetNextCodiceValori();
        const int ordine = dm_.GetNextOrdineValori(l.caratt);
        if (nuovo < 1 || ordine < 0) throw ErroreRiga(errore);
        EseguiRiga(dm_, "insert into valori (Codice, Descrizione, Caratt, Ordine) values (?, ?, ?, ?)",
                      {nuovo, testo, l.caratt, ordine}, errore);
        l.valore = nuovo;
    }

    // The characteristic hangs under the value of the level above (once).
    void Aggancia(int valoreSopra, int caratt) {
        std::unique_ptr<TBraskQuery2> q;
        if (dm_.preparaQueryDaLiberare("select CodValore from ragni2 where CodValore = ? and CodCaratt = ?",
                                       {valoreSopra, caratt}, q))
            return;
        EseguiRiga(dm_, "insert into ragni2 (CodValore, CodCaratt) values (?, ?)", {valoreSopra, caratt},
                      "Errore in aggancio della caratteristica " + std::to_string(caratt));
    }

    TDMMain& dm_;
    const OpzioniImportaExcel& o_;
    LogImportazione& log_;
    EsitoImportazione& esito_;
    RigheImportate righe_;
    // The row statements, made at their first use and run again for every row.
    std::unique_ptr<TBraskQuery2> insComposto_;
    IstruzioniTenute tenute_{dm_};  // the link insert and the undoing delete
    CartellaImmagini immagini_;
    std::string intestazione_;
    int gruppo_ = -1;
    std::set<std::string> esistenti_, infcomp_, visti_;  // codes in lower case
    std::array<Livello, kLivelli> livelli_;
};

// Opens the sheet; an error box and the error outcome when the workbook or the sheet cannot be read.
const TFoglioExcel* ApriFoglio(TCartellaExcel& cartella, LogImportazione& log, EsitoImportazione& esito) {
    if (!cartella.HaFoglio("Articoli")) {
        esito.esito = Esito::Errore("Errore in conteggio dei record!\nVerificare la presenza del foglio Articoli!");
        esito.mostrato = true;
        Dialoghi().Messaggio("", esito.esito.testo, IconaDialogo::Errore, Pulsanti::Ok);
        return nullptr;
    }
    const TFoglioExcel& foglio = cartella.Foglio("Articoli");
    for (const char* c : {"c_articolo", "c_archetipo"})
        if (!foglio.HaColonna(c)) {
            esito.esito = Esito::Errore(std::string("Colonna ") + c + " mancante nel foglio Articoli");
            esito.mostrato = true;
            log.Riga(esito.esito.testo);
            Dialoghi().Messaggio("", esito.esito.testo, IconaDialogo::Errore, Pulsanti::Ok);
            return nullptr;
        }
    return &foglio;
}

}  // namespace

EsitoImportazione ImportaExcel(TDMMain& dm, const std::string& nomeFileExcel, const OpzioniImportaExcel& opzioni,
                               IAvanzamento& avanzamento) {
    EsitoImportazione esito;
    dm.TotaleImportati = 0;
    LogImportazione log(CartellaDelFile(nomeFileExcel) + FileLogImportazione);
    esito.fileLog = log.File();
    IntestazioneLogExcel(log, dm, nomeFileExcel);
    FineAvanzamento fine{avanzamento};
    try {
        std::optional<TCartellaExcel> cartella;
        if (ApriCartellaImportazione(nomeFileExcel, cartella, log, esito)) {
            if (const TFoglioExcel* foglio = ApriFoglio(*cartella, log, esito)) {
                const std::size_t n = foglio->NumeroRighe();
                log.Riga("Record da importare: " + std::to_string(n));
                avanzamento.Inizia(static_cast<int>(std::max<std::size_t>(n, 1)),
                                   TraduciTesto("MSG", "Caricamento file Excel in corso"));
                ImportazioneArticoli imp(dm, nomeFileExcel, opzioni, log, esito);
                if (!imp.Esegui(*foglio, avanzamento)) esito.esito = Esito::Annullato("Importazione annullata");
                log.Riga("-------------------------------------------");
                log.Riga("Articoli importati: " + std::to_string(esito.TotaleImportati));
                if (esito.Duplicati > 0) log.Riga("Articoli duplicati: " + std::to_string(esito.Duplicati));
                if (esito.NonInseriti > 0) log.Riga("Articoli non inseriti: " + std::to_string(esito.NonInseriti));
                log.Riga(esito.esito.Riuscito() ? "Importazione completata con successo!" : "Importazione annullata");
            }
        }
    } catch (const ErroreCartella& e) {
        CartellaIlleggibile(log, esito, e.what());
    } catch (const std::exception& e) {
        log.Riga(std::string("Errore: ") + e.what());
        esito.esito = Esito::Errore(e.what());
    }
    dm.TotaleImportati = esito.TotaleImportati;
    log.Riga("Completato! Connessioni chiuse!!!");
    // An import refused, failed or cancelled is not called complete.
    if (opzioni.chiediLog)
        ChiediApriLog(esito.esito.Riuscito() ? "Importazione completata." : "Importazione non completata.", log.File());
    return esito;
}

void CartellaIlleggibile(LogImportazione& log, EsitoImportazione& esito, const std::string& motivo) {
    log.Riga("Errore: " + motivo);
    esito.esito = Esito::Errore(motivo);
    esito.mostrato = true;
    Dialoghi().Messaggio("", "Errore in lettura del file Excel\n" + motivo, IconaDialogo::Errore, Pulsanti::Ok);
}

// ---- Data-module steps ------------------------------------------------------------------------

bool InsComposto(TDMMain& dm, const std::string& cod, const std::string& model, const std::string& desRid,
                 const std::string& desEstesa, const std::string& fil, const std::string& filP4,
                 const std::string& filModal, const std::string& filEst, std::string& err) {
    if (!dm.qrInsComposto) {
        err = "InsComposto: Cod: " + cod + " Err: Listino non connesso";
        return false;
    }
    std::vector<Variant> par{cod, model, desRid, desEstesa, fil, filP4, filModal, filEst};
    if (dm.GetVersioneTabelle() > 12) par.emplace_back(OraSenzaMillisecondi());
    return EseguiInserimento(*dm.qrInsComposto, par, "InsComposto", "Impossibile inserire il codice: ", cod, err);
}

bool EditAzione(TDMMain& dm, const std::string& cod, const std::string& azione, std::string& err) {
    try {
        std::unique_ptr<TBraskQuery2> q;
        if (!dm.preparaQueryDaLiberare("select Azioni from infcomp where Codice = ?", {cod}, q))
            return InsInfComp(dm, cod, "_", azione, "", err);
        const std::string azioni = q->GetFieldValue("Azioni").AsString();
        if (azioni.find(azione) != std::string::npos) return true;
        if (!dm.eseguiQuery("update infcomp set Azioni = ? where Codice = ?", {azioni + azione, cod}))
            throw std::runtime_error("aggiornamento non riuscito");
        return true;
    } catch (const std::exception& e) {
        err = "Edit azione: Cod: " + cod + " Err: " + e.what();
        return false;
    }
}

bool InsInfComp(TDMMain& dm, const std::string& cod, const std::string& model, const std::string& azioni,
                const std::string& connessioni, std::string& err) {
    if (!dm.qrInsInfComp) {
        err = "InsInfComp: Cod: " + cod + " Err: Listino non connesso";
        return false;
    }
    return EseguiInserimento(*dm.qrInsInfComp, {cod, model, azioni, connessioni}, "InsInfComp",
                             "Impossibile inserire le InfComp per il codice: ", cod, err);
}

int GetIdxCarattFiglie(TDMMain& dm, const std::string& descCaratPadre) {
    return PrimoIntero(dm, "select Codice from caratt WHERE Descrizione = ?", {descCaratPadre}, "Codice").value_or(-1);
}

int GetCarattFiglia(TDMMain& dm, int codValore) {
    // A failed read is no answer: taken for "none" it would make a second
    // characteristic under the value.
    return PrimoIntero(dm, "select CodCaratt from ragni2 where CodValore = ?", {codValore}, "CodCaratt").value_or(-1);
}

int CreaGruppoCarattFiglie(TDMMain& dm, const std::string& descCarat, int idxGrpImp) {
    try {
        std::unique_ptr<TBraskQuery2> q;
        int codice = 0;
        if (dm.preparaQueryDaLiberare("select Max(Codice)+1 as Prossimo from caratt ", q))
            codice = Intero(q->GetFieldValue("Prossimo")).value_or(0);
        if (!dm.eseguiQuery("insert into caratt (Codice, Descrizione, Gruppo, Vis) values (?, ?, ?, 1)",
                            {codice, descCarat, idxGrpImp}))
            return -1;
        return codice;
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace sorvi
