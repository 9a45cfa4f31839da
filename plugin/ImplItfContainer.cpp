/*
 * The container the host holds, which owns four things: a manager (TGestore) made lazily from the
 * list sources, a tree of nodes built from the manager's primary and secondary values plus
 * temporary and favourites tabs, a cache of display attributes, and the set of "car|val" labels
 * used to prune filters. Nearly every host slot runs its body through AlConfine with a name and
 * the value to answer when the body does not finish, and checks for a manager before touching it,
 * so a slot called before the first tree build answers that fallback or nil. The tree is built by
 * the first GetSorviTreeExt or findCmpName and kept until ResetTree, LiberaGestore or a param of
 * 2. The manager lives until SalvataggioStrutturaSorvi, an "R" passed to apriListino, or
 * destruction. Queries, edits and generic codes are forwarded to QueryCodice, ModificaAux and
 * QueryGenerici with the manager pointer as it stands, possibly nil.
 */
#include "plugin/ImplItfContainer.h"
#include "platform/RifCom.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <variant>

#include "plugin/Avvio.h"
#include "plugin/BufferHost.h"
#include "browser/ConfineHost.h"
#include "plugin/ImplItfOggetti.h"
#include "plugin/ImplItfCodice.h"
#include "plugin/ImplItfComando.h"
#include "plugin/ImplItfGenerici.h"
#include "plugin/ImplItfModifica.h"
#include "browser/UFiltri.h"
#include "browser/UPreferiti.h"
#include "ui/UPreferitiForm.h"
#include "plugin/USink.h"
#include "browser/USorviCodici.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/UAttributi.h"
#include "foundation/UnitQrListino.h"
#include "platform/CodePage.h"

namespace sorvi {

namespace {

// A host text as UTF-8 (nil reads as "").
std::string DaHost(const char* s) { return AnsiToUtf8(TestoHost(s)); }


// "car|val", the label of a link as the pruning compares it.
std::string Etichetta(std::int64_t car, std::int64_t val) { return std::to_string(car) + "|" + std::to_string(val); }

// What a code list reaches through the container that made it.
TDMMain* DMMainDelContainer(TSorviContainer* c, int IdListino) { return c ? c->GetDMMain(IdListino) : nullptr; }

}  // namespace

// ---- Process-wide values ---------------------------------------------------------

ValoriContainer& ValoriContainerProcesso() {
    // The one record shared by every container in the process, a function-local static built on
    // first use.
    static ValoriContainer v;
    return v;
}

// Replaces the record with a default-built one, so every shared value, IdLinguaISorvi and
// SoloEtichetteValide included, goes back to its default at once.
void AzzeraValoriContainer() { ValoriContainerProcesso() = ValoriContainer{}; }

ISorviContainer* CreaSorviContainer() {
    // Registered before the container is made, so a code list created during this container's
    // initialisation already reaches its DMMain.
    ImpostaDMMainDelContainer(&DMMainDelContainer);
    auto* c = new TSorviContainer();
    // If initialisation or the sink's Advise throws, the container is released and the same
    // exception goes on to the caller, so the host never receives a half-made container.
    try {
        c->InitGlobali();
        // The status sink is advised only while HostAttivo answers true.
        if (HostAttivo())
            if (IStatusNotifyImpl* sink = SinkGlobale()) sink->Advise();
    } catch (...) {
        c->Release();
        throw;
    }
    return c;
}

// ---- Life ---------------------------------------------------------------------------------

TSorviContainer::TSorviContainer() = default;

TSorviContainer::~TSorviContainer() {
    // The article library is unloaded inside AlConfine so that a failure there does not escape the
    // destructor and the rest of the teardown still runs.
    AlConfine("TSorviContainer.Distruzione", [] {
        if (Moduli().ScaricaLibreriaArticoli) Moduli().ScaricaLibreriaArticoli();
    });
    m_lista_etichette_valide.clear();
    // The nodes ask the manager for their counts: they go first.
    m_tree.reset();
    // Retired nodes are nodes too, so they are dropped before the manager, just like the tree.
    m_nodiRitirati.clear();
    // The favourites window is told to let go of this manager before the manager is destroyed.
    if (m_Gestore) DimenticaGestorePreferiti(*m_Gestore);
    m_Gestore.reset();
    m_AttributiPrinc.reset();
    DimenticaContainer(this);
}

HRESULT SORVI_STDCALL TSorviContainer::QueryInterface(const GUID&, void**) { return 0; }

ULONG SORVI_STDCALL TSorviContainer::AddRef() { return ++m_ref; }

ULONG SORVI_STDCALL TSorviContainer::Release() {
    // Release deletes the container when the count reaches zero and returns the new count; after a
    // zero the object must not be touched.
    const ULONG n = --m_ref;
    if (n == 0) delete this;
    return n;
}

void TSorviContainer::InitGlobali() {
    // Without a host nothing is read, and every field keeps what it had.
    if (!HostAttivo()) return;
    ValoriProcesso& p = Processo();
    // Only a number counts here, and a container never sets it back.
    if (const auto v = VariabileNumero("CMP_ESCLUDISIST"); v && *v > 0.5) p.EscludiSist = true;
    ValoriContainerProcesso().SoloEtichetteValide = FlagHost("CMP_SOLO_ETICHETTE_VALIDE");
    const ValoreHost nonVisibili = TrovaVariabile("CMP_CERCA_NON_VISIBILI", TipoVarNumero);
    // When the variable yields no value (monostate) the search counts as on. A number counts only
    // above 0.5, and a value of any other kind counts as off, so leaving the variable out turns
    // the search on while 0 turns it off.
    m_CercaNonVisibiliSuModello =
        std::holds_alternative<std::monostate>(nonVisibili) ||
        (std::holds_alternative<double>(nonVisibili) && std::get<double>(nonVisibili) > 0.5);
    // The default is restored on every initialisation and replaced only by a non-empty text, so an
    // empty CMP_NONGRAFICATO keeps "NonGraficato".
    p.NomeNonGraficato = "NonGraficato";
    if (const auto t = VariabileTesto("CMP_NONGRAFICATO"); t && !t->empty()) p.NomeNonGraficato = *t;
    p.NascondiCodici = FlagHost("CMP_NASCONDICODICI");
    CercaSuUser = FlagHost("CMP_CERCASUUSER");
    // Reset on every initialisation; only SettaMassimoRicerca sets it afterwards.
    MassimoRicerca = 0;
    // A manager that already exists gets the new flag here; CreaGestore copies it into managers
    // made later.
    if (m_Gestore) m_Gestore->m_CercaNonVisibiliSuModello = m_CercaNonVisibiliSuModello;
}

// ---- Lookups used by the rest of the program -------------------------------------------

TDMMain* TSorviContainer::GetDMMain(int IdListino) const {
    return m_Gestore ? m_Gestore->GetDMMain(IdListino) : nullptr;
}

TCodMdl* TSorviContainer::CercaCodice(const std::string& cod) {
    // Passes true, unlike IsVisibilePerFiltri, which passes false and searches only the tabs; nil
    // without a manager.
    return m_Gestore ? m_Gestore->CercaCodice(cod, true) : nullptr;
}

TAttributi* TSorviContainer::GetAttributi() {
    // Built once from list 0's query and language and then cached until destruction, so a later
    // language change does not rebuild it. When there is no manager, no list 0 or no query, nil is
    // answered and nothing is cached, so the next call tries again.
    if (m_AttributiPrinc) return m_AttributiPrinc.get();
    TDMMain* dm = GetDMMain(0);
    if (!dm) return nullptr;
    std::unique_ptr<TBraskQuery2> q = dm->GetQuery();
    if (!q) return nullptr;
    m_AttributiPrinc = std::make_unique<TAttributi>(*q, dm->GetIdLingua());
    return m_AttributiPrinc.get();
}

int TSorviContainer::LinguaAttivaListino(std::int32_t idListino) {
    const TDMMain* dm = GetDMMain(idListino);
    // 0 when the list does not exist.
    return dm ? dm->m_lingue.GetIdLinguaPelmor() : 0;
}

std::int32_t TSorviContainer::ContaCodiciGes(std::int32_t idPadre, std::int32_t id, std::int32_t& totfiltrati) {
    // Cleared first, so the caller reads 0 filtered codes when there is no manager.
    totfiltrati = 0;
    if (!m_Gestore) return 0;
    int visibili = 0;
    const int n = m_Gestore->ContaCodiciGes(idPadre, id, visibili);
    totfiltrati = visibili;
    return n;
}

// ---- The tree ----------------------------------------------------------------------------------

void TSorviContainer::CreaGestore(bool MettiCartelleVuote) {
    SorgentiListini sorgenti;
    sorgenti.ModalitaISorvi = ModalitaISorvi();
    sorgenti.ListinoISorvi = ListinoISorvi();
    const auto& ogivo = ConnessioniOgivo();
    // The destination array in sorgenti must hold at least as many entries as ConnessioniOgivo
    // yields.
    std::copy(ogivo.begin(), ogivo.end(), sorgenti.ConnessioniOgivo.begin());
    m_Gestore = std::make_unique<TGestore>(this, MettiCartelleVuote, m_logtimecaricamento, sorgenti);
    // Copied here because InitGlobali reaches only a manager that already exists.
    m_Gestore->m_CercaNonVisibiliSuModello = m_CercaNonVisibiliSuModello;
    LogHost("GetSorviTreeExt");
    // m_Gestore is already set before the manager restores itself, so anything it calls back on
    // this container during the restore finds the manager.
    m_Gestore->ripristina_da_database();
}

void TSorviContainer::LiberaGestore() {
    // The nodes ask the manager for their counts, so the tree goes before the manager.
    ResetTree();
    // The favourites window may be open on this manager.
    if (m_Gestore) DimenticaGestorePreferiti(*m_Gestore);
    m_Gestore.reset();
}

bool TSorviContainer::IsCartellaNascosta(std::int32_t IdListino, const std::string& descrizione,
                                         const std::string& path) const {
    // false when there is no manager.
    return m_Gestore && m_Gestore->m_LinguetteNascoste.IsNascosta(IdListino, descrizione, path);
}

void TSorviContainer::RiempiSec(const std::vector<std::unique_ptr<TVistiSec>>& figli, std::int32_t IdListino,
                                TSorviTree& padre, bool MettiCartelleVuote) {
    // The recursion is as deep as the secondary values nest. A folder survives when empty folders
    // are wanted, when a node with children keeps at least one child after pruning, or when a leaf
    // holds codes. For example, with MettiCartelleVuote false, a secondary whose children are all
    // hidden ends with Count() 0 and is dropped.
    for (const auto& sec : figli) {
        // A hidden folder is skipped together with its whole subtree.
        if (IsCartellaNascosta(IdListino, sec->getDesSecOri(), sec->GetPathLinguetta())) continue;
        DatiNodo dati;
        dati.Index = sec->getIdSec();
        dati.IndexPadre = padre.Index();
        dati.IDListino = IdListino;
        dati.desc = sec->getDesSec();
        dati.descrizioneOri = sec->desValSecOri;
        dati.traduzioni = sec->m_traduzioni;
        dati.isOgivo = padre.IsOgivo();
        // The node is made with its parent pointer before it is known to be kept; a node that is
        // not kept is destroyed at the end of the loop step and never attached.
        auto nodo = std::make_unique<TSorviTree>(this, std::move(dati), &padre);
        bool tieni = MettiCartelleVuote;
        if (sec->HaFigli()) {
            RiempiSec(sec->Figli(), IdListino, *nodo, MettiCartelleVuote);
            tieni = tieni || nodo->Count() > 0;
        } else {
            int visibili = 0;
            // Only the total decides here; the visible share is not looked at.
            tieni = tieni || sec->ContaCodiciS(visibili) > 0;
        }
        if (tieni) padre.Figli().Aggiungi(std::move(nodo));
    }
}

TSorviTree* TSorviContainer::CostruisciAlbero(std::int32_t param) {
    // Any param other than 2 returns an existing tree unchanged, even 1, so asking for empty
    // folders after a build without them answers the old tree.
    if (m_tree && param != 2) return m_tree.get();
    // param 1 keeps empty folders; param 2 keeps the tree and re-adds only the temporary and
    // favourites tabs. With a manager but no tree (after ResetTree), param 2 builds nothing and
    // answers nil, because AggiungiLinguetteTemporanee returns at once without a tree.
    bool MettiCartelleVuote = param == 1;
    bool SoloTemporanee = param == 2;
    // ISorvi mode and CMP_DEBUG both force empty folders in, whatever param says.
    if (ModalitaISorvi() || (HostAttivo() && FlagHost("CMP_DEBUG"))) MettiCartelleVuote = true;

    if (!m_Gestore) {
        CreaGestore(MettiCartelleVuote);
        if (!ModalitaISorvi()) {
            // An unreadable favourites file must not cost the host its tree.
            AlConfine("GetSorviTreeExt.Preferiti", [this] { m_Gestore->LinguettePreferiti().CaricaDaFile(""); });
        }
        // A fresh manager has no tree to keep, so param 2 becomes a full build.
        SoloTemporanee = false;
        // SetIdLingua, run now that the manager exists, applies the process-wide language to list
        // 0.
        if (ModalitaISorvi()) SetIdLingua(0, ValoriContainerProcesso().IdLinguaISorvi);
    }

    if (!SoloTemporanee) {
        // Nodes retired by the last build are dropped before the new root replaces the old tree.
        m_nodiRitirati.clear();
        m_tree = std::make_unique<TSorviTree>(this, DatiNodo{}, nullptr);
        // The iteration protocol is start, then OK and object in turn; a nil object ends the walk
        // early.
        m_Gestore->iteraStartValoriPri();
        while (m_Gestore->iteraOKValoriPri()) {
            TVistiPri* pri = m_Gestore->iteraValoriPriOgg();
            if (!pri) break;
            // A primary's tab path is its value number as text, while secondaries use
            // GetPathLinguetta.
            if (IsCartellaNascosta(pri->GetIdListino(), pri->getDesPriOri(), std::to_string(pri->ValPri())))
                continue;
            DatiNodo dati;
            dati.Index = pri->getIdPri();
            dati.IDListino = pri->GetIdListino();
            dati.desc = pri->getDesPri();
            dati.descrizioneOri = pri->desValPriOri;
            dati.traduzioni = pri->m_traduzioni;
            dati.isOgivo = pri->m_isogivo;
            // A first-level node answers nil to Padre.
            auto nodo = std::make_unique<TSorviTree>(this, std::move(dati), nullptr);
            bool tieni = MettiCartelleVuote;
            if (pri->HaFigli()) {
                RiempiSec(pri->Figli(), pri->GetIdListino(), *nodo, MettiCartelleVuote);
                tieni = tieni || nodo->Count() > 0;
            } else {
                int visibili = 0;
                tieni = tieni || pri->ContaCodiciP(visibili) > 0;
            }
            if (tieni) m_tree->Figli().Aggiungi(std::move(nodo));
        }
    }
    // Runs after a full build and also on the param 2 path, where it refreshes only the tabs.
    AggiungiLinguetteTemporanee();
    return m_tree.get();
}

void TSorviContainer::AggiungiLinguetteTemporanee() {
    // Not in ISorvi mode; also not before a tree and a manager both exist.
    if (ModalitaISorvi() || !m_tree || !m_Gestore) return;
    // Temporary and favourites nodes from an earlier pass are taken out of the root and kept alive
    // in m_nodiRitirati until the next full build or ResetTree, instead of being destroyed here.
    auto ritirati = m_tree->Figli().Estrai(
        [](const TSorviTree& n) { return n.TipoLin() == LIN_TEMPORANEE || n.TipoLin() == LIN_PREFERITI; });
    for (auto& n : ritirati) m_nodiRitirati.push_back(std::move(n));
    // Temporaries go first and favourites second. Each list is placed at the start of the root
    // when its m_Posizione is plInizio; otherwise it is appended.
    for (TLinguetteTemporanee* lista : {&m_Gestore->LinguetteTemporanee(), &m_Gestore->LinguettePreferiti()})
        AggiungiLinguetteTemporaneeFiglie(*lista, *m_tree, lista->m_Posizione == plInizio);
}

void TSorviContainer::AggiungiLinguetteTemporaneeFiglie(const TLinguetteTemporanee& Lista, TSorviTree& Radice,
                                                        bool AllInizio) {
    // The children of each tab are indexed once, and the walk keeps its own
    // stack: a favourites file may nest tabs thousands deep or hold
    // thousands side by side.
    const int n = Lista.Count();
    // figli[p] holds the indices of the tabs whose parent's m_Id is p, in list order. A parent id
    // outside 0..n, or a tab naming itself, gets no entry. For example, with n = 3, tab 0 at the
    // top, tab 1 under 0 and tab 2 with a parent id of 7, figli[3] = {0} and figli[0] = {1}, and
    // tab 2 is never built.
    std::vector<std::vector<int>> figli(static_cast<std::size_t>(n) + 1);  // [n]: the top tabs
    for (int i = 0; i < n; ++i) {
        const TLinguettaTemporanea* padre = Lista.Item(i)->m_Padre;
        const int p = padre ? padre->m_Id : n;
        // Each tab is listed under at most one parent, and the walk starts only from figli[n].
        // Tabs that form a cycle among themselves are therefore never reached, so the walk ends
        // and each tab is made at most once.
        if (p >= 0 && p <= n && p != i) figli[static_cast<std::size_t>(p)].push_back(i);
    }
    // Shared across every call of crea. Only top tabs placed at the start use it, so they keep
    // their list order at positions 0, 1, 2. Favourites added afterwards at the start land before
    // the temporaries, e.g. T0, T1 then F0 give F0, T0, T1.
    std::int32_t posizione = 0;
    auto crea = [&](int i, TSorviTree& padre, bool inizio) -> TSorviTree& {
        const TLinguettaTemporanea* lin = Lista.Item(i);
        DatiNodo dati;
        // The list's delta plus the tab's position: for example, a delta of 1000 and tab 4 give
        // index 1004.
        dati.Index = Lista.m_DeltaLinguetta + i;
        dati.desc = lin->m_Descrizione;
        dati.descrizioneOri = lin->m_Descrizione;
        dati.TipoLin = Lista.m_TipoLin;
        dati.isOgivo = padre.IsOgivo();
        auto nodo = std::make_unique<TSorviTree>(this, std::move(dati), &padre);
        return inizio ? padre.Figli().Inserisci(posizione++, std::move(nodo)) : padre.Figli().Aggiungi(std::move(nodo));
    };
    std::vector<std::pair<int, TSorviTree*>> daFare;  // a tab made, whose children are still to make
    // Each node is created as it is pushed, so siblings are attached in list order; only the order
    // of descent is reversed by the stack.
    for (int i : figli[static_cast<std::size_t>(n)]) daFare.emplace_back(i, &crea(i, Radice, AllInizio));
    while (!daFare.empty()) {
        const auto [i, nodo] = daFare.back();
        daFare.pop_back();
        for (int f : figli[static_cast<std::size_t>(i)]) daFare.emplace_back(f, &crea(f, *nodo, false));
    }
}

// The same as GetSorviTreeExt with param 0.
ISorviTree* SORVI_STDCALL TSorviContainer::GetSorviTree() { return GetSorviTreeExt(0); }

ISorviTree* SORVI_STDCALL TSorviContainer::GetSorviTreeExt(std::int32_t param) {
    // nil when the build does not finish.
    return AlConfine("TSorviContainer.GetSorviTreeExt", static_cast<ISorviTree*>(nullptr),
                     [&]() -> ISorviTree* { return CostruisciAlbero(param); });
}

void SORVI_STDCALL TSorviContainer::ResetTree() {
    // Drops the tree and the retired nodes but keeps the manager, so the next GetSorviTreeExt
    // rebuilds from it without reloading the lists.
    AlConfine("TSorviContainer.ResetTree", [this] {
        LogHost("{ TSorviContainer.ResetTree");
        m_tree.reset();
        m_nodiRitirati.clear();
        LogHost("} TSorviContainer.ResetTree");
    });
}

void SORVI_STDCALL TSorviContainer::SalvataggioStrutturaSorvi() {
    AlConfine("TSorviContainer.SalvataggioStrutturaSorvi", [this] {
        // Frees the manager and the tree; the next tree call makes a new manager and restores it
        // from the database.
        if (m_Gestore) LiberaGestore();
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::apriListino(const char* nome) {
    return AlConfine("TSorviContainer.apriListino", std::int32_t{0}, [&] {
        std::string n = TestoHost(nome);
        // Upper-cased byte by byte, so "r" and "R" both force a reload. Any other name keeps the
        // manager and builds the tree only if it is missing.
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
        if (m_Gestore && n == "R") LiberaGestore();
        // A tree that cannot be built is logged there; the host is told all the same.
        GetSorviTreeExt(0);
        // The host is notified and 0 is answered whether or not the tree was built.
        NotificaEvento(EventoAlberoRicaricato);
        return std::int32_t{0};
    });
}

// ---- Code lists, filters, search ---------------------------------------------------------

std::unique_ptr<TCodiceListino> TSorviContainer::GeneraDaCodMdl(const TCodMdl& pCM, TDMMain* DMMainLoc) const {
    return QueryGenerici::GeneraDaCodMdl(m_Gestore.get(), pCM, DMMainLoc);
}

void TSorviContainer::RaccogliEtichette(const std::vector<std::string>& codici) {
    // Without list 0 nothing is collected, and the label set stays as GetSorviCodici2 left it.
    TDMMain* dm = GetDMMain(0);
    if (!dm) return;
    // Bound codes, a bounded number per statement: no code can change the
    // statement, and no engine limit on parameters or length is reached.
    for (std::size_t da = 0; da < codici.size(); da += CodiciPerIstruzione) {
        // For example, with a batch size of 100, 250 codes give statements with 100, 100 and 50
        // placeholders.
        const std::size_t n = std::min(CodiciPerIstruzione, codici.size() - da);
        std::string sql = "select distinct CodCaratt, CodValori from legami where Codice in (";
        std::vector<Variant> parametri;
        parametri.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            sql += i ? ",?" : "?";
            parametri.emplace_back(codici[da + i]);
        }
        sql += ")";
        std::unique_ptr<TBraskQuery2> q;
        // A statement that fails to open skips only its own batch; labels from the other batches
        // still go in.
        if (!dm->ApriQueryDaLiberare(sql, parametri, q)) continue;
        // The labels go into a set, so pairs repeated across batches are kept once.
        for (; !q->Eof(); q->Next())
            m_lista_etichette_valide.insert(
                Etichetta(q->FieldByName("CodCaratt")->AsInteger(), q->FieldByName("CodValori")->AsInteger()));
    }
}

std::string TSorviContainer::IsVisibilePerFiltri(const std::string& cod) {
    // An empty answer means visible; otherwise the answer is the reason the manager gave, or "NON
    // TROVATO" when there is no manager or no such code.
    if (!m_Gestore) return "NON TROVATO";
    // Only the tabs are searched here.
    TCodMdl* cm = m_Gestore->CercaCodice(cod, false);
    if (!cm) return "NON TROVATO";
    std::string perche;
    m_Gestore->IsVisibilePerFiltri(*cm, perche);
    return perche;
}

bool TSorviContainer::IsLinguettaNascosta(const std::string& descr) const {
    return m_Gestore && m_Gestore->IsLinguettaNascostaDescr(descr);
}

ISorviCodici* SORVI_STDCALL TSorviContainer::GetSorviCodici(std::int32_t idPri, std::int32_t idSec) {
    // The same as GetSorviCodici2 with an empty filter.
    return GetSorviCodici2(idPri, idSec, "");
}

ISorviCodici* SORVI_STDCALL TSorviContainer::GetSorviCodici2(std::int32_t idPri, std::int32_t idSec,
                                                             const char* filtro) {
    return AlConfine("TSorviContainer.GetSorviCodici2", static_cast<ISorviCodici*>(nullptr),
                     [&]() -> ISorviCodici* {
                         if (!m_Gestore) return nullptr;
                         RifCom<TSorviCodici> lista(TSorviCodici::Crea(this));
                         // The selection set here stays on the manager and is what the iteration
                         // below walks. DammiFiltriAtt and HoAlmenoUnSorviCodici2 work on the same
                         // shared selection.
                         m_Gestore->settaAtt(idPri, idSec, DaHost(filtro));
                         const bool etichette = ValoriContainerProcesso().SoloEtichetteValide;
                         // With SoloEtichetteValide, the labels are rebuilt from every code
                         // walked, visible or not, for DammiFiltriAtt to prune against later. When
                         // no code is walked the set stays empty, and PotaFiltri then removes
                         // every filter.
                         if (etichette) m_lista_etichette_valide.clear();
                         std::vector<std::string> raccolti;
                         m_Gestore->iteraStartAtt(true);
                         while (m_Gestore->iteraOKAtt()) {
                             TCodMdl* pCM = nullptr;
                             bool visibile = false;
                             m_Gestore->iteraAtt(pCM, visibile);
                             // A nil code ends the walk.
                             if (!pCM) break;
                             if (visibile) lista->Aggiungi(GeneraDaCodMdl(*pCM, nullptr));
                             if (etichette) raccolti.push_back(pCM->cod);
                         }
                         if (!raccolti.empty()) RaccogliEtichette(raccolti);
                         // The list's reference passes to the host.
                         return lista.release();
                     });
}

std::int32_t SORVI_STDCALL TSorviContainer::HoAlmenoUnSorviCodici(std::int32_t idPri, std::int32_t idSec) {
    // The same as HoAlmenoUnSorviCodici2 with an empty filter.
    return HoAlmenoUnSorviCodici2(idPri, idSec, "");
}

std::int32_t SORVI_STDCALL TSorviContainer::HoAlmenoUnSorviCodici2(std::int32_t idPri, std::int32_t idSec,
                                                                  const char* filtro) {
    return AlConfine("TSorviContainer.HoAlmenoUnSorviCodici2", std::int32_t{0}, [&] {
        // Answers 1 when the selection has at least one code, without building a list, but it
        // still changes the manager's current selection as GetSorviCodici2 does.
        if (!m_Gestore) return 0;
        m_Gestore->settaAtt(idPri, idSec, DaHost(filtro));
        m_Gestore->iteraStartAtt(false);
        return m_Gestore->iteraOKAtt() ? 1 : 0;
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::FindPriSec(const char*, std::int32_t*, std::int32_t*) { return 0; }

ISorviCodici* SORVI_STDCALL TSorviContainer::FindCodici(const char* impronta, std::int32_t suDescrizione) {
    return AlConfine("TSorviContainer.FindCodici", static_cast<ISorviCodici*>(nullptr), [&]() -> ISorviCodici* {
        if (!m_Gestore) return nullptr;
        RifCom<TSorviCodici> lista(TSorviCodici::Crea(this));
        // The mask comes as UTF-8.
        m_Gestore->FindCodici(&*lista, TestoHost(impronta), suDescrizione > 0);
        return lista.release();
    });
}

ISorviFiltri* SORVI_STDCALL TSorviContainer::DammiFiltriAtt() {
    return AlConfine("TSorviContainer.DammiFiltriAtt", static_cast<ISorviFiltri*>(nullptr), [&]() -> ISorviFiltri* {
        if (!m_Gestore) return nullptr;
        RifCom<TSorviFiltri> filtri(TSorviFiltri::Crea());
        m_Gestore->DammiFiltriAtt(*filtri);
        // Pruning uses the labels from the last GetSorviCodici2, so that call must come first for
        // the pruning to match the current codes.
        if (ValoriContainerProcesso().SoloEtichetteValide) PotaFiltri(*filtri);
        return filtri.release();
    });
}

void TSorviContainer::PotaFiltri(TSorviFiltri& filtri) const {
    // Both loops run backwards so that a deletion never shifts an index still to be visited. For
    // example, characteristic 5 with values 7 and 9 and a set holding only "5|7" loses 9; a
    // characteristic left with no values is removed itself.
    for (int i = filtri.Conta() - 1; i >= 0; --i) {
        TCodiceCaratt* car = filtri.CodiceCaratt(i);
        TSorviFiltri& valori = car->Valori();
        for (int j = valori.Conta() - 1; j >= 0; --j)
            if (!m_lista_etichette_valide.contains(Etichetta(car->m_codice, valori.CodiceCaratt(j)->m_codice)))
                valori.EliminaFiltro(j);
        if (valori.Conta() == 0) filtri.EliminaFiltro(i);
    }
}

void SORVI_STDCALL TSorviContainer::SettaFiltroAtt(const char* descar, const char* desval) {
    AlConfine("TSorviContainer.SettaFiltroAtt", [&] {
        // Like the other filter setters below, this does nothing without a manager and converts
        // the host texts to UTF-8 first.
        if (m_Gestore) m_Gestore->AggAttFilDes(DaHost(descar), DaHost(desval));
    });
}

ISorviFiltri* SORVI_STDCALL TSorviContainer::DammiFiltriSettatiAtt() {
    return AlConfine("TSorviContainer.DammiFiltriSettatiAtt", static_cast<ISorviFiltri*>(nullptr),
                     [&]() -> ISorviFiltri* {
                         if (!m_Gestore) return nullptr;
                         RifCom<TSorviFiltri> filtri(TSorviFiltri::Crea());
                         m_Gestore->DammiFiltriSettatiAtt(*filtri);
                         return filtri.release();
                     });
}

void SORVI_STDCALL TSorviContainer::EliminaFiltroAtt(const char* descar, const char* desval) {
    AlConfine("TSorviContainer.EliminaFiltroAtt", [&] {
        if (m_Gestore) m_Gestore->ElAttFil(DaHost(descar), DaHost(desval));
    });
}

void SORVI_STDCALL TSorviContainer::EliminaTuttiFiltri() {
    AlConfine("TSorviContainer.EliminaTuttiFiltri", [&] {
        if (m_Gestore) m_Gestore->ElTuttiFil();
    });
}

void SORVI_STDCALL TSorviContainer::SettaFiltroAttCod(std::int32_t codcar, std::int32_t codval, const char* descar,
                                                      const char* desval) {
    AlConfine("TSorviContainer.SettaFiltroAttCod", [&] {
        if (m_Gestore) m_Gestore->AggAttFil(codcar, codval, DaHost(descar), DaHost(desval));
    });
}

void SORVI_STDCALL TSorviContainer::EliminaFiltroAttCod(std::int32_t codcar, std::int32_t codval) {
    AlConfine("TSorviContainer.EliminaFiltroAttCod", [&] {
        if (m_Gestore) m_Gestore->ElAttFilCod(codcar, codval);
    });
}

// Only stored; InitGlobali resets it to 0.
void SORVI_STDCALL TSorviContainer::SettaMassimoRicerca(std::int32_t massimo_ric) { MassimoRicerca = massimo_ric; }

std::int32_t SORVI_STDCALL TSorviContainer::IsVisibilePerFiltriExp(const char* codice) {
    return AlConfine("TSorviContainer.IsVisibilePerFiltriExp", std::int32_t{0},
                     [&] { return IsVisibilePerFiltri(DaHost(codice)).empty() ? 1 : 0; });
}

// ---- Languages and display attributes --------------------------------------------------

ISorviAttributeApparence* SORVI_STDCALL TSorviContainer::get_AttribApparence(const char* Code) {
    return AlConfine("TSorviContainer.get_AttribApparence", static_cast<ISorviAttributeApparence*>(nullptr),
                     [&]() -> ISorviAttributeApparence* {
                         TAttributi* a = GetAttributi();
                         // nil when the attributes cannot be built or the code has none.
                         return a ? a->ItemByCode(DaHost(Code)) : nullptr;
                     });
}

std::int32_t SORVI_STDCALL TSorviContainer::VersionId() { return VersioneInterfaccia; }

std::int32_t SORVI_STDCALL TSorviContainer::GetNumLingue(std::int32_t IdListino) {
    return AlConfine("TSorviContainer.GetNumLingue", std::int32_t{0}, [&] {
        const TDMMain* dm = GetDMMain(IdListino);
        return dm ? dm->m_lingue.ContaLingue() : 0;
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::GetLingua(std::int32_t IdListino, std::int32_t Posizione, char* RetCod,
                                                      char* RetDes) {
    return AlConfine("TSorviContainer.GetLingua", std::int32_t{0}, [&] {
        const TDMMain* dm = GetDMMain(IdListino);
        if (!dm) return 0;
        std::string des;
        const std::string cod = dm->m_lingue.GetCodice(Posizione, des);
        const std::string descrizione = dm->m_lingue.GetDescrizione(Posizione);
        // The code goes back to the host as 8-bit text, while the description is copied as it is
        // stored.
        CopiaInBufferAnsi(Utf8ToAnsi(cod), RetCod);
        CopiaInBuffer(descrizione, RetDes);
        return 1;
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::SetCodLingua(std::int32_t IdListino, const char* cod) {
    // Answers 1 in every case, including when there is no such list or the call fails.
    return AlConfine("TSorviContainer.SetCodLingua", std::int32_t{1}, [&] {
        if (TDMMain* dm = GetDMMain(IdListino)) dm->SetCodLingua(DaHost(cod));
        return 1;
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::SetIdLingua(std::int32_t IdListino, std::int32_t id) {
    return AlConfine("TSorviContainer.SetIdLingua", std::int32_t{1}, [&] {
        // Without a manager nothing is stored, not even the ISorvi process language.
        if (!m_Gestore) return 1;
        if (ModalitaISorvi()) {
            // In ISorvi mode the id is kept process-wide and applied to list 0, whatever IdListino
            // the host passed.
            ValoriContainerProcesso().IdLinguaISorvi = id;
            IdListino = 0;
        }
        if (TDMMain* dm = GetDMMain(IdListino)) dm->SetIdLingua(id);
        return 1;
    });
}

// ---- Queries about one code (plugin/ImplItfCodice.h) -------------------------------

std::int32_t SORVI_STDCALL TSorviContainer::findCmpName(const char* pCod) {
    return AlConfine("TSorviContainer.findCmpName", std::int32_t{0}, [&] {
        // Builds the tree first, making the manager if needed, so this query works before the host
        // has asked for any tree.
        CostruisciAlbero(0);
        return QueryCodice::findCmpName(m_Gestore.get(), pCod);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::getCompostoDB(const char* pCod, const char* path) {
    return AlConfine("TSorviContainer.getCompostoDB", std::int32_t{0},
                     [&] { return QueryCodice::getCompostoDB(m_Gestore.get(), pCod, path); });
}

std::int32_t SORVI_STDCALL TSorviContainer::queryListino(const char* szCod, const char* szCampo, char* szValore) {
    return AlConfine("TSorviContainer.queryListino", std::int32_t{0},
                     [&] { return QueryCodice::queryListino(m_Gestore.get(), szCod, szCampo, szValore); });
}

std::int32_t SORVI_STDCALL TSorviContainer::getSchedaTecnica(const char* cod, char* nomefile) {
    return AlConfine("TSorviContainer.getSchedaTecnica", std::int32_t{0},
                     [&] { return QueryCodice::getSchedaTecnica(m_Gestore.get(), cod, nomefile); });
}

std::int32_t SORVI_STDCALL TSorviContainer::getImmagineDB(std::int32_t Tipo, const char* cod, const char* NomeFileOut,
                                                          std::int32_t W, std::int32_t H) {
    return AlConfine("TSorviContainer.getImmagineDB", std::int32_t{0},
                     [&] { return QueryCodice::getImmagineDB(m_Gestore.get(), Tipo, cod, NomeFileOut, W, H); });
}

std::int32_t SORVI_STDCALL TSorviContainer::getOggetto(const char* codice, const char* nome_oggetto,
                                                       const char* path_oggetto) {
    return AlConfine("TSorviContainer.getOggetto", std::int32_t{0}, [&] {
        return QueryCodice::getOggetto(m_Gestore.get(), codice, nome_oggetto, path_oggetto);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::getAzioni(const char* szCod, char* szRet) {
    return AlConfine("TSorviContainer.getAzioni", std::int32_t{0},
                     [&] { return QueryCodice::getAzioni(m_Gestore.get(), szCod, szRet); });
}

IBlob* SORVI_STDCALL TSorviContainer::getCompostoDBBlob(const char* pCod) {
    return AlConfine("TSorviContainer.getCompostoDBBlob", static_cast<IBlob*>(nullptr),
                     [&] { return QueryCodice::getCompostoDBBlob(m_Gestore.get(), pCod); });
}

// The same as getImmagineDBBlobTipo with Tipo, H and W all 0.
IBlob* SORVI_STDCALL TSorviContainer::getImmagineDBBlob(const char* pCod) { return getImmagineDBBlobTipo(0, 0, 0, pCod); }

IBlob* SORVI_STDCALL TSorviContainer::GetSorviTreeJson() {
    return AlConfine("TSorviContainer.GetSorviTreeJson", static_cast<IBlob*>(nullptr),
                     [&] { return QueryCodice::GetSorviTreeJson(m_Gestore.get()); });
}

IBlob* SORVI_STDCALL TSorviContainer::getImmagineDBBlobTipo(std::int32_t Tipo, std::int32_t H, std::int32_t W,
                                                           const char* pCod) {
    return AlConfine("TSorviContainer.getImmagineDBBlobTipo", static_cast<IBlob*>(nullptr),
                     [&] { return QueryCodice::getImmagineDBBlobTipo(m_Gestore.get(), Tipo, H, W, pCod); });
}

const char* SORVI_STDCALL TSorviContainer::GetCompostiCancelletto(const char* codice_vis, std::int32_t IdCampoUser,
                                                                  const char* valore_filtro) {
    // The fallback is a string literal, so the pointer handed to the host stays valid.
    return AlConfine("TSorviContainer.GetCompostiCancelletto", static_cast<const char*>(""), [&] {
        return QueryCodice::GetCompostiCancelletto(m_Gestore.get(), m_statoCodice, codice_vis, IdCampoUser,
                                                   valore_filtro);
    });
}

// ---- Commands and editing of the auxiliary list ----------------------------------------

std::int32_t SORVI_STDCALL TSorviContainer::Command(const char* szParametri) {
    // -1 is answered when the body does not finish.
    return AlConfine("TSorviContainer.Command", std::int32_t{-1}, [&] {
        // "CreaCartella" makes its folder by value code, keeping its failure
        // text as the Mod_ slots do; what it throws is the verb's to log.
        Comando::Contesto ctx{*this, m_Gestore.get(), InCommand, m_logtimecaricamento,
                              [this](std::int32_t idPadre, const std::string& descrizione) {
                                  // TID_CODICE selects creation by value code; the failure text
                                  // lands in m_mod_errore for Mod_LeggiErrore.
                                  return ModificaAux::Mod_CreaCartellaGen(m_Gestore.get(), ModificaAux::TID_CODICE,
                                                                          idPadre, descrizione, m_mod_errore);
                              }};
        return Comando::Command(ctx, szParametri);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaComposto(const char* codice, const char* descrizione,
                                                             const char* filtri, const char* azioni, const char* cmp,
                                                             const char* immagine, std::int32_t idPriOld,
                                                             std::int32_t idSecOld) {
    // Like every Mod_ slot below, this answers 0 when the body does not finish and leaves its
    // failure text in m_mod_errore, which Mod_LeggiErrore copies out.
    return AlConfine("TSorviContainer.Mod_CreaComposto", std::int32_t{0}, [&] {
        return ModificaAux::Mod_CreaComposto(m_Gestore.get(), codice, descrizione, filtri, azioni, cmp, immagine,
                                             idPriOld, idSecOld, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_ModificaComposto(const char* codice, const char* descrizione,
                                                                 const char* filtri, const char* azioni,
                                                                 const char* immagine) {
    return AlConfine("TSorviContainer.Mod_ModificaComposto", std::int32_t{0}, [&] {
        return ModificaAux::Mod_ModificaComposto(m_Gestore.get(), codice, descrizione, filtri, azioni, immagine,
                                                 m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaComposto(const char* codice) {
    return AlConfine("TSorviContainer.Mod_EliminaComposto", std::int32_t{0},
                     [&] { return ModificaAux::Mod_EliminaComposto(m_Gestore.get(), codice, m_mod_errore); });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaCartella(std::int32_t idLinguettaPadre, const char* descrizione) {
    return AlConfine("TSorviContainer.Mod_CreaCartella", std::int32_t{0}, [&] {
        return ModificaAux::Mod_CreaCartella(m_Gestore.get(), idLinguettaPadre, descrizione, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaCartella(std::int32_t idPriOld, std::int32_t idSecOld) {
    return AlConfine("TSorviContainer.Mod_EliminaCartella", std::int32_t{0}, [&] {
        return ModificaAux::Mod_EliminaCartella(m_Gestore.get(), idPriOld, idSecOld, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_InserisciInCartella(const char* codice, std::int32_t idPriOld,
                                                                    std::int32_t idSecOld) {
    return AlConfine("TSorviContainer.Mod_InserisciInCartella", std::int32_t{0}, [&] {
        return ModificaAux::Mod_InserisciInCartella(m_Gestore.get(), codice, idPriOld, idSecOld, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaDaCartella(const char* codice, std::int32_t idPriOld,
                                                                  std::int32_t idSecOld) {
    return AlConfine("TSorviContainer.Mod_EliminaDaCartella", std::int32_t{0}, [&] {
        return ModificaAux::Mod_EliminaDaCartella(m_Gestore.get(), codice, idPriOld, idSecOld, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_LeggiErrore(char* errore) {
    // Copies out the text left by the last Mod_ call or Command folder creation.
    return AlConfine("TSorviContainer.Mod_LeggiErrore", std::int32_t{0},
                     [&] { return ModificaAux::Mod_LeggiErrore(m_mod_errore, errore); });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_AggiungiOggetto(const char* codice, const char* nome_oggetto,
                                                                const char* file_oggetto) {
    return AlConfine("TSorviContainer.Mod_AggiungiOggetto", std::int32_t{0}, [&] {
        return ModificaAux::Mod_AggiungiOggetto(m_Gestore.get(), codice, nome_oggetto, file_oggetto, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaOggetto(const char* codice, const char* nome_oggetto) {
    return AlConfine("TSorviContainer.Mod_EliminaOggetto", std::int32_t{0}, [&] {
        return ModificaAux::Mod_EliminaOggetto(m_Gestore.get(), codice, nome_oggetto, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_TraduzioneCartella(std::int32_t idLinguetta, std::int32_t IdLingua,
                                                                   const char* descrizione) {
    return AlConfine("TSorviContainer.Mod_TraduzioneCartella", std::int32_t{0}, [&] {
        // The current tree goes along, possibly nil when none has been built.
        return ModificaAux::Mod_TraduzioneCartella(m_Gestore.get(), m_tree.get(), idLinguetta, IdLingua,
                                                   descrizione, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_TraduzioneComposto(const char* codice, std::int32_t IdLingua,
                                                                   const char* descrizione) {
    return AlConfine("TSorviContainer.Mod_TraduzioneComposto", std::int32_t{0}, [&] {
        return ModificaAux::Mod_TraduzioneComposto(m_Gestore.get(), codice, IdLingua, descrizione, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaCartella_bycod(std::int32_t idLinguettaPadre,
                                                                   const char* descrizione) {
    return AlConfine("TSorviContainer.Mod_CreaCartella_bycod", std::int32_t{0}, [&] {
        return ModificaAux::Mod_CreaCartella_bycod(m_Gestore.get(), idLinguettaPadre, descrizione, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaComposto_bycod(const char* codice, const char* descrizione,
                                                                   const char* filtri, const char* azioni,
                                                                   const char* cmp, const char* immagine,
                                                                   std::int32_t idLinguetta) {
    return AlConfine("TSorviContainer.Mod_CreaComposto_bycod", std::int32_t{0}, [&] {
        return ModificaAux::Mod_CreaComposto_bycod(m_Gestore.get(), codice, descrizione, filtri, azioni, cmp,
                                                   immagine, idLinguetta, m_mod_errore);
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_ModificaComposto2(const char* codice, const char* descrizione,
                                                                  const char* filtri, const char* azioni,
                                                                  const char* immagine, const char* cmp) {
    return AlConfine("TSorviContainer.Mod_ModificaComposto2", std::int32_t{0}, [&] {
        return ModificaAux::Mod_ModificaComposto2(m_Gestore.get(), codice, descrizione, filtri, azioni, immagine,
                                                  cmp, m_mod_errore);
    });
}

// ---- Generic codes (plugin/ImplItfGenerici.h) ---------------------------------------

ISorviCodiciGenerici* SORVI_STDCALL TSorviContainer::GetCodiciLegatiGenerici(const char* codice) {
    return AlConfine("TSorviContainer.GetCodiciLegatiGenerici", static_cast<ISorviCodiciGenerici*>(nullptr),
                     [&] { return QueryGenerici::GetCodiciLegatiGenerici(m_Gestore.get(), this, codice); });
}

ISorviCodiciGenerici* SORVI_STDCALL TSorviContainer::GetCodiciLegatiSpecifici(const char* tag) {
    return AlConfine("TSorviContainer.GetCodiciLegatiSpecifici", static_cast<ISorviCodiciGenerici*>(nullptr),
                     [&] { return QueryGenerici::GetCodiciLegatiSpecifici(m_Gestore.get(), this, tag); });
}

void SORVI_STDCALL TSorviContainer::AggiornaPrezziGenerici(const char* Fascia, ISorviCodici* codici) {
    AlConfine("TSorviContainer.AggiornaPrezziGenerici",
              [&] { QueryGenerici::AggiornaPrezziGenerici(m_Gestore.get(), Fascia, codici); });
}

std::int32_t SORVI_STDCALL TSorviContainer::GetTipoSostGenerici(const char* tag, const char* scod) {
    return AlConfine("TSorviContainer.GetTipoSostGenerici", std::int32_t{0},
                     [&] { return QueryGenerici::GetTipoSostGenerici(m_Gestore.get(), tag, scod); });
}

// Frees nothing and answers 0.
std::int32_t SORVI_STDCALL TSorviContainer::FreeResources() { return 0; }

}  // namespace sorvi
