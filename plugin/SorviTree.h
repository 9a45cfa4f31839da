// TSorviTree: one node of the tab tree handed to the host (ISorviTree). The
// container makes the tree and owns its root; every node owns its children.
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sorvi/ItfSorvi.h"
#include "browser/TipoLin.h"
#include "foundation/ULingueMot.h"

namespace sorvi {

class TSorviTree;

// What a node asks of the container that made it; the container implements
// it and outlives its tree.
class ContenitoreAlbero {
public:
    // The language position (1..10) of list idListino active on the host
    // (TLingue::GetIdLinguaPelmor); 0 when none.
    virtual int LinguaAttivaListino(std::int32_t idListino) = 0;
    // The number of codes of tab id below idPadre (TGestore::ContaCodiciGes),
    // with the visible ones in totfiltrati; 0 and 0 without a manager.
    virtual std::int32_t ContaCodiciGes(std::int32_t idPadre, std::int32_t id, std::int32_t& totfiltrati) = 0;

protected:
    ~ContenitoreAlbero() = default;
};

// What describes a node when it is made.
struct DatiNodo {
    std::int32_t Index = -1;        // tab id as the host sees it; -1 for the root
    std::int32_t IndexPadre = -1;   // parent tab's id below the first level, else -1
    std::int32_t IDListino = -1;    // list the tab comes from; -1 root, temporary, favourite
    std::string desc;               // description in the tree's language
    std::string descrizioneOri;     // description as stored in the list
    TTraduzioni traduzioni;         // descriptions by language position 1..10
    TTipoLin TipoLin = LIN_NORMALE;
    bool isOgivo = false;           // from a list supplied by the host
};

// The children of a node, in order; owns them.
class TListaFigli {
public:
    // Node i (from 0), or nullptr when i is below 0 or not below Count.
    TSorviTree* Figlio(std::int32_t i) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(m_figli.size()); }
    // Appends nodo and answers it.
    TSorviTree& Aggiungi(std::unique_ptr<TSorviTree> nodo);
    // Puts nodo at position pos (kept within 0..Count) and answers it.
    TSorviTree& Inserisci(std::int32_t pos, std::unique_ptr<TSorviTree> nodo);
    // Takes out the nodes for which scelta answers true, in order, and hands
    // them to the caller; the others keep their order.
    std::vector<std::unique_ptr<TSorviTree>> Estrai(const std::function<bool(const TSorviTree&)>& scelta);

private:
    std::vector<std::unique_ptr<TSorviTree>> m_figli;
};

class TSorviTree final : public ISorviTree {
public:
    // container: the maker (no reference held; may be nullptr in a tree of
    // no container). parent: what Padre answers (nullptr for the root and for
    // first-level tabs of the lists).
    TSorviTree(ContenitoreAlbero* container, DatiNodo dati, TSorviTree* parent);
    // Frees the subtree without recursion (user tabs may nest thousands deep).
    ~TSorviTree();
    TSorviTree(const TSorviTree&) = delete;
    TSorviTree& operator=(const TSorviTree&) = delete;

    // Makes a child (owned by this node) after the others and answers it;
    // parent as in the constructor.
    TSorviTree& AggiungiFiglio(DatiNodo dati, TSorviTree* parent);
    // The children, for the container that builds the tree.
    TListaFigli& Figli() { return m_ListaFigli; }

    // When id is this node's, replaces the description by descr and each
    // translation 1..10 by the given one, where those are not empty, and
    // answers true; otherwise asks the children in order, true at the first
    // that does; false when none.
    bool AggiornaDati(std::int32_t id, const std::string& descr, const TTraduzioni& traduzioni);

    const TListaFigli& ListaFigli() const { return m_ListaFigli; }
    std::int32_t IDListino() const { return m_IDListino; }
    std::int32_t IndexPadre() const { return m_Index_Padre; }
    TTipoLin TipoLin() const { return m_TipoLin; }
    bool IsOgivo() const { return m_isogivo; }
    const std::string& Descrizione() const { return m_desc; }
    const TTraduzioni& Traduzioni() const { return m_traduzioni; }

    // ISorviTree. Texts answered by Desc and DescLingua stay valid until the
    // next of those calls on this node or until the node is freed.
    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;  // 0, nothing handed out
    ULONG SORVI_STDCALL AddRef() override;                                       // 2, nothing counted
    ULONG SORVI_STDCALL Release() override;                                      // 1, never frees
    std::int32_t SORVI_STDCALL Index() override;
    std::int32_t SORVI_STDCALL ValNonUsato() override;
    const char* SORVI_STDCALL Desc() override;
    std::int32_t SORVI_STDCALL Count() override;
    ISorviTree* SORVI_STDCALL Figlio(std::int32_t i) override;
    ISorviTree* SORVI_STDCALL PrimoFiglio() override;
    ISorviTree* SORVI_STDCALL ProssimoFiglio() override;
    std::int32_t SORVI_STDCALL ContaCodici(std::int32_t* cnt, std::int32_t* totfiltrati) override;
    const char* SORVI_STDCALL DescLingua(std::int32_t lingua) override;
    const char* SORVI_STDCALL Tipo() override;
    ISorviTree* SORVI_STDCALL Padre() override;

private:
    // The text of language position lingua (0 the stored description), or
    // nothing outside 0..10.
    const std::string* TestoLingua(std::int32_t lingua) const;
    const char* Conserva(const std::string& testo);

    std::int32_t m_Index;
    std::int32_t m_Index_Padre;
    std::int32_t m_IDListino;
    std::int32_t m_val_non_usato = 0;
    std::string m_desc;
    std::string m_descrizione_ori;
    bool m_isogivo;
    ContenitoreAlbero* m_Container;
    std::int32_t m_posizione = 0;
    TListaFigli m_ListaFigli;
    TTraduzioni m_traduzioni;
    TTipoLin m_TipoLin;
    TSorviTree* m_Parent;
    std::string m_testo;  // the last text answered
};

}  // namespace sorvi
