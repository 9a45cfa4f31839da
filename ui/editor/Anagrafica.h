// The characteristics registry: groups, characteristics and values of the
// active list as a three-level tree, their translations, and creating,
// renaming, deleting and reordering them; the rows of the attributes and
// languages dialogs, written back by record position. Every question goes
// through the dialogs seam.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ULingueMot.h"
#include "ui/editor/AlberoLinguette.h"
#include "ui/editor/Etichettatura.h"
#include "ui/editor/ListinoEditor.h"

namespace sorvi {

// One row of a characteristic's values as the reordering sees it.
struct RigaOrdine {
    std::int32_t codice = 0;
    std::optional<std::int64_t> ordine;  // Null when missing
    bool operator==(const RigaOrdine&) const = default;
};

// Moves value `spostato` to the place of `bersaglio` among rows (in their
// order): rows without an order first get one after the largest (at least
// 1), in turn; then every row ordered at or after the target's moves one
// step down and the moved row takes the target's order. False, and the rows
// only numbered, when the target is missing or ordered 0, or the moved value
// is missing.
bool SpostaValore(std::vector<RigaOrdine>& righe, std::int32_t spostato, std::int32_t bersaglio);

class TAnagrafica {
public:
    TAnagrafica(const ListinoEditor& listino, bool mostraId) : l_(listino), mostraId_(mostraId) {}

    // Groups by description, each with its characteristics and their values
    // by order. Empty when the connection is closed.
    std::vector<NodoAlbero> Carica();
    // The value nodes of one characteristic, by order.
    std::vector<NodoAlbero> CaricaValoriCaratt(std::int32_t caratt);
    // The text of a registry node (" (" id ")" appended while ids are shown).
    std::string Testo(std::int32_t id, const std::string& descrizione) const;

    // The translations Descr1..Descr10 of a characteristic or value (Null as empty).
    std::array<std::string, MaxLingue> LeggiTraduzioni(const NodoScelto& s);
    // Writes them back to the row; false when it failed (message shown).
    bool ScriviTraduzioni(const NodoScelto& s, const std::array<std::string, MaxLingue>& testi);
    // Writes one translation (language position n, 1..MaxLingue) to the row,
    // Null when testo is empty; the other columns are left as they are.
    // False when it failed (message shown) or s is no characteristic or value.
    bool ScriviTraduzione(const NodoScelto& s, int n, const std::string& testo);

    // "Modifica": asks for the new description (again while longer than 30
    // characters) and writes it. The new text, or nothing when cancelled or
    // not written (message shown).
    std::optional<std::string> Rinomina(const NodoScelto& s);
    // "Crea nuovo gruppo" / "Crea nuova caratteristica" (in the group
    // given) / "Crea nuovo valore" (of the characteristic given). True when a
    // row was written.
    bool NuovoGruppo();
    bool NuovaCaratteristica(std::int32_t gruppo, const std::string& testoGruppo);
    bool CreaValore(std::int32_t caratt, const std::string& testoCaratt);
    // "Elimina": refusals (children, the primary characteristic) with their
    // messages; the question; then the rows, in one transaction. True when deleted.
    bool Elimina(const NodoScelto& s);
    // Reorders by SpostaValore and writes the changed orders in one transaction.
    bool SpostaValore(std::int32_t caratt, std::int32_t spostato, std::int32_t bersaglio);
    // The codes labelled with a value, by code: (Codice, DescrEstesa).
    std::vector<std::pair<std::string, std::string>> CodiciValore(std::int32_t valore);

private:
    std::string Tabella(int tipo) const;
    std::int64_t ProssimoCodice(const std::string& tabella);

    const ListinoEditor& l_;
    bool mostraId_;
};

// The rows of one whole table for a dialog grid: an in-memory copy whose
// records carry their position in load order (new ones the next), written
// back on each post by that position into the statement they were read from.
class TTabellaDialogo {
public:
    // Reads "select * from <tabella>" (tabella is a fixed name of the program).
    TTabellaDialogo(TBraskConnection& db, const std::string& tabella);
    const std::vector<std::string>& Colonne() const { return colonne_; }
    int Righe() const { return static_cast<int>(righe_.size()); }
    const Variant& Valore(int riga, int col) const { return righe_.at(riga).valori.at(col); }
    int IdRecord(int riga) const { return righe_.at(riga).id; }
    // Whether record riga was added here and not written yet.
    bool Nuovo(int riga) const { return righe_.at(riga).nuovo; }
    int Colonna(const std::string& nome) const;  // -1 when missing
    // Changes a value in memory.
    void Imposta(int riga, int col, const Variant& v) { righe_.at(riga).valori.at(col) = v; }
    // A new record at the end; answers its row.
    int Aggiungi();
    // Posts record riga to the table: an edited one onto the source row at
    // its position, a new one appended. Throws EDatabaseError when refused.
    void Registra(int riga);

private:
    struct Record {
        int id = 0;
        std::vector<Variant> valori;
        bool nuovo = false;
    };
    std::unique_ptr<TBraskQuery2> q_;
    std::vector<std::string> colonne_;
    std::vector<Record> righe_;
};

// The display attributes and the languages of the list, as their dialogs edit them.
class TAttributiDialogo : public TTabellaDialogo {
public:
    explicit TAttributiDialogo(TBraskConnection& db) : TTabellaDialogo(db, "attributi") {}
};
class TLingueDialogo : public TTabellaDialogo {
public:
    explicit TLingueDialogo(TBraskConnection& db) : TTabellaDialogo(db, "lingue_lis") {}
    // A new language gets position 1 until one is chosen.
    int AggiungiLingua();
};

}  // namespace sorvi
