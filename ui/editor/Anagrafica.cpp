/*
 * Keeps the list's registry of groups, characteristics and values in its database tables, which
 * are always named through l_.T except legami_generici. Loading runs one query for the groups, one
 * per group for its characteristics and one per characteristic for its values. Every edit first
 * asks through the dialogs seam and then writes with EseguiQuery. Deleting and reordering run
 * inside a TransazioneConnessione that is committed only after every statement has succeeded. The
 * free SpostaValore renumbers rows in memory, and the member of the same name writes back only the
 * rows whose order changed. TTabellaDialogo keeps a copy of a whole table and posts a record by
 * moving the query to that record's load position.
 */
#include "ui/editor/Anagrafica.h"

#include <algorithm>

#include "foundation/Host.h"
#include "foundation/StrutturaListino.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"
#include "platform/CodePage.h"

namespace sorvi {

namespace {

// The limit counts UTF-8 characters through CaratteriUtf8, not bytes, so an accented 30-character
// description still passes.
constexpr std::size_t MaxDescrizione = 30;

// True only for the Yes answer; any other way of closing the question counts as No.
bool Conferma(const std::string& testo) {
    return Dialoghi().Messaggio(TrForm("Attenzione"), testo, IconaDialogo::Domanda, Pulsanti::SiNo) == Risposta::Si;
}

void Avviso(const std::string& testo, IconaDialogo icona = IconaDialogo::Avviso,
            const std::string& titolo = TrForm("Attenzione")) {
    Dialoghi().Messaggio(titolo, testo, icona, Pulsanti::Ok);
}

}  // namespace

// m is the largest order seen, never below 1, so the rows without an order are numbered m+1, m+2
// and so on, in row order.
bool SpostaValore(std::vector<RigaOrdine>& righe, std::int32_t spostato, std::int32_t bersaglio) {
    std::int64_t m = 1;
    for (const RigaOrdine& r : righe)
        if (r.ordine) m = std::max(m, *r.ordine);
    // t stays 0 when the target is missing, and also when the target is ordered 0; both cases are
    // refused below.
    std::int64_t t = 0;
    bool trovato = false;
    for (RigaOrdine& r : righe) {
        if (!r.ordine) r.ordine = ++m;
        if (r.codice == bersaglio) t = *r.ordine;
        trovato = trovato || r.codice == spostato;
    }
    // Refusing here leaves the numbering from the first loop in righe, and the member SpostaValore
    // still writes it.
    if (t == 0 || !trovato) return false;
    // Example: A=1, B=2, C=Null, moving C onto B. C first gets 3 and t=2, then B becomes 3, and C
    // is bumped to 4 and then set to 2, which gives A=1, C=2, B=3.
    for (RigaOrdine& r : righe) {
        if (*r.ordine >= t) r.ordine = *r.ordine + 1;
        if (r.codice == spostato) r.ordine = t;
    }
    return true;
}

// Example: id 7 and "Rosso" show as "Rosso (7)".
std::string TAnagrafica::Testo(std::int32_t id, const std::string& descrizione) const {
    return mostraId_ ? descrizione + " (" + IntToAnsi(id) + ")" : descrizione;
}

// Any kind other than characteristic or value maps to the groups table.
std::string TAnagrafica::Tabella(int tipo) const {
    return l_.T(tipo == NodoCaratt ? "caratt" : tipo == NodoValore ? "valori" : "gruppi");
}

std::vector<NodoAlbero> TAnagrafica::CaricaValoriCaratt(std::int32_t caratt) {
    std::vector<NodoAlbero> valori;
    if (!l_.Connesso()) return valori;
    auto q = ApriQuery(*l_.db, "select Codice, Descrizione from " + l_.T("valori") + " where Caratt=:Caratt order by Ordine",
                       {Variant(static_cast<int>(caratt))});
    for (q->First(); !q->Eof(); q->Next()) {
        const auto id = static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger());
        const std::string des = q->GetFieldValue("Descrizione").AsString();
        valori.push_back({NodoValore, id, des, Testo(id, des), {}});
    }
    return valori;
}

// The answer is a forest of group nodes, each with characteristic children, each of those with
// value children.
std::vector<NodoAlbero> TAnagrafica::Carica() {
    std::vector<NodoAlbero> gruppi;
    if (!l_.Connesso()) return gruppi;
    {
        // The block closes the groups query before the per-group queries are opened.
        auto q = ApriQuery(*l_.db, "select * from " + l_.T("gruppi") + " order by Descrizione");
        for (q->First(); !q->Eof(); q->Next()) {
            const auto id = static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger());
            const std::string des = q->GetFieldValue("Descrizione").AsString();
            gruppi.push_back({NodoGruppo, id, des, Testo(id, des), {}});
        }
    }
    for (NodoAlbero& g : gruppi) {
        auto q = ApriQuery(*l_.db, "select Codice, Descrizione from " + l_.T("caratt") + " where Gruppo=:Gruppo",
                           {Variant(static_cast<int>(g.id))});
        for (q->First(); !q->Eof(); q->Next()) {
            const auto id = static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger());
            const std::string des = q->GetFieldValue("Descrizione").AsString();
            g.figli.push_back({NodoCaratt, id, des, Testo(id, des), {}});
        }
        // Filled only after every characteristic of the group has been read, each characteristic
        // with its own values query.
        for (NodoAlbero& c : g.figli) c.figli = CaricaValoriCaratt(c.id);
    }
    return gruppi;
}

std::array<std::string, MaxLingue> TAnagrafica::LeggiTraduzioni(const NodoScelto& s) {
    std::array<std::string, MaxLingue> t{};
    // Groups have no translation columns here, so they answer all empty, as an unconnected list
    // does.
    if (!l_.Connesso() || (s.tipo != NodoCaratt && s.tipo != NodoValore)) return t;
    auto q = ApriQuery(*l_.db, "select * from " + Tabella(s.tipo) + " where Codice = :Codice",
                       {Variant(static_cast<int>(s.id))});
    // With no row for the code, every translation stays empty.
    if (q->isEmpty()) return t;
    for (int n = 1; n <= MaxLingue; ++n) t[n - 1] = VarToAnsi(q->GetFieldValue("Descr" + IntToAnsi(n)));
    return t;
}

// Builds "Descr1 = ?, Descr2 = ?, ..." with one positional parameter per language and the id last
// for the where clause. An empty text is written as an empty string, while ScriviTraduzione writes
// Null.
bool TAnagrafica::ScriviTraduzioni(const NodoScelto& s, const std::array<std::string, MaxLingue>& testi) {
    if (!l_.Connesso() || (s.tipo != NodoCaratt && s.tipo != NodoValore)) return false;
    std::string set;
    std::vector<Variant> par;
    for (int n = 1; n <= MaxLingue; ++n) {
        set += (n > 1 ? ", Descr" : "Descr") + IntToAnsi(n) + " = ?";
        par.emplace_back(testi[n - 1]);
    }
    par.emplace_back(static_cast<int>(s.id));
    return EseguiQuery(*l_.db, "update " + Tabella(s.tipo) + " set " + set + " where Codice = ?", par, true);
}

bool TAnagrafica::ScriviTraduzione(const NodoScelto& s, int n, const std::string& testo) {
    // n is checked before it is spliced into the column name, so only Descr1..DescrMaxLingue can
    // ever be addressed.
    if (!l_.Connesso() || (s.tipo != NodoCaratt && s.tipo != NodoValore) || n < 1 || n > MaxLingue) return false;
    return EseguiQuery(*l_.db, "update " + Tabella(s.tipo) + " set Descr" + IntToAnsi(n) + " = ? where Codice = ?",
                       {testo.empty() ? Variant() : Variant(testo), Variant(static_cast<int>(s.id))}, true);
}

std::optional<std::string> TAnagrafica::Rinomina(const NodoScelto& s) {
    if (!l_.Connesso() || !s.Esiste()) return std::nullopt;
    std::string testo = s.testo;
    // Asks again with the text last typed until it fits or the dialog is cancelled. An empty text
    // passes the length check.
    for (;;) {
        if (!Dialoghi().Input("", TrForm("Descrizione"), testo)) return std::nullopt;
        if (CaratteriUtf8(testo) <= MaxDescrizione) break;
        Avviso(TrMsg("Descrizione max 30 char"), IconaDialogo::Avviso, TrMsg("Attenzione"));
    }
    if (!EseguiQuery(*l_.db, "update " + Tabella(s.tipo) + " set Descrizione=:Descrizione where Codice =:Codice",
                     {Variant(testo), Variant(static_cast<int>(s.id))}, true))
        return std::nullopt;  // the tree keeps the text the list still holds
    return testo;
}

std::int64_t TAnagrafica::ProssimoCodice(const std::string& tabella) {
    // When PrimoIntero answers no value, the first code is 1.
    return PrimoIntero(*l_.db, "select Max(Codice)+1 from " + tabella).value_or(1);
}

bool TAnagrafica::NuovoGruppo() {
    if (!l_.Connesso()) return false;
    std::string des;
    // A cancelled dialog or an empty description writes nothing and answers false.
    if (!Dialoghi().Input(TrForm("Nuovo gruppo"), TrForm("Inserire la descrizione"), des) || des.empty())
        return false;
    return EseguiQuery(*l_.db, " insert into " + l_.T("gruppi") + " (Codice, Descrizione)  values (:Codice, :Descrizione) ",
                       {Variant(ProssimoCodice(l_.T("gruppi"))), Variant(des)}, true);
}

bool TAnagrafica::NuovaCaratteristica(std::int32_t gruppo, const std::string& testoGruppo) {
    if (!l_.Connesso()) return false;
    std::string des;
    if (!Dialoghi().Input("Nuovo caratteristica sul gruppo " + testoGruppo, "Inserire la descrizione", des) ||
        des.empty())
        return false;
    // The description must be unique across every characteristic of the list, not only within the
    // group.
    auto q = ApriQuery(*l_.db, "select Codice from " + l_.T("caratt") + " where Descrizione = :Descrizione",
                       {Variant(des)});
    if (!q->isEmpty()) {
        Avviso(TrForm("Valore non ammesso. La descrizione della caratteristica deve essere univoca"),
               IconaDialogo::Errore, TrForm("Errore"));
        return false;
    }
    // The check query is closed before the insert runs on the same connection.
    q.reset();
    return EseguiQuery(*l_.db,
                       " insert into " + l_.T("caratt") +
                           " (Codice, Descrizione, Gruppo, Vis)  values (:Codice, :Descrizione, :Gruppo, 1) ",
                       {Variant(ProssimoCodice(l_.T("caratt"))), Variant(des), Variant(static_cast<int>(gruppo))}, true);
}

bool TAnagrafica::CreaValore(std::int32_t caratt, const std::string& testoCaratt) {
    if (!l_.Connesso()) return false;
    std::string des;
    if (!Dialoghi().Input("Nuovo valore sulla caratteristica " + testoCaratt, "Inserire la descrizione", des) ||
        des.empty())
        return false;
    // If either read throws, the defaults of 1 stay. When only the order read fails, the code
    // already read is kept.
    std::int64_t codice = 1, ordine = 1;
    try {
        codice = ProssimoCodice(l_.T("valori"));
        // The order is one past the largest among this characteristic's values, so a new value
        // goes last.
        ordine = PrimoIntero(*l_.db, "select Max(Ordine)+1 from " + l_.T("valori") + " where Caratt=:Caratt",
                             {Variant(static_cast<int>(caratt))})
                     .value_or(1);
    } catch (const EDatabaseError&) {
        // Unreadable: the first code and order.
    }
    return EseguiQuery(*l_.db,
                       " insert into " + l_.T("valori") +
                           " (Codice, Descrizione, Caratt, Ordine)  values (:Codice, :Descrizione,:Caratt, :Ordine) ",
                       {Variant(codice), Variant(des), Variant(static_cast<int>(caratt)), Variant(ordine)}, true);
}

bool TAnagrafica::Elimina(const NodoScelto& s) {
    if (!l_.Connesso() || !s.Esiste()) return false;
    // Refused before any question is asked, so a group keeps its characteristics and a
    // characteristic keeps its values.
    if (s.haFigli) {
        Avviso(TrForm("Errore. Si possono cancellare solo elementi vuoti"), IconaDialogo::Avviso, TitoloProdotto);
        return false;
    }
    std::string domanda = Riempi(TrForm("Elimino %s. Confermi?"), {s.testo});
    if (s.tipo == NodoValore)
        domanda = TrForm("ATTENZIONE il valore verrà cancellato sia dai codici che sull'albero delle linguette.") +
                  "\r\n" + domanda;
    // For the primary characteristic the question is asked first, then the deletion is refused
    // whatever the answer was.
    if (s.tipo == NodoCaratt && s.id == l_.idPrimaria) {
        if (!Conferma(domanda)) return false;
        Avviso(TrForm("Primaria non cancellabile"));
        return false;
    }
    if (!Conferma(domanda)) return false;

    const Variant id(static_cast<int>(s.id));
    std::vector<std::string> istruzioni;
    // A group loses only its own row, since the check above already required it to be empty.
    if (s.tipo == NodoGruppo) {
        istruzioni = {"delete from " + l_.T("gruppi") + " where Codice = ?"};
    } else if (s.tipo == NodoCaratt) {
        istruzioni = {"delete from " + l_.T("ragni") + " where CodCaratt = ?",
                      "delete from " + l_.T("ragni2") + " where CodCaratt = ?",
                      "delete from " + l_.T("legami") + " where CodCaratt = ?",
                      "delete from " + l_.T("caratt") + " where Codice = ?"};
    } else {
        // Removes the OrdineCodici rows that name the value in ValPri or ValSec and, from
        // VersioneOrdineCodiciVal on, in Val2..Val9 as well.
        std::string ordine = "delete from " + l_.T("OrdineCodici") + " where ValPri = ? or ValSec=?";
        if (l_.versione >= VersioneOrdineCodiciVal)
            for (int n = 2; n <= 9; ++n) ordine += "\n or Val" + IntToAnsi(n) + "=?";
        istruzioni = {"delete from " + l_.T("legami") + " where CodValori = ?",
                      "delete from " + l_.T("ragni") + " where CodValore = ?",
                      "delete from " + l_.T("ragni2") + " where CodValore = ?",
                      "delete from " + l_.T("valori") + " where Codice = ?", ordine};
        if (l_.versione >= VersioneLegamiGenerici) istruzioni.push_back("delete from legami_generici where CodValori = ?");
    }
    // All or nothing: a half-deleted value would leave links to nothing.
    TransazioneConnessione t(*l_.db);
    for (const std::string& sql : istruzioni) {
        // Each '?' takes the same id. With the longer OrdineCodici statement that makes 2 + 8 = 10
        // parameters.
        const auto n = static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?'));
        // Returning here skips t.Conferma, so nothing of the deletion is committed.
        if (!EseguiQuery(*l_.db, sql, std::vector<Variant>(n, id), true)) return false;
    }
    t.Conferma();
    return true;
}

bool TAnagrafica::SpostaValore(std::int32_t caratt, std::int32_t spostato, std::int32_t bersaglio) {
    if (!l_.Connesso()) return false;
    std::vector<RigaOrdine> righe;
    {
        auto q = ApriQuery(*l_.db, "select Codice, Ordine from " + l_.T("valori") + " where Caratt=:Caratt order by Ordine",
                           {Variant(static_cast<int>(caratt))});
        for (q->First(); !q->Eof(); q->Next()) {
            const Variant o = q->GetFieldValue("Ordine");
            righe.push_back({static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger()),
                             o.IsNull() ? std::nullopt : std::optional<std::int64_t>(o.AsInteger())});
        }
    }
    // The copy lets only the rows whose order changed be written. Rows that had a Null order
    // always differ, because the call numbers every row.
    const std::vector<RigaOrdine> prima = righe;
    // Even when this answers false, the orders given to Null rows are still written below.
    const bool spostato_ = sorvi::SpostaValore(righe, spostato, bersaglio);
    TransazioneConnessione t(*l_.db);
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (righe[i].ordine == prima[i].ordine) continue;
        // The dereference holds because the free SpostaValore gives every row an order.
        if (!EseguiQuery(*l_.db, "update " + l_.T("valori") + " set Ordine = ? where Codice = ?",
                         {Variant(*righe[i].ordine), Variant(static_cast<int>(righe[i].codice))}, true))
            return false;
    }
    t.Conferma();
    return spostato_;
}

std::vector<std::pair<std::string, std::string>> TAnagrafica::CodiciValore(std::int32_t valore) {
    std::vector<std::pair<std::string, std::string>> r;
    if (!l_.Connesso()) return r;
    // Joins the value's links to composti by code and reads each code's extended description.
    auto q = ApriQuery(*l_.db, "select c.Codice, c.DescrEstesa from " + l_.T("legami") +
                                   " llower \n inner join composti c on llower.Codice = c.Codice \n where "
                                   "llower.CodValori = :V\n order by llower.Codice",
                       {Variant(static_cast<int>(valore))});
    for (q->First(); !q->Eof(); q->Next())
        r.emplace_back(VarToAnsi(q->GetFieldValue("Codice")), VarToAnsi(q->GetFieldValue("DescrEstesa")));
    return r;
}

// ---- Dialog tables -------------------------------------------------------------------

TTabellaDialogo::TTabellaDialogo(TBraskConnection& db, const std::string& tabella)
    : q_(ApriQuery(db, "select * from " + tabella)) {
    TDataSet& ds = *q_->DataSet();
    // The column names follow the dataset's field order, so the index into valori is the field
    // index used by Registra.
    for (int c = 0; c < ds.FieldCount(); ++c) colonne_.push_back(ds.Field(c)->FieldName());
    for (int r = 0; r < ds.RecordCount(); ++r) {
        // id is the one-based load position that Registra moves to with First and MoveBy(id - 1).
        Record rec{r + 1, {}, false};
        for (int c = 0; c < ds.FieldCount(); ++c) rec.valori.push_back(ds.Valore(r, c));
        righe_.push_back(std::move(rec));
    }
}

int TTabellaDialogo::Colonna(const std::string& nome) const {
    for (std::size_t i = 0; i < colonne_.size(); ++i)
        if (Minuscolo(colonne_[i]) == Minuscolo(nome)) return static_cast<int>(i);
    return -1;
}

int TTabellaDialogo::Aggiungi() {
    // New records go on numbering after the last record's id.
    const int id = righe_.empty() ? 1 : righe_.back().id + 1;
    righe_.push_back({id, std::vector<Variant>(colonne_.size()), true});
    return Righe() - 1;
}

void TTabellaDialogo::Registra(int riga) {
    Record& rec = righe_.at(riga);
    if (rec.nuovo) {
        q_->Append();
    } else {
        q_->First();
        // Finds the source row by position, so the query's rows must still be in their load order.
        q_->MoveBy(rec.id - 1);
        q_->Edit();
    }
    TDataSet& ds = *q_->DataSet();
    try {
        for (std::size_t c = 0; c < rec.valori.size(); ++c) ds.Field(static_cast<int>(c))->SetValue(rec.valori[c]);
        q_->Post();
    } catch (...) {
        q_->Cancel();
        throw;
    }
    // Cleared only after Post succeeded, so a failed record is appended again on the next try.
    rec.nuovo = false;
}

int TLingueDialogo::AggiungiLingua() {
    const int r = Aggiungi();
    // Set only when the table has a pos_lingua column.
    if (const int c = Colonna("pos_lingua"); c >= 0) Imposta(r, c, Variant(1));
    return r;
}

}  // namespace sorvi
