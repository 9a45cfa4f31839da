// The lists the editor can open (menu "Listini caricati") and the lists it
// shows at once (the main list and its auxiliary list). Plain classes: the
// window mirrors them as menu items and trees.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeView;

namespace sorvi {
class TBraskConnection;
}

namespace sorvi::editor {

// ---- Lists shown ------------------------------------------------------------------

// One list shown in the editor: its table prefix (empty for the main list),
// its primary characteristic and the tree that shows its labels (not owned).
struct TParamListino {
    std::string m_Prefisso;
    int m_IdPri = 0;
    QTreeView* m_TV = nullptr;
};

// The lists shown: index 0 the main list, 1 the auxiliary list.
class TParametriListini {
public:
    // Frees every entry; the active index stays as it was.
    void Clear() { m_lista.clear(); }
    int Count() const { return static_cast<int>(m_lista.size()); }
    void Aggiungi(QTreeView* TV, const std::string& prefisso, int IdPrimaria) {
        m_lista.push_back({prefisso, IdPrimaria, TV});
    }
    int Att() const { return m_IdAtt; }
    // Ignored outside 0..Count-1.
    void SettaAtt(int Id) {
        if (Id >= 0 && Id < Count()) m_IdAtt = Id;
    }
    // Id below 0 is the active entry; out of range: "", 0 and nullptr.
    std::string Pref(int Id) const { return Entry(Id) ? Entry(Id)->m_Prefisso : std::string(); }
    int IdPri(int Id) const { return Entry(Id) ? Entry(Id)->m_IdPri : 0; }
    QTreeView* TreeView(int Id) const { return Entry(Id) ? Entry(Id)->m_TV : nullptr; }

private:
    const TParamListino* Entry(int Id) const {
        const int i = Id < 0 ? m_IdAtt : Id;
        return i >= 0 && i < Count() ? &m_lista[static_cast<std::size_t>(i)] : nullptr;
    }
    std::vector<TParamListino> m_lista;
    int m_IdAtt = -1;
};

// ---- Lists that can be opened ------------------------------------------------------

enum TTipoConnessione { TC_Standard, TC_Ogivo, TC_User, TC_Web };

// IdRelativo of the entry "WEB" (a web list among the host's lists).
inline constexpr int IdRelativoWeb = 2147483647;

// One loadable list. Connessione is the connection string for TC_User and
// the menu label otherwise (the connection is resolved again when opened).
struct TConnessioneListino {
    std::string Connessione;
    TTipoConnessione Tipo = TC_Standard;
    int IdRelativo = 0;
    std::string file_cache;  // the list's folder-count cache (TC_Standard only)
};

// The loadable lists in the order added, and the active one.
class TConnessioniListino {
public:
    // Called after an entry was added (its index); the window adds its menu
    // item there and, for TC_User, makes it active and opens it.
    std::function<void(int indice)> SuAggiunta;

    void Clear() {
        Elementi.clear();
    }
    void AggiungiConnessione(const std::string& conn, TTipoConnessione t, int IdRel, const std::string& file_cache);
    // Ignored outside 0..count-1.
    void SetAttiva(int id) {
        if (id >= 0 && id < static_cast<int>(Elementi.size())) IDAttiva = id;
    }
    // The active entry, or nullptr.
    const TConnessioneListino* GetAttiva() const {
        return IDAttiva >= 0 && IDAttiva < static_cast<int>(Elementi.size()) ? &Elementi[static_cast<std::size_t>(IDAttiva)]
                                                                           : nullptr;
    }
    // The menu caption of entry k: a prefix by kind ("Ogivo : ", "User : ",
    // "Web :") + Connessione, with passwords masked.
    std::string Etichetta(int k) const;

    std::vector<TConnessioneListino> Elementi;
    int IDAttiva = 0;
};

// What building the menu needs from the outside world; the defaults reach
// the host's variables and the process's Ogivo strings.
struct FontiConnessioni {
    // GetConnectionListino of the connection layer.
    std::function<bool(int n, std::string& conn, std::string& nome, std::string& filecache, bool& dulm)> Listino;
    // The Ogivo slots 0..10 ("" when empty).
    std::function<std::array<std::string, 11>()> Ogivo;
    // Whether a list answers to a short opening of conn.
    std::function<bool(const std::string& conn)> Prova;
};
FontiConnessioni FontiConnessioniHost();

// Empties c and adds the host's lists 0..10 (a web list as "WEB"; a list that
// does not open as "ERRORE "), then the non-empty Ogivo slots ("Listino
// Pelmor j", with "  ERRORE " and the tried string, passwords masked, when it
// does not open).
void CostruisciConnessioni(TConnessioniListino& c, const FontiConnessioni& fonti);

// A short opening of conn on a temporary connection; false on any failure.
bool ProvaConnessione(const std::string& conn);

// The Ogivo string made ready to open: its first "provider=;" (any case) made
// "Provider=XXX;", then its password fields resolved.
std::string PreparaConnessioneOgivo(const std::string& conn);

// Where FontiConnessioniHost reads the process's Ogivo strings (the plug-in
// holds them and sets this at load; unset: no Ogivo lists).
void ImpostaOgivoHost(std::function<std::array<std::string, 11>()> ogivo);

}  // namespace sorvi::editor
