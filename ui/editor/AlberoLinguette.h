// The label tree of a list as plain data: the values of the primary
// characteristic at the top, each value's further characteristics (ragni2)
// with their values below it; the filter tree of a value; the folder counts
// with the value-path cache file; the classification and articles export.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/editor/ListinoEditor.h"

namespace sorvi {

namespace editor {
class IContainerRecente;
}  // namespace editor

// Kinds of tree nodes, also their image index.
enum TipoNodo : int { NodoCaratt = 0, NodoValore = 1, NodoGruppo = 2 };

// One node of a label, filter or registry tree.
struct NodoAlbero {
    int tipo = NodoValore;
    std::int32_t id = 0;          // the row's Codice
    std::string descrizione;      // the row's Descrizione
    std::string testo;            // as shown (with id and annotations)
    std::vector<NodoAlbero> figli;
};

// The hidden-tab flag appended to a node's text.
inline const std::string FlagNascosta = std::string(" ") + '\x1b' + " HIDE";

// The text with the hidden flag: an earlier flag is cut first (from the blank
// before the character 27), so that marking twice leaves one flag.
std::string MarcaNascosta(const std::string& testo);
// "Evidenzia cartelle nascoste": every node of the forest, depth first, whose
// text the container reports as a hidden tab's description gets the hidden
// flag; the other nodes are left as they are. Answers how many were marked.
int EvidenziaNascoste(std::vector<NodoAlbero>& nodi, editor::IContainerRecente& container);

// One article of the export: the folder number of the leaf that lists the
// code, the code and its description, kept apart (a code may hold ";").
struct RigaArticoloXls {
    std::string numero;
    std::string codice;
    std::string descrizione;
    bool operator==(const RigaArticoloXls&) const = default;
};

// Which parts the label trees show (both off when the window is made).
struct OpzioniAlbero {
    bool mettiCaratt = false;  // characteristic nodes between a value and its further values
    bool mettiCodici = false;  // ids before the texts
};

class TAlberoLinguette {
public:
    // Recursion stops at a characteristic or value already on the path and
    // below this many values.
    static constexpr int MaxProfondita = 10;

    TAlberoLinguette(const ListinoEditor& listino, OpzioniAlbero opzioni) : l_(listino), o_(opzioni) {}

    // The whole tree: the primary characteristic's node when characteristic
    // nodes are shown, else its values. Empty when the connection is closed;
    // when the primary characteristic is not in caratt, the configuration
    // message is shown and the tree is empty.
    std::vector<NodoAlbero> Carica();
    // The children of one node (kind NodoCaratt: its values; NodoValore: its
    // further characteristics' values, or their characteristic nodes).
    // percorso: the value ids from the top down to the node (the node
    // included for a value); caratt: the characteristics on that path.
    std::vector<NodoAlbero> RiempiNodo(int tipo, std::int32_t id, const std::vector<std::int32_t>& percorso,
                                       const std::vector<std::int32_t>& caratt);
    // The filter tree of value V: its filter characteristics with every value.
    std::vector<NodoAlbero> CaricaFiltri(std::int32_t valore);

    // The codes of a tab: labelled with the last value of percorso and with
    // every value above it. 0 for an empty path.
    int ContaCodiciLinguetta(const std::vector<std::int32_t>& percorso);
    // Counts every folder of the forest (each value node's text gets
    // " -> " + count) and answers the cache lines ("12-40- = 5") of the value
    // nodes with codes, depth first; folders without codes are not descended.
    std::vector<std::string> ContaCodiciCartelle(std::vector<NodoAlbero>& nodi);
    // Counts and writes the lines to the list's cache file (CR LF, 8-bit,
    // replaced whole). Answers the file written, empty when the list has none.
    std::string ScriviCache(std::vector<NodoAlbero>& nodi);

    // The codes of a tab, each under numero; answers how many.
    int CodiciNodoXls(std::vector<RigaArticoloXls>& codici, const std::vector<std::int32_t>& percorso,
                      const std::string& numero);
    // Numbers the folders that hold codes among nodi (characteristic nodes are
    // passed through) and collects "numero;testo" folder lines and the articles.
    bool ClassificazioneXls(std::vector<std::string>& cartelle, std::vector<RigaArticoloXls>& codici,
                            const std::vector<NodoAlbero>& nodi, const std::string& prefisso,
                            const std::vector<std::int32_t>& percorso = {});

    // The text of a node as shown.
    std::string Testo(std::int32_t id, const std::string& descrizione) const;

private:
    std::string QueryCodici(const std::string& select, const std::vector<std::int32_t>& percorso) const;
    void Conta(std::vector<NodoAlbero>& nodi, std::vector<std::int32_t>& percorso, std::vector<std::string>& righe);

    const ListinoEditor& l_;
    OpzioniAlbero o_;
};

// The workbook of the export: sheet "Classificazione" (Codice, Descrizione)
// from the folder lines sorted by the locale's collation without regard to
// case, sheet "Articoli" (Codice, Descrizione, Classificazione) from the
// articles in order. Written under a temporary name beside file and renamed
// over it only when complete: on any failure std::runtime_error and an
// existing workbook stays as it was.
void ScriviWorkbookXls(const std::string& file, std::vector<std::string> cartelle,
                       const std::vector<RigaArticoloXls>& codici);
// The chosen file name with ".xlsx" appended unless its extension, lower-cased, is ".xlsx".
std::string NomeWorkbookXls(const std::string& scelto);
// Sorts texts by the platform's collation for the locale, without regard to case.
void OrdinaCollazione(std::vector<std::string>& testi, const std::string& locale = {});

}  // namespace sorvi
