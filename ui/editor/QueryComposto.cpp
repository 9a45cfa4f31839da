/*
 * Builds the SQL text of the codes list and of the compound record from the list's table version,
 * and plans the updates that write an edited record back. Columns a version lacks are selected
 * under the same name as null, zero or empty, so readers find the same names in every version.
 * Pianifica depends on the column order of TestoDatiComposto: it splits table groups at Azioni and
 * CodProduttore, skips the first column, and skips every name starting "Codice". Search text and
 * codes enter only as bound parameters; version-chosen fragments, numeric ids and the prefix are
 * pasted in.
 */
#include "ui/editor/QueryComposto.h"

#include "foundation/LimiteCodice.h"
#include "foundation/OrdineCodici.h"
#include "foundation/StrutturaListino.h"
#include "foundation/Utility.h"

namespace sorvi::editor {

// The braces fill GatesVersione in declaration order, so each comparison must stay in the position
// of its field.
GatesVersione GatesPerVersione(int v) {
    return {v >= VersioneDataCreazione, v >= VersioneGenerico,       v >= VersioneImmagini,
            v >= VersioneRadInfcomp,    v >= VersioneAttributo,      v >= VersioneLegamiGenerici};
}

std::string TestoDatiComposto(int v) {
    std::string s = "select c.Codice, c.DescrEstesa, c.Filtro, c.FiltroModalita, c.BitMap, c.CmpBlob, c.FiltroP4 \n";
    s += v < VersioneAttributo ? ", null as Attributo \n" : ", c.Attributo \n";
    s += v < VersioneDataCreazione ? ", null as DataCreazione \n" : ", c.DataCreazione \n";
    s += v < VersioneTipoBitMap ? ", null as TipoBitMap \n" : ", c.TipoBitMap \n";
    s += v >= VersioneGenerico ? ", c.Generico \n" : ", 0 as Generico \n";
    s += ",ic.Azioni, ic.Connessioni, ic.Codice as CodiceComp \n";
    if (v >= VersioneRadInfcomp) s += ",ic.rad_misure, ic.rad_def1, ic.rad_def2, ic.rad_def3 \n";
    s += ", i.CodProduttore, i.XReale ,i.YReale,i.ZReale,i.Prezzo,i.CodLavorazione,i.XLav,i.YLav,i.ZLav\n";
    s += ", i.FileSat,i.Nota,i.SchedaTecnica,i.TipoSchedaTecnica,i.Foto,i.TipoFoto,i.User1,i.User2,i.User3,i.User4,i.User5\n";
    s += ", i.Descr1,i.Descr2,i.Descr3,i.Descr4,i.Descr5,i.Descr6,i.Descr7,i.Descr8,i.Descr9,i.Descr10\n";
    s += ", i.Codice as CodiceAus \n";
    s += "from (composti c \n";
    s += "left join infaus i on i.Codice = c.Codice ) \n";
    s += "left join infcomp ic on ic.Codice = c.Codice \n";
    s += "where c.Codice=:Codice ";
    return s;
}

std::string TestoCodiciLinguetta(const std::vector<std::int32_t>& percorso, int v, const std::string& P) {
    if (percorso.empty()) return {};
    const std::int32_t V = percorso.back();
    std::string join, parentesi;
    // Every value above the tab must label the code too.
    for (std::size_t i = percorso.size() - 1; i-- > 0;) {
        const std::string X = std::to_string(percorso[i]);
        join += " inner join " + P + "legami l" + X + " on (llower.Codice=l" + X + ".Codice and l" + X +
                ".CodValori = " + X + "))\n";
        parentesi += "(";
    }
    std::string s = "select c.Codice, c.DescrEstesa";
    s += v < VersioneAttributo ? ", '' as Attributo \n" : ", c.Attributo \n";
    s += " from (" + parentesi + " " + P + "legami llower \n" + join;
    s += " inner join composti c on llower.Codice = c.Codice) \n";
    const ChiaveOrdinamento k = ChiaveOrdineCodici(percorso, v);
    s += " left join " + P + "OrdineCodici oc on (oc.Codice = llower.Codice and " + CondizioneOrdineCodici(k, "oc") +
         ")\n";
    // llower holds the labels of the tab's own value. With {5, 9, 12} that is CodValori = 12, and
    // the inner joins keep only codes that also carry 9 and 5. The left join keeps codes that have
    // no OrdineCodici row, with a null Ordine.
    s += " where llower.CodValori = " + std::to_string(V) + "\n order by oc.Ordine, c.Codice";
    return s;
}

Istruzione IstruzioneRicerca(const Ricerca& r, int v) {
    // In like mode, " a*b " trims to "a%b" and is used as is, while "ab" becomes "%ab%". The star
    // replacement also runs in equal mode.
    std::string valore = Trim(r.testo);
    for (char& ch : valore)
        if (ch == '*') ch = '%';
    if (!r.uguale && valore.find('%') == std::string::npos) valore = "%" + valore + "%";
    // Archetipo, the last case, searches c.CmpBlob. Azioni searches infcomp through the alias i.
    const char* colonna = r.campo == CampoRicerca::Codice        ? "c.Codice"
                          : r.campo == CampoRicerca::Descrizione ? "c.DescrEstesa"
                          : r.campo == CampoRicerca::Filtro      ? "c.Filtro"
                          : r.campo == CampoRicerca::Azioni      ? "i.Azioni"
                                                                 : "c.CmpBlob";
    Istruzione ist;
    ist.sql = "select c.Codice, c.DescrEstesa  \n";
    // A version up to 10 selects an empty Attributo, so the list always gets its three columns.
    ist.sql += v <= 10 ? ", '' as Attributo \n" : ", c.Attributo \n";
    ist.sql += "from composti c LEFT JOIN infcomp i ON c.Codice=i.Codice where \n";
    // With negata the whole comparison is negated, as in "not c.Codice like :Valore".
    if (r.negata) ist.sql += " not \n";
    // On SQL Server the comparison is forced to a case-insensitive collation.
    const std::string collazione = r.sqlServer ? " COLLATE Latin1_General_CI_AS " : "";
    ist.sql += std::string(colonna) + collazione + (r.uguale ? " = :Valore\n" : " like :Valore\n");
    ist.sql += "order by " + std::string(colonna);
    ist.parametri.push_back({"Valore", Variant(valore), ftString});
    return ist;
}

std::string TestoCodiciInvisibili(const std::string& P, int idPrimaria) {
    // The left join matches only labels of the primary characteristic. A code with none gets a
    // null l.Codice and is kept; codes with such a label are dropped, so no code repeats.
    return "select c.Codice, c.DescrEstesa from composti c \n left join " + P +
           "legami l on (l.Codice = c.Codice and l.CodCaratt=" + std::to_string(idPrimaria) +
           ")\n  where l.Codice is NULL order by c.Codice";
}

std::vector<Istruzione> TPianoScrittura::Pianifica(const std::vector<ColonnaRecord>& colonne,
                                                   const std::string& codice, int versione) {
    std::vector<Istruzione> piano;
    if (codice.empty()) return piano;
    std::string tipoScheda;
    // Read before the loop because, in the compound-data order, TipoSchedaTecnica comes after
    // SchedaTecnica, and the type of SchedaTecnica depends on it.
    for (const ColonnaRecord& c : colonne)
        if (c.nome == "TipoSchedaTecnica") tipoScheda = Trim(c.valore.AsString());
    Istruzione corrente{"update composti set ", {}};
    // Emits the running update only when it holds a column. Each group's statement gets its own
    // :Codice parameter.
    auto chiudi = [&] {
        if (corrente.parametri.empty()) return;
        corrente.sql += " where Codice = :Codice";
        corrente.parametri.push_back({"Codice", Variant(codice), ftString});
        piano.push_back(std::move(corrente));
    };
    // Starts at 1 because column 0 is c.Codice.
    for (std::size_t i = 1; i < colonne.size(); ++i) {
        const ColonnaRecord& c = colonne[i];
        if (c.nome.rfind("Codice", 0) == 0) continue;
        // The group switch comes before the changed test, so an untouched Azioni or CodProduttore
        // still opens its group; otherwise later columns would land in the previous table's
        // update. Example: changing DescrEstesa and Prezzo gives "update composti set DescrEstesa=
        // :DescrEstesa where Codice = :Codice" plus an infaus update for Prezzo, and no infcomp
        // statement.
        if (c.nome == "Azioni" || c.nome == "CodProduttore") {
            chiudi();
            corrente = {c.nome == "Azioni" ? "update infcomp set " : "update infaus set ", {}};
        }
        // A cell the user emptied is written as Null; an untouched one not at all.
        if (!c.cambiata) continue;
        // Below VersioneGenerico the column is the constant "0 as Generico", with no table column
        // behind it.
        if (c.nome == "Generico" && versione < VersioneGenerico) continue;
        corrente.sql += (corrente.parametri.empty() ? "" : ",") + c.nome + "= :" + c.nome;
        TFieldType tipo = c.tipo;
        // "lnk" is matched in any case, so "LNK" also sends ftFmtMemo.
        if (c.nome == "SchedaTecnica") tipo = Minuscolo(tipoScheda) == "lnk" ? ftFmtMemo : ftBlob;
        corrente.parametri.push_back({c.nome, c.valore, tipo});
    }
    chiudi();
    return piano;
}

bool CodiceValido(const std::string& codice) {
    return !codice.empty() && codice.find_first_of("\"*,:<>?\\") == std::string::npos && CodiceEntroLimite(codice);
}

}  // namespace sorvi::editor
