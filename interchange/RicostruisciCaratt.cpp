/*
 * Rebuilds the list's characteristics tree from the section lines of a text file.
 * SistemaPriSecOrdNew drops the prepared statements, opens one transaction on the connection and
 * runs Ricostruisci, which empties the tree's tables and refills them: values with their
 * characteristics and groups through Valore, then the links, the primary index and the attributes.
 * Only a run that throws nothing reaches SalvaTransazione. Every statement goes through Esegui, so
 * a database failure becomes an exception with its reason.
 */
#include "interchange/RicostruisciCaratt.h"
#include "platform/Testo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <functional>
#include <memory>

#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "interchange/EsportaTesto.h"
#include "interchange/LogImportazione.h"
#include "interchange/TransazioniRighe.h"

namespace sorvi {

namespace {

// The table version from which attributi is emptied as well.
constexpr int VersioneAttributi = 11;

// The ten translations of field 4 of a line; empty ones become Null.
std::vector<Variant> Traduzioni(const std::string& riga) {
    // Field 4 holds up to ten comma-separated translations; exactly ten Variants come back,
    // matching the ten Descr placeholders.
    const std::string campo = CampoPipe(riga, 4);
    std::vector<Variant> r;
    for (int n = 1; n <= 10; ++n) {
        const std::string t = DecodificaVirgole(EstraiCampo(",", campo, n));
        r.push_back(t.empty() ? Variant() : Variant(t));
    }
    return r;
}

std::string ColonneDescr(const char* prefisso) {
    std::string r;
    // Example fragment: ", Descr1\n, Descr2\n" and so on up to Descr10, with prefisso "" as used
    // here.
    for (int n = 1; n <= 10; ++n) r += std::string(", ") + prefisso + "Descr" + std::to_string(n) + "\n";
    return r;
}

bool Esiste(TDMMain& dm, const std::string& sql, const std::vector<Variant>& parametri) {
    std::unique_ptr<TBraskQuery2> q;
    return dm.preparaQueryDaLiberare(sql, parametri, q);
}

// Runs sql with its parameters bound in order, without a message; a failure
// throws with the statement's first words and the database's reason.
void Esegui(TDMMain& dm, const std::string& sql, const std::vector<Variant>& parametri = {}) {
    auto q = dm.GetQuery();
    if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
    q->SQL()->SetText(sql);
    for (std::size_t i = 0; i < parametri.size(); ++i) q->SetParam(static_cast<int>(i), parametri[i]);
    std::string errore;
    if (!q->EseguiSQL(false, &errore))
        throw EDatabaseError(IstruzioneNonEseguita(Trim(sql.substr(0, sql.find('('))), errore));
}

// The ";"-parts 2, 3 ... of testo cut at sep, up to the first empty one.
std::vector<std::string> PartiSeguenti(std::string_view sep, const std::string& testo) {
    std::vector<std::string> r;
    for (int n = 2;; ++n) {
        std::string p = EstraiCampo(sep, testo, n);
        // Stops at the first empty part: "x;a;;b" yields only "a".
        if (p.empty()) break;
        r.push_back(std::move(p));
    }
    return r;
}

void InserisciRagni(TDMMain& dm, const std::vector<std::string>& val) {
    for (const auto& riga : val) {
        int v = 0;
        // A value line: field 1 is the value's code, field 2 a ";"-list whose parts from the
        // second are characteristic codes; numbers that do not parse are skipped.
        if (!LeggiIntero(CampoPipe(riga, 1), v)) continue;
        for (const auto& figlio : PartiSeguenti(";", CampoPipe(riga, 2))) {
            int c = 0;
            if (!LeggiIntero(figlio, c)) continue;
            // The existence check keeps a pair repeated in the file from going in twice.
            if (!Esiste(dm, "select * from ragni  where CodValore = ? and CodCaratt = ?", {v, c}))
                Esegui(dm, "insert into ragni values (?, ?)", {v, c});
        }
    }
}

void InserisciRagni2EPrimaria(TDMMain& dm, const std::vector<std::string>& car) {
    for (const auto& riga : car) {
        const std::string p = EstraiCampo(";", CampoPipe(riga, 2), 2);
        int c = 0;
        if (p.empty() || !LeggiIntero(CampoPipe(riga, 1), c)) continue;
        // Part 2 of field 2 of a characteristic line: "P" makes it the primary one, a later P line
        // overwriting an earlier; "S" followed by codes, such as "S12S15", links values 12 and 15
        // to it in ragni2.
        if (p[0] == 'P') {
            Esegui(dm, "update opzioni set IdxPrimaria = ?", {c});
        } else if (p[0] == 'S') {
            for (const auto& valore : PartiSeguenti("S", p)) {
                int vv = 0;
                if (!LeggiIntero(valore, vv)) continue;
                if (!Esiste(dm, "select * from ragni2 where CodValore = ? and CodCaratt = ?", {vv, c}))
                    Esegui(dm, "insert into ragni2 values (?, ?)", {vv, c});
            }
        }
    }
}

// The attribute columns a file may name, as the table spells them.
const std::array<const char*, 20> kColonneAttributi = {
    "Codice", "Descrizione", "Descr1", "Descr2", "Descr3", "Descr4", "Descr5", "Descr6", "Descr7", "Descr8",
    "Descr9", "Descr10", "FontName", "FontSize", "FontColor", "FontBold", "FontItalic", "FontUnderline",
    "FontStrike", "BackgroundColor"};

std::string ColonnaAttributo(const std::string& nome) {
    const auto uguale = [&](const char* c) {
        const std::string_view s(c);
        // Case is ignored and the table's own spelling is returned, so only names in
        // kColonneAttributi enter the statement text.
        return s.size() == nome.size() && std::equal(s.begin(), s.end(), nome.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    const auto it = std::find_if(kColonneAttributi.begin(), kColonneAttributi.end(), uguale);
    return it == kColonneAttributi.end() ? std::string() : std::string(*it);
}

Variant ValoreAttributo(const std::string& colonna, const std::string& valore) {
    // The prefix test also takes "Descrizione" as text.
    if (colonna == "Codice" || colonna.rfind("Descr", 0) == 0 || colonna == "FontName") return valore;
    if (colonna == "FontBold" || colonna == "FontItalic" || colonna == "FontUnderline" || colonna == "FontStrike") {
        std::string b = valore;
        std::transform(b.begin(), b.end(), b.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // Only "true" in any case is true; any other text, "1" included, is false.
        return b == "true";
    }
    return AnsiToInt(valore);
}

// One attribute line in; a line that cannot go in throws with the reason.
void InserisciAttributo(TDMMain& dm, const std::string& riga) {
    std::string colonne, segnaposto;
    std::vector<Variant> valori;
    for (const auto& coppia : DividiCampi("|", riga)) {
        // Pairs are "name;value" split by "|"; an empty pair ends the line and later pairs are
        // ignored.
        if (coppia.empty()) break;
        const std::string nome = EstraiCampo(";", coppia, 1);
        const std::string colonna = ColonnaAttributo(nome);
        if (colonna.empty()) throw EDatabaseError("colonna sconosciuta " + nome);
        colonne += (colonne.empty() ? "" : ", ") + colonna;
        segnaposto += (segnaposto.empty() ? "?" : ", ?");
        valori.push_back(ValoreAttributo(colonna, EstraiCampo(";", coppia, 2)));
    }
    // Example: "Codice;5|FontBold;True" gives insert into attributi (Codice, FontBold) values (?,
    // ?) with "5" and true.
    if (!valori.empty()) Esegui(dm, "insert into attributi (" + colonne + ") values (" + segnaposto + ")", valori);
}

// AggVal, telling in senza the characteristic of a line passed over because
// the section has no line of it.
bool Valore(TDMMain& dm, const std::string& rigaVal, const std::vector<std::string>& grp,
            const std::vector<std::string>& car, int idLingua, int& ordine, std::string& senza) {
    const std::string vTesto = CampoPipe(rigaVal, 1);
    const std::string cTesto = EstraiCampo(";", CampoPipe(rigaVal, 2), 1);
    // Field 1 is the value's code, the first ";"-part of field 2 its characteristic's.
    if (vTesto.empty() || cTesto.empty()) return false;
    const std::string rigaCar = TrovaRigaChiave(car, cTesto);
    // senza is set only when the line is missing; a line present without a description returns
    // false silently.
    if (rigaCar.empty()) senza = cTesto;
    std::string dc = CampoPipe(rigaCar, 3);
    if (rigaCar.empty() || dc.empty()) return false;
    dc = DescrizioneInLingua(dc, idLingua, 0);
    int c = 0, g = 0, v = 0;
    if (!LeggiIntero(cTesto, c)) return false;
    const std::string gTesto = EstraiCampo(";", CampoPipe(rigaCar, 2), 1);
    const std::string dg = CampoPipe(TrovaRigaChiave(grp, gTesto), 2);
    if (!LeggiIntero(gTesto, g)) return false;
    const std::string dv = CampoPipe(rigaVal, 3);
    if (dv.empty() || !LeggiIntero(vTesto, v)) return false;

    // Each row goes in only when its code is absent, so groups and characteristics shared by many
    // values are inserted once.
    if (!Esiste(dm, "select * from gruppi where Codice = ?", {g}))
        Esegui(dm, "insert into gruppi (Codice, Descrizione) values (?, ?)", {g, dg});
    if (!Esiste(dm, "select * from caratt where Codice = ?", {c})) {
        std::vector<Variant> par{c, dc, g};
        for (auto& t : Traduzioni(rigaCar)) par.push_back(std::move(t));
        // Vis is written as 1, and the ten Descr columns take Traduzioni's ten values.
        Esegui(dm,
               "insert into caratt (Codice, Descrizione, Gruppo, Vis\n" + ColonneDescr("") + ") values (?, ?, ?, 1\n" +
                   std::string(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?") + ")",
               par);
    }
    if (!Esiste(dm, "select * from valori where Codice = ?", {v})) {
        std::vector<Variant> par{v, dv, c, ordine};
        for (auto& t : Traduzioni(rigaVal)) par.push_back(std::move(t));
        Esegui(dm,
               "insert into valori (Codice, Descrizione, Caratt, Ordine\n" + ColonneDescr("") +
                   ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               par);
    }
    // ordine advances for every value line that passed the checks, whether or not its row already
    // existed, so the order follows the accepted lines.
    ++ordine;
    return true;
}

// The rebuild's statements, inside the caller's transaction; failures throw.
void Ricostruisci(TDMMain& dm, const std::vector<std::string>& grp, const std::vector<std::string>& car,
                  const std::vector<std::string>& val, const std::vector<std::string>& attr, int idLingua,
                  const NotaLog& log) {
    // Links go first, then the rows they name: ragni2, ragni, attributi, valori, caratt, gruppi.
    std::vector<std::string> tabelle{"ragni2", "ragni"};
    if (dm.GetVersioneTabelle() >= VersioneAttributi) tabelle.push_back("attributi");
    for (const char* t : {"valori", "caratt", "gruppi"}) tabelle.push_back(t);
    for (const auto& t : tabelle) Esegui(dm, "delete from " + t);

    int ordine = 1;
    for (const auto& riga : val) {
        std::string senza;  // the characteristic the section lacks
        // Only lines rejected for a characteristic missing from the section are logged; other
        // rejected lines pass silently.
        if (!Valore(dm, riga, grp, car, idLingua, ordine, senza) && !senza.empty() && log)
            log("Valore ignorato : " + Citazione("Val=" + riga) + " : la caratteristica " + Citazione(senza) +
                    " non è nella sezione",
                "valore di una caratteristica che non è nella sezione");
    }
    // Links are added once all values and characteristics are in.
    InserisciRagni(dm, val);
    InserisciRagni2EPrimaria(dm, car);
    for (const auto& riga : attr) {
        // A failing attribute line is logged and skipped, and the rebuild goes on.
        try {
            InserisciAttributo(dm, riga);
        } catch (const std::exception& e) {
            if (log) log("Attributo non inserito : " + Citazione("Attributo=" + riga) + " : " + e.what(),
                         "Attributo non inserito");
        }
    }
}

}  // namespace

bool LeggiIntero(std::string_view testo, int& valore) {
    const auto n = InteroControllato<int>(testo);
    // valore is left unchanged when InteroControllato gives nothing.
    if (n) valore = *n;
    return n.has_value();
}

bool AggVal(TDMMain& dm, const std::string& rigaVal, const std::vector<std::string>& grp,
            const std::vector<std::string>& car, int idLingua, int& ordine) {
    std::string senza;
    return Valore(dm, rigaVal, grp, car, idLingua, ordine, senza);
}

Esito SistemaPriSecOrdNew(TDMMain& dm, const std::vector<std::string>& grp, const std::vector<std::string>& car,
                          const std::vector<std::string>& val, const std::vector<std::string>& attr, int idLingua,
                          const NotaLog& log) {
    // An empty list leaves the tree and the prepared statements untouched and counts as success.
    if (grp.empty() || car.empty() || val.empty()) return Esito::Ok();
    // The prepared statements are made again afterwards, as the emptying of a table does.
    dm.LiberaQueryPreparate();
    Esito esito;
    try {
        TransazioneConnessione t(dm.GetDatabase());
        Ricostruisci(dm, grp, car, val, attr, idLingua, log);
        // Reached only when no statement threw; otherwise the transaction ends without this
        // commit.
        SalvaTransazione(t);
    } catch (const std::exception& e) {
        esito = Esito::Errore(e.what());
    }
    // The primary characteristic and the statements as the list now holds them.
    try {
        // Runs after success and failure alike, so the list reloads what it now holds.
        dm.InizializzaDopoConnessione();
    } catch (const std::exception& e) {
        // Its failure is reported only when the rebuild succeeded, so the rebuild's own reason is
        // kept.
        if (esito.Riuscito()) esito = Esito::Errore(e.what());
    }
    return esito;
}

}  // namespace sorvi
