/*
 * Builds a tree of characteristics and their values from a list's database tables, counts the
 * codes under each value path, and exports the tree and its codes. Carica starts from the primary
 * characteristic, and RiempiNodo alternates between characteristic, values and further
 * characteristics, stopping at loops and at MaxProfondita. Conta walks the value paths, counts
 * codes with queries built by QueryCodici, appends each count to the node text and makes "key =
 * count" lines that ScriviCache writes to the cache file. ClassificazioneXls numbers the value
 * folders and gathers their codes, and ScriviWorkbookXls writes both lists as two sheets of an
 * xlsx that replaces the target file.
 */
#include "ui/editor/AlberoLinguette.h"

#include <xlsxwriter.h>

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "browser/filtroNew.h"
#include "foundation/FileListino.h"
#include "foundation/Host.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"
#include "platform/FileAtomico.h"
#include "ui/editor/ContainerRecente.h"

namespace sorvi {

namespace {

// Linear search; the paths and characteristic lists passed here are at most a tree's depth long.
bool Contiene(const std::vector<std::int32_t>& v, std::int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The value nodes among nodi, with characteristic nodes replaced by their
// values: the folders as numbered by the export.
void ValoriPiatti(const std::vector<NodoAlbero>& nodi, std::vector<const NodoAlbero*>& out) {
    // Characteristic nodes are dropped but their children are walked, so values under
    // characteristics at any depth come out as one list in tree order.
    for (const NodoAlbero& n : nodi) {
        if (n.tipo == NodoValore)
            out.push_back(&n);
        else
            ValoriPiatti(n.figli, out);
    }
}

// The field n (from 1) of a ";" line; the last field wanted takes the rest
// of the line, so that a ";" inside a description is kept.
std::string Campo(const std::string& riga, int n, bool resto) {
    // Skips n - 1 semicolons. For "01;Viti;M4", n 2 gives "Viti;M4" with resto and "Viti" without
    // it. A line with fewer separators than n - 1 gives an empty field.
    std::size_t da = 0;
    for (int i = 1; i < n && da != std::string::npos; ++i) {
        da = riga.find(';', da);
        if (da != std::string::npos) ++da;
    }
    if (da == std::string::npos) return {};
    const std::size_t a = resto ? std::string::npos : riga.find(';', da);
    return Trim(riga.substr(da, a == std::string::npos ? std::string::npos : a - da));
}

std::string DueCifre(int n) {
    char buf[16];
    // "%.2d" pads to at least two digits: 3 gives "03", 12 gives "12", 123 gives "123".
    std::snprintf(buf, sizeof buf, "%.2d", n);
    return buf;
}

}  // namespace

std::string MarcaNascosta(const std::string& testo) {
    std::string t = testo;
    // The text from the first ESC character on is dropped, along with one space right before it,
    // and then FlagNascosta is appended.
    if (const std::size_t p = t.find('\x1b'); p != std::string::npos) {
        t.resize(p);
        if (!t.empty() && t.back() == ' ') t.pop_back();
    }
    return t + FlagNascosta;
}

int EvidenziaNascoste(std::vector<NodoAlbero>& nodi, editor::IContainerRecente& container) {
    int marcati = 0;
    for (NodoAlbero& n : nodi) {
        // The node's displayed text is what gets tested. Children are walked whether or not the
        // node was marked, and the result is the total marked at all depths.
        if (container.IsLinguettaNascosta(n.testo)) {
            n.testo = MarcaNascosta(n.testo);
            ++marcati;
        }
        marcati += EvidenziaNascoste(n.figli, container);
    }
    return marcati;
}

std::string TAlberoLinguette::Testo(std::int32_t id, const std::string& descrizione) const {
    // With mettiCodici, id 12 and "Viti" give "12 Viti".
    return o_.mettiCodici ? IntToAnsi(id) + " " + descrizione : descrizione;
}

std::vector<NodoAlbero> TAlberoLinguette::Carica() {
    // Answers an empty tree when not connected or when the primary characteristic is missing. The
    // message names the aux database when prefisso is not empty.
    if (!l_.Connesso()) return {};
    auto q = LeggiQuery(*l_.db, "select Codice, Descrizione from " + l_.T("caratt") + " where Codice =" +
                                   IntToAnsi(l_.idPrimaria));
    if (q->isEmpty()) {
        Messaggio(l_.prefisso.empty() ? "Errore nella configurazione. IdPrimaria non settata"
                                      : "Errore nella configurazione. IdPrimaria DB Aux non settata");
        return {};
    }
    const auto k = static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger());
    const std::string des = q->GetFieldValue("Descrizione").AsString();
    // The query is released before RiempiNodo opens its own queries.
    q.reset();
    std::vector<NodoAlbero> radici;
    // With mettiCaratt, the single root is the primary characteristic with its values below it;
    // without it, those values are the roots.
    if (o_.mettiCaratt) {
        NodoAlbero c{NodoCaratt, k, des, Testo(k, des), {}};
        c.figli = RiempiNodo(NodoCaratt, k, {}, {});
        radici.push_back(std::move(c));
    } else {
        radici = RiempiNodo(NodoCaratt, k, {}, {});
    }
    return radici;
}

std::vector<NodoAlbero> TAlberoLinguette::RiempiNodo(int tipo, std::int32_t id, const std::vector<std::int32_t>& percorso,
                                                     const std::vector<std::int32_t>& caratt) {
    std::vector<NodoAlbero> figli;
    if (!l_.Connesso()) return figli;
    if (tipo == NodoCaratt) {
        // caratt holds the characteristics on the way down and percorso the values. Recursion
        // stops at a characteristic already above, which is a loop, or once the path holds
        // MaxProfondita values.
        if (Contiene(caratt, id) || static_cast<int>(percorso.size()) >= MaxProfondita) return figli;
        std::vector<std::int32_t> sopraCaratt = caratt;
        sopraCaratt.push_back(id);
        struct Riga {
            std::int32_t id;
            std::string des;
        };
        std::vector<Riga> righe;
        {
            auto q = LeggiQuery(*l_.db, "select Codice, Descrizione  from " + l_.T("valori") + " where Caratt=" +
                                           IntToAnsi(id) + " order by Ordine");
            for (q->First(); !q->Eof(); q->Next())
                righe.push_back({static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger()),
                                 q->GetFieldValue("Descrizione").AsString()});
        }
        for (Riga& r : righe) {
            // A value already on the path is skipped, so no value appears twice along one branch.
            if (Contiene(percorso, r.id)) continue;
            NodoAlbero v{NodoValore, r.id, r.des, Testo(r.id, r.des), {}};
            std::vector<std::int32_t> sotto = percorso;
            sotto.push_back(r.id);
            v.figli = RiempiNodo(NodoValore, r.id, sotto, sopraCaratt);
            figli.push_back(std::move(v));
        }
        return figli;
    }
    // A value: its further characteristics, never its own.
    struct Riga {
        std::int32_t id;
        std::string des;
    };
    std::vector<Riga> righe;
    {
        const std::string P = l_.prefisso;
        auto q = LeggiQuery(*l_.db, "select c.Codice, c.Descrizione from (" + P + "ragni2 r " + " inner join " + P +
                                       "caratt c on c.Codice = r.CodCaratt) " + " inner join " + P +
                                       "valori v on r.CodValore = v.Codice " + " where r.CodValore=" + IntToAnsi(id) +
                                       " and v.Caratt<> c.Codice");
        for (q->First(); !q->Eof(); q->Next())
            righe.push_back({static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger()),
                             q->GetFieldValue("Descrizione").AsString()});
    }
    for (Riga& r : righe) {
        if (Contiene(caratt, r.id)) continue;  // a loop back to a characteristic above
        // The characteristic's values are loaded with the same path. Without mettiCaratt they are
        // spliced directly under the value, with no characteristic node between.
        std::vector<NodoAlbero> valori = RiempiNodo(NodoCaratt, r.id, percorso, caratt);
        if (o_.mettiCaratt) {
            figli.push_back(NodoAlbero{NodoCaratt, r.id, r.des, Testo(r.id, r.des), std::move(valori)});
        } else {
            for (NodoAlbero& v : valori) figli.push_back(std::move(v));
        }
    }
    return figli;
}

std::vector<NodoAlbero> TAlberoLinguette::CaricaFiltri(std::int32_t valore) {
    std::vector<NodoAlbero> albero;
    if (!l_.Connesso()) return albero;
    const std::string P = l_.prefisso;
    auto q = LeggiQuery(*l_.db, "select c.Codice as CodCar, c.Descrizione as DesCar, v.Codice as CodVal, "
                               "v.Descrizione as DesVal from ((" + P + "ragni r \n inner join " + P +
                                   "caratt c on c.Codice = r.CodCaratt)\n inner join " + P +
                                   "valori v on v.Caratt = r.CodCaratt)\nwhere r.CodValore=" + IntToAnsi(valore) +
                                   "\norder by c.Codice, v.Ordine");
    // Rows come ordered by characteristic and then by value order, and a new characteristic node
    // opens each time CodCar changes. The empty check makes the first row open one even if CodCar
    // were -1. Node texts are bare descriptions, never Testo with ids.
    std::int64_t prec = -1;
    for (q->First(); !q->Eof(); q->Next()) {
        const std::int64_t car = q->GetFieldValue("CodCar").AsInteger();
        if (car != prec || albero.empty()) {
            const std::string des = q->GetFieldValue("DesCar").AsString();
            albero.push_back({NodoCaratt, static_cast<std::int32_t>(car), des, des, {}});
            prec = car;
        }
        const std::string des = q->GetFieldValue("DesVal").AsString();
        albero.back().figli.push_back(
            {NodoValore, static_cast<std::int32_t>(q->GetFieldValue("CodVal").AsInteger()), des, des, {}});
    }
    return albero;
}

std::string TAlberoLinguette::QueryCodici(const std::string& select, const std::vector<std::int32_t>& percorso) const {
    const std::string P = l_.prefisso;
    // percorso must not be empty, which both callers check. Its last id is the value the codes
    // belong to (llower), and each earlier id adds an inner join on legami requiring the same code
    // under that value. {4, 9} gives llower.CodValori = 9 joined with l4.CodValori = 4, plus one
    // "(" per join for the nesting.
    const std::int32_t v = percorso.back();
    std::string parentesi, join;
    for (auto it = percorso.rbegin() + 1; it != percorso.rend(); ++it) {
        const std::string x = IntToAnsi(*it);
        join += " inner  join " + P + "legami l" + x + " on (llower.Codice=l" + x + ".Codice and l" + x +
                ".CodValori = " + x + "))\n";
        parentesi += "(";
    }
    return select + "\n from (" + parentesi + " " + P + "legami llower \n" + join +
           " inner  join composti c on llower.Codice = c.Codice) \n where llower.CodValori = " + IntToAnsi(v);
}

int TAlberoLinguette::ContaCodiciLinguetta(const std::vector<std::int32_t>& percorso) {
    if (!l_.Connesso() || percorso.empty()) return 0;
    // A missing result counts as 0.
    return static_cast<int>(PrimoIntero(*l_.db, QueryCodici("select count(c.Codice)", percorso)).value_or(0));
}

void TAlberoLinguette::Conta(std::vector<NodoAlbero>& nodi, std::vector<std::int32_t>& percorso,
                             std::vector<std::string>& righe) {
    for (NodoAlbero& n : nodi) {
        // Only value nodes extend the path; characteristic nodes pass their children through at
        // the same path.
        if (n.tipo != NodoValore) {
            Conta(n.figli, percorso, righe);
            continue;
        }
        percorso.push_back(n.id);
        const int conteggio = ContaCodiciLinguetta(percorso);
        // The count is appended to the displayed text, e.g. "Viti -> 7". Children are counted only
        // when it is above 0, since a deeper path only adds joins and so can only match fewer
        // codes.
        n.testo += " -> " + IntToAnsi(conteggio);
        if (conteggio > 0) {
            // The key as the tab tree's loader looks it up.
            righe.push_back(TGestore::ChiaveListaId(percorso) + " = " + IntToAnsi(conteggio));
            Conta(n.figli, percorso, righe);
        }
        // Restores the path for the next sibling.
        percorso.pop_back();
    }
}

std::vector<std::string> TAlberoLinguette::ContaCodiciCartelle(std::vector<NodoAlbero>& nodi) {
    std::vector<std::string> righe;
    std::vector<std::int32_t> percorso;
    Conta(nodi, percorso, righe);
    return righe;
}

std::string TAlberoLinguette::ScriviCache(std::vector<NodoAlbero>& nodi) {
    const std::vector<std::string> righe = ContaCodiciCartelle(nodi);
    // The counting, and the change to node texts, happens even when no cache file is set; then the
    // function answers an empty name. Lines are converted to ANSI and ended with CRLF.
    if (l_.fileCache.empty()) return {};
    std::string testo;
    for (const std::string& r : righe) testo += Utf8ToAnsi(r) + "\r\n";
    SostituisciFile(l_.fileCache, testo);
    return l_.fileCache;
}

int TAlberoLinguette::CodiciNodoXls(std::vector<RigaArticoloXls>& codici, const std::vector<std::int32_t>& percorso,
                                    const std::string& numero) {
    if (!l_.Connesso() || percorso.empty()) return 0;
    auto q = LeggiQuery(*l_.db, QueryCodici("select c.Codice, c.DescrEstesa ", percorso));
    int n = 0;
    // Each code is tagged with numero, its folder's number, and n counts the rows added.
    for (q->First(); !q->Eof(); q->Next(), ++n)
        codici.push_back({numero, q->GetFieldValue("Codice").AsString(), q->GetFieldValue("DescrEstesa").AsString()});
    return n;
}

bool TAlberoLinguette::ClassificazioneXls(std::vector<std::string>& cartelle, std::vector<RigaArticoloXls>& codici,
                                          const std::vector<NodoAlbero>& nodi, const std::string& prefisso,
                                          const std::vector<std::int32_t>& percorso) {
    std::vector<const NodoAlbero*> valori;
    ValoriPiatti(nodi, valori);
    bool qualcuno = false;
    // contatore advances only for folders that turn out to have codes, so the numbers have no
    // gaps: if the first value is empty, the second gets "01". Numbers nest, so "02" has children
    // "0201", "0202". A value with no values below takes its own codes; any other value counts
    // only if something below it has codes. Its "numero;text" line follows its subfolders' lines.
    int contatore = 1;
    for (const NodoAlbero* n : valori) {
        const std::string numero = prefisso + DueCifre(contatore);
        std::vector<std::int32_t> sotto = percorso;
        sotto.push_back(n->id);
        std::vector<const NodoAlbero*> figli;
        ValoriPiatti(n->figli, figli);
        const bool conCodici = figli.empty() ? CodiciNodoXls(codici, sotto, numero) > 0
                                             : ClassificazioneXls(cartelle, codici, n->figli, numero, sotto);
        if (!conCodici) continue;
        qualcuno = true;
        cartelle.push_back(numero + ";" + n->testo);
        ++contatore;
    }
    return qualcuno;
}

// ---- Workbook ------------------------------------------------------------------------

void OrdinaCollazione(std::vector<std::string>& testi, const std::string& locale) {
    // An empty locale uses the default QLocale. The comparison ignores case, and stable_sort keeps
    // the given order of lines that compare equal.
    QCollator c(locale.empty() ? QLocale() : QLocale(QString::fromStdString(locale)));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(testi.begin(), testi.end(), [&](const std::string& a, const std::string& b) {
        return c.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
}

std::string NomeWorkbookXls(const std::string& scelto) {
    // The extension is compared in lower case: "a.XLSX" is kept, and "a.xls" becomes "a.xls.xlsx".
    const std::string ext = Minuscolo(std::filesystem::path(scelto).extension().string());
    return ext == ".xlsx" ? scelto : scelto + ".xlsx";
}

namespace {

// A workbook under construction, closed at the end.
class Workbook {
public:
    explicit Workbook(const std::string& file) : wb_(workbook_new(file.c_str())) {
        if (!wb_) throw std::runtime_error("Impossibile creare " + file);
    }
    // Closes the workbook if Chiudi was not reached, for example after a throw while writing.
    ~Workbook() {
        if (wb_) workbook_close(wb_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* Foglio(const char* nome) {
        lxw_worksheet* ws = workbook_add_worksheet(wb_, nome);
        if (!ws) throw std::runtime_error(std::string("Impossibile creare il foglio ") + nome);
        return ws;
    }
    static void Cella(lxw_worksheet* ws, int riga, int col, const std::string& testo) {
        const lxw_error e = worksheet_write_string(ws, static_cast<lxw_row_t>(riga), static_cast<lxw_col_t>(col),
                                                   testo.c_str(), nullptr);
        if (e != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(e));
    }
    // Writes the file out; throws when it could not be written.
    void Chiudi() {
        const lxw_error e = workbook_close(wb_);
        // wb_ is cleared before any throw, so the destructor does not close the workbook a second
        // time.
        wb_ = nullptr;
        if (e != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(e));
    }

private:
    lxw_workbook* wb_;
};

}  // namespace

void ScriviWorkbookXls(const std::string& file, std::vector<std::string> cartelle,
                       const std::vector<RigaArticoloXls>& codici) {
    // cartelle is taken by value, so the sort works on the caller's copy.
    OrdinaCollazione(cartelle);
    // The workbook is written under a temporary name and replaces the file only once whole.
    SostituzioneFile sostituzione(file);
    {
        // The workbook lives in an inner scope, so it is closed before Conferma. A throw from any
        // cell, sheet or Chiudi skips Conferma.
        Workbook wb(sostituzione.Temporaneo());
        lxw_worksheet* cl = wb.Foglio("Classificazione");
        Workbook::Cella(cl, 0, 0, "Codice");
        Workbook::Cella(cl, 0, 1, "Descrizione");
        int r = 1;
        for (const std::string& riga : cartelle) {
            // Each folder line is split into its number (column A) and the rest of the line
            // (column B). Row 0 holds the headers.
            Workbook::Cella(cl, r, 0, Campo(riga, 1, false));
            Workbook::Cella(cl, r++, 1, Campo(riga, 2, true));
        }
        lxw_worksheet* ar = wb.Foglio("Articoli");
        Workbook::Cella(ar, 0, 0, "Codice");
        Workbook::Cella(ar, 0, 1, "Descrizione");
        Workbook::Cella(ar, 0, 2, "Classificazione");
        r = 1;
        for (const RigaArticoloXls& a : codici) {
            // Code, description and folder number are trimmed; each article's third column links
            // it to a number on the Classificazione sheet.
            Workbook::Cella(ar, r, 0, Trim(a.codice));
            Workbook::Cella(ar, r, 1, Trim(a.descrizione));
            Workbook::Cella(ar, r++, 2, Trim(a.numero));
        }
        wb.Chiudi();
    }
    sostituzione.Conferma();
}

}  // namespace sorvi
