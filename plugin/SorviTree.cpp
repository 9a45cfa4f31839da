/*
 * Implements one node of the tab tree that the host walks through ISorviTree: TListaFigli owns a
 * node's children as unique_ptrs in order, and TSorviTree keeps the node's ids, texts and
 * translations and answers the host's slot calls. Desc and DescLingua return pointers into the
 * node's own buffer m_testo, so each such call overwrites the text the previous one returned.
 * Besides Figlio by index, the host can walk the children with PrimoFiglio then ProssimoFiglio,
 * which share the node's single cursor m_posizione. The node asks the container for the active
 * language of its list and for the count of codes.
 */
#include "plugin/SorviTree.h"

#include <algorithm>
#include <limits>

#include "browser/ConfineHost.h"

namespace sorvi {

// ---- TListaFigli -----------------------------------------------------------

TSorviTree* TListaFigli::Figlio(std::int32_t i) const {
    // Rejecting a negative i or an i at or past Count before the cast means the size_t index
    // always lies inside the vector.
    if (i < 0 || i >= Count()) return nullptr;
    return m_figli[static_cast<std::size_t>(i)].get();
}

// emplace_back answers a reference to the stored unique_ptr, and dereferencing that gives the node
// now owned by the list.
TSorviTree& TListaFigli::Aggiungi(std::unique_ptr<TSorviTree> nodo) { return *m_figli.emplace_back(std::move(nodo)); }

TSorviTree& TListaFigli::Inserisci(std::int32_t pos, std::unique_ptr<TSorviTree> nodo) {
    // With 3 children, pos -5 becomes 0 and pos 99 becomes 3, so an out-of-range position inserts
    // at the front or appends instead of failing.
    const std::int32_t dove = std::clamp(pos, std::int32_t{0}, Count());
    // insert answers an iterator to the new unique_ptr, so the first * gives the pointer and the
    // second gives the node.
    return **m_figli.insert(m_figli.begin() + dove, std::move(nodo));
}

std::vector<std::unique_ptr<TSorviTree>> TListaFigli::Estrai(const std::function<bool(const TSorviTree&)>& scelta) {
    std::vector<std::unique_ptr<TSorviTree>> presi, restano;
    // Each child is moved into exactly one of the two vectors. For children a, b, c with scelta
    // true only for b, presi is [b] and the list keeps [a, c] in order.
    for (auto& n : m_figli) (scelta(*n) ? presi : restano).push_back(std::move(n));
    // Until this assignment, m_figli holds only moved-from empty pointers, so it must be replaced
    // before anything reads it.
    m_figli = std::move(restano);
    return presi;
}

// ---- TSorviTree --------------------------------------------------------------

TSorviTree::TSorviTree(ContenitoreAlbero* container, DatiNodo dati, TSorviTree* parent)
    : m_Index(dati.Index),
      m_Index_Padre(dati.IndexPadre),
      m_IDListino(dati.IDListino),
      m_desc(std::move(dati.desc)),
      m_descrizione_ori(std::move(dati.descrizioneOri)),
      m_isogivo(dati.isOgivo),
      m_Container(container),
      m_traduzioni(std::move(dati.traduzioni)),
      m_TipoLin(dati.TipoLin),
      m_Parent(parent) {}

TSorviTree::~TSorviTree() {
    auto tutti = [](const TSorviTree&) { return true; };
    // Taking the direct children out first means this node's own list is empty when its members
    // are destroyed.
    std::vector<std::unique_ptr<TSorviTree>> resto = m_ListaFigli.Estrai(tutti);
    while (!resto.empty()) {
        std::unique_ptr<TSorviTree> n = std::move(resto.back());
        resto.pop_back();
        // The grandchildren are moved onto the stack before n dies at the end of the iteration.
        // Each freed node therefore has no children, and a chain thousands deep uses a vector
        // instead of the call stack.
        for (auto& f : n->m_ListaFigli.Estrai(tutti)) resto.push_back(std::move(f));
    }  // n goes here with no children left
}

TSorviTree& TSorviTree::AggiungiFiglio(DatiNodo dati, TSorviTree* parent) {
    // The new child always gets this node's container. parent is passed through unchanged, so
    // Padre can answer something other than the node that owns the child.
    return m_ListaFigli.Aggiungi(std::make_unique<TSorviTree>(m_Container, std::move(dati), parent));
}

bool TSorviTree::AggiornaDati(std::int32_t id, const std::string& descr, const TTraduzioni& traduzioni) {
    // Depth first, in order, with a stack of our own.
    std::vector<TSorviTree*> daVedere{this};
    // Children are pushed in reverse (see below), so the first child is popped first and the walk
    // is pre-order. For a root with children A, B and A's child A1, the order is root, A, A1, B.
    while (!daVedere.empty()) {
        TSorviTree* n = daVedere.back();
        daVedere.pop_back();
        if (id == n->m_Index) {
            // An empty descr keeps the current description. The same holds for each empty
            // translation in the loop below, so only the non-empty texts are replaced.
            if (!descr.empty()) n->m_desc = descr;
            // Positions run from 1 to MaxLingue and index traduzioni directly, so slot 0 is never
            // touched here.
            for (int pos = 1; pos <= MaxLingue; ++pos)
                if (!traduzioni[pos].empty()) n->m_traduzioni[pos] = traduzioni[pos];
            // The walk stops at the first match in pre-order, so a later node with the same id
            // keeps its old texts.
            return true;
        }
        for (std::int32_t i = n->m_ListaFigli.Count() - 1; i >= 0; --i) daVedere.push_back(n->m_ListaFigli.Figlio(i));
    }
    return false;
}

const std::string* TSorviTree::TestoLingua(std::int32_t lingua) const {
    // Language 0 answers the description as stored in the list (m_descrizione_ori), not m_desc.
    if (lingua == 0) return &m_descrizione_ori;
    if (lingua >= 1 && lingua <= MaxLingue) return &m_traduzioni[lingua];
    return nullptr;
}

const char* TSorviTree::Conserva(const std::string& testo) {
    // The text is copied into the node because the host receives a raw pointer. That pointer stays
    // valid only until the next Conserva on this node.
    m_testo = testo;
    return m_testo.c_str();
}

// No interface identifiers: the host calls by slot, so nothing is handed out.
HRESULT SORVI_STDCALL TSorviTree::QueryInterface(const GUID&, void**) { return 0; }

// The container frees its tree: the host's counting changes nothing.
ULONG SORVI_STDCALL TSorviTree::AddRef() { return 2; }
ULONG SORVI_STDCALL TSorviTree::Release() { return 1; }

std::int32_t SORVI_STDCALL TSorviTree::Index() { return m_Index; }

// m_val_non_usato is set to 0 at construction and nothing here writes it again, so this answers 0.
std::int32_t SORVI_STDCALL TSorviTree::ValNonUsato() { return m_val_non_usato; }

const char* SORVI_STDCALL TSorviTree::Desc() {
    return AlConfine("TSorviTree.Desc", static_cast<const char*>(""), [this]() -> const char* {
        // A negative list id or a missing container goes straight to m_desc.
        if (m_IDListino >= 0 && m_Container) {
            // If the list's active language is 2 and traduzioni[2] is "Doors", the host gets
            // "Doors". If that translation is empty, or the active language is outside 0..10 so
            // TestoLingua answers nullptr, m_desc is used instead.
            const std::string* t = TestoLingua(m_Container->LinguaAttivaListino(m_IDListino));
            if (t && !t->empty()) return Conserva(*t);
        }
        return Conserva(m_desc);
    });
}

std::int32_t SORVI_STDCALL TSorviTree::Count() { return m_ListaFigli.Count(); }

ISorviTree* SORVI_STDCALL TSorviTree::Figlio(std::int32_t i) { return m_ListaFigli.Figlio(i); }

ISorviTree* SORVI_STDCALL TSorviTree::PrimoFiglio() {
    // Resetting the cursor is what lets a walk restart. Because the cursor belongs to the node,
    // two interleaved walks of the same node move the same position.
    m_posizione = 0;
    return m_ListaFigli.Figlio(m_posizione);
}

ISorviTree* SORVI_STDCALL TSorviTree::ProssimoFiglio() {
    // The cursor keeps counting past the last child; it only stops short of overflowing.
    if (m_posizione < std::numeric_limits<std::int32_t>::max()) ++m_posizione;
    return m_ListaFigli.Figlio(m_posizione);
}

std::int32_t SORVI_STDCALL TSorviTree::ContaCodici(std::int32_t* cnt, std::int32_t* totfiltrati) {
    return AlConfine("TSorviTree.ContaCodici", std::int32_t{0}, [&]() -> std::int32_t {
        std::int32_t n = 0;
        std::int32_t visibili = 0;
        // A node with children is treated as a folder and the container is not asked for it.
        const bool cartella = m_ListaFigli.Count() > 0;
        if (!cartella && m_Container) n = m_Container->ContaCodiciGes(m_Index_Padre, m_Index, visibili);
        if (cnt) *cnt = n;
        if (totfiltrati) *totfiltrati = visibili;
        // For a folder, *cnt and *totfiltrati are set to 0 but the result is -1, so callers can
        // tell a folder from a leaf that has no codes.
        return cartella ? -1 : n;
    });
}

const char* SORVI_STDCALL TSorviTree::DescLingua(std::int32_t lingua) {
    return AlConfine("TSorviTree.DescLingua", static_cast<const char*>(nullptr), [&]() -> const char* {
        const std::string* t = TestoLingua(lingua);
        // Outside 0..MaxLingue this answers nullptr rather than an empty text, and m_testo is left
        // as it was.
        return t ? Conserva(*t) : nullptr;
    });
}

const char* SORVI_STDCALL TSorviTree::Tipo() {
    // A node from a host-supplied list answers "OGIV" whatever its TipoLin is. These answers are
    // string literals, so they do not touch m_testo.
    if (m_isogivo) return "OGIV";
    switch (m_TipoLin) {
        case LIN_TEMPORANEE: return "TMP";
        case LIN_PREFERITI: return "PREF";
        default: return "";
    }
}

ISorviTree* SORVI_STDCALL TSorviTree::Padre() { return m_Parent; }

}  // namespace sorvi
