#include "interchange/ImportaTesto.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/Host.h"
#include "foundation/ImportaFile.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/ModNB.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/EsportaTesto.h"
#include "interchange/IstruzioniTenute.h"
#include "interchange/LeggiData.h"
#include "interchange/LogImportazione.h"
#include "interchange/RicostruisciCaratt.h"
#include "interchange/TransazioniRighe.h"
#include "platform/CodePage.h"
#include "platform/FileEsterno.h"

namespace sorvi {

namespace {

namespace fs = std::filesystem;

constexpr int VersioneAttributo = 11;
constexpr int VersioneDataCreazione = 13;

// The technical fields in their order; those at the positions of kNumerici are numbers.
const std::vector<std::string> kCampiTecnici = {
    "CodProduttore", "XReale", "YReale", "ZReale", "Prezzo", "CodLavorazione", "XLav", "YLav", "ZLav",
    "FileSat", "Nota", "SchedaTecnica", "TipoSchedaTecnica", "Foto", "TipoFoto", "User1", "User2", "User3",
    "User4", "User5", "Descr1", "Descr2", "Descr3", "Descr4", "Descr5", "Descr6", "Descr7", "Descr8", "Descr9",
    "Descr10"};

bool Numerico(std::size_t pos) { return (pos >= 1 && pos <= 4) || (pos >= 6 && pos <= 8); }


std::string Pulito(std::string_view s) { return Trim(s); }

// The position of a technical field name, any case; npos when it is none.
std::size_t PosizioneTecnica(const std::string& chiave) {
    static const std::unordered_map<std::string, std::size_t> posizioni = [] {
        std::unordered_map<std::string, std::size_t> m;
        for (std::size_t i = 0; i < kCampiTecnici.size(); ++i) m.emplace(Minuscolo(kCampiTecnici[i]), i);
        return m;
    }();
    const auto p = posizioni.find(Minuscolo(chiave));
    return p == posizioni.end() ? std::string::npos : p->second;
}

// The technical fields stored from files (sheet and photo) rather than from the line's value.
bool DaFile(std::size_t pos) { return kCampiTecnici[pos] == "SchedaTecnica" || kCampiTecnici[pos] == "Foto"; }

// The statement writing the technical fields whose positions are set in
// campi: the insert of a new row with them (code first) or the update of the
// row (code last).
std::string TestoTecnici(bool nuova, std::uint32_t campi) {
    std::string colonne, segni;
    for (std::size_t i = 0; i < kCampiTecnici.size(); ++i) {
        if (!(campi >> i & 1u)) continue;
        colonne += (colonne.empty() ? "" : ", ") + kCampiTecnici[i] + (nuova ? "" : " = ?");
        segni += ", ?";
    }
    if (nuova) return "insert into infaus (Codice, Modello" + (colonne.empty() ? "" : ", " + colonne) +
                      ") values (?, '_'" + segni + ")";
    return "update infaus set " + colonne + " where Codice = ?";
}

// The insert of an OrdineCodici row, with Val2 to Val9 when extra.
std::string TestoInserisciOrdinamento(bool extra) {
    return std::string("INSERT INTO OrdineCodici (ValPri, ValSec, Codice, Ordine \n") +
           (extra ? ", Val2, Val3, Val4, Val5, Val6, Val7, Val8, Val9\n" : "") + ") VALUES (?, ?, ?, ? \n" +
           (extra ? ", ?, ?, ?, ?, ?, ?, ?, ?\n" : "") + ")";
}

// A number with "," or "." as the decimal separator; nothing for anything else.
std::optional<double> LeggiNumero(std::string_view testo) { return DecimaleControllato(testo); }

// The first words of a statement (up to its columns or its condition), to name it.
std::string Testa(const std::string& s) { return Trim(s.substr(0, std::min(s.find('('), s.find(" where")))); }

// The import's statements, kept for every compound; a failure of Esegui
// ends the compound with the statement's first words and the database's reason.
class Istruzioni : public IstruzioniTenute {
public:
    using IstruzioniTenute::IstruzioniTenute;
    void Esegui(const std::string& s, const std::vector<Variant>& parametri) {
        std::string errore;
        if (!Prova(s, parametri, &errore)) throw ErroreRiga("Errore SQL: " + Testa(s) + ": " + errore);
    }
};

// What ends an import whose list undid its own transaction, when no failure of a compound came first.
constexpr char TransazionePersa[] = "Scrittura non riuscita: il listino ha annullato i composti non ancora salvati";

// A code read from the list as a whole number; false when it is none.
bool Intero(const Variant& v, int& r) {
    if (v.tipo() == Variant::Tipo::Intero) r = static_cast<int>(v.Intero());
    else if (v.tipo() == Variant::Tipo::Reale) r = static_cast<int>(v.Reale());
    else return false;
    return true;
}

Blob ComeBlob(const std::string& s) { return Blob(s.begin(), s.end()); }

std::string Estensione(const std::string& nome) {
    const std::string e = fs::path(nome).extension().string();
    return e.empty() ? e : e.substr(1);
}

// One compound of the file while it is read.
struct Composto {
    std::string codice;
    std::string modello;
    std::optional<std::string> descrizione, azioni, connessioni, attributo;
    std::string immagine;
    std::optional<std::string> filtro, filtroP4, filtroModalita, filtroEsteso;
    std::optional<DataOra> dataCreazione;  // none: no date stored
    int generico = 0;
    bool salta = false, inserito = false, tecnicoPronto = false;
    // The list held no rows of the code when its block began; a line before
    // its "*=*" may have written some since.
    bool nuovo = false, scritto = false;
    // The values of its composti row from its "*=*" line, until the row is written (ScriviComposto).
    std::optional<std::vector<Variant>> riga;
    // Its rows were deleted at its "*=*" line: the rows of the code are then
    // those this block wrote, kept here too (links: generic, characteristic,
    // value; orderings: ValPri, ValSec, Val2 to Val9).
    bool svuotato = false;
    std::set<std::tuple<bool, int, int>> legami;
    std::set<std::array<int, 10>> ordini;
    // Technical values not yet written (null: not given), by position.
    std::vector<Variant> tecnici = std::vector<Variant>(kCampiTecnici.size());
    bool tecniciDaScrivere = false;
    // Objects and versioned pictures, stored after the compound's transaction:
    // (name, file in the import folder).
    std::vector<std::pair<std::string, std::string>> oggetti, immVersione;
};

template <class T>
Variant Opz(const std::optional<T>& v) {
    return v ? Variant(*v) : Variant();
}

class Importazione {
public:
    Importazione(TDMMain& dm, const std::string& cartella, LogImportazione& log, IAvanzamento& avanzamento,
                 int idLingua, bool desDaDB, bool soloNuovi, int& importati)
        : dm_(dm),
          cartella_(cartella),
          log_(log),
          avanzamento_(avanzamento),
          idLingua_(idLingua),
          desDaDB_(desDaDB),
          soloNuovi_(soloNuovi),
          importati_(importati),
          nuovoOrdinamento_(dm.IsNuovoOrdinamento()),
          insComposto_(TestoInsComposto()),
          insOrdinamento_(TestoInserisciOrdinamento(nuovoOrdinamento_)),
          cercaOrdinamento_(TestoCercaOrdinamento()) {
        for (const std::string& t : TabelleComposto(dm.GetVersioneTabelle())) {
            cancellazioni_.push_back("delete from " + t + " where Codice = ?");
            esiste_ += (esiste_.empty() ? "select 1 where " : " or ") + std::string("exists (select 1 from ") + t +
                       " where Codice = ?)";
        }
    }

    // Reads the compound blocks to the end of the file; false when the user
    // stopped the import (between two blocks). The compounds confirmed so far
    // are committed also when a failure ends the import.
    bool Leggi(LettoreRighe& file, int totale) {
        try {
            const bool finito = LeggiBlocchi(file, totale);
            Salva();
            return finito;
        } catch (...) {
            Interrotta();
            throw;
        }
    }

private:
    bool LeggiBlocchi(LettoreRighe& file, int totale) {
        file_ = &file;
        const auto inizio = std::chrono::steady_clock::now();
        int contatore = 1;
        std::string riga, chiave, valore;
        while (file.Leggi(riga)) {
            if (FineBlocco(riga)) {  // the block's separator
                Chiudi();
                continue;
            }
            if (!DividiChiaveValore(riga, chiave, valore)) continue;
            if (chiave == "+Cod" || chiave == "-Cod") {
                Troncato();
                if (avanzamento_.Annullato()) return false;
                const std::string rifiuto = CodiceRifiutato(valore);
                Nuovo(valore, chiave == "-Cod", !rifiuto.empty());
                avanzamento_.Posizione(static_cast<int>(std::min<long long>(file.Posizione(), 0x7FFFFFFF)));
                if (chiave == "+Cod") {
                    Didascalia(inizio, contatore, totale);
                    ++contatore;
                }
                if (!rifiuto.empty())
                    log_.Riga(QuestaRiga() + "codice rifiutato (" + rifiuto + ") : " + Citazione(valore),
                              TipoRifiuto(rifiuto));
                else
                    log_.Riga((chiave == "+Cod" ? "Inserimento codice : " : "Cancellazione codice : ") + valore);
                continue;
            }
            if (!c_) continue;  // lines outside a block
            if (file.Troncata()) {
                Passo([&] { throw ErroreRiga(RigaLunga(), TipoRigaLunga); });
                continue;
            }
            if (chiave == "Composto") {
                if (LeggiCorpo(file)) Chiudi();
                continue;
            }
            Passo([&] { Chiave(riga, chiave, valore); });
        }
        Troncato();
        return true;
    }

    // A new block; a refused one stores nothing (its lines are read and passed over).
    void Nuovo(const std::string& codice, bool cancella, bool rifiutato) {
        c_.emplace();
        c_->codice = codice;
        c_->salta = cancella;
        c_->dataCreazione = OraSenzaMillisecondi();
        fallito_ = rifiutato;
        if (rifiutato) return;
        if (desDaDB_) c_->descrizione = DesArticolo(codice);
        // A code the list does not hold (most codes of an import) needs no
        // savepoint: undoing its block is deleting what the block wrote.
        c_->nuovo = !sql_.Esiste(esiste_, std::vector<Variant>(cancellazioni_.size(), codice));
        Transazione([&] { c_->nuovo ? trans_.IniziaSemplice() : trans_.Inizia(); });
        aperta_ = true;
    }

    // Why a code is refused (codice may hold only the start of a line cut
    // short, itself past the limit); empty when it is not.
    static std::string CodiceRifiutato(const std::string& codice) {
        // No look-up answers the empty code: its lines would store rows no compound reaches.
        if (codice.empty()) return "codice vuoto";
        if (std::string oltre = CodiceOltreLimite(codice); !oltre.empty()) return oltre;
        // A control character (a NUL among them) has no place in a code.
        for (const char c : codice)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return "carattere di controllo " + std::to_string(static_cast<int>(static_cast<unsigned char>(c)));
        return {};
    }

    // The kind of a code's refusal in the log: a code too long is one kind, whatever its length.
    static std::string TipoRifiuto(const std::string& rifiuto) {
        return "codice rifiutato (" +
               (rifiuto.find("oltre il limite") != std::string::npos ? std::string("oltre il limite") : rifiuto) + ")";
    }

    // The kinds of the failures whose texts name their line.
    static constexpr char TipoRigaLunga[] = "riga oltre il limite di lunghezza";
    static constexpr char TipoCampoLungo[] = "campo oltre il limite di lunghezza";

    // "Riga N : " for the line last read.
    std::string QuestaRiga() const { return "Riga " + std::to_string(file_->Numero()) + " : "; }
    // The failure of a line longer than the reader keeps.
    std::string RigaLunga() const { return RigaTroppoLunga(*file_); }
    // A field of the compound longer than it can hold fails the compound.
    void Misura(const std::string& chiave, const std::string& valore) const {
        if (valore.size() <= MassimoCampoImportato) return;
        throw ErroreRiga(QuestaRiga() + "campo " + chiave + " di " + std::to_string(valore.size()) +
                             " byte, oltre il limite di " + std::to_string(MassimoCampoImportato),
                         TipoCampoLungo);
    }

    // Runs a command of the list's transaction. When one fails, nothing that
    // was not committed can be trusted: it is all undone, and the failure
    // ends the import.
    template <class F>
    void Transazione(F&& comando) {
        try {
            comando();
        } catch (...) {
            Perdi();
            throw;
        }
    }

    // Commits the confirmed compounds and counts those inserted.
    void Salva() {
        Transazione([&] { trans_.Fine(); });
        Conta();
    }

    // The confirmed compounds are committed: they count, and the log lines
    // telling of them are written.
    void Conta() {
        importati_ += inLotto_;
        dm_.TotaleImportati += inLotto_;
        inLotto_ = 0;
        log_.Scarica();
    }

    // The list's transaction failed: nothing that was not committed is kept.
    void Perdi() {
        trans_.Abbandona();
        aperta_ = false;
        const int persi = std::exchange(inLotto_, 0);
        if (persi > 0) log_.Riga("Scrittura non riuscita : " + std::to_string(persi) + " composti annullati");
    }

    // The import ends on a failure: the open compound is undone, the
    // confirmed ones are committed when the list's transaction still can be.
    void Interrotta() noexcept {
        try {
            Annulla();
            Salva();
        } catch (...) {
            // Already undone, and logged when the log could be written.
        }
    }

    // Undoes the open compound after the failure motivo (empty: none). When
    // the list itself undid its transaction (a full disk), nothing is left to
    // undo: what was not committed is lost, and the import ends with motivo.
    // An undo that fails ends the import with motivo and the undo's reason.
    void Annulla(const std::string& motivo = {}) {
        if (!std::exchange(aperta_, false)) return;
        std::string annullamento;  // why the undo failed
        bool persa = false;
        try {
            persa = trans_.Persa();
            if (!persa) {
                std::string errore;
                if (trans_.SenzaSavepoint())
                    for (const std::string& t : cancellazioni_)
                        if (!sql_.Prova(t, {c_->codice}, &errore)) throw EDatabaseError(Testa(t) + ": " + errore);
                trans_.Annulla();
                return;
            }
        } catch (const std::exception& e) {
            annullamento = e.what();
        }
        Perdi();
        if (persa) throw EDatabaseError(motivo.empty() ? std::string(TransazionePersa) : motivo);
        throw EDatabaseError((motivo.empty() ? std::string("Annullamento") : motivo + "; annullamento") +
                             " non riuscito: " + annullamento);
    }

    // Runs one step of the compound; a failure rolls the whole compound back.
    template <class F>
    void Passo(F&& f) {
        if (fallito_) return;
        try {
            f();
        } catch (const std::exception& e) {
            fallito_ = true;
            const auto* riga = dynamic_cast<const ErroreRiga*>(&e);
            const std::string motivo = "Errore codice : " + c_->codice + " : " + e.what();
            log_.Riga(motivo, riga ? riga->Tipo() : e.what());
            Annulla(motivo);
            log_.Scarica();
        }
    }

    // The current block reached its separator: commits it, then stores its
    // objects and versioned pictures.
    void Chiudi() {
        if (!c_) return;
        Passo([&] {
            ScriviTecnici();
            ScriviComposto({});
        });
        if (!fallito_) {
            // Only a compound that really went in counts, once committed.
            if (c_->inserito) ++inLotto_;
            aperta_ = false;
            bool salvati = false;
            Transazione([&] { salvati = trans_.Conferma(); });
            if (salvati) Conta();
            // Objects and versioned pictures run in transactions of their own.
            if (!c_->oggetti.empty() || !c_->immVersione.empty()) Salva();
            for (const auto& o : c_->oggetti)  // (name, file)
                SalvaDaFile(o.second, [&](const std::string& dati, std::string& errore) {
                    return ImportaOggetto(dm_, c_->codice, o.first, o.second, dati, errore);
                });
            for (const auto& v : c_->immVersione)  // (version, file)
                SalvaDaFile(v.second, [&](const std::string& dati, std::string& errore) {
                    return ImportaImmagine(dm_, c_->codice, v.first, v.second, dati, errore);
                });
        }
        c_.reset();
    }

    // The current block ends before its separator (cut off): nothing of it is kept.
    void Troncato() {
        if (!c_) return;
        Annulla();
        if (!fallito_) log_.Riga("Errore codice : " + c_->codice + " : blocco incompleto, annullato", "blocco incompleto");
        c_.reset();
        log_.Scarica();
    }

    // True when the row a line would add is in the list already (the line
    // repeats an earlier one): the caller passes over it. After the block's
    // deletion the rows this block wrote answer, in chiave (the row's values)
    // among gia.
    template <class Chiave>
    bool Ripetuta(std::set<Chiave>& gia, const Chiave& chiave, const std::string& sql,
                  const std::vector<Variant>& parametri) {
        if (!c_->svuotato) return sql_.Esiste(sql, parametri);
        return !gia.insert(chiave).second;
    }

    // The rows of line riga passed over (repeated or malformed), logged once
    // for the line however many rows it holds.
    struct Scarti {
        int ripetute = 0, nonValide = 0;
    };
    void Registra(const std::string& riga, const Scarti& s) {
        const auto conto = [](int n) { return n > 1 ? " (" + std::to_string(n) + " righe)" : std::string(); };
        if (s.ripetute > 0)
            log_.Riga("Riga ripetuta ignorata : " + Citazione(riga) + conto(s.ripetute), "Riga ripetuta ignorata");
        if (s.nonValide > 0) log_.Riga("Riga non valida : " + Citazione(riga) + conto(s.nonValide), "Riga non valida");
    }

    bool OrdinamentoRipetuto(int valPri, int valSec, const TOrdinamentiExtra& altri) {
        std::array<int, 10> chiave{valPri, valSec};
        std::vector<Variant> par{c_->codice, valPri, valSec};
        if (nuovoOrdinamento_)
            for (std::size_t i = 0; i < altri.size(); ++i) {
                chiave[i + 2] = altri[i];
                par.emplace_back(altri[i]);
            }
        return Ripetuta(c_->ordini, chiave, cercaOrdinamento_, par);
    }

    bool LegameRipetuto(bool generico, int car, int val) {
        static const std::string cerca[2] = {
            "select Codice from legami where Codice = ? and Modello = '_' and CodCaratt = ? and CodValori = ?",
            "select Codice from legami_generici where Codice = ? and Modello = '_' and CodCaratt = ? and "
            "CodValori = ?"};
        return Ripetuta(c_->legami, std::tuple<bool, int, int>{generico, car, val}, cerca[generico],
                        {c_->codice, car, val});
    }

    // The texts made once for the import.
    std::string TestoInsComposto() const {
        const int v = dm_.GetVersioneTabelle();
        std::string colonne = "Codice, Modello, DescrEstesa, Filtro, FiltroP4, FiltroModalita, FiltroEsteso";
        if (v >= VersioneAttributo) colonne += ", Attributo";
        if (v >= VersioneDataCreazione) colonne += ", DataCreazione";
        if (dm_.IsGenericiEnabled()) colonne += ", Generico";
        colonne += ", CmpBlob";
        std::string segni = "?";
        for (std::size_t i = 1, n = static_cast<std::size_t>(std::count(colonne.begin(), colonne.end(), ',')) + 1;
             i < n; ++i)
            segni += ", ?";
        return "INSERT INTO composti (" + colonne + ") VALUES (" + segni + ")";
    }
    std::string TestoCercaOrdinamento() const {
        std::string sql = "select Codice from OrdineCodici where Codice = ? and ValPri = ? and ValSec = ?";
        if (nuovoOrdinamento_)
            for (int i = 2; i <= 9; ++i) sql += " and Val" + std::to_string(i) + " = ?";
        return sql;
    }

    void Scartata(const std::string& riga) { Registra(riga, {0, 1}); }

    void Didascalia(std::chrono::steady_clock::time_point inizio, int contatore, int totale) {
        const double media =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count() / contatore;
        long long resto = static_cast<long long>(std::max(0, totale - contatore) * media);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", resto / 3600, resto / 60 % 60, resto % 60);
        avanzamento_.Didascalia(std::to_string(contatore) + "/" + std::to_string(totale) + "   Tempo restante :" +
                                buf);
    }

    // The path in the import folder of a file of its sub-folder, the name
    // cleaned; empty when nothing is left of the name or nothing stands under
    // the sub-folder's name.
    std::string FileDi(const char* sottocartella, const std::string& nome) {
        // A sub-folder the export did not make is looked for once, not once per line.
        const auto [c, nuova] = sottocartelle_.try_emplace(sottocartella);
        std::error_code ec;
        if (nuova) c->second = fs::exists(fs::symlink_status(cartella_ + sottocartella, ec));
        if (!c->second) return {};
        const std::string pulito = PulisciNomeFile(nome);
        if (pulito.empty() || pulito == "." || pulito == "..") return {};
        return sottocartella + pulito;
    }

    // The content of the file f of the import folder (from FileDi): only a
    // regular file reached without a link, within the size limit of outside
    // files. Nothing when there is none; a link or a special file is passed
    // over with a log line; one that cannot be read fails the compound.
    std::optional<std::string> Leggi(const std::string& f) {
        if (f.empty()) return std::nullopt;
        try {
            return LeggiFileInCartella(cartella_, f, LimiteFileEsterno);
        } catch (const std::system_error& e) {
            if (e.code().value() == ENOENT) return std::nullopt;
            if (NonFileDellaCartella(e)) {
                log_.Riga("File ignorato, non è un file normale della cartella : " + f, "File ignorato");
                return std::nullopt;
            }
            throw ErroreRiga(e.what(), "file non leggibile");
        }
    }

    // Stores the file f (from FileDi) through salva (content, error text);
    // a failure is logged.
    template <class Salva>
    void SalvaDaFile(const std::string& f, Salva salva) {
        std::string errore;
        try {
            if (const auto dati = Leggi(f); !dati || salva(*dati, errore)) return;
        } catch (const std::exception& e) {
            errore = e.what();
        }
        log_.Riga("Errore codice : " + c_->codice + " : " + errore, errore);
    }

    // The part of a file name before its last "." and after its last "_".
    // With versione, a dot left at its end (X_V2..png, as earlier exports wrote
    // a type kept with its dot) is dropped too.
    static std::string NomeDaFile(const std::string& file, bool versione = false) {
        std::string n = fs::path(file).filename().string();
        if (const auto p = n.rfind('.'); p != std::string::npos) n.resize(p);
        if (versione && !n.empty() && n.back() == '.') n.pop_back();
        if (const auto p = n.rfind('_'); p != std::string::npos) n = n.substr(p + 1);
        return n;
    }

    void Chiave(const std::string& riga, const std::string& chiave, const std::string& valore) {
        Composto& c = *c_;
        // A value is measured where it is taken: ordering lines hold many
        // rows, a description is measured once picked, and the value of a
        // key the import does not read (DesBreve, "*", any unknown key) never.
        const auto v = [&]() -> const std::string& {
            Misura(chiave, valore);
            return valore;
        };
        if (const std::size_t pos = PosizioneTecnica(chiave); pos != std::string::npos) {
            if (!c.salta) Tecnico(riga, pos, v());
            return;
        }
        ScriviTecnici();
        if (chiave == "Mdl") c.modello = v();
        else if (chiave == "DesEstes") {
            if (desDaDB_ && c.descrizione) {
                const std::string d = Pulito(*c.descrizione);
                if (!d.empty() && d != "NODESC") return;
            }
            c.descrizione = DescrizioneInLingua(valore, idLingua_, 0);
            Misura(chiave, *c.descrizione);
        } else if (chiave == "Azioni") c.azioni = v();
        else if (chiave == "Connessioni") c.connessioni = v();
        else if (chiave == "Immagine") c.immagine = v();
        else if (chiave == "Filtro") c.filtro = Pulito(v());
        else if (chiave == "FiltroP4") c.filtroP4 = Pulito(v());
        else if (chiave == "FiltroModalita") c.filtroModalita = Pulito(v());
        else if (chiave == "FiltroEsteso") c.filtroEsteso = Pulito(v());
        else if (chiave == "DataCreazione") {
            const std::string data = Pulito(v());
            c.dataCreazione = data.empty() ? std::nullopt : LeggiDataItaliana(data);
            if (!data.empty() && !c.dataCreazione)
                throw ErroreRiga("Data non valida : " + Citazione(valore), "Data non valida");
        } else if (chiave == "Generico") {
            int g = 0;
            if (!LeggiIntero(v(), g)) return Scartata(riga);
            c.generico = g;
        } else if (chiave == "Attributo") c.attributo = Pulito(v());
        else if (chiave == "*") Inserisci();
        else if (chiave == "Legame" || chiave == "LegameGen") Legame(riga, v(), chiave == "LegameGen");
        else if (chiave == "LegameTesto" || chiave == "LegameTestoGen")
            LegameTesto(riga, v(), chiave == "LegameTestoGen");
        else if (chiave == "Ordine") Ordine(riga, valore);
        else if (chiave == "OrdineTesto") OrdineTesto(riga, valore);
        else if (Minuscolo(chiave) == "oggetto") {
            if (const std::string f = FileDi(CartellaOggetti, v()); !f.empty()) c.oggetti.emplace_back(NomeDaFile(f), f);
        } else if (chiave == "ImmVersione") {
            if (const std::string f = FileDi(CartellaImmVersione, v()); !f.empty())
                c.immVersione.emplace_back(NomeDaFile(f, true), f);
        }
    }

    void Inserisci() {
        Composto& c = *c_;
        if (c.modello.empty()) c.modello = "_";
        if (soloNuovi_ && dm_.EsisteComposto(c.codice)) {
            c.salta = true;
            return;
        }
        // A code the list did not hold has no rows but those its block wrote.
        if (!c.nuovo || c.scritto)
            for (const std::string& t : cancellazioni_) {
                std::string errore;
                if (!sql_.Prova(t, {c.codice}, &errore))
                    throw ErroreRiga("Cancellazione non riuscita: " + Testa(t) + ": " + errore);
            }
        // What the block wrote before this line is gone with the rest.
        c.svuotato = true;
        c.tecnicoPronto = false;
        c.legami.clear();
        c.ordini.clear();
        c.oggetti.clear();
        c.immVersione.clear();
        if (c.salta || c.codice.empty()) return;
        const int v = dm_.GetVersioneTabelle();
        std::vector<Variant> par{c.codice,      "_",         Opz(c.descrizione),   Opz(c.filtro),
                                 Opz(c.filtroP4), Opz(c.filtroModalita), Opz(c.filtroEsteso)};
        if (v >= VersioneAttributo) par.push_back(Opz(c.attributo));
        if (v >= VersioneDataCreazione) par.push_back(Opz(c.dataCreazione));
        if (dm_.IsGenericiEnabled()) par.emplace_back(c.generico);
        c.riga = std::move(par);
        sql_.Esegui("insert into infcomp (Codice, Modello, Azioni, Connessioni) values (?, ?, ?, ?)",
                    {c.codice, c.modello, Opz(c.azioni), Opz(c.connessioni)});
        c.scritto = true;  // a further "*=*" line deletes it again
    }

    // Writes the compound's row taken at its "*=*" line, with its body, then
    // its picture. Held until the body is known (its "Composto=" line or the
    // block's end) so that the body goes in with the row.
    void ScriviComposto(const std::vector<std::string>& corpo) {
        Composto& c = *c_;
        if (!c.riga) return;
        std::vector<Variant> par = std::move(*c.riga);
        c.riga.reset();
        // The stored body: each line ended by CR LF; none for an empty body.
        std::string testo;
        for (const std::string& r : corpo) testo += r + "\r\n";
        par.push_back(corpo.empty() ? Variant() : Variant(std::move(testo)));
        sql_.Esegui(insComposto_, par);
        if (const std::string f = FileDi(CartellaBmp, c.immagine); const auto dati = Leggi(f))
            if (std::string errore; !dm_.CaricaImmagineSuDB(c.codice, f, *dati, &errore))
                throw ErroreRiga("Immagine non salvata: " + errore);
        c.inserito = true;
    }

    // The body up to the block's separator; false when the file ends first
    // (the block is then rolled back).
    bool LeggiCorpo(LettoreRighe& file) {
        std::vector<std::string> corpo;
        std::string riga;
        bool separatore = false;
        while (!separatore && file.Leggi(riga)) {
            separatore = FineBlocco(riga);
            if (!separatore && file.Troncata()) Passo([&] { throw ErroreRiga(RigaLunga(), TipoRigaLunga); });
            if (!separatore && !riga.empty() && !fallito_) corpo.push_back(riga);
        }
        if (!separatore) {
            Troncato();
            return false;
        }
        Passo([&] { ScriviComposto(corpo); });
        return true;
    }

    void Legame(const std::string& riga, const std::string& valore, bool generico) {
        if (c_->salta) return;
        const std::string f1 = CampoPipe(valore, 1), f2 = CampoPipe(valore, 2);
        if (f1.empty() || f2.empty()) return;
        int car = 0, val = 0;
        if (!LeggiIntero(f1, car) || !LeggiIntero(f2, val)) return Scartata(riga);
        AggiungiLegame(riga, generico, car, val, CampoPipe(valore, 3));
    }

    void LegameTesto(const std::string& riga, const std::string& valore, bool generico) {
        if (c_->salta) return;
        const std::string f1 = CampoPipe(valore, 1), f2 = CampoPipe(valore, 2);
        int car = 0, val = 0;
        if (f1.empty() || f2.empty() || !CercaCodiciDaDescrizione(dm_, f1, f2, car, val)) return;
        AggiungiLegame(riga, generico, car, val, CampoPipe(valore, 3));
    }

    // One link of the compound (a generic one with its note), unless the line
    // repeats one. An ordinary link that does not go in is passed over.
    void AggiungiLegame(const std::string& riga, bool generico, int car, int val, const std::string& nota) {
        c_->scritto = true;
        if (LegameRipetuto(generico, car, val)) return Registra(riga, {1, 0});
        if (!generico)
            Silenzioso("insert into legami (Codice, Modello, CodCaratt, CodValori) values (?, '_', ?, ?)",
                       {c_->codice, car, val});
        else
            sql_.Esegui("insert into legami_generici (Codice, Modello, CodCaratt, CodValori, Nota) "
                        "values (?, '_', ?, ?, ?)",
                        {c_->codice, car, val, nota});
    }

    // Runs a statement whose failure is passed over, unless the list lost
    // its transaction with it: that fails the compound with the reason.
    void Silenzioso(const std::string& s, const std::vector<Variant>& parametri) {
        std::string errore;
        if (!sql_.Prova(s, parametri, &errore) && trans_.Persa())
            throw ErroreRiga("Errore SQL: " + Testa(s) + ": " + errore);
    }

    static std::vector<std::string> Righe(const std::string& valore) {
        std::vector<std::string> r;
        for (const auto& p : DividiCampi("|", valore)) {
            if (p.empty()) break;
            r.push_back(p);
        }
        return r;
    }

    void Ordine(const std::string& riga, const std::string& valore) {
        if (c_->salta) return;
        c_->scritto = true;
        Scarti scarti;
        for (const auto& r : Righe(valore)) {
            const auto f = DividiCampi("#", r);
            const auto campo = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
            if (campo(1).empty() || campo(2).empty()) continue;
            int valPri = 0, valSec = 0, ordine = 0;
            TOrdinamentiExtra altri{};
            bool ok = (campo(0).empty() || LeggiIntero(campo(0), valPri)) && LeggiIntero(campo(1), valSec) &&
                      LeggiIntero(campo(2), ordine);
            if (nuovoOrdinamento_)
                for (std::size_t i = 0; i < altri.size() && ok; ++i)
                    ok = campo(3 + i).empty() || LeggiIntero(campo(3 + i), altri[i]);
            if (!ok) {
                ++scarti.nonValide;
                continue;
            }
            if (OrdinamentoRipetuto(valPri, valSec, altri)) {
                ++scarti.ripetute;
                continue;
            }
            // As InserisciOrdinamento: a failure is not reported.
            std::vector<Variant> par{valPri, valSec, c_->codice, ordine};
            if (nuovoOrdinamento_) par.insert(par.end(), altri.begin(), altri.end());
            Silenzioso(insOrdinamento_, par);
        }
        Registra(riga, scarti);
    }

    void OrdineTesto(const std::string& riga, const std::string& valore) {
        if (c_->salta) return;
        c_->scritto = true;
        Scarti scarti;
        for (const auto& r : Righe(valore)) {
            const auto f = DividiCampi("#", r);
            const auto campo = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
            int car = 0, valPri = 0, valSec = 0, ordine = 0;
            if (campo(1).empty() || campo(3).empty() || campo(4).empty()) continue;
            if (!CercaCodiciDaDescrizione(dm_, campo(0), campo(1), car, valPri) ||
                !CercaCodiciDaDescrizione(dm_, campo(2), campo(3), car, valSec))
                continue;
            if (!LeggiIntero(campo(4), ordine)) {
                ++scarti.nonValide;
                continue;
            }
            std::string colonne = "INSERT INTO OrdineCodici (ValPri, ValSec, Codice, Ordine", valori = ") VALUES (?, ?, ?, ?";
            std::vector<Variant> par{valPri, valSec, c_->codice, ordine};
            TOrdinamentiExtra altri{};  // the values not given stay 0
            if (nuovoOrdinamento_)
                for (std::size_t i = 5, n = 2; n <= 9 && !campo(i).empty() && !campo(i + 1).empty(); i += 2) {
                    int vc = 0, vv = 0;
                    if (!CercaCodiciDaDescrizione(dm_, campo(i), campo(i + 1), vc, vv)) continue;
                    altri[n - 2] = vv;
                    colonne += ", Val" + std::to_string(n++);
                    valori += ", ?";
                    par.emplace_back(vv);
                }
            if (OrdinamentoRipetuto(valPri, valSec, altri)) {
                ++scarti.ripetute;
                continue;
            }
            sql_.Esegui(colonne + valori + ")", par);
        }
        Registra(riga, scarti);
    }

    // A technical line: the sheet and the photo are written at once, the
    // other values when the lines of technical values end (one update).
    void Tecnico(const std::string& riga, std::size_t pos, const std::string& valore) {
        Composto& c = *c_;
        c.scritto = true;
        c.tecniciDaScrivere = true;
        if (!DaFile(pos)) {
            if (!Numerico(pos)) {
                c.tecnici[pos] = valore;
            } else if (const auto n = LeggiNumero(valore)) {
                c.tecnici[pos] = *n;
            } else {
                Scartata(riga);
            }
            return;
        }
        ScriviTecnici();
        const std::string& codice = c.codice;
        if (kCampiTecnici[pos] == "SchedaTecnica") {
            if (valore.rfind("lnk:", 0) == 0) {
                sql_.Esegui("update infaus set SchedaTecnica = ?, TipoSchedaTecnica = 'lnk' where Codice = ?",
                            {valore.substr(4), codice});
            } else if (const std::string f = FileDi(CartellaSchede, valore); const auto dati = Leggi(f)) {
                sql_.Esegui("update infaus set SchedaTecnica = ?, TipoSchedaTecnica = ? where Codice = ?",
                            {ComeBlob(*dati), Estensione(f), codice});
            }
        } else if (const std::string f = FileDi(CartellaFoto, valore); const auto dati = Leggi(f)) {
            sql_.Esegui("update infaus set Foto = ?, TipoFoto = ? where Codice = ?",
                        {ComeBlob(*dati), Estensione(f), codice});
        }
    }

    // Makes the compound's technical row when it has none yet, then writes
    // the technical values given since the last time.
    void ScriviTecnici() {
        Composto& c = *c_;
        if (!std::exchange(c.tecniciDaScrivere, false)) return;
        std::uint32_t campi = 0;
        std::vector<Variant> par;
        for (std::size_t i = 0; i < c.tecnici.size(); ++i) {
            if (c.tecnici[i].IsNull()) continue;
            campi |= 1u << i;
            par.push_back(std::exchange(c.tecnici[i], Variant()));
        }
        // Right after the block's deletion the code has no row.
        const bool nuova =
            !c.tecnicoPronto && (c.svuotato || !sql_.Esiste("select Codice from infaus where Codice = ?", {c.codice}));
        c.tecnicoPronto = true;
        if (nuova) {
            par.insert(par.begin(), c.codice);
        } else {
            if (campi == 0) return;
            par.push_back(c.codice);
        }
        std::string& testo = testiTecnici_[std::uint64_t{campi} << 1 | nuova];
        if (testo.empty()) testo = TestoTecnici(nuova, campi);
        sql_.Esegui(testo, par);
    }

    TDMMain& dm_;
    std::string cartella_;
    LogImportazione& log_;
    IAvanzamento& avanzamento_;
    int idLingua_;
    bool desDaDB_, soloNuovi_;
    int& importati_;  // blocks committed with their compound
    const bool nuovoOrdinamento_;
    Istruzioni sql_{dm_};
    const std::string insComposto_, insOrdinamento_, cercaOrdinamento_;
    // The technical statements made so far, by the fields they write (TestoTecnici).
    std::unordered_map<std::uint64_t, std::string> testiTecnici_;
    std::vector<std::string> cancellazioni_;  // the deletions of a compound's rows
    std::string esiste_;                      // whether any table holds rows of a code (one look-up each)
    std::unordered_map<std::string, bool> sottocartelle_;  // whether anything stands under each sub-folder's name
    std::optional<Composto> c_;
    // Each compound is a row of trans_; inLotto_ counts those inserted and
    // confirmed but not yet committed.
    TransazioniRighe trans_{dm_};
    int inLotto_ = 0;
    bool aperta_ = false;  // the current compound's row is open
    const LettoreRighe* file_ = nullptr;
    bool fallito_ = false;
};

}  // namespace

bool IsFileUTF8(const std::string& nome) {
    try {
        return LettoreRighe(nome).Utf8();
    } catch (const std::system_error&) {
        return false;
    }
}

namespace {

// As LeggiVersioneFile on a reader at the file's start, which is left after
// the first line (held in prima).
int VersioneEComposti(LettoreRighe& file, int& versione, std::string& prima) {
    versione = -1;
    if (!file.Leggi(prima)) return 0;
    // A first line cut short is no version line.
    versione = !file.Troncata() && prima.rfind("Versione_tabelle=", 0) == 0 ? AnsiToInt(EstraiCampo("=", prima, 2)) : 0;
    return (prima.rfind("Progr=", 0) == 0 ? 1 : 0) + file.ContaRighe("Progr=");
}

}  // namespace

int LeggiVersioneFile(const std::string& nome, int& versione) {
    LettoreRighe file(nome);
    std::string prima;
    return VersioneEComposti(file, versione, prima);
}

bool CercaCodiciDaDescrizione(TDMMain& dm, const std::string& desCar, const std::string& desVal, int& codCar,
                              int& codVal) {
    std::unique_ptr<TBraskQuery2> q;
    if (!dm.preparaQueryDaLiberare("select Codice from caratt where Descrizione = ?", {desCar}, q)) return false;
    int car = 0;
    if (!Intero(q->GetFieldValue("Codice"), car)) return false;
    codCar = car;
    if (!dm.preparaQueryDaLiberare("select Codice from valori where Descrizione = ? and Caratt = ?", {desVal, car}, q))
        return false;
    return Intero(q->GetFieldValue("Codice"), codVal);
}

bool InserisciOrdinamento(TDMMain& dm, const std::string& cod, int valPri, int valSec, int ordine,
                          const TOrdinamentiExtra& altri) {
    auto q = dm.GetQuery();
    if (!q) return false;
    const bool extra = dm.IsNuovoOrdinamento();
    q->SQL()->SetText(TestoInserisciOrdinamento(extra));
    std::vector<Variant> par{valPri, valSec, cod, ordine};
    if (extra) par.insert(par.end(), altri.begin(), altri.end());
    for (std::size_t i = 0; i < par.size(); ++i) q->SetParam(static_cast<int>(i), par[i]);
    return q->EseguiSQL(false);
}

namespace {

// A refusal before any compound: shown, logged, answered.
EsitoImportazioneTesto Rifiuto(LogImportazione* log, const std::string& testo) {
    Messaggio(testo);
    if (log) log->Riga(testo);
    EsitoImportazioneTesto r;
    static_cast<Esito&>(r) = Esito::Errore(testo);
    r.mostrato = true;
    return r;
}

// The import; failures of the file and the log throw. importati counts the
// compounds committed so far.
EsitoImportazioneTesto Importa(TDMMain& dm, const std::string& nomeFile, int idLingua, bool desDaDB, bool soloNuovi,
                          IAvanzamento& avanzamento, int& importati) {
    EsitoImportazioneTesto esito;
    std::error_code ec;
    if (!fs::is_regular_file(nomeFile, ec)) {
        static_cast<Esito&>(esito) = Esito::Errore("File non trovato: " + nomeFile);
        return esito;
    }
    // The reader's notes on the first line wait for the log, made once the version is right.
    std::optional<LogImportazione> log;
    std::vector<std::pair<std::string, std::string>> note;  // text, kind
    LettoreRighe file(nomeFile, [&](const std::string& t, const std::string& tipo) {
        if (log) log->Riga(t, tipo);
        else note.emplace_back(t, tipo);
    });
    int versione = 0;
    std::string prima;
    const int totale = VersioneEComposti(file, versione, prima);
    if (versione != dm.GetVersioneTabelle())
        return Rifiuto(nullptr,
                       "La versione del file non è compatibile con quella del Database. Importazione non possibile");
    const std::string cartella = CartellaDelFile(nomeFile);
    // Written when the compounds it tells of are committed, and at each failure.
    log.emplace(cartella + FileLogImportazione, LogImportazione::Scarico::ADomanda);
    log->Riga(Adesso("%d/%m/%Y"));
    log->Riga("Listino : " + MascheraPassword(dm.getAlias()));
    log->Riga("Importazione file : " + nomeFile);
    log->Riga("Inizio inserimento ora : " + Adesso("%H:%M:%S"));
    for (const auto& [testo, tipo] : note) log->Riga(testo, tipo);

    avanzamento.Inizia(static_cast<int>(std::clamp<long long>(static_cast<long long>(fs::file_size(nomeFile, ec)),
                                                              1, 0x7FFFFFFF)),
                       TraduciTesto("MSG", "Caricamento file composti"));
    // The section, through the reader so that a file without signature is read as 7-bit text too.
    std::stringstream sezione;
    sezione << prima << '\n';
    bool chiusa = prima.rfind("---", 0) == 0;
    for (std::string riga; !chiusa && file.Leggi(riga);) {
        if (file.Troncata())
            return Rifiuto(&*log, "Sezione caratteristiche non importata: " + RigaTroppoLunga(file) +
                                     ". Importazione non possibile");
        sezione << riga << '\n';
        chiusa = riga.rfind("---", 0) == 0;
    }
    if (!chiusa)
        return Rifiuto(&*log, "Sezione caratteristiche incompleta: il file finisce prima della riga di separazione. "
                             "Importazione non possibile");
    std::vector<std::string> grp, car, val, attr;
    LeggiSezioneCaratt(sezione, grp, car, val, attr);
    log->Riga("Importazione caratteristiche");
    if (avanzamento.Annullato()) {
        static_cast<Esito&>(esito) = Esito::Annullato("Importazione annullata");
        log->Riga("Importazione annullata");
        return esito;
    }
    if (const Esito albero = SistemaPriSecOrdNew(dm, grp, car, val, attr, idLingua,
                                                 [&log](const std::string& t, const std::string& tipo) {
                                                     log->Riga(t, tipo);
                                                 });
        !albero.Riuscito())
        return Rifiuto(&*log, "Sezione caratteristiche non importata (" + albero.testo +
                                 "): l'albero delle caratteristiche resta com'era. Importazione non possibile");
    log->Riga("Fine importazione caratteristiche");
    log->Scarica();

    const bool finito =
        Importazione(dm, cartella, *log, avanzamento, idLingua, desDaDB, soloNuovi, importati).Leggi(file, totale);
    if (!finito) {
        static_cast<Esito&>(esito) = Esito::Annullato("Importazione annullata dopo " + std::to_string(importati) +
                                                      " composti");
        log->Riga("Importazione annullata");
    }
    log->Riepilogo();
    log->Riga("Fine inserimento ora : " + Adesso("%H:%M:%S"));
    log->Scarica();
    esito.importati = importati;
    return esito;
}

}  // namespace

EsitoImportazioneTesto ImportaTuttoUTF8(TDMMain& dm, const std::string& nomeFile, int idLingua, bool /*imm_esterna*/,
                                   bool desDaDB, bool soloNuovi, IAvanzamento& avanzamento) {
    dm.TotaleImportati = 0;
    FineAvanzamento fine{avanzamento};
    int importati = 0;
    try {
        return Importa(dm, nomeFile, idLingua, desDaDB, soloNuovi, avanzamento, importati);
    } catch (const std::exception& e) {
        LogHost(std::string("Importazione non riuscita: ") + e.what());
        EsitoImportazioneTesto r;
        static_cast<Esito&>(r) = Esito::Errore(e.what());
        r.importati = importati;
        return r;
    }
}

}  // namespace sorvi
