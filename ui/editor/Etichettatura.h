// Labelling of codes: the labels (legami) and generic labels
// (legami_generici) of a code, adding them to the selected codes, copy and
// paste, deletion, and the two relations that shape the label tree: a
// characteristic secondary under a value (ragni2) and a characteristic
// filter of a value (ragni). Every question goes through the dialogs seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/editor/AlberoLinguette.h"
#include "ui/editor/ListinoEditor.h"

namespace sorvi {

// One row of a label list.
struct Etichetta {
    std::string caratt;  // the characteristic's description
    std::string valore;  // the value's description
    std::int32_t id = 0; // the value's Codice
    bool operator==(const Etichetta&) const = default;
};

// A selected node as the trees show it; tipo -1 when nothing is selected.
struct NodoScelto {
    int tipo = -1;  // TipoNodo
    std::int32_t id = 0;
    std::string testo;          // the text shown
    bool haFigli = false;
    // A registry value's characteristic (a value stands for it in the
    // secondary and filter operations).
    std::int32_t idCaratt = 0;
    std::string testoCaratt;
    bool Esiste() const { return tipo >= 0; }
};

class TEtichettatura {
public:
    explicit TEtichettatura(const ListinoEditor& listino) : l_(listino) {}

    // The labels of a code in the active list, in the database's order.
    std::vector<Etichetta> CaricaEtichetteCodice(const std::string& codice);
    // Its generic labels (legami_generici, never prefixed).
    std::vector<Etichetta> CaricaEtichetteGenerici(const std::string& codice);
    // Links the code to the value (its characteristic taken from valori);
    // a refusal (the link exists) is silent unless conMessaggio. Answers
    // whether the link is there: false when writing it failed (message shown).
    bool InserisciEtichetta(const std::string& codice, std::int32_t valore, bool conMessaggio);

    // "Aggiungi valore ai codici selezionati" and the drop from the registry:
    // false (after the message) when the registry node is not a value. The
    // codes are labelled in one transaction: false, nothing written, when a
    // label could not be written.
    bool AggiungiValoreAiCodici(const NodoScelto& registro, const std::vector<std::string>& codici);
    // The drop of a label-tree folder: every code gets each value of
    // valoriSulPercorso (the dropped value and every value above it), in one
    // transaction as above.
    void TrascinaCartella(const std::vector<std::int32_t>& valoriSulPercorso, const std::vector<std::string>& codici);
    // The drop on the generic labels: a refused row shows its message and
    // the next code is tried. False when the registry node is not a value or
    // a code is left without the label.
    bool AggiungiGenerici(const NodoScelto& registro, const std::vector<std::string>& codici);

    // "Copia selezionate" / "Incolla".
    void Copia(const std::vector<std::int32_t>& valori) { copiate_ = valori; }
    const std::vector<std::int32_t>& Copiate() const { return copiate_; }
    // Every code gets each copied value, in one transaction as above.
    void Incolla(const std::vector<std::string>& codici);
    // "Elimina": every selected value from every selected code, after the
    // question. False when nothing was deleted.
    bool EliminaEtichette(const std::string& codiceAttuale, const std::vector<std::string>& codici,
                          const std::vector<std::int32_t>& valori);

    // "Aggiungi come secondaria": the characteristic of registry node R under
    // the label-tree value L, whose values from L up to the top are
    // valoriSulPercorso. Refuses (message, nothing written) a wrong selection
    // and any link that would close a loop; the old secondary is replaced in
    // one transaction. True when written.
    bool AggiungiSecondaria(const NodoScelto& registro, const NodoScelto& albero,
                            const std::vector<std::int32_t>& valoriSulPercorso);
    // True when linking characteristic k under the values of the path would
    // close a loop: k is the characteristic of a value on the path, or such a
    // characteristic is reachable downward from k through values and ragni2.
    bool CreaCiclo(std::int32_t k, const std::vector<std::int32_t>& valoriSulPercorso);
    // "Elimina secondaria": S a leaf value of the label tree, A its nearest
    // value ancestor (tipo -1 when none). True when a row was deleted.
    bool EliminaSecondaria(const NodoScelto& s, const NodoScelto& antenato);
    // "Aggiungi A Filtri" and "Elimina" of the filter tree. True when written.
    bool AggiungiFiltro(const NodoScelto& registro, const NodoScelto& albero);
    bool EliminaFiltro(const NodoScelto& filtro, const NodoScelto& albero);

private:
    std::vector<Etichetta> Carica(const std::string& tabellaLegami, const std::string& codice);
    // Links every code to every value in one transaction (existing links
    // skipped); false, nothing kept, when a link could not be written.
    bool EtichettaTutti(const std::vector<std::string>& codici, const std::vector<std::int32_t>& valori);
    bool Conferma(const std::string& testo, const std::string& titolo);

    const ListinoEditor& l_;
    std::vector<std::int32_t> copiate_;
};

}  // namespace sorvi
