/*
 * Carries out the host's text commands. Command converts the 8-bit line to UTF-8, and Dividi
 * splits it into a verb and its arguments at the first blank. TrovaVerbo picks the first table
 * entry whose text equals the verb, or, for prefix entries, begins it, and that entry's function
 * runs with the shared Contesto. Each verb answers through risposta, which starts at -1; several
 * also report through host variables. While a verb runs, ctx.InCommand makes any nested call
 * answer -1 without running. Any exception is logged with passwords masked, and the answer reached
 * so far is returned.
 */
#include "plugin/ImplItfComando.h"
#include "ui/DialoghiQt.h"
#include "platform/FileAtomico.h"
#include "platform/Testo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "plugin/Avvio.h"
#include "browser/CatturaComposti.h"
#include "browser/ConfineHost.h"
#include "plugin/ImplItfOggetti.h"
#include "plugin/ImplItfCodice.h"
#include "plugin/ImplItfContainer.h"
#include "sorvi/ItfSorvi.h"
#include "browser/UPreferiti.h"
#include "ui/UPreferitiForm.h"
#include "browser/filtroNew.h"
#include "foundation/ConvertiSQLite.h"
#include "foundation/Host.h"
#include "foundation/ImageDB.h"
#include "foundation/ModNB.h"
#include "foundation/StrutturaListino.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "foundation/WebSorvi.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"

namespace sorvi::Comando {

namespace {

namespace fs = std::filesystem;

// Host variables the verbs write.
constexpr char VarErroreCrea[] = "CMP_CREA_ERRORE";
// RemoteCheckVersion sets this to 1 when VersioneWebOk accepts the web list's data, else 0.
constexpr char VarStatoWeb[] = "SORVI_WEBSTATUS";
// Receives the starred text that PasswordCriptata builds from its arguments.
constexpr char VarCripta[] = "ZUV_CRIPTA";
// Set to 1 when the container's IsVisibilePerFiltri gives an empty answer for the code, else 0.
constexpr char VarVisibile[] = "ZUV_VISIBILE";
// Receives the comma text (QueryCodice::TestoVirgole) of the codes found by codici_cancelletto.
constexpr char VarCancelletto[] = "ZUV_CODICI_CANCELLETTO";

// Holds InCommand for the life of one verb.
class GuardiaComando {
public:
    // The constructor raises the flag and the destructor lowers it, also when the verb throws, so
    // a failing verb cannot leave Command refusing every later call.
    explicit GuardiaComando(bool& flag) : flag_(flag) { flag_ = true; }
    ~GuardiaComando() { flag_ = false; }
    // Not copyable, so exactly one guard lowers the flag.
    GuardiaComando(const GuardiaComando&) = delete;
    GuardiaComando& operator=(const GuardiaComando&) = delete;

private:
    bool& flag_;
};

// The manager; every verb runs only with one (Command checks it first).
TGestore& Gestore(const Contesto& ctx) { return *ctx.gestore; }

// The data module of list id when that list is open (a web list or a
// connected database); nil otherwise.
TDMMain* ListaAperta(const Contesto& ctx, int id) {
    TDMMain* dm = Gestore(ctx).GetDMMain(id);
    if (!dm) return nullptr;
    // A web list counts as open without any database connection.
    return dm->GetTipoListino() == TL_WEB || dm->GetDatabase().Connected() ? dm : nullptr;
}

// 0 when the operation went through, -1 when it failed.
std::int32_t CodiceEsito(bool riuscito) { return riuscito ? 0 : -1; }

// The file the host named, its name cleaned so that it stays a plain name
// in the folder given. Throws std::invalid_argument when no name is left.
std::string FileNellaCartella(const std::string& percorso) {
    const fs::path p(percorso);
    // Only the last component is cleaned; the folder part is kept as given.
    const std::string nome = PulisciNomeFile(p.filename().string());
    // For an empty name, as from a path ending in a separator, the throw reaches Command, which
    // logs it and leaves the answer at -1.
    if (!NomeFileUsabile(nome))
        throw std::invalid_argument("nome del file non valido: " + percorso);
    return (p.parent_path() / nome).string();
}

// ---- The verbs, in table order ------------------------------------------------------

void NascondiLinguetta(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    TLinguetteNascoste& nascoste = Gestore(ctx).m_LinguetteNascoste;
    // With no arguments, the whole set is cleared.
    if (r.argomenti.empty()) {
        nascoste.Clear();
    } else {
        std::int32_t idListino = -1;  // every list
        // Two characters after "_idl" give the list, e.g. "nascondi_linguetta_idl07" reads "07";
        // without "_idl" the entry applies to list -1.
        if (const auto p = r.verbo.find("_idl"); p != std::string::npos)
            idListino = AnsiToInt(std::string_view(r.verbo).substr(p + 4, 2));
        // "_path" anywhere in the verb selects AggiungiPath.
        if (r.verbo.find("_path") != std::string::npos)
            nascoste.AggiungiPath(idListino, r.argomenti);
        else
            nascoste.Aggiungi(idListino, r.argomenti);
    }
    risposta = 0;
}

void CaricaOggetto(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    // Starts at 1, so a code not found, a list not open or a failed import answers 1; only a
    // completed import answers 0.
    risposta = 1;
    const std::string codice = r.Campo(1);
    TCodMdl* cm = QueryCodice::CercaCodice(ctx.gestore, codice);
    if (!cm) return;
    TDMMain* dm = QueryCodice::ListinoAperto(Gestore(ctx), *cm);
    if (!dm) {
        // A code whose list is not open gets the ErroreNoAusiliario text in CMP_CREA_ERRORE.
        ImpostaVariabileTesto(VarErroreCrea, ErroreNoAusiliario);
        return;
    }
    std::string errore;
    // Field 1 is the code; field 2 is passed as text and field 3 as a host file name;
    // ImportaOggetto fills errore on failure.
    if (!ImportaOggetto(*dm, codice, r.Campo(2), r.File(3), errore)) {
        ImpostaVariabileTesto(VarErroreCrea, errore);
        return;
    }
    risposta = 0;
}

void EstraiOggetto(Contesto&, const Richiesta&, std::int32_t&) {}

// The capture verbs report in CMP_CREA_ERRORE: a text left there is a failure.
template <void (*Cattura)(TDMMain*, const std::string&)>
void VerboCattura(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    // The capture takes the whole argument text, not single fields.
    Cattura(GetDMMainLoc(ctx.gestore), r.argomenti);
    // Success only when CMP_CREA_ERRORE is unset or empty after the capture; value_or("") treats
    // an unset variable as empty.
    risposta = CodiceEsito(VariabileTesto(VarErroreCrea).value_or("").empty());
}

void SalvaCompostoDaPcf(TDMMain* dm, const std::string& argomenti) { CreaCompostoDaPcf(dm, argomenti); }

void ImmagineBmp(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    TCodMdl* cm = QueryCodice::CercaCodice(ctx.gestore, r.Campo(1));
    // A missing code, a closed list or no picture leaves the answer at -1.
    if (!cm) return;
    TDMMain* dm = QueryCodice::ListinoAperto(Gestore(ctx), *cm);
    if (!dm) return;
    const std::unique_ptr<TImageDB> immagine = dm->GetImageDB(cm->cod);
    if (!immagine) return;
    // Fields: 1 the code, 2 the file, then field 4 and field 3 in GetBitmap's height-then-width
    // order.
    risposta = CodiceEsito(immagine->GetBitmap(r.Numero(4), r.Numero(3), FileNellaCartella(r.File(2))));
}

void AggiornaFinestra(Contesto&, const Richiesta&, std::int32_t& risposta) {
    NotificaEvento(EventoAggiornaFinestra);
    risposta = 0;
}

void AggiornaAlbero(Contesto&, const Richiesta& r, std::int32_t& risposta) {
    // Exactly "aggiorna_albero_p4_rid" sends EventoCartelleCambiate; any other verb starting
    // "aggiorna_albero_p4" reloads the tree.
    NotificaEvento(r.verbo == "aggiorna_albero_p4_rid" ? EventoCartelleCambiate : EventoAlberoRicaricato);
    risposta = 0;
}

void SettaFiltro(Contesto& ctx, const Richiesta&, std::int32_t& risposta) {
    Gestore(ctx).SettaFiltro();
    // While the host loads an order it asks for the tree itself at the end.
    if (!CaricamentoOrdine()) NotificaEvento(EventoAlberoRicaricato);
    risposta = 0;
}

void LinguetteTemporanee(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    TGestore& g = Gestore(ctx);
    const std::string sotto = r.Campo(1);
    // Field 1 picks the sub-command; an unknown one does nothing but still answers 0.
    if (sotto == "add")
        g.AddLinguettaTemporanea(r.Campo(2), -1);
    else if (sotto == "addfiglia")
        g.AddLinguettaTemporanea(r.Campo(3), r.Numero(2));
    else if (sotto == "addcod")
        g.AddCodiceSuLinguettaTemporanea(r.Numero(2), r.Campo(3));
    else if (sotto == "clear")
        g.SvuotaLinguetteTemporanee();
    else if (sotto == "pos")
        g.SettaPosizioneLinguetteTemporanea(r.Campo(2) == "inizio");
    risposta = 0;
}

// Serves the "generici_" verbs: accepted and answered 0.
void Nulla(Contesto&, const Richiesta&, std::int32_t& risposta) { risposta = 0; }

void CreaCartella(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    // List 0 must be open, else -1.
    if (!ListaAperta(ctx, 0)) return;
    // Without a CreaCartella callback in the context the answer is 0.
    risposta = ctx.CreaCartella ? ctx.CreaCartella(r.Numero(1), r.Campo(2)) : 0;
}

void RemoteCheckVersion(Contesto& ctx, const Richiesta&, std::int32_t& risposta) {
    const TDMMain* dm = ListaAperta(ctx, 0);
    if (!dm) return;
    int versione = 0;
    const bool aggiornata = VersioneWebOk(dm->GetDatiWeb(), versione);
    // The answer only tells whether SORVI_WEBSTATUS was written; the version verdict is the
    // variable's 1 or 0.
    risposta = CodiceEsito(ImpostaVariabileNumero(VarStatoWeb, aggiornata ? 1 : 0));
}

// The sub-command and its argument come from the verb itself:
// "preferiti|<sub>|<argument>".
void Preferiti(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    TGestore& g = Gestore(ctx);
    // Pipe fields of the verb, e.g. "preferiti|aggiungi|X" gives sotto "aggiungi" and argomento
    // "X".
    const std::string sotto = CampoPipe(r.verbo, 2), argomento = CampoPipe(r.verbo, 3);
    if (sotto == "carica_da_file") {
        // Only carica_da_file reports a failure; the other sub-commands always answer 0.
        risposta = CodiceEsito(g.LinguettePreferiti().CaricaDaFile(FileDaHost(argomento)));
        return;
    }
    if (sotto == "salva_su_file")
        g.LinguettePreferiti().SalvaSuFile(argomento.empty() ? argomento : FileNellaCartella(FileDaHost(argomento)));
    else if (sotto == "edit")
        MostraPreferiti(g);
    else if (sotto == "aggiungi")
        AggiungiAiPreferiti(g, argomento);
    risposta = 0;
}

void SettaCartella(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    const std::int32_t id = Gestore(ctx).getIdLinguettaPerPelmor(r.argomenti);
    // The event carries the tab id as decimal text.
    NotificaEvento(EventoSelezionaCartella, std::to_string(id));
    risposta = 0;
}

void EsportaJson(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    // An unusable name throws before anything is written, and the answer stays -1.
    const std::string file = FileNellaCartella(FileDaHost(r.argomenti));
    std::vector<std::string> righe;
    Gestore(ctx).ScriviGestJson(righe);
    std::string testo;
    // Each JSON line is turned into 8-bit text and ended with CR LF.
    for (const std::string& riga : righe) testo += Utf8ToAnsi(riga) + "\r\n";
    SostituisciFile(file, testo);
    risposta = 0;
}

void CreaSqlite(Contesto&, const Richiesta& r, std::int32_t& risposta) {
    // An existing file is shown to the user and left alone.
    risposta = CodiceEsito(CreaListinoSQLite(FileNellaCartella(FileDaHost(r.argomenti)), false));
}

void EsportaToSqlite(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    const TDMMain* dm = ListaAperta(ctx, r.Numero(1));
    if (!dm) return;
    // Field 1 is the list id, field 2 the target file.
    const EsitoConversione esito = ConvertiInSQLite(dm->GetConnectionString(), FileNellaCartella(r.File(2)));
    // The report may quote the source's connection.
    if (!esito.Riuscito()) LogHost(MascheraPassword(esito.Testo()));
    risposta = CodiceEsito(esito.Riuscito());
}

void PasswordCriptata(Contesto&, const Richiesta& r, std::int32_t& risposta) {
    // The transformed argument text enclosed in asterisks.
    const std::string testo = "*" + Specchia(r.argomenti) + "*";
    const bool scritta = ImpostaVariabileStringa(VarCripta, testo);
    // Without a display there is no clipboard: the host variable alone carries it.
    if (AssicuraApplicazione()) {
        // A clipboard failure does not change the answer, which only follows the variable write.
        if (QClipboard* appunti = QGuiApplication::clipboard()) appunti->setText(QString::fromStdString(testo));
    } else {
        LogHost("password_criptata: appunti non disponibili senza schermo");
    }
    risposta = CodiceEsito(scritta);
}

void IsVisibilePerFiltri(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    const bool visibile = ctx.container.IsVisibilePerFiltri(std::string(Rifila(r.argomenti))).empty();
    risposta = CodiceEsito(ImpostaVariabileNumero(VarVisibile, visibile ? 1 : 0));
}

void CodiciCancelletto(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    // Fields: 1 the visible code, 2 the user field number, 3 the value to match.
    const std::vector<std::string> codici = Gestore(ctx).CercaCodiciCancelletto(r.Campo(1), r.Numero(2), r.Campo(3));
    risposta = CodiceEsito(ImpostaVariabileStringa(VarCancelletto, QueryCodice::TestoVirgole(codici)));
}

void LogTime(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    // Only exactly "1" turns it on; any other argument turns it off.
    ctx.logtimecaricamento = r.argomenti == "1";
    risposta = 0;
}

void SettaLingua(Contesto& ctx, const Richiesta& r, std::int32_t& risposta) {
    // An empty field 2 means list -1.
    const std::int32_t idListino = r.Campo(2).empty() ? -1 : r.Numero(2);  // -1: every list
    Gestore(ctx).SettaLinguaCod(r.Campo(1), idListino);
    risposta = 0;
}

// Order matters: the first match wins, and a prefix entry also takes longer verbs, e.g.
// "preferiti|edit" matches "preferiti".
constexpr auto Tabella = std::to_array<Verbo>({
    {"nascondi_linguetta", Confronto::Prefisso, &NascondiLinguetta},
    {"CaricaOggetto", Confronto::Esatto, &CaricaOggetto},
    {"EstraiOggetto", Confronto::Esatto, &EstraiOggetto},
    {"SalvaCompostoGlb", Confronto::Esatto, &VerboCattura<&CreaCompostoDaComandi>},
    {"EliminaCompostoGlb", Confronto::Esatto, &VerboCattura<&EliminaCompostoAux>},
    {"SalvaPcfGlb", Confronto::Esatto, &VerboCattura<&SalvaCompostoDaPcf>},
    {"getImmagineDB_bmp", Confronto::Esatto, &ImmagineBmp},
    {"aggiorna_finestra", Confronto::Esatto, &AggiornaFinestra},
    {"aggiorna_albero_p4", Confronto::Prefisso, &AggiornaAlbero},
    {"setta_filtro", Confronto::Esatto, &SettaFiltro},
    {"linguette_temporanee", Confronto::Prefisso, &LinguetteTemporanee},
    {"generici_", Confronto::Prefisso, &Nulla},
    {"CreaCartella", Confronto::Prefisso, &CreaCartella},
    {"RemoteCheckVersion", Confronto::Esatto, &RemoteCheckVersion},
    {"preferiti", Confronto::Prefisso, &Preferiti},
    {"setta_cartella", Confronto::Prefisso, &SettaCartella},
    {"esporta_json", Confronto::Prefisso, &EsportaJson},
    {"crea_sqlite", Confronto::Prefisso, &CreaSqlite},
    {"esporta_to_sqlite", Confronto::Prefisso, &EsportaToSqlite},
    {"password_criptata", Confronto::Prefisso, &PasswordCriptata},
    {"IsVisibilePerFiltri", Confronto::Prefisso, &IsVisibilePerFiltri},
    {"codici_cancelletto", Confronto::Prefisso, &CodiciCancelletto},
    {"logtime", Confronto::Prefisso, &LogTime},
    {"setta_lingua", Confronto::Prefisso, &SettaLingua},
});

// Must not throw, since it runs inside Command's catch blocks of a noexcept function.
void LogEccezione(const char* messaggio) noexcept {
    try {
        // A database error may quote a connection string.
        LogHost(MascheraPassword(std::string("Eccezione in Command ") + messaggio));
    } catch (...) {
        // The answer goes back even when the line cannot be written.
    }
}

}  // namespace

// ---- Taking a line apart --------------------------------------------------------------

std::string Richiesta::Campo(int n) const { return CampoPipe(argomenti, n); }

// The number read by AnsiToInt from pipe field n of the arguments.
std::int32_t Richiesta::Numero(int n) const { return AnsiToInt(Campo(n)); }

// Pipe field n converted by FileDaHost for use as a file name.
std::string Richiesta::File(int n) const { return FileDaHost(Campo(n)); }

Richiesta Dividi(std::string_view riga) {
    riga = Rifila(riga);
    Richiesta r;
    // Text before the first blank is the verb; with no blank the whole line is the verb and there
    // are no arguments, e.g. "CaricaOggetto A|B|f" gives verb "CaricaOggetto" and arguments
    // "A|B|f".
    const auto blank = riga.find(' ');
    r.verbo = std::string(riga.substr(0, blank));
    if (blank != std::string_view::npos) {
        // Every double quote is dropped, not only the enclosing ones, so arguments cannot carry
        // one.
        for (char c : riga.substr(blank + 1))
            if (c != '"') r.argomenti += c;
    }
    return r;
}

// ---- The table --------------------------------------------------------------------------

std::span<const Verbo> Verbi() { return Tabella; }

const Verbo* TrovaVerbo(std::string_view verbo) {
    const auto trovato = std::find_if(Tabella.begin(), Tabella.end(), [verbo](const Verbo& v) {
        // Exact entries need equality; prefix entries need only starts_with.
        return v.confronto == Confronto::Esatto ? verbo == v.testo : verbo.starts_with(v.testo);
    });
    return trovato == Tabella.end() ? nullptr : &*trovato;
}

std::int32_t Command(Contesto& ctx, const char* szParametri) noexcept {
    // Stays -1 when a verb returns without answering or throws.
    std::int32_t risposta = -1;
    try {
        // With no manager the answer is 0, before the line is even parsed.
        if (!ctx.gestore) return 0;
        const Richiesta r = Dividi(AnsiToUtf8(TestoHost(szParametri)));
        // A call made while another verb runs (from the host's handling of an event).
        if (ctx.InCommand) return -1;
        const Verbo* v = TrovaVerbo(r.verbo);
        // An unknown verb answers -1.
        if (!v) return -1;
        // Raised only after the lookup, so refused calls never set the flag.
        GuardiaComando guardia(ctx.InCommand);
        v->esegui(ctx, r, risposta);
    } catch (const std::exception& e) {
        LogEccezione(e.what());
    } catch (...) {
        LogEccezione("sconosciuta");
    }
    return risposta;
}

}  // namespace sorvi::Comando
