/*
 * Implements the container the host holds. It builds and caches a tree of folder nodes from the
 * manager's primary and secondary values, adds the temporary and favourite tabs to it, and answers
 * host questions about languages, counts and display attributes. The manager (m_Gestore) is
 * created by the first tree request and freed by SalvataggioStrutturaSorvi or by apriListino("R").
 * The tree is dropped before the manager, because its nodes ask the manager for their counts. Host
 * methods that do work run their body through AlConfine, and settings read from host variables are
 * kept in values shared by the whole process.
 */
#include "browser/ImplItfContainer.h"

#include <algorithm>
#include <cctype>

#include "browser/Avvio.h"
#include "browser/BufferHost.h"
#include "browser/ConfineHost.h"
#include "browser/ImplItf.h"
#include "browser/UPreferiti.h"
#include "browser/USink.h"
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

}  // namespace

// ---- Process-wide values ---------------------------------------------------------

ValoriContainer& ValoriContainerProcesso() {
    // A function-local static: one ValoriContainer for the whole process, built on the first call
    // and shared by every container.
    static ValoriContainer v;
    return v;
}

// Assigns a default-built value in place, so references taken earlier from ValoriContainerProcesso
// stay valid and see the reset values.
void AzzeraValoriContainer() { ValoriContainerProcesso() = ValoriContainer{}; }

ISorviContainer* CreaSorviContainer() {
    auto* c = new TSorviContainer();
    try {
        // Host variables are read before the sink is advised, and the sink is advised only when
        // the host engine is bound.
        c->InitGlobali();
        if (HostAttivo())
            if (IStatusNotifyImpl* sink = SinkGlobale()) sink->Advise();
    } catch (...) {
        // If InitGlobali or Advise throws, the half-built container is released and the exception
        // goes on to the caller.
        c->Release();
        throw;
    }
    return c;
}

// ---- Life ---------------------------------------------------------------------------------

TSorviContainer::TSorviContainer() = default;

TSorviContainer::~TSorviContainer() {
    // The unload runs inside AlConfine so that nothing it throws can leave the destructor; an
    // escaping exception would end the process.
    AlConfine("TSorviContainer.Distruzione", [] {
        if (Moduli().ScaricaLibreriaArticoli) Moduli().ScaricaLibreriaArticoli();
    });
    m_lista_etichette_valide.clear();
    // The nodes ask the manager for their counts: they go first.
    m_tree.reset();
    // Retired temporary and favourite nodes are still nodes, so they also go before the manager.
    m_nodiRitirati.clear();
    m_Gestore.reset();
    m_AttributiPrinc.reset();
    DimenticaContainer(this);
}

HRESULT SORVI_STDCALL TSorviContainer::QueryInterface(const GUID&, void**) { return 0; }

ULONG SORVI_STDCALL TSorviContainer::AddRef() { return ++m_ref; }

ULONG SORVI_STDCALL TSorviContainer::Release() {
    // The decremented count is read into n before a possible delete this, because no member can be
    // touched after the object is freed; the last release answers 0.
    const ULONG n = --m_ref;
    if (n == 0) delete this;
    return n;
}

void TSorviContainer::InitGlobali() {
    if (!HostAttivo()) return;
    ValoriProcesso& p = Processo();
    // Only a number counts here, and a container never sets it back.
    if (const auto v = VariabileNumero("CMP_ESCLUDISIST"); v && *v > 0.5) p.EscludiSist = true;
    // Each container's InitGlobali overwrites this process-wide flag with the current host value.
    ValoriContainerProcesso().SoloEtichetteValide = FlagHost("CMP_SOLO_ETICHETTE_VALIDE");
    const ValoreHost nonVisibili = TrovaVariabile("CMP_CERCA_NON_VISIBILI", TipoVarNumero);
    // An unset variable counts as yes: unset gives true, 0 gives false, 1 gives true, and any
    // other kind of value gives false.
    m_CercaNonVisibiliSuModello =
        std::holds_alternative<std::monostate>(nonVisibili) ||
        (std::holds_alternative<double>(nonVisibili) && std::get<double>(nonVisibili) > 0.5);
    // The default is restored first, so a CMP_NONGRAFICATO that was emptied since the last call
    // falls back to "NonGraficato".
    p.NomeNonGraficato = "NonGraficato";
    if (const auto t = VariabileTesto("CMP_NONGRAFICATO"); t && !t->empty()) p.NomeNonGraficato = *t;
    p.NascondiCodici = FlagHost("CMP_NASCONDICODICI");
}

// ---- Lookups used by the rest of the program -------------------------------------------

TDMMain* TSorviContainer::GetDMMain(int IdListino) const {
    // nullptr before the first tree request, after LiberaGestore, and for an unknown list number.
    return m_Gestore ? m_Gestore->GetDMMain(IdListino) : nullptr;
}

TCodMdl* TSorviContainer::CercaCodice(const std::string& cod) {
    return m_Gestore ? m_Gestore->CercaCodice(cod, true) : nullptr;
}

TAttributi* TSorviContainer::GetAttributi() {
    // The attributes are built once, from list 0's query and the language list 0 has at that
    // moment. A later language change does not rebuild them.
    if (m_AttributiPrinc) return m_AttributiPrinc.get();
    TDMMain* dm = GetDMMain(0);
    if (!dm) return nullptr;
    std::unique_ptr<TBraskQuery2> q = dm->GetQuery();
    // With no list 0 or no query nothing is cached, so the next call tries again.
    if (!q) return nullptr;
    m_AttributiPrinc = std::make_unique<TAttributi>(*q, dm->GetIdLingua());
    return m_AttributiPrinc.get();
}

int TSorviContainer::LinguaAttivaListino(std::int32_t idListino) {
    const TDMMain* dm = GetDMMain(idListino);
    return dm ? dm->m_lingue.GetIdLinguaPelmor() : 0;
}

std::int32_t TSorviContainer::ContaCodiciGes(std::int32_t idPadre, std::int32_t id, std::int32_t& totfiltrati) {
    // Zeroed first, so that without a manager the caller still gets 0 visible codes along with a
    // total of 0.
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
    // Copies into the front of sorgenti.ConnessioniOgivo, which must hold at least as many entries
    // as ConnessioniOgivo() answers.
    std::copy(ogivo.begin(), ogivo.end(), sorgenti.ConnessioniOgivo.begin());
    m_Gestore = std::make_unique<TGestore>(this, MettiCartelleVuote, m_logtimecaricamento, sorgenti);
    LogHost("GetSorviTreeExt");
    // The manager loads its lists from the database only after it is constructed; CostruisciAlbero
    // relies on this before it iterates the primary values.
    m_Gestore->ripristina_da_database();
}

void TSorviContainer::LiberaGestore() {
    // The tree goes first because its nodes ask the manager for counts.
    ResetTree();
    m_Gestore.reset();
}

bool TSorviContainer::IsCartellaNascosta(std::int32_t IdListino, const std::string& descrizione,
                                         const std::string& path) const {
    (void)IdListino;
    (void)descrizione;
    (void)path;
    // Answers false for every folder, so the skip checks in RiempiSec and CostruisciAlbero keep
    // every folder.
    return false;
}

void TSorviContainer::RiempiSec(const std::vector<std::unique_ptr<TVistiSec>>& figli, std::int32_t IdListino,
                                TSorviTree& padre, bool MettiCartelleVuote) {
    for (const auto& sec : figli) {
        if (IsCartellaNascosta(IdListino, sec->getDesSecOri(), sec->GetPathLinguetta())) continue;
        DatiNodo dati;
        dati.Index = sec->getIdSec();
        dati.IndexPadre = padre.Index();
        dati.IDListino = IdListino;
        dati.desc = sec->getDesSec();
        dati.descrizioneOri = sec->desValSecOri;
        dati.traduzioni = sec->m_traduzioni;
        dati.isOgivo = padre.IsOgivo();
        // The node is built before the decision to keep it, so that its children can attach to it.
        // If it is dropped, its whole subtree is destroyed with it.
        auto nodo = std::make_unique<TSorviTree>(this, std::move(dati), &padre);
        bool tieni = MettiCartelleVuote;
        if (sec->HaFigli()) {
            RiempiSec(sec->Figli(), IdListino, *nodo, MettiCartelleVuote);
            // A folder whose children were all dropped has Count() 0 and is dropped too, unless
            // empty folders are wanted. The dropping repeats upward, so a branch with no codes
            // disappears.
            tieni = tieni || nodo->Count() > 0;
        } else {
            int visibili = 0;
            // Only the total count decides whether the node is kept; the visible count is
            // discarded.
            tieni = tieni || sec->ContaCodiciS(visibili) > 0;
        }
        if (tieni) padre.Figli().Aggiungi(std::move(nodo));
    }
}

TSorviTree* TSorviContainer::CostruisciAlbero(std::int32_t param) {
    // param 0 and 1 reuse a cached tree, so asking for empty folders (1) has an effect only when
    // the tree is first built. param 2 refreshes only the temporary and favourite tabs.
    if (m_tree && param != 2) return m_tree.get();
    bool MettiCartelleVuote = param == 1;
    bool SoloTemporanee = param == 2;
    // ISorvi mode or the host flag CMP_DEBUG always shows empty folders.
    if (ModalitaISorvi() || (HostAttivo() && FlagHost("CMP_DEBUG"))) MettiCartelleVuote = true;

    if (!m_Gestore) {
        CreaGestore(MettiCartelleVuote);
        if (!ModalitaISorvi()) {
            // An unreadable favourites file must not cost the host its tree.
            AlConfine("GetSorviTreeExt.Preferiti", [this] { m_Gestore->LinguettePreferiti().CaricaDaFile(""); });
        }
        // A new manager means there is no tree whose tabs alone could be refreshed, so param 2
        // also gets a full build here.
        SoloTemporanee = false;
        // Applies the language stored by an earlier SetIdLingua call made before the manager
        // existed.
        if (ModalitaISorvi()) SetIdLingua(0, ValoriContainerProcesso().IdLinguaISorvi);
    }

    if (!SoloTemporanee) {
        // The retired nodes belong to the old tree. They are cleared before it is replaced on the
        // next line.
        m_nodiRitirati.clear();
        m_tree = std::make_unique<TSorviTree>(this, DatiNodo{}, nullptr);
        m_Gestore->iteraStartValoriPri();
        while (m_Gestore->iteraOKValoriPri()) {
            TVistiPri* pri = m_Gestore->iteraValoriPriOgg();
            // The iteration stops at the first null object even if iteraOKValoriPri would go on.
            if (!pri) break;
            // The path passed is the primary value written out as a decimal number.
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
    // Runs on every call, including param 2, so the tabs always reflect the manager's current
    // lists.
    AggiungiLinguetteTemporanee();
    return m_tree.get();
}

void TSorviContainer::AggiungiLinguetteTemporanee() {
    if (ModalitaISorvi() || !m_tree || !m_Gestore) return;
    // Only first-level tab nodes are taken out; nested tabs leave with their parents. They are
    // moved to m_nodiRitirati and stay alive until the next full build, ResetTree or destruction.
    auto ritirati = m_tree->Figli().Estrai(
        [](const TSorviTree& n) { return n.TipoLin() == LIN_TEMPORANEE || n.TipoLin() == LIN_PREFERITI; });
    for (auto& n : ritirati) m_nodiRitirati.push_back(std::move(n));
    // Temporary tabs first, then favourites. A list placed at the start goes ahead of the folder
    // nodes.
    for (TLinguetteTemporanee* lista : {&m_Gestore->LinguetteTemporanee(), &m_Gestore->LinguettePreferiti()})
        AggiungiLinguetteTemporaneeFiglie(*lista, *m_tree, nullptr, lista->m_Posizione == plInizio);
}

void TSorviContainer::AggiungiLinguetteTemporaneeFiglie(const TLinguetteTemporanee& Lista, TSorviTree& PadreTree,
                                                        const TLinguettaTemporanea* PadreLing, bool AllInizio) {
    std::int32_t posizione = 0;
    for (int i = 0; i < Lista.Count(); ++i) {
        const TLinguettaTemporanea* lin = Lista.Item(i);
        // Each level scans the whole list and keeps the items whose parent is PadreLing; the top
        // level matches items with a nil parent.
        if (!lin || lin->m_Padre != PadreLing) continue;
        DatiNodo dati;
        // The index comes from the item's position in the whole list, not among its siblings. For
        // example, m_DeltaLinguetta 1000 and item 3 give Index 1003.
        dati.Index = Lista.m_DeltaLinguetta + i;
        dati.desc = lin->m_Descrizione;
        dati.descrizioneOri = lin->m_Descrizione;
        dati.TipoLin = Lista.m_TipoLin;
        dati.isOgivo = PadreTree.IsOgivo();
        auto nodo = std::make_unique<TSorviTree>(this, std::move(dati), &PadreTree);
        TSorviTree& messo =
            AllInizio ? PadreTree.Figli().Inserisci(posizione++, std::move(nodo)) : PadreTree.Figli().Aggiungi(std::move(nodo));
        AggiungiLinguetteTemporaneeFiglie(Lista, messo, lin, false);
    }
}

ISorviTree* SORVI_STDCALL TSorviContainer::GetSorviTree() { return GetSorviTreeExt(0); }

ISorviTree* SORVI_STDCALL TSorviContainer::GetSorviTreeExt(std::int32_t param) {
    // Anything thrown while building the tree reaches the host as a nil tree.
    return AlConfine("TSorviContainer.GetSorviTreeExt", static_cast<ISorviTree*>(nullptr),
                     [&]() -> ISorviTree* { return CostruisciAlbero(param); });
}

void SORVI_STDCALL TSorviContainer::ResetTree() {
    AlConfine("TSorviContainer.ResetTree", [this] {
        LogHost("{ TSorviContainer.ResetTree");
        m_tree.reset();
        m_nodiRitirati.clear();
        LogHost("} TSorviContainer.ResetTree");
    });
}

void SORVI_STDCALL TSorviContainer::SalvataggioStrutturaSorvi() {
    AlConfine("TSorviContainer.SalvataggioStrutturaSorvi", [this] {
        // After this the next tree request creates a new manager and reloads the lists from the
        // database.
        if (m_Gestore) LiberaGestore();
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::apriListino(const char* nome) {
    return AlConfine("TSorviContainer.apriListino", std::int32_t{0}, [&] {
        std::string n = TestoHost(nome);
        // The cast to unsigned char keeps toupper defined for 8-bit letters. Both "r" and "R"
        // force a reload.
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
        if (m_Gestore && n == "R") LiberaGestore();
        // Without "R" a cached tree is returned unchanged, but the reload event is still sent. The
        // answer is 0 whether the call succeeds or fails.
        CostruisciAlbero(0);
        NotificaEvento(EventoAlberoRicaricato);
        return std::int32_t{0};
    });
}

// ---- Code lists, filters, search ---------------------------------------------------------


void TSorviContainer::RaccogliEtichette(const std::vector<std::string>&) {}

std::string TSorviContainer::IsVisibilePerFiltri(const std::string&) { return "NON TROVATO"; }

bool TSorviContainer::IsLinguettaNascosta(const std::string&) const { return false; }

ISorviCodici* SORVI_STDCALL TSorviContainer::GetSorviCodici(std::int32_t idPri, std::int32_t idSec) {
    return GetSorviCodici2(idPri, idSec, "");
}

ISorviCodici* SORVI_STDCALL TSorviContainer::GetSorviCodici2(std::int32_t, std::int32_t, const char*) {
    return nullptr;
}

std::int32_t SORVI_STDCALL TSorviContainer::HoAlmenoUnSorviCodici(std::int32_t idPri, std::int32_t idSec) {
    return HoAlmenoUnSorviCodici2(idPri, idSec, "");
}

std::int32_t SORVI_STDCALL TSorviContainer::HoAlmenoUnSorviCodici2(std::int32_t, std::int32_t, const char*) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::FindPriSec(const char*, std::int32_t*, std::int32_t*) { return 0; }

ISorviCodici* SORVI_STDCALL TSorviContainer::FindCodici(const char*, std::int32_t) { return nullptr; }

ISorviFiltri* SORVI_STDCALL TSorviContainer::DammiFiltriAtt() { return nullptr; }

void SORVI_STDCALL TSorviContainer::SettaFiltroAtt(const char*, const char*) {}

ISorviFiltri* SORVI_STDCALL TSorviContainer::DammiFiltriSettatiAtt() { return nullptr; }

void SORVI_STDCALL TSorviContainer::EliminaFiltroAtt(const char*, const char*) {}

void SORVI_STDCALL TSorviContainer::EliminaTuttiFiltri() {}

void SORVI_STDCALL TSorviContainer::SettaFiltroAttCod(std::int32_t, std::int32_t, const char*, const char*) {}

void SORVI_STDCALL TSorviContainer::EliminaFiltroAttCod(std::int32_t, std::int32_t) {}

void SORVI_STDCALL TSorviContainer::SettaMassimoRicerca(std::int32_t) {}

std::int32_t SORVI_STDCALL TSorviContainer::IsVisibilePerFiltriExp(const char* codice) {
    return AlConfine("TSorviContainer.IsVisibilePerFiltriExp", std::int32_t{0},
                     [&] { return IsVisibilePerFiltri(DaHost(codice)).empty() ? 1 : 0; });
}

// ---- Languages and display attributes --------------------------------------------------

ISorviAttributeApparence* SORVI_STDCALL TSorviContainer::get_AttribApparence(const char* Code) {
    return AlConfine("TSorviContainer.get_AttribApparence", static_cast<ISorviAttributeApparence*>(nullptr),
                     [&]() -> ISorviAttributeApparence* {
                         TAttributi* a = GetAttributi();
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
        // The code goes out as the host's 8-bit bytes, while the description is copied through
        // CopiaInBuffer without that conversion.
        CopiaInBufferAnsi(Utf8ToAnsi(cod), RetCod);
        CopiaInBuffer(descrizione, RetDes);
        return 1;
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::SetCodLingua(std::int32_t IdListino, const char* cod) {
    // The neutral answer is 1, the same as success; an unknown list is ignored.
    return AlConfine("TSorviContainer.SetCodLingua", std::int32_t{1}, [&] {
        if (TDMMain* dm = GetDMMain(IdListino)) dm->SetCodLingua(DaHost(cod));
        return 1;
    });
}

std::int32_t SORVI_STDCALL TSorviContainer::SetIdLingua(std::int32_t IdListino, std::int32_t id) {
    return AlConfine("TSorviContainer.SetIdLingua", std::int32_t{1}, [&] {
        if (!m_Gestore) return 1;
        // In ISorvi mode the language is stored for the whole process and applied to list 0
        // whatever list was named. Without a manager, nothing is stored.
        if (ModalitaISorvi()) {
            ValoriContainerProcesso().IdLinguaISorvi = id;
            IdListino = 0;
        }
        if (TDMMain* dm = GetDMMain(IdListino)) dm->SetIdLingua(id);
        return 1;
    });
}

// ---- Queries about one code ------------------------------------------------------------

std::int32_t SORVI_STDCALL TSorviContainer::findCmpName(const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::getCompostoDB(const char*, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::queryListino(const char*, const char*, char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::getSchedaTecnica(const char*, char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::getImmagineDB(std::int32_t, const char*, const char*, std::int32_t,
                                                          std::int32_t) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::getOggetto(const char*, const char*, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::getAzioni(const char*, char*) { return 0; }

IBlob* SORVI_STDCALL TSorviContainer::getCompostoDBBlob(const char*) { return nullptr; }

IBlob* SORVI_STDCALL TSorviContainer::getImmagineDBBlob(const char* pCod) { return getImmagineDBBlobTipo(0, 0, 0, pCod); }

IBlob* SORVI_STDCALL TSorviContainer::GetSorviTreeJson() { return nullptr; }

IBlob* SORVI_STDCALL TSorviContainer::getImmagineDBBlobTipo(std::int32_t, std::int32_t, std::int32_t, const char*) {
    return nullptr;
}

const char* SORVI_STDCALL TSorviContainer::GetCompostiCancelletto(const char*, std::int32_t, const char*) {
    // The pointer is into a member and stays valid until the next call or until the container is
    // destroyed. It always points to an empty text.
    m_cancelletto.clear();
    return m_cancelletto.c_str();
}

// ---- Commands, editing of the auxiliary list, generic codes ---------------------------

std::int32_t SORVI_STDCALL TSorviContainer::Command(const char*) { return -1; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaComposto(const char*, const char*, const char*, const char*,
                                                             const char*, const char*, std::int32_t, std::int32_t) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_ModificaComposto(const char*, const char*, const char*, const char*,
                                                                 const char*) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaComposto(const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaCartella(std::int32_t, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaCartella(std::int32_t, std::int32_t) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_InserisciInCartella(const char*, std::int32_t, std::int32_t) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaDaCartella(const char*, std::int32_t, std::int32_t) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_LeggiErrore(char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_AggiungiOggetto(const char*, const char*, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_EliminaOggetto(const char*, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_TraduzioneCartella(std::int32_t, std::int32_t, const char*) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_TraduzioneComposto(const char*, std::int32_t, const char*) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaCartella_bycod(std::int32_t, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::Mod_CreaComposto_bycod(const char*, const char*, const char*,
                                                                   const char*, const char*, const char*,
                                                                   std::int32_t) {
    return 0;
}

std::int32_t SORVI_STDCALL TSorviContainer::Mod_ModificaComposto2(const char*, const char*, const char*,
                                                                  const char*, const char*, const char*) {
    return 0;
}

ISorviCodiciGenerici* SORVI_STDCALL TSorviContainer::GetCodiciLegatiGenerici(const char*) { return nullptr; }

ISorviCodiciGenerici* SORVI_STDCALL TSorviContainer::GetCodiciLegatiSpecifici(const char*) { return nullptr; }

void SORVI_STDCALL TSorviContainer::AggiornaPrezziGenerici(const char*, ISorviCodici*) {}

std::int32_t SORVI_STDCALL TSorviContainer::GetTipoSostGenerici(const char*, const char*) { return 0; }

std::int32_t SORVI_STDCALL TSorviContainer::FreeResources() { return 0; }

}  // namespace sorvi
