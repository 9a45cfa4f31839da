// The export and the process-wide objects that answer the host: ISorvi
// (TSorviObject), ISorviEvent (TSorviEvent), the compatibility mode of old
// hosts, the containers handed out and the connection strings of the lists
// the host supplies (Ogivo).
//
// Everything runs on the host's user-interface thread. Every host-facing
// method catches what is thrown inside, logs it with LogHost and answers its
// neutral result (0, nullptr or nothing).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sorvi/ItfSorvi.h"

namespace sorvi {

// ---- The export ----------------------------------------------------------------

// get_InstanceByName: sets *intf and answers 0, or answers -1 with *intf nil.
// Names (case matters): "ISorvi", "ISorvi.1", "ISorvi.ID" give SorviGlobale
// ("ISorvi" alone also switches the compatibility mode on); "ISorviEvent"
// gives EventoGlobale; a name beginning "ISorviContainer" gives a new
// container (count 1, the receiver's Release frees it) unless the number in
// its characters 17 and 18 is above 7. Nothing is made for a nil intf.
std::int32_t GetInstanceByName(const char* nome, void** intf) noexcept;

// The number a container request carries: its two characters after the
// sixteenth read as a whole number, 1 when missing or not a number.
std::int32_t NumeroContainer(const char* nome);

// ---- The container seam ------------------------------------------------------

// Makes a new container with a count of 1 for the caller, or answers nullptr
// when none can be made (the export then answers -1); what it throws is
// logged and the request refused. The container unit installs its maker here
// at start-up (plugin/Avvio.cpp); until then it is nullptr and every
// container request is refused. The maker registers the status sink
// (SinkGlobale()->Advise(), when HostAttivo()); the export then records the
// container as UltimoContainer and, in compatibility mode, as ContainerISorvi;
// the container's destructor calls DimenticaContainer.
using CreaContainerFn = ISorviContainer* (*)();
extern CreaContainerFn CreaContainer;

// ---- Process-wide values ---------------------------------------------------------

// True from the first request for exactly "ISorvi" to unload.
bool ModalitaISorvi();
// The container the old ISorvi methods forward to in compatibility mode (it
// holds one reference of ours), or nullptr.
ISorviContainer* ContainerISorvi();
// The most recent container made (no reference held), or nullptr.
ISorviContainer* UltimoContainer();
// The list given to ISorvi::apriListino in compatibility mode (UTF-8).
const std::string& ListinoISorvi();
void ImpostaListinoISorvi(std::string nome);

// Number of ConnessioniOgivo slots.
inline constexpr std::size_t NumConnessioniOgivo = 11;
// The connection strings the host supplied (UTF-8, password fields
// resolved), slots 0 to 10, "" when empty.
const std::array<std::string, NumConnessioniOgivo>& ConnessioniOgivo();
// "clear" (exactly) empties every slot; any other text, its password field
// resolved (SostituisciPassword), goes into the first empty slot and is
// dropped when all are taken. conn is UTF-8.
void AggiungiConnessioneOgivo(const std::string& conn);

// Called by a container's destructor: clears UltimoContainer and
// ContainerISorvi where they point to c (no reference is released).
void DimenticaContainer(const ISorviContainer* c);

// Start-up and unload (plugin/Avvio.cpp): back to the values at load.
// Azzera releases the reference held on ContainerISorvi first.
void AzzeraStatoISorvi();

// ---- ISorviEvent ---------------------------------------------------------------------

// The event object (EventoGlobale): one per process, made by the start-up.
class TSorviEvent final : public ISorviEvent {
public:
    TSorviEvent() = default;
    // Releases the host's sink.
    ~TSorviEvent();
    TSorviEvent(const TSorviEvent&) = delete;
    TSorviEvent& operator=(const TSorviEvent&) = delete;

    // Calls the host sink's Notifica (ttype, msg as 8-bit text) and returns
    // after the host returns; nothing without a sink. msg is UTF-8. Never
    // throws: what the host throws is logged.
    void Notifica(std::int32_t ttype, const std::string& msg = {});
    // True while a host sink is kept.
    bool HaSink() const { return m_sink != nullptr; }

    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;  // 0, nothing handed out
    ULONG SORVI_STDCALL AddRef() override;                                       // 2, nothing counted
    ULONG SORVI_STDCALL Release() override;                                      // 2, never frees
    // Keeps a counted reference to sink and releases the one kept before;
    // nullptr clears it.
    void SORVI_STDCALL SettaSink(ISorviEventSink* sink) override;

private:
    ISorviEventSink* m_sink = nullptr;
};

// Sends an event through EventoGlobale when it exists (see TSorviEvent::Notifica).
void NotificaEvento(std::int32_t ttype, const std::string& msg = {});

// ---- ISorvi ------------------------------------------------------------------------------

// The ISorvi object (SorviGlobale): one per process, made by the start-up,
// with no state of its own. Texts handed in are 8-bit.
class TSorviObject final : public ISorvi {
public:
    TSorviObject() = default;
    ~TSorviObject() = default;
    TSorviObject(const TSorviObject&) = delete;
    TSorviObject& operator=(const TSorviObject&) = delete;

    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;  // 0, obj not written
    ULONG SORVI_STDCALL AddRef() override;                                       // 2
    ULONG SORVI_STDCALL Release() override;                                      // 1
    std::int32_t SORVI_STDCALL createSorvi(HWND hw) override;
    std::int32_t SORVI_STDCALL createSorvi2() override;
    std::int32_t SORVI_STDCALL apriListino(const char* nome) override;
    std::int32_t SORVI_STDCALL showSorviLess() override;
    std::int32_t SORVI_STDCALL destroySorvi() override;
    std::int32_t SORVI_STDCALL getCompostoDB(const char* pCod, const char* path) override;
    std::int32_t SORVI_STDCALL findCmpName(const char* pCod) override;
    std::int32_t SORVI_STDCALL queryListino(const char* szCod, const char* szMdl, const char* szCampo,
                                            char* szValore) override;
    std::int32_t SORVI_STDCALL IsSorviVisible() override;
    std::int32_t SORVI_STDCALL aggiornaConnessione() override;
    std::int32_t SORVI_STDCALL showCdc() override;
    std::int32_t SORVI_STDCALL showCpreconf(std::int32_t prec) override;
    std::int32_t SORVI_STDCALL SettaAzioniVisibili(std::int32_t t) override;
    std::int32_t SORVI_STDCALL getImmagineDB(const char* pCod, const char* path) override;
    std::int32_t SORVI_STDCALL getAzioni(const char* szCod, const char* szMdl, char* szRet) override;
    std::int32_t SORVI_STDCALL ImportaDati(const char* szDati) override;
    std::int32_t SORVI_STDCALL getImmagineDB_bmp(const char* cod, const char* path, std::int32_t W,
                                                 std::int32_t H) override;
    std::int32_t SORVI_STDCALL CaricaPelmorMsg(const char* nome_file) override;
    std::int32_t SORVI_STDCALL creaCompostoSorvi(const char* szCod, const char* szMdl, const char* szDescrBreve,
                                                 const char* szDescrEstesa, const char* szPathBmp,
                                                 const char* szPathCmp, const char* szAzione) override;
    std::int32_t SORVI_STDCALL insCaratteristicaSorvi(const char* szCod, const char* szMdl, const char* szCar,
                                                      const char* szVal, const char* szGrp) override;
    std::int32_t SORVI_STDCALL eliminaCompostoSorvi(const char* szCod, const char* szMdl) override;
    std::int32_t SORVI_STDCALL ha_schedaofoto(const char* cod, std::int32_t* ho_scheda,
                                              std::int32_t* ho_foto) override;
    std::int32_t SORVI_STDCALL getSchedaTecnica(const char* cod, char* nomefile) override;
    std::int32_t SORVI_STDCALL getFoto(const char* cod, char* nomefile) override;
    std::int32_t SORVI_STDCALL impostaFiltroSorvi(const char* codiceArt, const char* filtro) override;
    std::int32_t SORVI_STDCALL creaCompostoSorviFiltro(const char* szCod, const char* szMdl,
                                                       const char* szDescrBreve, const char* szDescrEstesa,
                                                       const char* szPathBmp, const char* szPathCmp,
                                                       const char* szAzione, const char* szFiltro) override;
    std::int32_t SORVI_STDCALL PosizionaCod(const char* cod) override;
    ISorviCodici* SORVI_STDCALL FindCodici(const char* _impronta, std::int32_t suDescrizione) override;
    std::int32_t SORVI_STDCALL RiempiRicercaP4(const char* nome) override;
    std::int32_t SORVI_STDCALL EliminaTuttiFiltri() override;
    std::int32_t SORVI_STDCALL SalvataggioStrutturaSorvi() override;
    std::int32_t SORVI_STDCALL SettaParametroGlb(const char* par, const char* vlr) override;
    std::int32_t SORVI_STDCALL getOggetto(const char* codice, const char* nome_oggetto,
                                          const char* path_oggetto) override;
    std::int32_t SORVI_STDCALL AggiungiConnessioneOgivo(const char* connessione) override;
    std::int32_t SORVI_STDCALL VersionId() override;  // VersioneInterfaccia (14)
};

}  // namespace sorvi
