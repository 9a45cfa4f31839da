// TSorviContainer: the host's working set on the configured price lists
// (ISorviContainer). It owns the tab manager with one data module per list,
// the tree of ISorviTree nodes it hands out and the display attributes of
// list 0, and answers the host's queries on them.
//
// Life: made only by the export (CreaSorviContainer, installed as
// CreaContainer at start-up) with a count of 1; the host's last Release frees
// it. Nothing is opened when it is made: the first tree request (GetSorviTree,
// GetSorviTreeExt, apriListino, findCmpName) makes the manager, which opens
// and loads every list; until then the other queries give their neutral
// answers.
//
// Host boundary: every ISorviContainer method catches what is thrown inside,
// logs it with LogHost and answers its neutral result (0, nullptr, nothing).
// Texts handed in are 8-bit (Windows-1252) unless the interface says UTF-8.
// Text answers written into host buffers are cut at DimensioneBufferHost
// (1025 bytes, terminating zero included) on a character boundary.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugin/ImplItfCodice.h"
#include "sorvi/ItfSorvi.h"
#include "plugin/SorviTree.h"

namespace sorvi {

class TAttributi;
class TCodiceListino;
class TCodMdl;
class TDMMain;
class TGestore;
class TLinguetteTemporanee;
class TSorviFiltri;
class TLinguettaTemporanea;
class TVistiSec;

// ---- Process-wide values the containers write ---------------------------------

// Read by the code lists and the filters of every container; the newest
// container's reading of the host variables holds for all. Back to these
// values at start-up and unload (AzzeraValoriContainer).
struct ValoriContainer {
    bool SoloEtichetteValide = false;  // CMP_SOLO_ETICHETTE_VALIDE: prune the filters to the listed codes
    std::int32_t IdLinguaISorvi = 0;   // the language the host set in compatibility mode
};
ValoriContainer& ValoriContainerProcesso();
void AzzeraValoriContainer();

// The container maker installed as CreaContainer: a new container with a
// count of 1 for the caller (InitGlobali run; the status sink registered when
// the engine is there). Never answers nullptr; may throw.
ISorviContainer* CreaSorviContainer();

// The most codes one statement of the label query names: the statement stays
// well inside every engine's limits on parameters and text length.
inline constexpr std::size_t CodiciPerIstruzione = 500;

class TSorviContainer final : public ISorviContainer, public ContenitoreAlbero {
public:
    TSorviContainer(const TSorviContainer&) = delete;
    TSorviContainer& operator=(const TSorviContainer&) = delete;

    // ---- Used by the rest of the program -------------------------------------

    // The manager, nullptr until the first tree request (or after
    // SalvataggioStrutturaSorvi). Owned by the container.
    TGestore* Gestore() const { return m_Gestore.get(); }
    // The data module of list IdListino; nullptr without a manager or that list.
    TDMMain* GetDMMain(int IdListino) const;
    // The code as the host's queries look it up (UTF-8, exact): in the tabs,
    // then in the lists' databases; nullptr when nowhere or without a manager.
    TCodMdl* CercaCodice(const std::string& cod);
    // The reason why the code (UTF-8) is hidden by the filters, "" when it is
    // visible; "NON TROVATO" when no tab lists it or there is no manager.
    std::string IsVisibilePerFiltri(const std::string& cod);
    // Whether a tab with that description (UTF-8) is hidden for some list;
    // false without a manager.
    bool IsLinguettaNascosta(const std::string& descr) const;
    // A new entry for a code list: the code's texts and flags, its description
    // in the language active on the host for its list when there is one.
    // DMMainLoc (may be nullptr) gives the entry its generic characteristics.
    std::unique_ptr<TCodiceListino> GeneraDaCodMdl(const TCodMdl& pCM, TDMMain* DMMainLoc) const;
    // The display attributes of list 0, read on first use; nullptr without
    // list 0 (or a list 0 without a connection). Owned by the container.
    TAttributi* GetAttributi();
    // Reads the CMP_ host variables into the process-wide values (only with
    // the engine; without it nothing changes).
    void InitGlobali();
    // CMP_CERCA_NON_VISIBILI as the last InitGlobali read it.
    bool CercaNonVisibiliSuModello() const { return m_CercaNonVisibiliSuModello; }
    // The labels ("car|val") of the codes of the last tab listed while
    // SoloEtichetteValide was on.
    const std::set<std::string>& EtichetteValide() const { return m_lista_etichette_valide; }

    // ---- ContenitoreAlbero (the tree nodes ask these) -------------------------
    int LinguaAttivaListino(std::int32_t idListino) override;
    std::int32_t ContaCodiciGes(std::int32_t idPadre, std::int32_t id, std::int32_t& totfiltrati) override;

    // ---- ISorviContainer, in slot order ---------------------------------------
    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;  // 0, nothing handed out
    ULONG SORVI_STDCALL AddRef() override;
    ULONG SORVI_STDCALL Release() override;  // the new count; freed at 0
    ISorviTree* SORVI_STDCALL GetSorviTree() override;
    ISorviCodici* SORVI_STDCALL GetSorviCodici(std::int32_t idPri, std::int32_t idSec) override;
    std::int32_t SORVI_STDCALL FindPriSec(const char* cod, std::int32_t* pri, std::int32_t* sec) override;
    ISorviCodici* SORVI_STDCALL FindCodici(const char* impronta, std::int32_t suDescrizione) override;
    ISorviFiltri* SORVI_STDCALL DammiFiltriAtt() override;
    void SORVI_STDCALL SettaFiltroAtt(const char* descar, const char* desval) override;
    ISorviFiltri* SORVI_STDCALL DammiFiltriSettatiAtt() override;
    void SORVI_STDCALL EliminaFiltroAtt(const char* descar, const char* desval) override;
    void SORVI_STDCALL EliminaTuttiFiltri() override;
    void SORVI_STDCALL SettaMassimoRicerca(std::int32_t massimo_ric) override;
    void SORVI_STDCALL SalvataggioStrutturaSorvi() override;
    std::int32_t SORVI_STDCALL HoAlmenoUnSorviCodici(std::int32_t idPri, std::int32_t idSec) override;
    void SORVI_STDCALL SettaFiltroAttCod(std::int32_t codcar, std::int32_t codval, const char* descar,
                                         const char* desval) override;
    void SORVI_STDCALL EliminaFiltroAttCod(std::int32_t codcar, std::int32_t codval) override;
    void SORVI_STDCALL ResetTree() override;
    std::int32_t SORVI_STDCALL Mod_CreaComposto(const char* codice, const char* descrizione, const char* filtri,
                                                const char* azioni, const char* cmp, const char* immagine,
                                                std::int32_t idPriOld, std::int32_t idSecOld) override;
    std::int32_t SORVI_STDCALL Mod_ModificaComposto(const char* codice, const char* descrizione, const char* filtri,
                                                    const char* azioni, const char* immagine) override;
    std::int32_t SORVI_STDCALL Mod_EliminaComposto(const char* codice) override;
    std::int32_t SORVI_STDCALL Mod_CreaCartella(std::int32_t idLinguettaPadre, const char* descrizione) override;
    std::int32_t SORVI_STDCALL Mod_EliminaCartella(std::int32_t idPriOld, std::int32_t idSecOld) override;
    std::int32_t SORVI_STDCALL Mod_InserisciInCartella(const char* codice, std::int32_t idPriOld,
                                                       std::int32_t idSecOld) override;
    std::int32_t SORVI_STDCALL Mod_EliminaDaCartella(const char* codice, std::int32_t idPriOld,
                                                     std::int32_t idSecOld) override;
    std::int32_t SORVI_STDCALL Mod_LeggiErrore(char* errore) override;
    ISorviTree* SORVI_STDCALL GetSorviTreeExt(std::int32_t param) override;
    std::int32_t SORVI_STDCALL Mod_AggiungiOggetto(const char* codice, const char* nome_oggetto,
                                                   const char* file_oggetto) override;
    std::int32_t SORVI_STDCALL Mod_EliminaOggetto(const char* codice, const char* nome_oggetto) override;
    std::int32_t SORVI_STDCALL Mod_TraduzioneCartella(std::int32_t idLinguetta, std::int32_t IdLingua,
                                                      const char* descrizione) override;
    std::int32_t SORVI_STDCALL Mod_TraduzioneComposto(const char* codice, std::int32_t IdLingua,
                                                      const char* descrizione) override;
    ISorviAttributeApparence* SORVI_STDCALL get_AttribApparence(const char* Code) override;
    std::int32_t SORVI_STDCALL VersionId() override;
    std::int32_t SORVI_STDCALL GetNumLingue(std::int32_t IdListino) override;
    std::int32_t SORVI_STDCALL GetLingua(std::int32_t IdListino, std::int32_t Posizione, char* RetCod,
                                         char* RetDes) override;
    std::int32_t SORVI_STDCALL SetCodLingua(std::int32_t IdListino, const char* cod) override;
    std::int32_t SORVI_STDCALL SetIdLingua(std::int32_t IdListino, std::int32_t id) override;
    std::int32_t SORVI_STDCALL findCmpName(const char* pCod) override;
    std::int32_t SORVI_STDCALL getCompostoDB(const char* pCod, const char* path) override;
    std::int32_t SORVI_STDCALL queryListino(const char* szCod, const char* szCampo, char* szValore) override;
    std::int32_t SORVI_STDCALL apriListino(const char* nome) override;
    std::int32_t SORVI_STDCALL Command(const char* szParametri) override;
    std::int32_t SORVI_STDCALL getSchedaTecnica(const char* cod, char* nomefile) override;
    std::int32_t SORVI_STDCALL getImmagineDB(std::int32_t Tipo, const char* cod, const char* NomeFileOut,
                                             std::int32_t W, std::int32_t H) override;
    std::int32_t SORVI_STDCALL getOggetto(const char* codice, const char* nome_oggetto,
                                          const char* path_oggetto) override;
    std::int32_t SORVI_STDCALL getAzioni(const char* szCod, char* szRet) override;
    std::int32_t SORVI_STDCALL Mod_CreaCartella_bycod(std::int32_t idLinguettaPadre, const char* descrizione) override;
    std::int32_t SORVI_STDCALL Mod_CreaComposto_bycod(const char* codice, const char* descrizione,
                                                      const char* filtri, const char* azioni, const char* cmp,
                                                      const char* immagine, std::int32_t idLinguetta) override;
    IBlob* SORVI_STDCALL getCompostoDBBlob(const char* pCod) override;
    IBlob* SORVI_STDCALL getImmagineDBBlob(const char* pCod) override;
    IBlob* SORVI_STDCALL GetSorviTreeJson() override;
    IBlob* SORVI_STDCALL getImmagineDBBlobTipo(std::int32_t Tipo, std::int32_t H, std::int32_t W,
                                               const char* pCod) override;
    ISorviCodiciGenerici* SORVI_STDCALL GetCodiciLegatiGenerici(const char* codice) override;
    ISorviCodiciGenerici* SORVI_STDCALL GetCodiciLegatiSpecifici(const char* tag) override;
    void SORVI_STDCALL AggiornaPrezziGenerici(const char* Fascia, ISorviCodici* codici) override;
    std::int32_t SORVI_STDCALL HoAlmenoUnSorviCodici2(std::int32_t idPri, std::int32_t idSec,
                                                      const char* filtro) override;
    ISorviCodici* SORVI_STDCALL GetSorviCodici2(std::int32_t idPri, std::int32_t idSec, const char* filtro) override;
    std::int32_t SORVI_STDCALL GetTipoSostGenerici(const char* tag, const char* scod) override;
    std::int32_t SORVI_STDCALL Mod_ModificaComposto2(const char* codice, const char* descrizione, const char* filtri,
                                                     const char* azioni, const char* immagine,
                                                     const char* cmp) override;
    std::int32_t SORVI_STDCALL IsVisibilePerFiltriExp(const char* codice) override;
    const char* SORVI_STDCALL GetCompostiCancelletto(const char* codice_vis, std::int32_t IdCampoUser,
                                                     const char* valore_filtro) override;
    std::int32_t SORVI_STDCALL FreeResources() override;

private:
    friend ISorviContainer* CreaSorviContainer();
    TSorviContainer();
    ~TSorviContainer();

    // The tree (answers the root or nullptr); see GetSorviTreeExt.
    TSorviTree* CostruisciAlbero(std::int32_t param);
    // Makes the manager and loads every list into it.
    void CreaGestore(bool MettiCartelleVuote);
    // The manager and the tree go (the next tree request loads everything again).
    void LiberaGestore();
    // The sub-tab chain figli below the node padre; a node is kept when
    // MettiCartelleVuote or it has children or codes.
    void RiempiSec(const std::vector<std::unique_ptr<TVistiSec>>& figli, std::int32_t IdListino, TSorviTree& padre,
                   bool MettiCartelleVuote);
    bool IsCartellaNascosta(std::int32_t IdListino, const std::string& descrizione, const std::string& path) const;
    // The user tabs again at the root (temporary, then favourites).
    void AggiungiLinguetteTemporanee();
    // The tabs of Lista under Radice, each under its parent's node; the top
    // ones first among Radice's children when AllInizio, else last.
    void AggiungiLinguetteTemporaneeFiglie(const TLinguetteTemporanee& Lista, TSorviTree& Radice, bool AllInizio);
    // Fills m_lista_etichette_valide with the labels of the codes on list 0;
    // a failing statement throws (EDatabaseError), on any kind of list.
    void RaccogliEtichette(const std::vector<std::string>& codici);
    // Removes the values whose label is not in m_lista_etichette_valide, then
    // the characteristics left without values.
    void PotaFiltri(TSorviFiltri& filtri) const;

    std::unique_ptr<TAttributi> m_AttributiPrinc;
    bool InCommand = false;
    std::unique_ptr<TSorviTree> m_tree;
    // User-tab nodes taken out of an earlier tree: the host may still hold
    // them, so they live as long as the tree they came from.
    std::vector<std::unique_ptr<TSorviTree>> m_nodiRitirati;
    std::unique_ptr<TGestore> m_Gestore;
    ULONG m_ref = 1;
    std::string m_mod_errore;
    bool m_logtimecaricamento = false;
    std::set<std::string> m_lista_etichette_valide;
    bool m_CercaNonVisibiliSuModello = false;
    QueryCodice::StatoContainerCodice m_statoCodice;  // what the queries about one code keep
};

}  // namespace sorvi
