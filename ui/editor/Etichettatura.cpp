/*
 * Reads and writes the label links of one list through its connection l_. Carica reads a code's
 * labels by joining a link table with valori and caratt. Every labelling path ends in
 * InserisciEtichetta, most of them through EtichettaTutti, which writes all codes times all values
 * in one TransazioneConnessione. The secondary (ragni2) and filter (ragni) operations check the
 * two selected nodes and ask through Conferma before writing; AggiungiSecondaria also runs
 * CreaCiclo before any question. Copied values wait in copiate_ until Incolla, and most operations
 * return at once, writing nothing, without a connection.
 */
#include "ui/editor/Etichettatura.h"

#include <algorithm>
#include <deque>
#include <set>

#include "foundation/Host.h"
#include "foundation/StrutturaListino.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"

namespace sorvi {

namespace {

// The characteristic a registry node stands for: itself, or a value's own.
std::int32_t CarattDi(const NodoScelto& r) { return r.tipo == NodoValore ? r.idCaratt : r.id; }
// The text that goes with CarattDi, so the questions name the characteristic whichever kind of
// registry node was chosen.
std::string TestoCarattDi(const NodoScelto& r) { return r.tipo == NodoValore ? r.testoCaratt : r.testo; }

// From this version a characteristic may be secondary under several values without a question.
constexpr int VersioneSenzaAvvisoSecondaria = 20;

// One "?" per item, joined by commas: n 3 gives "?,?,?". It builds the IN lists of
// EliminaEtichette, which refuses empty lists before getting here.
std::string Segnaposti(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

}  // namespace

// Only the Si answer confirms; every caller writes nothing otherwise.
bool TEtichettatura::Conferma(const std::string& testo, const std::string& titolo) {
    return Dialoghi().Messaggio(titolo, testo, IconaDialogo::Domanda, Pulsanti::SiNo) == Risposta::Si;
}

// tabellaLegami goes into the SQL text as given (the prefixed legami table or legami_generici),
// while the code is bound as a parameter. Each link row becomes one Etichetta, in query order.
std::vector<Etichetta> TEtichettatura::Carica(const std::string& tabellaLegami, const std::string& codice) {
    std::vector<Etichetta> r;
    if (!l_.Connesso()) return r;
    auto q = ApriQuery(*l_.db,
                       "select c.Descrizione as DesCar, v.Descrizione as DesVal, v.Codice from (" + tabellaLegami +
                           " l\ninner join " + l_.T("valori") + " v on v.Codice= l.CodValori)\ninner join " +
                           l_.T("caratt") + " c on v.Caratt=c.Codice\nwhere l.Codice = :Codice",
                       {Variant(codice)});
    for (q->First(); !q->Eof(); q->Next())
        r.push_back({VarToAnsi(q->GetFieldValue("DesCar")), VarToAnsi(q->GetFieldValue("DesVal")),
                     static_cast<std::int32_t>(VarToNum(q->GetFieldValue("Codice")).AsInteger())});
    return r;
}

std::vector<Etichetta> TEtichettatura::CaricaEtichetteCodice(const std::string& codice) {
    return Carica(l_.T("legami"), codice);
}

std::vector<Etichetta> TEtichettatura::CaricaEtichetteGenerici(const std::string& codice) {
    // Lists older than VersioneLegamiGenerici have no generic labels: an empty list, with no query
    // run.
    if (l_.versione < VersioneLegamiGenerici) return {};
    return Carica("legami_generici", codice);
}

bool TEtichettatura::InserisciEtichetta(const std::string& codice, std::int32_t valore, bool conMessaggio) {
    // An existing link is the one refusal that is no failure: found first, it stays silent.
    if (!conMessaggio && PrimoIntero(*l_.db,
                                     "select count(*) from " + l_.T("legami") +
                                         " where Codice = :Codice and Modello = '_' and CodValori = :CodVal",
                                     {Variant(codice), Variant(static_cast<int>(valore))})
                                 .value_or(0) > 0)
        return true;
    // The insert-select takes CodCaratt from the value's own row in valori, so the caller names
    // only the value; Modello is always '_'.
    return EseguiQuery(*l_.db,
                       "insert into " + l_.T("legami") + " (Codice, Modello, CodCaratt, CodValori)\n select :Codice, '_', "
                       "Caratt , Codice from " + l_.T("valori") + " where Codice = :CodVal",
                       {Variant(codice), Variant(static_cast<int>(valore))}, true);
}

// Values outside, codes inside: values {7,9} and codes {A,B} insert A-7, B-7, A-9, B-9.
// InserisciEtichetta is called without a message, so links that already exist are skipped
// silently.
bool TEtichettatura::EtichettaTutti(const std::vector<std::string>& codici, const std::vector<std::int32_t>& valori) {
    try {
        TransazioneConnessione t(*l_.db);
        for (std::int32_t v : valori)
            for (const std::string& c : codici)
                if (!InserisciEtichetta(c, v, false)) return false;
        t.Conferma();
        return true;
    } catch (const std::exception& e) {
        // A thrown error is shown here; callers only ever see false.
        Messaggio(e.what());
        return false;
    }
}

bool TEtichettatura::AggiungiValoreAiCodici(const NodoScelto& registro, const std::vector<std::string>& codici) {
    if (!l_.Connesso()) return false;
    // Only a registry value can be linked; a characteristic or group node is refused with a
    // message.
    if (registro.tipo != NodoValore) {
        Messaggio(TrForm("Nodo non selezionato correttamente"));
        return false;
    }
    return EtichettaTutti(codici, {registro.id});
}

void TEtichettatura::TrascinaCartella(const std::vector<std::int32_t>& valoriSulPercorso,
                                      const std::vector<std::string>& codici) {
    if (!l_.Connesso()) return;
    // The result is not passed on: the drop gets nothing back.
    EtichettaTutti(codici, valoriSulPercorso);
}

// Unlike the other labelling paths, there is no transaction: each code is written on its own, and
// legami_generici is never prefixed while valori is.
bool TEtichettatura::AggiungiGenerici(const NodoScelto& registro, const std::vector<std::string>& codici) {
    if (!l_.Connesso() || l_.versione < VersioneLegamiGenerici) return false;
    if (registro.tipo != NodoValore) {
        Messaggio(TrForm("Nodo non selezionato correttamente"));
        return false;
    }
    const int valore = static_cast<int>(registro.id);
    // A label the code already has is the one refusal that is no failure.
    const auto presente = [&](const std::string& c) {
        try {
            return PrimoIntero(*l_.db,
                               "select count(*) from legami_generici where Codice = :Codice and Modello = '_' and "
                               "CodValori = :CodVal",
                               {Variant(c), Variant(valore)})
                       .value_or(0) > 0;
        } catch (const EDatabaseError&) {
            return false;
        }
    };
    bool tutti = true;
    // Every code is tried whatever happened to the earlier ones. tutti falls only for a code whose
    // insert failed and that also lacks the label; for example, with codes {A,B}, if A's insert
    // fails but A already holds the value, the result stays true.
    for (const std::string& c : codici)
        if (!EseguiQuery(*l_.db,
                         "insert into legami_generici (Codice, Modello, CodCaratt, CodValori)\n select :Codice, '_', "
                         "Caratt , Codice from " + l_.T("valori") + " where Codice = :CodVal",
                         {Variant(c), Variant(valore)}, true) &&
            !presente(c))
            tutti = false;
    return tutti;
}

void TEtichettatura::Incolla(const std::vector<std::string>& codici) {
    // Nothing copied: nothing written and no message.
    if (!l_.Connesso() || copiate_.empty()) return;
    EtichettaTutti(codici, copiate_);
}

bool TEtichettatura::EliminaEtichette(const std::string& codiceAttuale, const std::vector<std::string>& codici,
                                      const std::vector<std::int32_t>& valori) {
    if (!l_.Connesso()) return false;
    // codiceAttuale is only checked for being non-empty; the delete itself uses codici.
    if (codiceAttuale.empty() || valori.empty() || codici.empty()) {
        Messaggio(TrForm("Nodi non selezionati correttamente"));
        return false;
    }
    if (!Conferma(TrForm("Elimino le etichette da tutti i codici selezionati. Confermi?"), TrForm("Attenzione")))
        return false;
    // Parameters follow the placeholders: every code, then every value. Codes {A,B} and value {5}
    // bind A, B, 5 to "Codice in (?,?) and CodValori in (?)", deleting each pairing.
    std::vector<Variant> par;
    for (const std::string& c : codici) par.emplace_back(c);
    for (std::int32_t v : valori) par.emplace_back(static_cast<int>(v));
    return EseguiQuery(*l_.db,
                       "delete from " + l_.T("legami") + " where Codice in (" + Segnaposti(codici.size()) +
                           ") and CodValori in (" + Segnaposti(valori.size()) + ")",
                       par, true);
}

bool TEtichettatura::CreaCiclo(std::int32_t k, const std::vector<std::int32_t>& valoriSulPercorso) {
    // Characteristics of the path's values; a value missing from valori adds nothing.
    std::set<std::int64_t> sulPercorso;
    for (std::int32_t v : valoriSulPercorso)
        if (auto c = PrimoIntero(*l_.db, "select Caratt from " + l_.T("valori") + " where Codice=:Codice",
                                 {Variant(static_cast<int>(v))}))
            sulPercorso.insert(*c);
    // Downward from k: the characteristics hung under k's values, and so on.
    std::set<std::int64_t> visti{k};
    // Breadth-first over ragni2: for characteristic c, each characteristic hung under one of c's
    // values is queued once, and visti keeps cyclic data from looping forever.
    std::deque<std::int64_t> da{k};
    while (!da.empty()) {
        const std::int64_t c = da.front();
        da.pop_front();
        // Tested when taken off the queue, so k itself on the path answers true at once. Example:
        // the path's values belong to characteristic 3, k is 5, and a value of 5 has 3 as
        // secondary, so the result is true.
        if (sulPercorso.count(c)) return true;
        auto q = ApriQuery(*l_.db,
                           "select distinct r.CodCaratt from " + l_.T("ragni2") + " r inner join " + l_.T("valori") +
                               " v on v.Codice = r.CodValore where v.Caratt = :Caratt",
                           {Variant(c)});
        for (q->First(); !q->Eof(); q->Next()) {
            const std::int64_t s = q->GetFieldValue("CodCaratt").AsInteger();
            if (visti.insert(s).second) da.push_back(s);
        }
    }
    return false;
}

bool TEtichettatura::AggiungiSecondaria(const NodoScelto& registro, const NodoScelto& albero,
                                        const std::vector<std::int32_t>& valoriSulPercorso) {
    if (!l_.Connesso()) return false;
    // The registry node may be a value or a characteristic, but not a group; the tree node must be
    // a value.
    if (!registro.Esiste() || !albero.Esiste() || registro.tipo == NodoGruppo || albero.tipo != NodoValore) {
        Messaggio(TrForm("Nodi non selezionati correttamente"));
        return false;
    }
    // k is the characteristic even when a registry value was chosen, because CarattDi maps it.
    const std::int32_t v = albero.id, k = CarattDi(registro);
    const std::string testoR = TestoCarattDi(registro);
    if (CreaCiclo(k, valoriSulPercorso)) {
        Messaggio(TrForm("Operazione non ammissibile"));
        return false;
    }
    // Older lists warn when k already hangs under another value; only the first such row is named
    // in the question.
    if (l_.versione < VersioneSenzaAvvisoSecondaria) {
        auto q = ApriQuery(*l_.db,
                           "select  c.Descrizione as DesCar , v.Descrizione as DesVal   from (" + l_.T("ragni2") +
                               " r2 \nleft join " + l_.T("valori") + " v on v.Codice = r2.CodValore) \nleft join " +
                               l_.T("caratt") + " c on c.Codice = v.Caratt \nwhere CodValore <> :CodValore and "
                               "CodCaratt=:CodCaratt",
                           {Variant(static_cast<int>(v)), Variant(static_cast<int>(k))});
        if (!q->isEmpty()) {
            const std::string testo =
                Riempi(TrMsg("\"%s\" è già secondaria di \"%s\" \"%s\". Questo può causare problemi, vuoi proseguire "
                             "lo stesso?"),
                       {testoR, VarToAnsi(q->GetFieldValue("DesCar")), VarToAnsi(q->GetFieldValue("DesVal"))});
            if (!Conferma(testo, TrMsg("Attenzione"))) return false;
        }
    }
    if (!Conferma(Riempi(TrForm("Aggiunta di %s come secondaria di %s. Confermi?"), {testoR, albero.testo}),
                  TrForm("Attenzione")))
        return false;
    // One secondary per value: the old one goes only when the new one is in.
    TransazioneConnessione t(*l_.db);
    // Either statement failing returns before t.Conferma, so the delete is never confirmed alone.
    if (!EseguiQuery(*l_.db, "delete from " + l_.T("ragni2") + " where CodValore = :V", {Variant(static_cast<int>(v))},
                     true))
        return false;
    if (!EseguiQuery(*l_.db, "insert into " + l_.T("ragni2") + " (CodValore, CodCaratt) values (:V, :K)",
                     {Variant(static_cast<int>(v)), Variant(static_cast<int>(k))}, true))
        return false;
    t.Conferma();
    return true;
}

bool TEtichettatura::EliminaSecondaria(const NodoScelto& s, const NodoScelto& antenato) {
    if (!l_.Connesso()) return false;
    // Only a leaf value can be removed; its own characteristic, read from valori, is the secondary
    // that goes.
    if (s.tipo != NodoValore || s.haFigli) {
        Messaggio(TrForm("Selezionare un nodo foglia"));
        return false;
    }
    // No value ancestor: false, with no message.
    if (antenato.tipo != NodoValore) return false;
    auto q = ApriQuery(*l_.db,
                       " select c.Codice, c.Descrizione from " + l_.T("valori") + " v \n inner join " + l_.T("caratt") +
                           " c on c.Codice = v.Caratt\n where v.Codice=:Codice",
                       {Variant(static_cast<int>(s.id))});
    if (q->isEmpty()) return false;
    const std::int64_t k = q->GetFieldValue("Codice").AsInteger();
    const std::string d = VarToAnsi(q->GetFieldValue("Descrizione"));
    // The query is released before the question and the delete run.
    q.reset();
    if (!Conferma(Riempi(TrForm("Elimino %s come secondaria di %s. Confermi?"), {d, antenato.testo}),
                  TrForm("Attenzione")))
        return false;
    // Both columns are matched, so only that characteristic's link under that ancestor goes.
    return EseguiQuery(*l_.db, "delete from " + l_.T("ragni2") + " where CodValore = :V and CodCaratt =:K",
                       {Variant(static_cast<int>(antenato.id)), Variant(k)}, true);
}

bool TEtichettatura::AggiungiFiltro(const NodoScelto& registro, const NodoScelto& albero) {
    if (!l_.Connesso()) return false;
    // Unlike a secondary, a filter hangs only on a leaf value, with no loop check and no
    // transaction: one insert into ragni.
    if (!registro.Esiste() || registro.tipo == NodoGruppo || albero.tipo != NodoValore || albero.haFigli) {
        Messaggio(TrForm("Nodi non selezionati correttamente"));
        return false;
    }
    if (!Conferma(Riempi(TrForm("Aggiunta di %s come filtro di %s. Confermi?"), {TestoCarattDi(registro), albero.testo}),
                  TrForm("Attenzione")))
        return false;
    return EseguiQuery(*l_.db, "insert into " + l_.T("ragni") + " (CodValore, CodCaratt) values (:V, :K)",
                       {Variant(static_cast<int>(albero.id)), Variant(static_cast<int>(CarattDi(registro)))}, true);
}

bool TEtichettatura::EliminaFiltro(const NodoScelto& filtro, const NodoScelto& albero) {
    if (!l_.Connesso()) return false;
    if (!filtro.Esiste() || albero.tipo != NodoValore) {
        Messaggio(TrForm("Nodi non selezionati correttamente"));
        return false;
    }
    if (!Conferma(Riempi(TrForm("Elimino %s come filtro di %s. Confermi?"), {TestoCarattDi(filtro), albero.testo}),
                  TrForm("Attenzione")))
        return false;
    // The filter node may be a value or a characteristic; CarattDi maps it, and only that row
    // under albero.id is deleted.
    return EseguiQuery(*l_.db, "delete from " + l_.T("ragni") + " where CodValore = :V and CodCaratt=:K",
                       {Variant(static_cast<int>(albero.id)), Variant(static_cast<int>(CarattDi(filtro)))}, true);
}

}  // namespace sorvi
