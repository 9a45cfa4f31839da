#include "interchange/ImportaTesto.h"
#include "platform/FileEsterno.h"


#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "foundation/ImportaFile.h"
#include "foundation/LibreriaArticoli.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/QrBackend.h"
#include "foundation/Avanzamento.h"
#include "foundation/UnitQrListino.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "interchange/EsportaTesto.h"
#include "interchange/LogImportazione.h"
#include "interchange/RicostruisciCaratt.h"
#include "platform/CodePage.h"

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
    const std::string k = Minuscolo(chiave);
    for (std::size_t i = 0; i < kCampiTecnici.size(); ++i)
        if (Minuscolo(kCampiTecnici[i]) == k) return i;
    return std::string::npos;
}

// A number with "," or "." as the decimal separator; nothing for anything else.
std::optional<double> LeggiNumero(std::string_view testo) { return DecimaleControllato(testo); }

// "dd/mm/yyyy" with an optional " hh:nn:ss"; nothing when it is not a date.
std::optional<DataOra> LeggiDataItaliana(const std::string& testo) {
    qr::PartiData p{};
    char resto = 0;
    const int n = std::sscanf(testo.c_str(), "%d/%d/%d %d:%d:%d%c", &p.giorno, &p.mese, &p.anno, &p.ora, &p.minuto,
                              &p.secondo, &resto);
    if (n != 3 && n != 6) return std::nullopt;
    if (n == 3) p.ora = p.minuto = p.secondo = 0;
    if (p.mese < 1 || p.mese > 12 || p.giorno < 1 || p.giorno > 31 || p.anno < 1 || p.ora < 0 || p.ora > 23 ||
        p.minuto < 0 || p.minuto > 59 || p.secondo < 0 || p.secondo > 59)
        return std::nullopt;
    p.milli = 0;
    return ComponiData(p);
}

// A failure that ends one compound: its transaction is rolled back.
class ErroreComposto : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs s with its parameters bound in order; a failure throws with the statement's first words.
void Esegui(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri) {
    auto q = dm.GetQuery();
    if (!q) throw EDatabaseError("Listino non connesso");
    q->SQL()->SetText(s);
    for (std::size_t i = 0; i < parametri.size(); ++i) q->SetParam(static_cast<int>(i), parametri[i]);
    if (!q->EseguiSQL(false)) throw ErroreComposto("Errore SQL: " + s.substr(0, s.find('(')));
}

bool Esiste(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri) {
    std::unique_ptr<TBraskQuery2> q;
    return dm.preparaQueryDaLiberare(s, parametri, q);
}

std::string LeggiFileBinario(const std::string& nome) {
    try {
        return LeggiFileEsterno(nome, LimiteFileEsterno);
    } catch (const std::system_error&) {
        throw ErroreComposto("File non leggibile: " + nome);
    }
}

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
    DataOra dataCreazione{};
    int generico = 0;
    bool salta = false, inserito = false, tecnicoPronto = false;
    // Objects and versioned pictures, stored after the compound's transaction.
    std::vector<std::pair<std::string, std::string>> oggetti, immVersione;  // (name, file)
};

Variant Opz(const std::optional<std::string>& s) { return s ? Variant(*s) : Variant(); }

class Importazione {
public:
    Importazione(TDMMain& dm, const std::string& cartella, LogImportazione& log, int idLingua, bool desDaDB,
                 bool soloNuovi)
        : dm_(dm), cartella_(cartella), log_(log), idLingua_(idLingua), desDaDB_(desDaDB), soloNuovi_(soloNuovi) {}

    void Leggi(LettoreRighe& file, int totale) {
        const auto inizio = std::chrono::steady_clock::now();
        int contatore = 1;
        std::string riga, chiave, valore;
        while (file.Leggi(riga)) {
            if (!DividiChiaveValore(riga, chiave, valore)) continue;
            if (chiave == "+Cod" || chiave == "-Cod") {
                Chiudi();
                Nuovo(valore, chiave == "-Cod");
                AvanzamentoCorrente().Posizione(static_cast<int>(std::min<long long>(file.Posizione(), 0x7FFFFFFF)));
                if (chiave == "+Cod") {
                    Didascalia(inizio, contatore, totale);
                    ++contatore;
                    log_.Riga("Inserimento codice : " + valore);
                } else {
                    log_.Riga("Cancellazione codice : " + valore);
                }
                continue;
            }
            if (!c_) continue;  // lines before the first compound
            if (chiave == "Composto") {
                LeggiCorpo(file);
                continue;
            }
            Passo([&] { Chiave(riga, chiave, valore); });
        }
        Chiudi();
    }

private:
    void Nuovo(const std::string& codice, bool cancella) {
        c_.emplace();
        c_->codice = codice;
        c_->salta = cancella;
        c_->dataCreazione = OraSenzaMillisecondi();
        if (desDaDB_) c_->descrizione = DesArticolo(codice);
        fallito_ = false;
        trans_ = std::make_unique<TransazioneConnessione>(dm_.GetDatabase());
    }

    // Runs one step of the compound; a failure rolls the whole compound back.
    template <class F>
    void Passo(F&& f) {
        if (fallito_) return;
        try {
            f();
        } catch (const std::exception& e) {
            fallito_ = true;
            trans_.reset();
            log_.Riga("Errore codice : " + c_->codice + " : " + e.what());
        }
    }

    // Ends the current compound: commits it, then stores its objects and versioned pictures.
    void Chiudi() {
        if (!c_) return;
        if (!fallito_ && trans_) {
            try {
                trans_->Conferma();
            } catch (const std::exception& e) {
                fallito_ = true;
                log_.Riga("Errore codice : " + c_->codice + " : " + e.what());
            }
        }
        trans_.reset();
        // Only a compound that really went in counts.
        if (!fallito_ && c_->inserito) ++dm_.TotaleImportati;
        if (!fallito_) {
            std::string errore;
            for (const auto& [nome, f] : c_->oggetti)
                if (!ImportaOggetto(dm_, c_->codice, nome, f, errore))
                    log_.Riga("Errore codice : " + c_->codice + " : " + errore);
            for (const auto& [versione, f] : c_->immVersione)
                if (!ImportaImmagine(dm_, c_->codice, versione, f, errore))
                    log_.Riga("Errore codice : " + c_->codice + " : " + errore);
        }
        c_.reset();
    }

    void Scartata(const std::string& riga) { log_.Riga("Riga non valida : " + riga); }

    void Didascalia(std::chrono::steady_clock::time_point inizio, int contatore, int totale) {
        const double media =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count() / contatore;
        long long resto = static_cast<long long>(std::max(0, totale - contatore) * media);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", resto / 3600, resto / 60 % 60, resto % 60);
        AvanzamentoCorrente().Didascalia(std::to_string(contatore) + "/" + std::to_string(totale) +
                                         "   Tempo restante :" + buf);
    }

    // A file of the import folder's sub-folder, its name cleaned; empty when there is none.
    std::string FileDi(const char* sottocartella, const std::string& nome) const {
        const std::string pulito = PulisciNomeFile(nome);
        if (pulito.empty() || pulito == "." || pulito == "..") return {};
        const std::string f = cartella_ + sottocartella + pulito;
        std::error_code ec;
        return fs::is_regular_file(f, ec) ? f : std::string();
    }

    // The part of a file name before its last "." and after its last "_".
    static std::string NomeDaFile(const std::string& file) {
        std::string n = fs::path(file).filename().string();
        if (const auto p = n.rfind('.'); p != std::string::npos) n.resize(p);
        if (const auto p = n.rfind('_'); p != std::string::npos) n = n.substr(p + 1);
        return n;
    }

    void Chiave(const std::string& riga, const std::string& chiave, const std::string& valore) {
        Composto& c = *c_;
        if (chiave == "Mdl") c.modello = valore;
        else if (chiave == "DesEstes") {
            if (desDaDB_ && c.descrizione) {
                const std::string d = Pulito(*c.descrizione);
                if (!d.empty() && d != "NODESC") return;
            }
            c.descrizione = DescrizioneInLingua(valore, idLingua_, 0);
        } else if (chiave == "Azioni") c.azioni = valore;
        else if (chiave == "Connessioni") c.connessioni = valore;
        else if (chiave == "Immagine") c.immagine = valore;
        else if (chiave == "Filtro") c.filtro = Pulito(valore);
        else if (chiave == "FiltroP4") c.filtroP4 = Pulito(valore);
        else if (chiave == "FiltroModalita") c.filtroModalita = Pulito(valore);
        else if (chiave == "FiltroEsteso") c.filtroEsteso = Pulito(valore);
        else if (chiave == "DataCreazione") {
            const auto d = LeggiDataItaliana(Pulito(valore));
            if (!d) throw ErroreComposto("Data non valida : " + valore);
            c.dataCreazione = *d;
        } else if (chiave == "Generico") {
            int g = 0;
            if (!LeggiIntero(valore, g)) return Scartata(riga);
            c.generico = g;
        } else if (chiave == "Attributo") c.attributo = Pulito(valore);
        else if (chiave == "*") Inserisci();
        else if (chiave == "Legame" || chiave == "LegameGen") Legame(riga, valore, chiave == "LegameGen");
        else if (chiave == "LegameTesto" || chiave == "LegameTestoGen") LegameTesto(valore, chiave == "LegameTestoGen");
        else if (chiave == "Ordine") Ordine(riga, valore);
        else if (chiave == "OrdineTesto") OrdineTesto(riga, valore);
        else if (Minuscolo(chiave) == "oggetto") {
            if (const std::string f = FileDi(CartellaOggetti, valore); !f.empty()) c.oggetti.emplace_back(NomeDaFile(f), f);
        } else if (chiave == "ImmVersione") {
            if (const std::string f = FileDi(CartellaImmVersione, valore); !f.empty())
                c.immVersione.emplace_back(NomeDaFile(f), f);
        } else if (const std::size_t pos = PosizioneTecnica(chiave); pos != std::string::npos && !c.salta)
            Tecnico(riga, pos, valore);
    }

    void Inserisci() {
        Composto& c = *c_;
        if (c.modello.empty()) c.modello = "_";
        if (soloNuovi_ && dm_.EsisteComposto(c.codice)) {
            c.salta = true;
            return;
        }
        if (!dm_.EliminaRigheComposto(c.codice)) throw ErroreComposto("Cancellazione non riuscita");
        if (c.salta || c.codice.empty()) return;
        const int v = dm_.GetVersioneTabelle();
        std::string colonne = "Codice, Modello, DescrEstesa, Filtro, FiltroP4, FiltroModalita, FiltroEsteso";
        std::vector<Variant> par{c.codice,      "_",         Opz(c.descrizione),   Opz(c.filtro),
                                 Opz(c.filtroP4), Opz(c.filtroModalita), Opz(c.filtroEsteso)};
        if (v >= VersioneAttributo) {
            colonne += ", Attributo";
            par.push_back(Opz(c.attributo));
        }
        if (v >= VersioneDataCreazione) {
            colonne += ", DataCreazione";
            par.emplace_back(c.dataCreazione);
        }
        if (dm_.IsGenericiEnabled()) {
            colonne += ", Generico";
            par.emplace_back(c.generico);
        }
        std::string segni = "?";
        for (std::size_t i = 1; i < par.size(); ++i) segni += ", ?";
        Esegui(dm_, "INSERT INTO composti (" + colonne + ") VALUES (" + segni + ")", par);
        if (const std::string f = FileDi(CartellaBmp, c.immagine); !c.immagine.empty() && !f.empty())
            if (!dm_.CaricaImmagineSuDB(c.codice, f)) throw ErroreComposto("Immagine non salvata");
        Esegui(dm_, "insert into infcomp (Codice, Modello, Azioni, Connessioni) values (?, ?, ?, ?)",
               {c.codice, c.modello, Opz(c.azioni), Opz(c.connessioni)});
        c.inserito = true;
    }

    void LeggiCorpo(LettoreRighe& file) {
        std::vector<std::string> corpo;
        std::string riga;
        while (file.Leggi(riga)) {
            if (riga.rfind("-----", 0) == 0) break;
            if (!riga.empty()) corpo.push_back(riga);
        }
        if (c_->inserito)
            Passo([&] {
                if (!dm_.SalvaBlobConn(c_->codice, corpo)) throw ErroreComposto("Corpo non salvato");
            });
    }

    void Legame(const std::string& riga, const std::string& valore, bool generico) {
        if (c_->salta) return;
        const std::string f1 = CampoPipe(valore, 1), f2 = CampoPipe(valore, 2);
        if (f1.empty() || f2.empty()) return;
        int car = 0, val = 0;
        if (!LeggiIntero(f1, car) || !LeggiIntero(f2, val)) return Scartata(riga);
        if (!generico) dm_.AddLegame(c_->codice, car, val);
        else if (!dm_.AddLegameGenerico(c_->codice, car, val, CampoPipe(valore, 3)))
            throw ErroreComposto("Legame generico non inserito");
    }

    void LegameTesto(const std::string& valore, bool generico) {
        if (c_->salta) return;
        const std::string f1 = CampoPipe(valore, 1), f2 = CampoPipe(valore, 2);
        int car = 0, val = 0;
        if (f1.empty() || f2.empty() || !CercaCodiciDaDescrizione(dm_, f1, f2, car, val)) return;
        if (!generico) dm_.AddLegame(c_->codice, car, val);
        else if (!dm_.AddLegameGenerico(c_->codice, car, val, CampoPipe(valore, 3)))
            throw ErroreComposto("Legame generico non inserito");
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
        for (const auto& r : Righe(valore)) {
            const auto f = DividiCampi("#", r);
            const auto campo = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
            if (campo(1).empty() || campo(2).empty()) continue;
            int valPri = 0, valSec = 0, ordine = 0;
            TOrdinamentiExtra altri{};
            bool ok = (campo(0).empty() || LeggiIntero(campo(0), valPri)) && LeggiIntero(campo(1), valSec) &&
                      LeggiIntero(campo(2), ordine);
            if (dm_.IsNuovoOrdinamento())
                for (std::size_t i = 0; i < altri.size() && ok; ++i)
                    ok = campo(3 + i).empty() || LeggiIntero(campo(3 + i), altri[i]);
            if (!ok) {
                Scartata(riga);
                continue;
            }
            InserisciOrdinamento(dm_, c_->codice, valPri, valSec, ordine, altri);
        }
    }

    void OrdineTesto(const std::string& riga, const std::string& valore) {
        if (c_->salta) return;
        for (const auto& r : Righe(valore)) {
            const auto f = DividiCampi("#", r);
            const auto campo = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
            int car = 0, valPri = 0, valSec = 0, ordine = 0;
            if (campo(1).empty() || campo(3).empty() || campo(4).empty()) continue;
            if (!CercaCodiciDaDescrizione(dm_, campo(0), campo(1), car, valPri) ||
                !CercaCodiciDaDescrizione(dm_, campo(2), campo(3), car, valSec))
                continue;
            if (!LeggiIntero(campo(4), ordine)) {
                Scartata(riga);
                continue;
            }
            std::string colonne = "INSERT INTO OrdineCodici (ValPri, ValSec, Codice, Ordine", valori = ") VALUES (?, ?, ?, ?";
            std::vector<Variant> par{valPri, valSec, c_->codice, ordine};
            if (dm_.IsNuovoOrdinamento())
                for (std::size_t i = 5, n = 2; n <= 9 && !campo(i).empty() && !campo(i + 1).empty(); i += 2) {
                    int vc = 0, vv = 0;
                    if (!CercaCodiciDaDescrizione(dm_, campo(i), campo(i + 1), vc, vv)) continue;
                    colonne += ", Val" + std::to_string(n++);
                    valori += ", ?";
                    par.emplace_back(vv);
                }
            Esegui(dm_, colonne + valori + ")", par);
        }
    }

    void Tecnico(const std::string& riga, std::size_t pos, const std::string& valore) {
        const std::string& codice = c_->codice;
        if (!c_->tecnicoPronto) {
            if (!Esiste(dm_, "select Codice from infaus where Codice = ?", {codice}))
                Esegui(dm_, "insert into infaus (Codice, Modello) values (?, '_')", {codice});
            c_->tecnicoPronto = true;
        }
        const std::string& campo = kCampiTecnici[pos];
        if (campo == "SchedaTecnica") {
            if (valore.rfind("lnk:", 0) == 0) {
                Esegui(dm_, "update infaus set SchedaTecnica = ?, TipoSchedaTecnica = 'lnk' where Codice = ?",
                       {valore.substr(4), codice});
            } else if (const std::string f = FileDi(CartellaSchede, valore); !f.empty()) {
                Esegui(dm_, "update infaus set SchedaTecnica = ?, TipoSchedaTecnica = ? where Codice = ?",
                       {ComeBlob(LeggiFileBinario(f)), Estensione(f), codice});
            }
        } else if (campo == "Foto") {
            if (const std::string f = FileDi(CartellaFoto, valore); !f.empty())
                Esegui(dm_, "update infaus set Foto = ?, TipoFoto = ? where Codice = ?",
                       {ComeBlob(LeggiFileBinario(f)), Estensione(f), codice});
        } else if (Numerico(pos)) {
            const auto n = LeggiNumero(valore);
            if (!n) return Scartata(riga);
            Esegui(dm_, "update infaus set " + campo + " = ? where Codice = ?", {*n, codice});
        } else {
            Esegui(dm_, "update infaus set " + campo + " = ? where Codice = ?", {valore, codice});
        }
    }

    TDMMain& dm_;
    std::string cartella_;
    LogImportazione& log_;
    int idLingua_;
    bool desDaDB_, soloNuovi_;
    std::optional<Composto> c_;
    std::unique_ptr<TransazioneConnessione> trans_;
    bool fallito_ = false;
};

// Closes the progress window at the end of the import, also on failure.
struct Avanzamento {
    Avanzamento(long long dimensione, const std::string& testo) {
        AvanzamentoCorrente().Inizia(static_cast<int>(std::clamp<long long>(dimensione, 1, 0x7FFFFFFF)), testo);
    }
    ~Avanzamento() { AvanzamentoCorrente().Fine(); }
};

}  // namespace

bool IsFileUTF8(const std::string& nome) {
    std::ifstream in(nome, std::ios::binary);
    char b[3] = {};
    return in.read(b, 3) && b[0] == '\xEF' && b[1] == '\xBB' && b[2] == '\xBF';
}

int LeggiVersioneFile(const std::string& nome, int& versione) {
    versione = -1;
    LettoreRighe file(nome);
    std::string riga;
    int compostiFile = 0;
    for (bool prima = true; file.Leggi(riga); prima = false) {
        if (prima) versione = riga.rfind("Versione_tabelle=", 0) == 0 ? AnsiToInt(EstraiCampo("=", riga, 2)) : 0;
        if (riga.rfind("Progr=", 0) == 0) ++compostiFile;
    }
    return compostiFile;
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
    q->SQL()->Add("INSERT INTO OrdineCodici (ValPri, ValSec, Codice, Ordine ");
    if (extra) q->SQL()->Add(", Val2, Val3, Val4, Val5, Val6, Val7, Val8, Val9");
    q->SQL()->Add(") VALUES (?, ?, ?, ? ");
    if (extra) q->SQL()->Add(", ?, ?, ?, ?, ?, ?, ?, ?");
    q->SQL()->Add(")");
    std::vector<Variant> par{valPri, valSec, cod, ordine};
    if (extra) par.insert(par.end(), altri.begin(), altri.end());
    for (std::size_t i = 0; i < par.size(); ++i) q->SetParam(static_cast<int>(i), par[i]);
    return q->EseguiSQL(false);
}

void ImportaTuttoUTF8(TDMMain& dm, const std::string& nomeFile, int idLingua, bool /*imm_esterna*/, bool desDaDB,
                      bool soloNuovi) {
    dm.TotaleImportati = 0;
    std::error_code ec;
    if (!fs::is_regular_file(nomeFile, ec)) return;
    int versione = 0;
    const int totale = LeggiVersioneFile(nomeFile, versione);
    if (versione != dm.GetVersioneTabelle()) {
        Messaggio("La versione del file non è compatibile con quella del Database. Importazione non possibile");
        return;
    }
    const std::string cartella = CartellaDelFile(nomeFile);
    LettoreRighe file(nomeFile);
    LogImportazione log(cartella + FileLogImportazione);
    log.Riga(Adesso("%d/%m/%Y"));
    log.Riga("Listino : " + dm.getAlias());
    log.Riga("Importazione file : " + nomeFile);
    log.Riga("Inizio inserimento ora : " + Adesso("%H:%M:%S"));

    Avanzamento avanzamento(static_cast<long long>(fs::file_size(nomeFile, ec)),
                            TraduciTesto("MSG", "Caricamento file composti"));
    // The section, through the reader so that a file without signature is read as 7-bit text too.
    std::stringstream sezione;
    for (std::string riga; file.Leggi(riga);) {
        sezione << riga << '\n';
        if (riga.rfind("---", 0) == 0) break;
    }
    std::vector<std::string> grp, car, val, attr;
    LeggiSezioneCaratt(sezione, grp, car, val, attr);
    log.Riga("Importazione caratteristiche");
    SistemaPriSecOrdNew(dm, grp, car, val, attr, idLingua);
    log.Riga("Fine importazione caratteristiche");

    Importazione(dm, cartella, log, idLingua, desDaDB, soloNuovi).Leggi(file, totale);
    log.Riga("Fine inserimento ora : " + Adesso("%H:%M:%S"));
}

}  // namespace sorvi
