/*
 * Builds and labels the menu of lists the editor can open. CostruisciConnessioni asks a
 * FontiConnessioni for the host's lists 0..10 and the Ogivo slots, tries each with Prova, and
 * appends one entry per list to a TConnessioniListino, whose SuAggiunta callback is called after
 * every append. FontiConnessioniHost wires the sources to the host: GetConnectionListino,
 * ProvaConnessione, and an Ogivo source that ImpostaFonteOgivo stores in a function-local static
 * and that is read only when the menu is built. Ogivo strings are rewritten by
 * PreparaConnessioneOgivo before they are tried.
 */
#include "ui/editor/ConnessioniListino.h"

#include "foundation/Host.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"

namespace sorvi::editor {

// The callback gets the index of the entry just added: with two entries already present, it
// receives 2. No callback is called while SuAggiunta is empty.
void TConnessioniListino::AggiungiConnessione(const std::string& conn, TTipoConnessione t, int IdRel,
                                              const std::string& file_cache) {
    Elementi.push_back({conn, t, IdRel, file_cache});
    if (SuAggiunta) SuAggiunta(static_cast<int>(Elementi.size()) - 1);
}

// An index outside the list gives an empty caption. TC_Standard entries get no prefix, so their
// caption is the stored label with its passwords masked.
std::string TConnessioniListino::Etichetta(int k) const {
    if (k < 0 || k >= static_cast<int>(Elementi.size())) return {};
    const TConnessioneListino& e = Elementi[static_cast<std::size_t>(k)];
    const char* prefisso = e.Tipo == TC_Ogivo ? "Ogivo : " : e.Tipo == TC_User ? "User : " : e.Tipo == TC_Web ? "Web :" : "";
    return prefisso + MascheraPassword(e.Connessione);
}

// The connection is local to this call and is closed again whether or not it opened. A
// std::exception is logged and counts as a failed try.
bool ProvaConnessione(const std::string& conn) {
    try {
        TBraskConnection prova(false);
        // A list that fails here is labelled "ERRORE " in the menu: no message box.
        prova.SettaSenzaMessaggi(true);
        prova.SetConnectionString(conn);
        const bool ok = prova.ConnettiConProvider();
        prova.SetConnected(false);
        return ok;
    } catch (const std::exception& e) {
        LogHost("Prova connessione: " + std::string(e.what()));
        return false;
    }
}

// The search runs on a lowercased copy, and the position it finds replaces 10 characters (the
// length of "provider=;") in the original string. For example "Provider=;Data Source=x" becomes
// "Provider=XXX;Data Source=x".
std::string PreparaConnessioneOgivo(const std::string& conn) {
    std::string s = conn;
    const std::size_t p = Minuscolo(s).find("provider=;");
    if (p != std::string::npos) s.replace(p, 10, "Provider=XXX;");
    return SostituisciPasswordCR(SostituisciPassword(s));
}

namespace {
// The static is created on first use and shared by ImpostaFonteOgivo and the host's Ogivo lambda.
std::function<std::array<std::string, 11>()>& FonteOgivo() {
    static std::function<std::array<std::string, 11>()> f;
    return f;
}
}  // namespace

void ImpostaFonteOgivo(std::function<std::array<std::string, 11>()> fonte) { FonteOgivo() = std::move(fonte); }

FontiConnessioni FontiConnessioniHost() {
    FontiConnessioni f;
    f.Listino = [](int n, std::string& conn, std::string& nome, std::string& filecache, bool& dulm) {
        return GetConnectionListino(n, conn, nome, filecache, dulm);
    };
    // The stored source is read when the lambda runs, so a source set after FontiConnessioniHost
    // still counts. With no source, every slot is empty and no Ogivo entry is added.
    f.Ogivo = [] { return FonteOgivo() ? FonteOgivo()() : std::array<std::string, 11>{}; };
    f.Prova = ProvaConnessione;
    return f;
}

// Web lists are added untried, with IdRelativoWeb and no cache file. Every other list that the
// source returns is added even when it fails to open, labelled "ERRORE ". Its IdRelativo is its
// slot n, so the menu index and the slot can differ.
void CostruisciConnessioni(TConnessioniListino& c, const FontiConnessioni& fonti) {
    c.Clear();
    // dulm is passed by reference to each call of the source and carries over from one slot to the
    // next.
    bool dulm = false;
    for (int n = 0; n <= 10; ++n) {
        std::string conn, nome, filecache;
        if (!fonti.Listino(n, conn, nome, filecache, dulm)) continue;
        if (conn.find("http") != std::string::npos) {
            c.AggiungiConnessione("WEB", TC_Standard, IdRelativoWeb, {});
            continue;
        }
        std::string etichetta = "ERRORE ";
        if (fonti.Prova(conn))
            etichetta = n == 0 ? "Listino Principale " + nome : "Listino Secondario" + std::to_string(n) + " " + nome;
        c.AggiungiConnessione(etichetta, TC_Standard, n, filecache);
    }
    // Ogivo entries keep their slot number j as IdRelativo, and empty slots are skipped without
    // leaving a gap in the menu.
    const std::array<std::string, 11> ogivo = fonti.Ogivo();
    for (int j = 0; j < static_cast<int>(ogivo.size()); ++j) {
        if (ogivo[static_cast<std::size_t>(j)].empty()) continue;
        const std::string conn = PreparaConnessioneOgivo(ogivo[static_cast<std::size_t>(j)]);
        std::string etichetta = "Listino Pelmor " + std::to_string(j);
        // The label is shown: the tried string goes there with its passwords masked.
        if (!fonti.Prova(conn)) etichetta += "  ERRORE " + MascheraPassword(conn);
        c.AggiungiConnessione(etichetta, TC_Ogivo, j, {});
    }
}

}  // namespace sorvi::editor
