// The manager's lists: which lists a new manager opens and in what order,
// their data modules, the filter settings read from the host, and the
// loading of a code that no tab lists.
#include <algorithm>

#include "browser/UPreferiti.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/QrAlias.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"

namespace sorvi {

namespace {

// The configured aliases: AliasListino, its nine secondary lists and the special list.
constexpr int NumeroAlias = 11;


// A variable the host does not have reads as empty text; surrounding spaces are trimmed.
std::string TestoHost(const char* nome) { return Trim(VariabileTesto(nome).value_or("")); }

// "a|b|" gives "a", "b" and an empty piece; empty text gives one empty piece.
std::vector<std::string> DividiAlBarra(const std::string& testo) {
    std::vector<std::string> pezzi;
    std::size_t inizio = 0;
    for (std::size_t pos; (pos = testo.find('|', inizio)) != std::string::npos; inizio = pos + 1)
        pezzi.push_back(testo.substr(inizio, pos - inizio));
    pezzi.push_back(testo.substr(inizio));
    return pezzi;
}

// The list at position id is excluded when its position, in decimal, occurs
// anywhere in the exclusion text ("12" excludes 1, 2 and 12).
bool Escluso(const std::string& esclusione, int id) { return esclusione.find(IntToAnsi(id)) != std::string::npos; }

// The statement of one code outside the tabs; its code is the parameter :Codice.
std::string ComponiQueryCodice(TDMMain& dm) {
    // The statement depends on the list's table version, so it is built per list.
    std::string s =
        "select c.Codice, c.DescrEstesa, c.Filtro, c.FiltroP4, c.FiltroModalita, c.FiltroEsteso , infcomp.Azioni, "
        "infcomp.Connessioni  , infaus.TipoSchedaTecnica, infaus.TipoSchedaTecnica , "
        "infaus.CodProduttore,infaus.XReale,infaus.YReale,infaus.ZReale,infaus.Prezzo,infaus.CodLavorazione  , "
        "infaus.XLav,infaus.YLav,infaus.ZLav,infaus.FileSat,infaus.Nota,infaus.User1,infaus.User2,infaus.User3,"
        "infaus.User4,infaus.User5  , infaus.TipoFoto, infaus.TipoSchedaTecnica , infaus.Descr1, infaus.Descr2, "
        "infaus.Descr3, infaus.Descr4, infaus.Descr5,  infaus.Descr6, infaus.Descr7, infaus.Descr8, infaus.Descr9, "
        "infaus.Descr10";
    // Versions above 10 have Attributo and above 13 TipoBitMap; older tables get an empty literal
    // under the same name, so the readers always find both columns.
    s += dm.GetVersioneTabelle() > 10 ? ", c.Attributo" : ", '' as Attributo";
    s += dm.GetVersioneTabelle() > 13 ? ", c.TipoBitMap" : ", '' as TipoBitMap";
    s += " from ((composti c";
    s += " left  join infaus on infaus.Codice=c.Codice)";
    s += " left  join infcomp on infcomp.Codice=c.Codice)";
    s += "  where  c.Codice = :Codice";
    return s;
}

}  // namespace

std::vector<ListinoConfigurato> ListiniConfigurati(const SorgentiListini& sorgenti) {
    // In that mode only the one list is opened, flagged as an object product list, with no cache
    // file.
    if (sorgenti.ModalitaISorvi) return {{sorgenti.ListinoISorvi, "", true}};
    std::vector<ListinoConfigurato> listini;
    // Passed by reference to every call, so a special list taken at one alias is known to the
    // later ones.
    bool dulm = false;  // the special list was taken in place of another one
    for (int n = 0; n < NumeroAlias; ++n) {
        std::string conn, nome, fileCache;
        // Only the aliases GetConnectionListino accepts give a list.
        if (GetConnectionListino(n, conn, nome, fileCache, dulm)) listini.push_back({conn, fileCache, false});
    }
    // Object product lists come after the configured ones, so they get the higher indexes; empty
    // connections are skipped.
    for (const std::string& conn : sorgenti.ConnessioniOgivo)
        if (!conn.empty()) listini.push_back({conn, "", true});
    return listini;
}

TGestore::TGestore(TSorviContainer* container, bool MettiCartelleVuote, bool logtimecaricamento,
                   const SorgentiListini& sorgenti)
    : m_Container(container), m_MettiCartelleVuote(MettiCartelleVuote), m_logtimecaricamento(logtimecaricamento) {
    m_LinguetteTemporanee = std::make_unique<TLinguetteTemporanee>(*this, LIN_TEMPORANEE, "");
    m_linguettePreferiti =
        std::make_unique<TLinguetteTemporanee>(*this, LIN_PREFERITI, HostAttivo() ? NomeCollezione() : "PREF");
    // Each list's index in m_DMMainArray is its position here, so the first configured list is
    // list 0.
    for (const ListinoConfigurato& l : ListiniConfigurati(sorgenti)) AggiungiDMMain(l.conn, l.fileCache, l.IsOgivo);
    // In ISorvi mode no host filter settings are read and the filter flags keep their defaults.
    if (!sorgenti.ModalitaISorvi) SettaFiltro();
}

TGestore::~TGestore() {
    // The tree first (the user tabs only refer to its codes), the lists, then the library.
    m_pAttualePri = nullptr;
    m_pAttualeSec = nullptr;
    m_AttualeCodLista = nullptr;
    m_PerId.clear();
    m_PriPerValore.clear();
    m_PriPerChiave.clear();
    m_Primarie.clear();
    m_ListaCodiciInvisibili.Clear();
    m_DMMainArray.clear();
    m_LinguetteTemporanee.reset();
    m_linguettePreferiti.reset();
    // The function pointers are cleared before Scarica unloads the library that holds their code.
    m_OkFiltroDaDll = nullptr;
    m_OkFiltroDaDll2 = nullptr;
    m_OkFiltroDaDll3 = nullptr;
    m_handle_OkFiltroDaDll.Scarica();
}

void TGestore::AggiungiDMMain(const std::string& conn, const std::string& fileCache, bool IsOgivo) {
    auto dm = std::make_unique<TDMMain>();
    // ContaDMMain, taken before the push, is the index this list will have.
    dm->SettaConnessione(conn, ContaDMMain());
    dm->m_IsOgivos = IsOgivo;
    dm->m_file_cache = fileCache;
    // Only the first list gets the AliasListinoAux prefix from the host.
    if (m_DMMainArray.empty() && HostAttivo())
        if (auto aux = VariabileTesto("AliasListinoAux")) dm->SetDBAux(*aux);
    m_DMMainArray.push_back(std::move(dm));
}

TDMMain* TGestore::GetDMMain(int Id) const {
    // Any index outside the lists, -1 included, gives null.
    return Id >= 0 && Id < ContaDMMain() ? m_DMMainArray[static_cast<std::size_t>(Id)].get() : nullptr;
}

void TGestore::SettaFiltro() {
    if (!HostAttivo()) return;
    m_con_filtro_dll = FlagHost("CMP_FILTRO_DLL");
    m_con_filtro_esteso = FlagHost("CMP_FILTRO_ESTESO");
    m_filtro_extra = m_con_filtro_esteso ? TestoHost("LST_FILTRO_EXTRA") : std::string();
    const auto multi = VariabileTesto("CMP_FILTRO_MULTIMOD");
    // Only the exact text "1", after trimming, turns on several models.
    m_UsaMultiModello = multi && Trim(*multi) == "1";
    m_filtroAtt = TestoHost("LST_FILTRO");
    // With several models LST_FILTRO is split at each bar into m_filtriAtt.
    if (m_UsaMultiModello) m_filtriAtt = DividiAlBarra(m_filtroAtt);

    m_FiltroModIdEscl = TestoHost("CMP_FILTRO_MOD_ID_ESCL");
    m_FiltroDllIdEscl = TestoHost("CMP_FILTRO_DLL_ID_ESCL");
    m_FiltroEstesoIdEscl = TestoHost("CMP_FILTRO_ESTESO_ID_ESCL");
    m_VersioneImmagine = TestoHost("CMP_VERSIONE_IMMAGINE");

    // Lists of the object product, and every list after the first of them, keep their flags.
    for (int id = 0; id < ContaDMMain(); ++id) {
        TDMMain& dm = *m_DMMainArray[static_cast<std::size_t>(id)];
        if (dm.m_IsOgivos) break;
        // List 0 is never excluded from a filter; the flags are set only from list 1.
        if (id >= 1) {
            dm.m_EsclusoDaFiltroMod = Escluso(m_FiltroModIdEscl, id);
            dm.m_EsclusoDaFiltroDll = Escluso(m_FiltroDllIdEscl, id);
            dm.m_EsclusoDaFiltroEsteso = Escluso(m_FiltroEstesoIdEscl, id);
        }
        dm.m_versioneimmagine = m_VersioneImmagine;
    }
}

void TGestore::SettaLinguaCod(const std::string& cod, int IdListino) {
    // A negative list applies the language code to every list.
    if (IdListino < 0) {
        for (const auto& dm : m_DMMainArray) dm->SetCodLingua(cod);
    } else if (TDMMain* dm = GetDMMain(IdListino)) {
        dm->SetCodLingua(cod);
    }
}

TCodMdl* TGestore::CaricaCodiceInvisibile(const std::string& cod) {
    // A cached placeholder is not visible, so a code found nowhere before returns null without
    // asking the databases again.
    if (TCodMdl* cm = m_ListaCodiciInvisibili.TrovaPerCodice(cod)) return cm->m_Visible ? cm : nullptr;
    // The lists are asked in index order and the first with a row wins.
    for (int id = 0; id < ContaDMMain(); ++id) {
        TDMMain& dm = *m_DMMainArray[static_cast<std::size_t>(id)];
        // A web list has no database to ask; a list not open (yet) is passed over.
        if (dm.GetTipoListino() == TL_WEB || !dm.GetDatabase().Connected()) continue;
        std::unique_ptr<TBraskQuery2> q = dm.GetQuery();
        if (!q || !q->SQL()) continue;
        q->SQL()->SetText(ComponiQueryCodice(dm));
        q->SetParamByName("Codice", cod);
        q->Open();
        if (q->Eof()) continue;

        auto testo = [&](const std::string& campo) { return q->GetFieldValue(campo).AsString(); };
        const int lingua = dm.GetIdLingua();
        auto cm = std::make_unique<TCodMdl>();
        cm->m_IdListino = id;
        cm->cod = testo("Codice");
        const std::string descrOri = testo("DescrEstesa");
        std::string descr = descrOri;
        // With a language active, a non-empty translation column replaces the extended
        // description; the original is kept apart.
        if (lingua > 0) {
            const std::string tradotta = testo("Descr" + IntToAnsi(lingua));
            if (!tradotta.empty()) descr = tradotta;
        }
        cm->SetDescr(descr);
        cm->SetDescrizioneOri(descrOri);
        cm->filtro = testo("Filtro");
        cm->SetFiltroAux(testo("FiltroP4"));
        cm->ha_foto = !testo("TipoFoto").empty();
        cm->ha_scheda = !testo("TipoSchedaTecnica").empty();
        // User fields and translations are trimmed before being stored.
        for (int i = 1; i <= TUser::Numero; ++i) cm->SetUser(i, Trim(testo("User" + IntToAnsi(i))));
        for (int i = 1; i <= 10; ++i) cm->SetTraduzione(i, Trim(testo("Descr" + IntToAnsi(i))));
        cm->SetCodview(CodiceBase(cm->cod));
        cm->SetAzioni(testo("Azioni"));
        cm->SetAttributo(Trim(testo("Attributo")));
        cm->SetTipoBitMap(Trim(testo("TipoBitMap")));
        cm->m_isogivo = dm.m_IsOgivos;
        // The list of invisible codes keeps the code, so later calls find it in the cache; the
        // returned pointer is owned by that list.
        return m_ListaCodiciInvisibili.Aggiungi(std::move(cm));
    }
    // Found nowhere: a placeholder spares the statements next time.
    auto segnaposto = std::make_unique<TCodMdl>();
    segnaposto->cod = cod;
    // List -1 together with m_Visible false marks a code found in no list.
    segnaposto->m_IdListino = -1;
    segnaposto->m_Visible = false;
    m_ListaCodiciInvisibili.Aggiungi(std::move(segnaposto));
    return nullptr;
}

}  // namespace sorvi
