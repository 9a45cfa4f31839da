// The container's editing of the auxiliary list (see ImplItfModifica.h).
#include "plugin/ImplItfModifica.h"
#include "foundation/ImportaFile.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "plugin/BufferHost.h"
#include "browser/CatturaComposti.h"
#include "browser/ConfineHost.h"
#include "plugin/SorviTree.h"
#include "browser/filtroNew.h"
#include "foundation/ImportaFile.h"
#include "foundation/LimiteCodice.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"

namespace sorvi::ModificaAux {

namespace {

// ---- Texts and files ---------------------------------------------------------------

// A host text (8-bit; nil reads as "") as UTF-8.
std::string DaHost(const char* testo) { return AnsiToUtf8(TestoHost(testo)); }

// testo without blanks and control characters (code 32 and below) at both ends.
std::string Spunta(const std::string& testo) {
    // Two indexes close in from both ends, and bytes are compared as unsigned so 8-bit letters
    // above 127 are kept. Example: "  A;B\r\n" leaves i=2, j=5 and gives "A;B"; an all-blank text
    // ends with i == j and gives "".
    std::size_t i = 0, j = testo.size();
    while (i < j && static_cast<unsigned char>(testo[i]) <= 32) ++i;
    while (j > i && static_cast<unsigned char>(testo[j - 1]) <= 32) --j;
    return testo.substr(i, j - i);
}

using importa::FileEsiste;
using importa::LeggiFile;

// A compound body file: the host writes it as 8-bit text, the list keeps UTF-8.
std::string LeggiCorpo(const std::string& file) { return AnsiToUtf8(LeggiFile(file)); }

// The column of a folder's text at language position lingua (0 the
// description itself, 1..10 its translations); nothing for any other.
std::optional<std::string> ColonnaLingua(std::int32_t lingua, bool conDescrizione) {
    // Position 0 maps to the plain description column only for folders (conDescrizione true);
    // compound translations pass false, so 0 gets nothing there. Example: lingua 3 gives "Descr3";
    // lingua 0 with false, or a value above MaxLingue, gives nullopt. The column name is spliced
    // into statement text, so it comes only from this fixed set.
    if (lingua == 0 && conDescrizione) return std::string("Descrizione");
    if (lingua >= 1 && lingua <= MaxLingue) return "Descr" + std::to_string(lingua);
    return std::nullopt;
}

// ---- Statements --------------------------------------------------------------------


// A new statement with text s and its "?" parameters bound in order.
std::unique_ptr<TBraskQuery2> Istruzione(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri) {
    // Each call takes a fresh query from the data module, and the returned pointer owns it.
    // Without a query or its SQL object the list counts as not connected and EDatabaseError is
    // thrown, which SuAusiliario copies into errore.
    auto q = dm.GetQuery();
    if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
    q->SQL()->SetText(s);
    // Parameters bind by position: the i-th element of parametri fills the i-th "?" of s, so their
    // order must follow the text.
    for (std::size_t i = 0; i < parametri.size(); ++i) q->SetParam(static_cast<int>(i), parametri[i]);
    return q;
}

using importa::Esegui;

// Shorthand for statements that give no rows. It builds the statement with Istruzione, runs it
// through importa::Esegui, and frees it at return.
void Esegui(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri = {}) {
    Esegui(*Istruzione(dm, s, parametri));
}

// The first row of the statement, or nullptr when it has none.
std::unique_ptr<TBraskQuery2> PrimaRiga(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri) {
    // Keeps the query open on its first row so the caller can read fields. A statement with no
    // rows is freed here and answered as nullptr, which callers read as "not found".
    auto q = Istruzione(dm, s, parametri);
    q->Open();
    if (q->Eof()) return nullptr;
    return q;
}

// True when the statement gives at least one row; the row is never read.
bool CiSonoRighe(TDMMain& dm, const std::string& s, const std::vector<Variant>& parametri) {
    return PrimaRiga(dm, s, parametri) != nullptr;
}

// Reads the field as an integer and narrows it to 32 bits; used for the codes of the tree tables.
std::int32_t Intero(TBraskQuery2& q, const std::string& campo) {
    return static_cast<std::int32_t>(q.GetFieldValue(campo).AsInteger());
}

// A tree table of the auxiliary list, under its prefix.
std::string Tab(const TDMMain& dm, const char* tabella) { return dm.GetDBAux() + tabella; }

// Checks the unprefixed composti table, which holds the list's compounds whatever the tree prefix.
bool InComposti(TDMMain& dm, const std::string& codice) {
    return CiSonoRighe(dm, "select Codice from composti where Codice=?", {codice});
}

// ---- Folders -----------------------------------------------------------------------

// What a tab id stands for on the auxiliary list.
struct Cartella {
    // -1 in either field marks "no folder", and callers test both before writing links.
    std::int32_t car = -1, val = -1;
};

// The codes of tab id, only when it is a tab of the auxiliary list (another
// list's codes would name other rows here); -1, -1 otherwise.
Cartella CartellaDaLinguetta(const TGestore& g, const TDMMain& dm, std::int32_t id) {
    TVistiPri* pri = nullptr;
    TVistiSec* sec = nullptr;
    // The tab must resolve to a primary view whose list id equals the auxiliary list's. A missing
    // primary view or another list's tab answers {-1, -1}.
    if (!g.getLinguettaPerId(id, pri, sec) || !pri || pri->GetIdListino() != dm.GetIdListino()) return {};
    Cartella c;
    g.getCodLinguetta(id, c.car, c.val);
    return c;
}

// The characteristic of value val on the auxiliary list; -1 when there is no such value.
std::int32_t CarattDiValore(TDMMain& dm, std::int32_t val) {
    // Looks the value up in the prefixed valori table; it is also how a TID_CODICE id is checked
    // to be a real folder.
    auto q = PrimaRiga(dm, "select Caratt from " + Tab(dm, "valori") + " where Codice=?", {val});
    return q ? Intero(*q, "Caratt") : -1;
}

// The tab a slot names: idSec, or idPri when idSec is below 0.
std::int32_t Linguetta(std::int32_t idPri, std::int32_t idSec) { return idSec >= 0 ? idSec : idPri; }

// The characteristic that receives folders under value padre, made when the
// value has none yet (inside the caller's transaction). -1 with errore set
// when it cannot be made.
std::int32_t CarattFiglia(TDMMain& dm, std::int32_t padre, std::string& errore) {
    // First the reuse case: a characteristic already registered in ragni2 under value padre, and
    // still present in caratt because of the inner join, is answered without writing.
    if (auto q = PrimaRiga(dm,
                           "select r.CodCaratt from " + Tab(dm, "ragni2") + " r inner join " + Tab(dm, "caratt") +
                               " c on c.Codice = r.CodCaratt where r.CodValore=?",
                           {padre}))
        return Intero(*q, "CodCaratt");

    auto massimo = PrimaRiga(dm, "select max(Codice) as CodNew from " + Tab(dm, "caratt"), {});
    if (!massimo) {
        errore = ErroreNessunCaratt;
        return -1;
    }
    const Variant m = massimo->GetFieldValue("CodNew");
    // A null maximum (empty caratt) counts as 0, so the first code is 1. Example: a highest code
    // of 7 gives nuova 8.
    const std::int32_t nuova = (m.IsNull() ? 0 : static_cast<std::int32_t>(m.AsInteger())) + 1;
    // Rows left behind by characteristics that no longer exist.
    Esegui(dm, "delete from " + Tab(dm, "ragni2") + " where CodCaratt>=?", {nuova});
    // The new characteristic joins the group of the first row gruppi returns. With no row at all
    // it stops with ErroreNessunGruppo before anything is inserted.
    auto gruppo = PrimaRiga(dm, "select Codice from " + Tab(dm, "gruppi"), {});
    if (!gruppo) {
        errore = ErroreNessunGruppo;
        return -1;
    }
    // Example: padre 12 with nuova 8 inserts characteristic 8 named "Sec12", then the ragni2 row
    // (12, 8) links it under the value, so the next call for padre 12 finds it at the first query.
    Esegui(dm, "insert into " + Tab(dm, "caratt") + " (Codice, Descrizione, Gruppo) values (?, ?, ?)",
           {nuova, "Sec" + std::to_string(padre), Intero(*gruppo, "Codice")});
    Esegui(dm, "insert into " + Tab(dm, "ragni2") + " (CodValore, CodCaratt) values (?, ?)", {padre, nuova});
    return nuova;
}

// The next free value code (1 for an empty table: 0 means "no level"), or -1.
std::int32_t ProssimoValore(TDMMain& dm) {
    // Max+1 over an empty table is null and is read as 1. A result below 1 is raised to 1 as well,
    // which keeps 0 free. Example: a highest code of 41 gives 42.
    auto q = PrimaRiga(dm, "select Max(Codice)+1 as Prossimo from " + Tab(dm, "valori"), {});
    if (!q) return -1;
    const Variant v = q->GetFieldValue("Prossimo");
    const std::int64_t n = v.IsNull() ? 1 : v.AsInteger();
    return n < 1 ? 1 : static_cast<std::int32_t>(n);
}

// The next position among the values of characteristic car, 0 for its first.
std::int32_t ProssimoOrdine(TDMMain& dm, std::int32_t car) {
    // A characteristic with no values gives a null maximum and position 0. Otherwise positions
    // continue from the highest, so 4 gives 5.
    auto q = PrimaRiga(dm, "select Max(Ordine)+1 as Prossimo from " + Tab(dm, "valori") + " where Caratt=?", {car});
    const Variant v = q ? q->GetFieldValue("Prossimo") : Variant();
    return v.IsNull() ? 0 : static_cast<std::int32_t>(v.AsInteger());
}

// ---- The common frame of the slots ------------------------------------------------------

// Runs corpo on the auxiliary list: 0 without a manager (errore untouched)
// or without an auxiliary list. An exception leaves its text in errore and
// goes on to the container's boundary.
template <class F>
std::int32_t SuAusiliario(TGestore* g, std::string& errore, F&& corpo) {
    if (!g) return 0;
    TDMMain* dm = GetDMMainLoc(g);
    if (!dm) {
        errore = ErroreNoAusiliario;
        return 0;
    }
    try {
        // corpo gets the manager and the auxiliary data module by reference, and its answer is
        // passed through unchanged.
        return std::forward<F>(corpo)(*g, *dm);
    } catch (const std::exception& e) {
        // The message is copied before rethrowing, so the host can read it through Mod_LeggiErrore
        // after the container's boundary has answered 0.
        errore = e.what();
        throw;
    }
}

// The changes of Mod_ModificaComposto2 on the auxiliary list.
std::int32_t UpdateCodiceLoc(TDMMain& dm, const std::string& codice, const std::string& descrizione,
                             const std::string& filtri, const std::string& azioni, const std::string& immagine,
                             const std::string& cmp, std::string& errore) {
    // Existence is checked before any file is read or any transaction opens.
    if (!InComposti(dm, codice)) {
        errore = ErroreCodiceNonTrovato(codice);
        return 0;
    }
    // Read before anything is written: an unreadable file changes nothing.
    std::optional<std::string> corpo;
    // corpo stays empty when the file does not exist, and then CmpBlob is left untouched below.
    if (FileEsiste(cmp)) corpo = LeggiCorpo(cmp);

    // All the updates below share this transaction; a throw before Conferma leaves them
    // unconfirmed.
    TransazioneConnessione t(dm.GetDatabase());
    if (!descrizione.empty())
        Esegui(dm, "update composti set DescrEstesa=? where Codice=?", {descrizione, codice});
    if (!filtri.empty()) Esegui(dm, "update composti set Filtro=? where Codice=?", {filtri, codice});
    // infcomp may lack a row for the code, so one is made with model '_' first and the update has
    // a row to change.
    if (!azioni.empty()) {
        if (!CiSonoRighe(dm, "select Codice from infcomp where Codice=?", {codice}))
            Esegui(dm, "insert into infcomp (Codice, Modello) values (?, '_')", {codice});
        Esegui(dm, "update infcomp set Azioni=? where Codice=?", {azioni, codice});
    }
    // Storing the picture reports failure by returning false. That is turned into a throw so the
    // updates already made in the transaction are not confirmed.
    if (FileEsiste(immagine) && !dm.CaricaImmagineSuDB(codice, immagine))
        throw EDatabaseError("Immagine non salvata: " + immagine);
    if (corpo) {
        // The body goes through its own query with named parameters. CmpBlob is bound as ftMemo,
        // so the long text is passed as a memo value.
        auto q = dm.GetQuery();
        if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
        q->SQL()->SetText("update composti set CmpBlob=:CmpBlob where Codice=:Codice");
        q->SetParamByName("CmpBlob", *corpo, ftMemo);
        q->SetParamByName("Codice", codice);
        Esegui(*q);
    }
    t.Conferma();
    return 1;
}

}  // namespace

// Serves as the error text for missing codes in both changes and deletions; the code is given as
// UTF-8.
std::string ErroreCodiceNonTrovato(const std::string& codice) { return "Codice " + codice + " non trovato"; }

// ---- Inner operations -------------------------------------------------------------------

std::int32_t Mod_CreaCompostoGen(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                 const char* azioni, const char* cmp, const char* immagine, TTipoId TipoId,
                                 std::int32_t idLinguetta, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore& ges, TDMMain& dm) -> std::int32_t {
        const std::string cod = DaHost(codice);
        Cartella cartella;
        // The folder is resolved before the code is checked, so an unknown folder reports
        // ErroreLinguettaNonTrovata even for an empty code. With TID_INTERFACCIA the tab id goes
        // through the manager; with TID_CODICE the id is the value code itself and its
        // characteristic is read from valori.
        if (idLinguetta >= 0) {
            if (TipoId == TID_INTERFACCIA) {
                cartella = CartellaDaLinguetta(ges, dm, idLinguetta);
            } else {
                cartella.val = idLinguetta;
                cartella.car = CarattDiValore(dm, idLinguetta);
            }
            if (cartella.car < 0 || cartella.val < 0) {
                errore = ErroreLinguettaNonTrovata;
                return 0;
            }
        }
        if (cod.empty()) {
            errore = ErroreCodiceNonValido;
            return 0;
        }
        // CodiceOltreLimite answers a non-empty text only for a code past the length limit, and
        // that text becomes errore as it is.
        if (std::string oltre = CodiceOltreLimite(cod); !oltre.empty()) {
            errore = std::move(oltre);
            return 0;
        }
        if (InComposti(dm, cod)) {
            errore = ErroreCodicePresente;
            return 0;
        }
        // The body file is read before the transaction opens, so an unreadable file throws with
        // nothing written. An empty file name gives an empty body.
        const std::string file = TestoHost(cmp);
        const std::string corpo = file.empty() ? std::string() : LeggiCorpo(file);

        TransazioneConnessione t(dm.GetDatabase());
        // The description is converted with Utf8DaHost and the filter is trimmed after conversion;
        // immagine is passed as the raw host name.
        InserisciComposto(dm, cod, Utf8DaHost(descrizione), Spunta(DaHost(filtri)), corpo, TestoHost(immagine));
        if (idLinguetta >= 0) {
            LegaCartella(dm, cod, cartella.car, cartella.val);
            // By tab: the folders above take the code too.
            for (std::int32_t id = idLinguetta; TipoId == TID_INTERFACCIA;) {
                ges.getCodPadreLinguetta(id, cartella.car, cartella.val, id);
                if (id < 0) break;
                LegaCartella(dm, cod, cartella.car, cartella.val);
            }
        }
        // The infcomp row is written last, with empty connections and the actions converted from
        // 8-bit.
        Esegui(dm, "insert into infcomp (Codice, Modello, Connessioni, Azioni) values (?, '_', '', ?)",
               {cod, DaHost(azioni)});
        t.Conferma();
        return 1;
    });
}

std::int32_t Mod_CreaCartellaGen(TGestore* g, TTipoId TipoId, std::int32_t idLinguettaPadre,
                                 const std::string& descrizione, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore& ges, TDMMain& dm) -> std::int32_t {
        // Length is counted in UTF-8 characters, not bytes, so 30 accented letters pass even
        // though they take more bytes.
        if (CaratteriUtf8(descrizione) > LunghezzaMassimaCartella) {
            errore = ErroreDescrizioneLunga;
            return 0;
        }
        std::int32_t padre = -1;
        // For TID_CODICE the parent id is accepted only when valori has it; a tab id goes through
        // CartellaDaLinguetta. In both cases an unresolved parent yields ErroreLinguettaPadre
        // before any write.
        if (idLinguettaPadre >= 0) {
            if (TipoId == TID_INTERFACCIA) {
                padre = CartellaDaLinguetta(ges, dm, idLinguettaPadre).val;
            } else if (CarattDiValore(dm, idLinguettaPadre) >= 0) {
                padre = idLinguettaPadre;
            }
            if (padre < 0) {
                errore = ErroreLinguettaPadre;
                return 0;
            }
        }

        TransazioneConnessione t(dm.GetDatabase());
        // A root folder goes under the list's primary characteristic. A child folder goes under
        // the parent's sub-characteristic, which CarattFiglia may create within this transaction.
        const std::int32_t car = padre < 0 ? dm.GetIdxPrimaria() : CarattFiglia(dm, padre, errore);
        if (car < 0 && padre >= 0) return 0;  // errore set; the transaction undoes the rest
        // The same description under the same characteristic answers the existing code, so
        // creating one name twice returns one value. Confirming here keeps a sub-characteristic
        // that CarattFiglia may just have made.
        if (auto q = PrimaRiga(dm, "select Codice from " + Tab(dm, "valori") + " where Caratt=? and Descrizione=?",
                               {car, descrizione})) {
            const std::int32_t esistente = Intero(*q, "Codice");
            t.Conferma();
            return esistente;
        }
        // Returning 0 here skips Conferma, so a sub-characteristic made above is not kept either.
        const std::int32_t nuovo = ProssimoValore(dm);
        if (nuovo < 0) {
            errore = ErroreNessunValore;
            return 0;
        }
        // The new value is placed after the characteristic's current last position.
        Esegui(dm, "insert into " + Tab(dm, "valori") + " (Codice, Descrizione, Caratt, Ordine) values (?, ?, ?, ?)",
               {nuovo, descrizione, car, ProssimoOrdine(dm, car)});
        t.Conferma();
        return nuovo;
    });
}

// ---- Slots --------------------------------------------------------------------------------

std::int32_t Mod_CreaComposto(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                              const char* azioni, const char* cmp, const char* immagine, std::int32_t idPriOld,
                              std::int32_t idSecOld, std::string& errore) {
    // The tab is idSecOld when it is 0 or above, else idPriOld; for example (5, -1) uses tab 5.
    return Mod_CreaCompostoGen(g, codice, descrizione, filtri, azioni, cmp, immagine, TID_INTERFACCIA,
                               Linguetta(idPriOld, idSecOld), errore);
}

std::int32_t Mod_CreaComposto_bycod(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                    const char* azioni, const char* cmp, const char* immagine,
                                    std::int32_t idLinguetta, std::string& errore) {
    // Here idLinguetta is the folder's value code, not a tab id.
    return Mod_CreaCompostoGen(g, codice, descrizione, filtri, azioni, cmp, immagine, TID_CODICE, idLinguetta,
                               errore);
}

std::int32_t Mod_ModificaComposto2(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                   const char* azioni, const char* immagine, const char* cmp,
                                   std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore&, TDMMain& dm) {
        // Codes, filters and actions are 8-bit host text and only the description goes through
        // Utf8DaHost; the file names stay as given.
        return UpdateCodiceLoc(dm, DaHost(codice), Utf8DaHost(descrizione), DaHost(filtri), DaHost(azioni),
                               TestoHost(immagine), TestoHost(cmp), errore);
    });
}

std::int32_t Mod_ModificaComposto(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                  const char* azioni, const char* immagine, std::string& errore) {
    // Passes an empty body file name; the other parts go through as given.
    return Mod_ModificaComposto2(g, codice, descrizione, filtri, azioni, immagine, "", errore);
}

std::int32_t Mod_EliminaComposto(TGestore* g, const char* codice, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore&, TDMMain& dm) -> std::int32_t {
        const std::string cod = DaHost(codice);
        if (!InComposti(dm, cod)) {
            errore = ErroreCodiceNonTrovato(cod);
            return 0;
        }
        std::string motivo;
        // eliminaComposto carries out the deletion across tables. On failure its reason is added
        // to the thrown message, which then reaches errore.
        if (!dm.eliminaComposto(cod, &motivo))
            throw EDatabaseError("Impossibile eliminare il composto " + cod + ": " + motivo);
        return 1;
    });
}

std::int32_t Mod_CreaCartella(TGestore* g, std::int32_t idLinguettaPadre, const char* descrizione,
                              std::string& errore) {
    // The value code is reduced to a flag: a new folder with code 14 answers 1, and a failure
    // answers 0.
    return Mod_CreaCartellaGen(g, TID_INTERFACCIA, idLinguettaPadre, Utf8DaHost(descrizione), errore) > 0 ? 1 : 0;
}

std::int32_t Mod_CreaCartella_bycod(TGestore* g, std::int32_t idLinguettaPadre, const char* descrizione,
                                    std::string& errore) {
    // Here the value code itself is the answer, so the host can name the folder later with
    // TID_CODICE.
    return Mod_CreaCartellaGen(g, TID_CODICE, idLinguettaPadre, Utf8DaHost(descrizione), errore);
}

std::int32_t Mod_EliminaCartella(TGestore* g, std::int32_t idPriOld, std::int32_t idSecOld, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore& ges, TDMMain& dm) -> std::int32_t {
        // Only the codes the host's filters let through count.
        ges.settaAtt(idPriOld, idSecOld, "");
        ges.iteraStartAtt(false);
        if (ges.iteraOKAtt()) {
            errore = ErroreCodiciPresenti;
            return 0;
        }
        const Cartella c = CartellaDaLinguetta(ges, dm, Linguetta(idPriOld, idSecOld));
        if (c.car < 0 || c.val < 0) {
            errore = ErroreLinguettaNonTrovata;
            return 0;
        }
        TransazioneConnessione t(dm.GetDatabase());
        // Links and ragni2 entries naming the value are deleted before the value itself, all in
        // one transaction.
        Esegui(dm, "delete from " + Tab(dm, "legami") + " where  CodCaratt=? and CodValori=?", {c.car, c.val});
        Esegui(dm, "delete from " + Tab(dm, "ragni2") + " where  CodValore=?", {c.val});
        Esegui(dm, "delete from " + Tab(dm, "valori") + " where  Codice=?", {c.val});
        const std::string caratt = Tab(dm, "caratt");
        // The left join keeps characteristics with no value row at all; each of them except the
        // primary characteristic is deleted.
        Esegui(dm, "delete from " + caratt + " where " + caratt + ".Codice in ( select c.Codice from " + caratt +
                       " c left join " + Tab(dm, "valori") +
                       " v on c.Codice = v.Caratt where v.Codice is NULL and c.Codice<>? )",
               {dm.GetIdxPrimaria()});
        t.Conferma();
        return 1;
    });
}

std::int32_t Mod_InserisciInCartella(TGestore* g, const char* codice, std::int32_t idPriOld,
                                     std::int32_t idSecOld, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore& ges, TDMMain& dm) -> std::int32_t {
        // The tab is chosen as in slot 22, and the walk below climbs from it.
        std::int32_t id = Linguetta(idPriOld, idSecOld);
        Cartella c = CartellaDaLinguetta(ges, dm, id);
        if (c.val < 0) {
            errore = ErroreLinguettaNonTrovata;
            return 0;
        }
        const std::string cod = DaHost(codice);
        if (!InComposti(dm, cod)) {
            errore = ErroreCodiceNonPresente;
            return 0;
        }
        if (c.car < 0 || c.val < 0) {
            errore = ErroreEtichette;
            return 0;
        }
        TransazioneConnessione t(dm.GetDatabase());
        // Links the folder and then each parent. getCodPadreLinguetta overwrites car, val and id
        // with the parent's, and the walk stops once it gives a negative characteristic or a value
        // code of 0 or below.
        while (c.car >= 0 && c.val > 0) {
            LegaCartella(dm, cod, c.car, c.val);
            ges.getCodPadreLinguetta(id, c.car, c.val, id);
        }
        t.Conferma();
        return 1;
    });
}

std::int32_t Mod_EliminaDaCartella(TGestore* g, const char* codice, std::int32_t idPriOld, std::int32_t idSecOld,
                                   std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore& ges, TDMMain& dm) -> std::int32_t {
        const Cartella c = CartellaDaLinguetta(ges, dm, Linguetta(idPriOld, idSecOld));
        if (c.car < 0 || c.val < 0) {
            errore = ErroreLinguettaNonTrovata;
            return 0;
        }
        // A single delete with no transaction. It answers 1 also when no such link existed, and
        // links to other folders stay.
        Esegui(dm, "delete from " + Tab(dm, "legami") + " where Codice=? and CodCaratt=? and CodValori=?",
               {DaHost(codice), c.car, c.val});
        return 1;
    });
}

std::int32_t Mod_LeggiErrore(const std::string& errore, char* buffer) {
    // errore is kept as UTF-8 and converted back to 8-bit for the host buffer.
    CopiaInBufferAnsi(Utf8ToAnsi(errore), buffer);
    return 1;
}

std::int32_t Mod_AggiungiOggetto(TGestore* g, const char* codice, const char* nome_oggetto,
                                 const char* file_oggetto, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore&, TDMMain& dm) -> std::int32_t {
        std::string testo;
        // On failure ImportaOggetto's own text becomes errore, and nothing is thrown here.
        if (ImportaOggetto(dm, DaHost(codice), DaHost(nome_oggetto), TestoHost(file_oggetto), testo)) return 1;
        errore = testo;
        return 0;
    });
}

std::int32_t Mod_EliminaOggetto(TGestore* g, const char* codice, const char* nome_oggetto, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore&, TDMMain& dm) -> std::int32_t {
        // Answers 1 whether or not a row matched.
        Esegui(dm, "delete from oggetti where Codice=? and NomeOggetto=?", {DaHost(codice), DaHost(nome_oggetto)});
        return 1;
    });
}

std::int32_t Mod_TraduzioneCartella(TGestore* g, TSorviTree* albero, std::int32_t idLinguetta,
                                    std::int32_t IdLingua, const char* descrizione, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore& ges, TDMMain& dm) -> std::int32_t {
        const std::string des = Utf8DaHost(descrizione);
        // The length check runs on the converted text, before the folder is looked up.
        if (CaratteriUtf8(des) > LunghezzaMassimaCartella) {
            errore = ErroreDescrizioneLunga;
            return 0;
        }
        // Only a tab id is accepted here and it is resolved through the manager; a missing folder
        // reports ErroreLinguettaPadre.
        const Cartella c = CartellaDaLinguetta(ges, dm, idLinguetta);
        if (c.val < 0) {
            errore = ErroreLinguettaPadre;
            return 0;
        }
        const std::optional<std::string> colonna = ColonnaLingua(IdLingua, true);
        if (!colonna) {
            errore = ErroreLingua;
            return 0;
        }
        Esegui(dm, "update " + Tab(dm, "valori") + " set " + *colonna + "=? where Codice=?", {des, c.val});
        // The tree is updated after the write. For position 0 the node gets the new description
        // and no translations; for position 2, say, it gets an empty description and a map holding
        // only {2: des}.
        if (albero) {
            TTraduzioni traduzioni;
            if (IdLingua > 0) traduzioni[IdLingua] = des;
            albero->AggiornaDati(idLinguetta, IdLingua == 0 ? des : std::string(), traduzioni);
        }
        return 1;
    });
}

std::int32_t Mod_TraduzioneComposto(TGestore* g, const char* codice, std::int32_t IdLingua,
                                    const char* descrizione, std::string& errore) {
    return SuAusiliario(g, errore, [&](TGestore& ges, TDMMain& dm) -> std::int32_t {
        const std::string des = Utf8DaHost(descrizione);
        // An empty description answers 0 and leaves errore as it was.
        if (des.empty()) return 0;
        // With conDescrizione false, position 0 gets no column, so only translations 1..MaxLingue
        // can be written.
        const std::optional<std::string> colonna = ColonnaLingua(IdLingua, false);
        if (!colonna) {
            errore = ErroreLingua;
            return 0;
        }
        const std::string cod = DaHost(codice);
        // The infaus row is made with model '_' when missing and then updated, both in one
        // transaction.
        TransazioneConnessione t(dm.GetDatabase());
        if (!CiSonoRighe(dm, "select Codice from infaus where Codice=?", {cod}))
            Esegui(dm, "insert into infaus (Codice, Modello) values (?, '_')", {cod});
        Esegui(dm, "update infaus set " + *colonna + "=? where Codice=?", {des, cod});
        t.Conferma();
        // Loaded tabs are told only after the write is confirmed, and a nil CercaCodice answer
        // skips this step. The update carries the translation and the code's own generic flag,
        // with the other fields passed empty.
        if (TCodMdl* cm = ges.CercaCodice(cod, false)) {
            TTraduzioni traduzioni;
            traduzioni[IdLingua] = des;
            ges.AggiornaDatiCodice(cod, "", "", "", TUser{}, "", traduzioni, "", cm->m_isgenerico);
        }
        return 1;
    });
}

}  // namespace sorvi::ModificaAux
