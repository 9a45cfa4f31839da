/*
 * Imports generic links from the "Generici" sheet of an Excel workbook, and bulk-updates compounds
 * from a ";"-separated text file. ImportaExcelGenericiNew opens the workbook and uses LeggiColonne
 * to turn the two heading rows into characteristic and value codes. ImportazioneGenerici then
 * walks the data rows, running each row in its own RigheImportate transaction; ripuliti_ makes
 * sure a code's old links are removed only once. ImportaDati reads the text file line by line, and
 * each line goes through AggiornaRiga in its own transaction. Lines that fail are counted, and any
 * failure turns the run's answer into an error.
 */
#include "interchange/ImportaGenerici.h"

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "foundation/Host.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/CartellaExcel.h"
#include "interchange/ImportaTesto.h"
#include "interchange/LogImportazione.h"
#include "interchange/RigheImportate.h"
#include "interchange/TransazioniRighe.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {

namespace fs = std::filesystem;

// The first column of the first row of s as a whole number; 0 when none.
int PrimoCodice(TDMMain& dm, const std::string& s, const std::vector<Variant>& par) {
    std::unique_ptr<TBraskQuery2> q;
    // A false answer from preparaQueryDaLiberare gives 0. So does a Codice that is neither an
    // integer nor a real, such as a null.
    if (!dm.preparaQueryDaLiberare(s, par, q)) return 0;
    const Variant v = q->GetFieldValue("Codice");
    if (v.tipo() == Variant::Tipo::Intero) return static_cast<int>(v.Intero());
    // A real code is truncated toward zero, so 12.9 gives 12.
    if (v.tipo() == Variant::Tipo::Reale) return static_cast<int>(v.Reale());
    return 0;
}

// testo up to, not including, its first "(".
std::string PrimaDellaParentesi(const std::string& testo) { return testo.substr(0, testo.find('(')); }

// Runs s; a failure throws ErroreRiga with the statement's beginning.
void Esegui(TDMMain& dm, const std::string& s, const std::vector<Variant>& par) {
    // The message quotes the statement up to " where": the delete is named "delete from composti",
    // while an insert, which has no where, is quoted whole.
    EseguiRiga(dm, s, par, "Istruzione non riuscita: " + s.substr(0, s.find(" where")));
}

// The characteristic and value of each value column, from the sheet's first
// two data rows; nothing (with the log lines) when the headings are wrong.
bool LeggiColonne(TDMMain& dm, const TFoglioExcel& foglio, LogImportazione& log, std::vector<int>& caratt,
                  std::vector<int>& valori) {
    // With fewer than two rows, the answer is false and no log line is written.
    if (foglio.NumeroRighe() < 2) return false;
    // Columns 0 to 2 hold the flag, the code and the description, so characteristic columns start
    // at index 3 and run to the width of row 0.
    for (std::size_t c = 3; c < foglio.Riga(0).size(); ++c) {
        const std::string testo = Trim(PrimaDellaParentesi(foglio.Cella(0, static_cast<int>(c))));
        const int codice = CercaCarattGenerica(dm, testo);
        if (codice < 1) {
            log.Riga("Caratt non trovata " + Citazione(testo));
            // An unknown heading ends the list without failing it. For headings A, B, Z, C with Z
            // unknown, only A and B are imported, provided their values are found.
            break;
        }
        caratt.push_back(codice);
    }
    for (std::size_t i = 0; i < caratt.size(); ++i) {
        // The value keeps a blank before its parenthesis: only the characteristic is trimmed.
        const std::string testo = PrimaDellaParentesi(foglio.Cella(1, static_cast<int>(i + 3)));
        const int codice = CercaValoreGenerico(dm, caratt[i], testo);
        if (codice < 1) {
            log.Riga("Valore non trovato " + Citazione(testo));
            break;
        }
        valori.push_back(codice);
    }
    // True only when at least one characteristic was found and every one of them got its value
    // from row 1.
    return !caratt.empty() && caratt.size() == valori.size();
}

class ImportazioneGenerici {
public:
    ImportazioneGenerici(TDMMain& dm, LogImportazione& log, EsitoImportazione& esito, std::vector<int> caratt,
                         std::vector<int> valori)
        : dm_(dm),
          log_(log),
          esito_(esito),
          caratt_(std::move(caratt)),
          valori_(std::move(valori)),
          righe_(dm, log, esito.TotaleImportati) {}

    // Reads the code rows; false when the user cancelled.
    bool Esegui(const TFoglioExcel& foglio, IAvanzamento& avanzamento) {
        // Data starts at index 2, after the characteristic and value heading rows.
        for (std::size_t r = 2; r < foglio.NumeroRighe(); ++r) {
            if (avanzamento.Annullato()) {
                // Fine runs on both exits, so the rows confirmed before a cancellation are
                // finished as well.
                righe_.Fine();
                return false;
            }
            Riga(foglio, r);
            avanzamento.Passo();
        }
        righe_.Fine();
        return true;
    }

private:
    void Riga(const TFoglioExcel& foglio, std::size_t r) {
        const std::string codice = Trim(foglio.Cella(r, 1));
        // A row without a code is skipped without a log line.
        if (codice.empty()) return;
        const std::string flag = Trim(foglio.Cella(r, 0));
        // Only an empty flag, "1" or "2" is imported; any other flag skips the row silently.
        if (flag != "1" && flag != "2" && !flag.empty()) return;
        AvvisaRigaRiparata(log_, foglio, r, codice);
        // No look-up answers such a code: refused, quoted short, before it is looked for.
        if (const std::string oltre = CodiceOltreLimite(codice); !oltre.empty()) {
            log_.Riga("Fallito inserimento Codice " + Citazione(codice) + " - " + oltre);
            return;
        }
        // Flag "2" re-creates the compound, so only the other flags need it to exist already.
        if (flag != "2" && !dm_.EsisteComposto(codice)) {
            log_.Riga("Fallito inserimento Codice " + codice + " - Codice mancante ");
            return;
        }
        // This counts rows that passed the checks, so a code listed on three rows counts three
        // times.
        ++esito_.DaImportare;
        righe_.Inizia();
        try {
            // A code's old links go once, before its first row (and before a
            // remake, which would make a generic compound look plain): every
            // row of the code then adds its own.
            if (!ripuliti_.count(codice)) TogliLegami(codice);
            if (flag == "2") {
                // The compound row is deleted and inserted again, with Modello '_' and the
                // description from column 2.
                sorvi::Esegui(dm_, "delete from composti where Codice = ?", {codice});
                sorvi::Esegui(dm_, "insert into composti (Codice, Modello, DescrEstesa) values (?, '_', ?)",
                              {codice, Trim(foglio.Cella(r, 2))});
            }
            for (std::size_t i = 0; i < caratt_.size(); ++i)
                if (foglio.Cella(r, static_cast<int>(i + 3)) == "X") Lega(codice, caratt_[i], valori_[i]);
        } catch (const std::exception& e) {
            log_.Riga("Fallito inserimento Codice " + codice + " - Eccezione: " + e.what());
            // The code is not added to ripuliti_ here, so a later row of the same code removes the
            // old links again inside its own transaction.
            righe_.Annulla();
            return;
        }
        // Counted in TotaleImportati once committed.
        righe_.Conferma();
        // The code is recorded only after its first committed row, which keeps the removal of old
        // links tied to a committed change.
        ripuliti_.insert(codice);
    }

    // The code's old links to the sheet's characteristics, unless the code is a generic compound.
    void TogliLegami(const std::string& codice) {
        const std::string s =
            dm_.IsGenericiEnabled()
                ? "delete from legami where Codice = ? and CodCaratt = ? and not exists (select 1 from composti c "
                  "where c.Codice = legami.Codice and coalesce(c.Generico, 0) <> 0)"
                : "delete from legami where Codice = ? and CodCaratt = ?";
        for (std::size_t i = 0; i < caratt_.size(); ++i)
            if (i == 0 || caratt_[i] != caratt_[i - 1]) sorvi::Esegui(dm_, s, {codice, caratt_[i]});
    }

    // The link, unless the code has it already (from an earlier row of it, or kept as a generic compound's).
    void Lega(const std::string& codice, int caratt, int valore) {
        std::unique_ptr<TBraskQuery2> q;
        if (dm_.preparaQueryDaLiberare(
                "select Codice from legami where Codice = ? and Modello = '_' and CodCaratt = ? and CodValori = ?",
                {codice, caratt, valore}, q))
            return;
        sorvi::Esegui(dm_, "insert into legami (Codice, Modello, CodCaratt, CodValori) values (?, '_', ?, ?)",
                      {codice, caratt, valore});
    }

    TDMMain& dm_;
    LogImportazione& log_;
    EsitoImportazione& esito_;
    std::vector<int> caratt_, valori_;
    RigheImportate righe_;
    std::set<std::string> ripuliti_;  // codes whose old links are gone (their row kept)
};

}  // namespace

int CercaCarattGenerica(TDMMain& dm, const std::string& descrizione) {
    return PrimoCodice(dm,
                       "select c.Codice from caratt c inner join gruppi g on g.Codice = c.Gruppo "
                       "where g.Descrizione = 'GENERICI' and c.Descrizione = ?",
                       {descrizione});
}

int CercaValoreGenerico(TDMMain& dm, int caratt, const std::string& descrizione) {
    // The joins back to caratt and gruppi return 0 for a value whose characteristic lies outside
    // 'GENERICI', even when the caratt code matches.
    return PrimoCodice(dm,
                       "select v.Codice from valori v inner join caratt c on c.Codice = v.Caratt "
                       "inner join gruppi g on g.Codice = c.Gruppo "
                       "where v.Caratt = ? and v.Descrizione = ? and g.Descrizione = 'GENERICI'",
                       {caratt, descrizione});
}

EsitoImportazione ImportaExcelGenericiNew(TDMMain& dm, const std::string& nomeFileExcel, bool chiediLog,
                                          IAvanzamento& avanzamento) {
    EsitoImportazione esito;
    // The log is written in the workbook's own folder.
    LogImportazione log(CartellaDelFile(nomeFileExcel) + FileLogImportazione);
    esito.fileLog = log.File();
    IntestazioneLogExcel(log, dm, nomeFileExcel);
    FineAvanzamento fine{avanzamento};
    try {
        std::optional<TCartellaExcel> cartella;
        if (ApriCartellaImportazione(nomeFileExcel, cartella, log, esito)) {
            const TFoglioExcel* foglio = cartella->HaFoglio("Generici") ? &cartella->Foglio("Generici") : nullptr;
            std::vector<int> caratt, valori;
            if (!foglio) {
                esito.esito = Esito::Errore("Foglio Generici non trovato");
                esito.mostrato = true;
                log.Riga(esito.esito.testo);
                Dialoghi().Messaggio("", esito.esito.testo, IconaDialogo::Errore, Pulsanti::Ok);
            } else if (foglio->NumeroRighe() < 2) {
                // No characteristics or no values row: nothing to import, and nothing wrong with the headings.
            } else if (!LeggiColonne(dm, *foglio, log, caratt, valori)) {
                esito.esito = Esito::Errore("Caratteristiche o valori errati");
                esito.mostrato = true;
                Messaggio(esito.esito.testo);
            } else {
                // The step count excludes the two heading rows. For example, 10 rows give 8 steps;
                // the floor of 3 keeps the count at least 1.
                avanzamento.Inizia(static_cast<int>(std::max<std::size_t>(foglio->NumeroRighe(), 3) - 2),
                                   TraduciTesto("MSG", "Caricamento file Excel in corso"));
                ImportazioneGenerici imp(dm, log, esito, std::move(caratt), std::move(valori));
                // On cancellation, rows committed earlier stay in the list, and the answer becomes
                // Annullato.
                if (!imp.Esegui(*foglio, avanzamento)) esito.esito = Esito::Annullato("Importazione annullata");
            }
        }
    } catch (const ErroreCartella& e) {
        CartellaIlleggibile(log, esito, e.what());
    } catch (const std::exception& e) {
        log.Riga(std::string("Errore: ") + e.what());
        esito.esito = Esito::Errore(e.what());
    }
    // The count is copied on every path, failures included, so dm reports what was really
    // committed.
    dm.TotaleImportati = esito.TotaleImportati;
    log.Riga("Completato! Connessioni chiuse!!!");
    if (chiediLog)
        ChiediApriLog(std::string(esito.esito.Riuscito() ? "Importazione completata" : "Importazione non completata") +
                          ", Inseriti " + std::to_string(esito.TotaleImportati) + " codici su " +
                          std::to_string(esito.DaImportare) + " da importare  ",
                      log.File());
    return esito;
}

// ---- Bulk update --------------------------------------------------------------------------------

namespace {

// One line of the bulk-update file: the non-empty fields over the compound's rows.
void AggiornaRiga(TDMMain& dm, const std::vector<std::string>& f) {
    // A field beyond the end of the line reads as empty, which means it is left alone.
    const auto campo = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    const std::string& codice = f[0];
    std::string descrizione = campo(1);
    // Apostrophes in the description are stored as double quotes.
    std::replace(descrizione.begin(), descrizione.end(), '\'', '"');
    // Pairs (column, value) of one table, the empty ones left out.
    const auto aggiorna = [&](const std::string& tabella, const std::vector<std::pair<std::string, std::string>>& c) {
        std::string s;
        std::vector<Variant> par;
        for (const auto& [colonna, valore] : c) {
            if (valore.empty()) continue;
            // Only non-empty pairs go in. For a description "Tavolo" with an empty filter, this
            // gives "update composti set DescrEstesa = ? where Codice = ?" with the parameters
            // [Tavolo, code]. An empty field can never blank a column.
            s += (s.empty() ? "" : ", ") + colonna + " = ?";
            par.emplace_back(valore);
        }
        // When every field is empty, no statement runs for that table.
        if (par.empty()) return;
        par.emplace_back(codice);
        sorvi::Esegui(dm, "update " + tabella + " set " + s + " where Codice = ?", par);
    };
    aggiorna("composti", {{"DescrEstesa", descrizione}, {"Filtro", campo(2)}});
    aggiorna("infcomp", {{"Azioni", campo(3)}, {"Connessioni", campo(4)}});
    std::vector<std::pair<std::string, std::string>> utente;
    // Fields 5 to 9 go to User1 to User5.
    for (std::size_t i = 0; i < 5; ++i)
        if (!campo(5 + i).empty()) utente.emplace_back("User" + std::to_string(i + 1), campo(5 + i));
    if (utente.empty()) return;
    std::unique_ptr<TBraskQuery2> q;
    // An existing infaus row is updated; otherwise a new row is inserted with Modello '_'.
    if (dm.preparaQueryDaLiberare("select Codice from infaus where Codice = ?", {codice}, q)) {
        aggiorna("infaus", utente);
        return;
    }
    std::string colonne = "Codice, Modello", segni = "?, '_'";
    std::vector<Variant> par{codice};
    for (const auto& [colonna, valore] : utente) {
        colonne += ", " + colonna;
        // Only the given columns are inserted. With fields 5 and 7 set, this gives "insert into
        // infaus (Codice, Modello, User1, User3) values (?, '_', ?, ?)".
        segni += ", ?";
        par.emplace_back(valore);
    }
    sorvi::Esegui(dm, "insert into infaus (" + colonne + ") values (" + segni + ")", par);
}

}  // namespace

Esito ImportaDati(TDMMain& dm, const std::string& nomeFile, IAvanzamento& avanzamento) {
    std::error_code ec;
    // No log is made for a missing file, and the answer is success.
    if (!fs::is_regular_file(nomeFile, ec)) return Esito::Ok();
    LettoreRighe file(nomeFile);
    LogImportazione log(CartellaDelFile(nomeFile) + FileLogImportazione);
    log.Riga(Adesso("%d/%m/%Y"));
    log.Riga("Listino : " + MascheraPassword(dm.getAlias()));
    log.Riga("Importazione file : " + nomeFile);
    log.Riga("Inizio inserimento ora : " + Adesso("%H:%M:%S"));
    FineAvanzamento fine{avanzamento};
    const auto dimensione = fs::file_size(nomeFile, ec);
    // The range is the file size in bytes, capped just below the largest int, plus 2; a size that
    // cannot be read counts as 0. Position is capped the same way.
    avanzamento.Inizia(static_cast<int>(std::min<std::uintmax_t>(ec ? 0 : dimensione, 0x7FFFFFF0) + 2),
                       TraduciTesto("MSG", "Caricamento file composti"));
    Esito esito;
    int fallite = 0, aggiornate = 0;
    RigheImportate righe(dm, log, aggiornate);
    for (std::string riga; file.Leggi(riga);) {
        if (avanzamento.Annullato()) {
            esito = Esito::Annullato("Importazione annullata");
            break;
        }
        avanzamento.Posizione(static_cast<int>(std::min<long long>(file.Posizione(), 0x7FFFFFF0)));
        // A line longer than the reader keeps is logged, counted as failed and skipped.
        if (file.Troncata()) {
            log.Riga(RigaTroppoLunga(file) + ", ignorata", "riga oltre il limite di lunghezza");
            ++fallite;
            continue;
        }
        const std::vector<std::string> campi = DividiCampi(";", riga);
        // No look-up answers a code past the limit, yet infaus would take a row
        // of it: refused, quoted short.
        if (const std::string oltre = CodiceOltreLimite(campi[0]); !oltre.empty()) {
            log.Riga("Cod : " + Citazione(campi[0]));
            log.Riga("Errore codice : " + Citazione(campi[0]) + " : " + oltre, "codice oltre il limite");
            ++fallite;
            continue;
        }
        log.Riga("Cod : " + campi[0]);
        // A line with an empty code is logged as "Cod : " and passed over; it is not counted as
        // failed.
        if (campi[0].empty()) continue;
        // Each line is its own transaction: a line that throws is undone alone, and the run goes
        // on.
        righe.Inizia();
        try {
            AggiornaRiga(dm, campi);
        } catch (const std::exception& e) {
            log.Riga("Errore codice : " + campi[0] + " : " + e.what(), e.what());
            ++fallite;
            righe.Annulla();
            continue;
        }
        righe.Conferma();
    }
    // Fine runs after a cancellation as well as at the end of the file.
    righe.Fine();
    // Lines left undone are a failure of the run, not a success.
    if (fallite > 0 && esito.Riuscito())
        esito = Esito::Errore("Codici non aggiornati: " + std::to_string(fallite) + " (" + log.File() + ")");
    log.Riepilogo();
    log.Riga("Fine inserimento ora : " + Adesso("%H:%M:%S"));
    return esito;
}

}  // namespace sorvi
