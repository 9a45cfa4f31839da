// The stand-in engine's state and its control entry.
#include "host/engine/Motore.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>

namespace sorvi::orvane {

namespace {

// Compares a C string with b, ignoring ASCII case, so "Abc" matches "aBC". A null a never matches,
// and the lengths must be equal before any character is compared.
bool StessoNome(const char* a, const std::string& b) {
    if (!a) return false;
    const std::size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Linear scan using StessoNome, so lookups ignore case. If two records share a name, the earlier
// one is found and the later one is never reached. Answers nullptr when nothing matches.
VariabileHost* Cerca(const std::vector<std::unique_ptr<VariabileHost>>& vars, const std::string& nome) {
    for (const auto& v : vars)
        if (StessoNome(v->Nome(), nome)) return v.get();
    return nullptr;
}

// Rebuilds the nodes of a list over items, in order; answers the first node.
Link* Concatena(Nodi& nodi, const std::vector<void*>& items) {
    // The list is rebuilt from scratch every time, so Link pointers handed out earlier from the
    // same nodi are replaced.
    nodi.clear();
    for (void* item : items) {
        auto n = std::make_unique<Link>();
        *n = Link{};
        n->ImpostaItem(item);
        // Each new node is chained from the previous one. The last node keeps the next value that
        // Link{} gave it.
        if (!nodi.empty()) nodi.back()->ImpostaNext(n.get());
        nodi.push_back(std::move(n));
    }
    // Empty items leave nodi empty and answer nullptr.
    return nodi.empty() ? nullptr : nodi.front().get();
}

// Collects the raw addresses in the vector's order for Concatena. Ownership stays with the
// unique_ptrs.
template <class T>
std::vector<void*> Indirizzi(const std::vector<std::unique_ptr<T>>& v) {
    std::vector<void*> a;
    for (const auto& p : v) a.push_back(p.get());
    return a;
}

}  // namespace

// The single engine instance, built on first use as a function-local static. OrvaneControllo at
// the end hands it out.
Motore& M() {
    static Motore m;
    return m;
}

// std::to_chars gives the shortest text that reads back to the same double, e.g. 0.5 becomes
// "0.5".
std::string Arg(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Appends one call record to chiamate_, which only Azzera empties.
void Motore::Registra(const char* interfaccia, int slot, const char* operazione, std::vector<std::string> argomenti) {
    chiamate_.push_back({interfaccia, slot, operazione, std::move(argomenti)});
}

// Keeps a copy of testo in testi_ and answers its characters. Record names and texts come from
// here, which is why Azzera clears testi_ last.
const char* Motore::Conserva(const std::string& testo) { return testi_.emplace_back(testo).c_str(); }

// ---- Reset and names

CHIAMATA_ESTERNA void Motore::LasciaSink() {
    // Each registered sink gets one Release, then the table is emptied.
    for (auto& [cookie, sink] : sink_) sink->Release();
    sink_.clear();
}

// Sinks are released first, before any state they might reach is cleared. prossimoCookie_ is not
// reset here, so later cookies keep counting up.
void Motore::Azzera() {
    LasciaSink();
    chiamate_.clear();
    nomiChiesti_.clear();
    anomalie_.clear();
    negati_.clear();
    cartellaConfigurazione_.clear();
    cartellaInstallazione_.clear();
    fileIni_.clear();
    variabili_.clear();
    log_.clear();
    rispostaComando_ = 0;
    risposteRiga_.clear();
    fileComando_.clear();
    comandi_.clear();
    eventi_.clear();
    splash_.clear();
    bdm_.clear();
    messaggi_.clear();
    finestra_ = nullptr;
    nodiElementi_.clear();
    elementi_.clear();
    ordinato_.clear();
    corrente_ = nullptr;
    nomeCollezione_.clear();
    nodiCnt_.clear();
    cnt_.clear();
    nodiMenu_.clear();
    menu_.clear();
    // Texts last: the records above pointed to them. Lists still held by a
    // caller keep their nodes (their items are gone).
    testi_.clear();
}

// negati_ behaves as a set of denied names: passing true removes nome and false adds it.
void Motore::Consenti(const std::string& nome, bool consentito) {
    if (consentito)
        negati_.erase(nome);
    else
        negati_.insert(nome);
}

std::uint32_t Motore::Riferimenti(const std::string& nome) const { return RiferimentiInterfaccia(nome); }

// ---- Host variables

VariabileHost* Motore::Variabile(const std::string& nome) const { return Cerca(variabili_, nome); }

// An existing variable is found case-insensitively and keeps its original spelling. Only a miss
// creates a new zeroed record.
VariabileHost& Motore::VariabileNuova(const std::string& nome) {
    if (VariabileHost* v = Variabile(nome)) return *v;
    auto v = std::make_unique<VariabileHost>();
    *v = VariabileHost{};
    v->ImpostaNome(Conserva(nome));
    variabili_.push_back(std::move(v));
    return *variabili_.back();
}

// Retypes an existing variable of any type to a number and zeroes its point, so stale point data
// does not linger.
void Motore::ImpostaNumero(const std::string& nome, float valore) {
    VariabileHost& v = VariabileNuova(nome);
    v.ImpostaTipo(TipoVarNumero);
    v.ImpostaPunto(xyz{});
    v.ImpostaNumero(valore);
}

void Motore::ImpostaTesto(const std::string& nome, const std::string& testo) {
    VariabileHost& v = VariabileNuova(nome);
    v.ImpostaTipo(TipoVarTesto);
    v.ImpostaPunto(xyz{});
    v.ImpostaTesto(Conserva(testo));
}

void Motore::ImpostaPunto(const std::string& nome, xyz punto) {
    VariabileHost& v = VariabileNuova(nome);
    v.ImpostaTipo(TipoVarPunto);
    v.ImpostaPunto(punto);
}

// Removes every variable whose name matches case-insensitively, not just the first.
void Motore::Rimuovi(const std::string& nome) {
    std::erase_if(variabili_, [&](const auto& v) { return StessoNome(v->Nome(), nome); });
}

// Answers nullopt both when the name is unknown and when the variable holds another type.
std::optional<float> Motore::Numero(const std::string& nome) const {
    const VariabileHost* v = Variabile(nome);
    if (!v || v->Tipo() != TipoVarNumero) return std::nullopt;
    return v->Numero();
}

std::optional<std::string> Motore::Testo(const std::string& nome) const {
    const VariabileHost* v = Variabile(nome);
    if (!v || v->Tipo() != TipoVarTesto) return std::nullopt;
    return std::string(v->Testo());
}

// Replaces %name% with the value of a text variable. For "50% of %X%", the first pair encloses "
// of ", which is not a variable, so "%" is kept and the scan restarts at index 7. There it finds X
// and yields "50% of " plus X's text. An unmatched "%" and everything after it are copied
// literally, and a number or point variable is not expanded.
std::string Motore::Espandi(const std::string& testo) const {
    std::string out;
    std::size_t i = 0;
    while (i < testo.size()) {
        const std::size_t apre = testo.find('%', i);
        const std::size_t chiude = apre == std::string::npos ? apre : testo.find('%', apre + 1);
        if (chiude == std::string::npos) {
            out += testo.substr(i);
            break;
        }
        out += testo.substr(i, apre - i);
        const std::string nome = testo.substr(apre + 1, chiude - apre - 1);
        const VariabileHost* v = nome.empty() ? nullptr : Variabile(nome);
        if (v && v->Tipo() == TipoVarTesto) {
            out += v->Testo();
            i = chiude + 1;
        } else {
            // Not a variable: keep the first "%" and look again from the second.
            out += '%';
            i = apre + 1;
        }
    }
    // The result is cut to DimensioneBufferHost - 1 characters.
    if (out.size() > DimensioneBufferHost - 1) out.resize(DimensioneBufferHost - 1);
    return out;
}

// ---- Commands

std::int32_t Motore::Esegui(const std::string& riga) {
    // Every line is logged in comandi_. Files mapped to this exact line are then rewritten in
    // binary mode. The answer is the per-line value if one is set, otherwise the default
    // rispostaComando_.
    comandi_.push_back(riga);
    if (auto f = fileComando_.find(riga); f != fileComando_.end())
        for (const auto& [file, contenuto] : f->second) std::ofstream(file, std::ios::binary) << contenuto;
    auto it = risposteRiga_.find(riga);
    return it != risposteRiga_.end() ? it->second : rispostaComando_;
}

// ---- Composition

ElementoMotore* Motore::Trova(const Struttura* s) const {
    // Matches by the address of the element's rec, the pointer NuovoElemento answered.
    for (const auto& e : elementi_)
        if (&e->rec == s) return e.get();
    return nullptr;
}

// Elements that have no anello yet are skipped.
ElementoMotore* Motore::TrovaPerConnessione(const void* connessione) const {
    for (const auto& e : elementi_)
        if (e->anello && e->anello->DatiConnessione() == connessione) return e.get();
    return nullptr;
}

// rec is pointed at its own el. The whole element list is then rebuilt, so the answered pointer
// stays stable because each element lives behind its unique_ptr.
Struttura* Motore::NuovoElemento(const std::string& nome) {
    auto e = std::make_unique<ElementoMotore>();
    e->el.ImpostaNome(Conserva(nome));
    e->rec.ImpostaE(&e->el);
    elementi_.push_back(std::move(e));
    std::vector<void*> items;
    for (const auto& el : elementi_) items.push_back(&el->rec);
    Concatena(nodiElementi_, items);
    return &elementi_.back()->rec;
}

// Rebuilds both of the element's lists and stores their first nodes in rec. It runs after every
// addition so rec sees the new record.
void Motore::Ricollega(ElementoMotore& e) {
    e.rec.ImpostaV(Concatena(e.nodiV, Indirizzi(e.v)));
    e.rec.ImpostaModificate(Concatena(e.nodiModificate, Indirizzi(e.modificate)));
}

VariabileHost* Motore::VariabileDiElemento(Struttura* s, const std::string& nome) {
    ElementoMotore* e = Trova(s);
    return e ? Cerca(e->v, nome) : nullptr;
}

namespace {

// A new variable record named nome.
std::unique_ptr<VariabileHost> Record(Motore& m, const std::string& nome, std::int32_t tipo) {
    auto v = std::make_unique<VariabileHost>();
    *v = VariabileHost{};
    v->ImpostaNome(m.Conserva(nome));
    v->ImpostaTipo(tipo);
    return v;
}

}  // namespace

// modificata selects the list. An existing name is not checked, so a duplicate is appended and
// Cerca keeps finding the first one. An unknown element only records an anomaly.
void Motore::AggiungiNumero(Struttura* s, const std::string& nome, float valore, bool modificata) {
    ElementoMotore* e = Trova(s);
    if (!e) return Anomalia("AggiungiNumero: elemento sconosciuto");
    auto v = Record(*this, nome, TipoVarNumero);
    v->ImpostaNumero(valore);
    (modificata ? e->modificate : e->v).push_back(std::move(v));
    Ricollega(*e);
}

void Motore::AggiungiTesto(Struttura* s, const std::string& nome, const std::string& testo, bool modificata) {
    ElementoMotore* e = Trova(s);
    if (!e) return Anomalia("AggiungiTesto: elemento sconosciuto");
    auto v = Record(*this, nome, TipoVarTesto);
    v->ImpostaTesto(Conserva(testo));
    (modificata ? e->modificate : e->v).push_back(std::move(v));
    Ricollega(*e);
}

void Motore::AggiungiPunto(Struttura* s, const std::string& nome, xyz punto, bool modificata) {
    ElementoMotore* e = Trova(s);
    if (!e) return Anomalia("AggiungiPunto: elemento sconosciuto");
    auto v = Record(*this, nome, TipoVarPunto);
    v->ImpostaPunto(punto);
    (modificata ? e->modificate : e->v).push_back(std::move(v));
    Ricollega(*e);
}

// Only e->v is searched; a name present only in modificate gets a fresh entry in v. A match is
// retyped to a number and its point zeroed.
void Motore::NumeroDiElemento(Struttura* s, const std::string& nome, float valore) {
    ElementoMotore* e = Trova(s);
    if (!e) return Anomalia("ImpostaVariabileElemento: elemento sconosciuto");
    if (VariabileHost* v = Cerca(e->v, nome)) {
        v->ImpostaTipo(TipoVarNumero);
        v->ImpostaPunto(xyz{});
        v->ImpostaNumero(valore);
        return;
    }
    AggiungiNumero(s, nome, valore, false);
}

std::optional<float> Motore::NumeroElemento(Struttura* s, const std::string& nome) const {
    ElementoMotore* e = Trova(s);
    const VariabileHost* v = e ? Cerca(e->v, nome) : nullptr;
    if (!v || v->Tipo() != TipoVarNumero) return std::nullopt;
    return v->Numero();
}

void Motore::ImpostaStato(Struttura* s, std::uint32_t stato) {
    if (ElementoMotore* e = Trova(s))
        e->rec.ImpostaStato(stato);
    else
        Anomalia("ImpostaStato: elemento sconosciuto");
}

// Any earlier anello is replaced and destroyed. rec then points at the new one.
Anello* Motore::Ancora(Struttura* s, std::int32_t ttype, std::int32_t cntIdx) {
    ElementoMotore* e = Trova(s);
    if (!e) {
        Anomalia("Ancora: elemento sconosciuto");
        return nullptr;
    }
    e->anello = std::make_unique<Anello>();
    *e->anello = Anello{};
    e->anello->ImpostaTType(ttype);
    e->anello->ImpostaCntIdx(cntIdx);
    e->rec.ImpostaAncora(e->anello.get());
    return e->anello.get();
}

void Motore::ImpostaCollega(Struttura* s, Struttura* padre, std::int32_t modoSx, Struttura* refSx,
                            const std::string& varSx, std::int32_t modoDx, Struttura* refDx,
                            const std::string& varDx) {
    // Ancora already records an anomaly for an unknown s, so this only returns early.
    Anello* a = Ancora(s, AnelloCollegato, 0);
    if (!a) return;
    COLLEGA* c = a->Collega();
    c->ImpostaSPadre(padre);
    c->Sx()->ImpostaModo(modoSx);
    c->Sx()->ImpostaSRef(refSx);
    c->Sx()->ImpostaVarNome(Conserva(varSx));
    c->Dx()->ImpostaModo(modoDx);
    c->Dx()->ImpostaSRef(refDx);
    c->Dx()->ImpostaVarNome(Conserva(varDx));
}

void Motore::ImpostaDescrizioneConnessione(Struttura* s, const std::string& t1, const std::string& t2) {
    ElementoMotore* e = Trova(s);
    if (!e) return Anomalia("ImpostaDescrizioneConnessione: elemento sconosciuto");
    e->descrizione1 = t1;
    e->descrizione2 = t2;
}

// The child is appended without a duplicate check, and StatoNonTopLevel is OR-ed in so its other
// state bits survive.
void Motore::AggiungiFiglio(Struttura* padre, Struttura* figlio) {
    ElementoMotore* p = Trova(padre);
    ElementoMotore* f = Trova(figlio);
    if (!p || !f) return Anomalia("AggiungiFiglio: elemento sconosciuto");
    p->figli.push_back(figlio);
    f->rec.ImpostaStato(f->rec.Stato() | StatoNonTopLevel);
}

void Motore::ImpostaRigheRelative(Struttura* s, std::vector<std::string> righe) {
    ElementoMotore* e = Trova(s);
    if (!e) return Anomalia("ImpostaRigheRelative: elemento sconosciuto");
    e->righeRelative = std::move(righe);
}

// The nodes are kept in liste_, keyed by the first node, until LiberaLista is called with that
// pointer. Empty input stores nothing and answers nullptr.
Link* Motore::NuovaLista(const std::vector<Struttura*>& elementi) {
    if (elementi.empty()) return nullptr;
    Nodi nodi;
    Link* primo = Concatena(nodi, std::vector<void*>(elementi.begin(), elementi.end()));
    liste_.emplace(primo, std::move(nodi));
    return primo;
}

// Answers false for a pointer that is unknown or already freed.
bool Motore::LiberaLista(Link* primo) { return liste_.erase(primo) != 0; }

// ---- Collection

void Motore::AggiungiCnt(const std::string& nome) {
    auto v = std::make_unique<VoceCnt>();
    *v = VoceCnt{};
    v->ImpostaNome(nome);
    cnt_.push_back(std::move(v));
    // The whole cnt list is rebuilt after each addition.
    Concatena(nodiCnt_, Indirizzi(cnt_));
}

// Builds the entry list for this table, then rebuilds the list of all tables so it includes the
// new one.
void Motore::AggiungiMenu(const std::string& tabella, std::vector<std::pair<float, std::string>> voci) {
    auto m = std::make_unique<MenuMotore>();
    m->rec.ImpostaNome(tabella);
    for (auto& [valore, testo] : voci) {
        auto v = std::make_unique<VoceMenu>();
        *v = VoceMenu{};
        v->ImpostaValore(valore);
        v->ImpostaTesto(Conserva(testo));
        m->voci.push_back(std::move(v));
    }
    m->rec.ImpostaVoci(Concatena(m->nodi, Indirizzi(m->voci)));
    menu_.push_back(std::move(m));
    std::vector<void*> items;
    for (const auto& t : menu_) items.push_back(&t->rec);
    Concatena(nodiMenu_, items);
}

// ---- Status connection point

std::uint32_t Motore::AggiungiSink(IStatusNotify* sink) {
    // Cookies come from a counter that only increases, so a removed cookie is not handed out again
    // while the counter lasts. Each stored sink is released once, by TogliSink or LasciaSink.
    const std::uint32_t cookie = prossimoCookie_++;
    sink_.emplace_back(cookie, sink);
    return cookie;
}

CHIAMATA_ESTERNA bool Motore::TogliSink(std::uint32_t cookie) {
    auto it = std::find_if(sink_.begin(), sink_.end(), [cookie](const auto& s) { return s.first == cookie; });
    if (it == sink_.end()) return false;
    IStatusNotify* sink = it->second;
    // The entry is erased before Release, so the sink is already out of sink_ if Release leads
    // back into the engine.
    sink_.erase(it);
    sink->Release();
    return true;
}

// Each walks a copy: a sink may unadvise while being called.

CHIAMATA_ESTERNA std::vector<HRESULT> Motore::NotificaStato(std::int32_t azione, Struttura* s) {
    std::vector<HRESULT> esiti;
    // Results come back in registration order, one per sink present when the call began.
    for (const auto& [cookie, sink] : std::vector(sink_)) esiti.push_back(sink->OnStatusChange(azione, s));
    return esiti;
}

CHIAMATA_ESTERNA std::vector<HRESULT> Motore::NotificaCollezione() {
    std::vector<HRESULT> esiti;
    for (const auto& [cookie, sink] : std::vector(sink_)) esiti.push_back(sink->OnCollezioneActivate(nullptr));
    return esiti;
}

CHIAMATA_ESTERNA std::vector<HRESULT> Motore::NotificaIntStr(std::int32_t valore, const std::string& testo) {
    std::vector<HRESULT> esiti;
    for (const auto& [cookie, sink] : std::vector(sink_))
        esiti.push_back(sink->OnStatusChangeIntStr(valore, testo.c_str()));
    return esiti;
}

}  // namespace sorvi::orvane

// Exported entry answering the singleton through its ControlloMotore base.
SORVI_EXPORT sorvi::ControlloMotore* OrvaneControllo() { return &sorvi::orvane::M(); }
