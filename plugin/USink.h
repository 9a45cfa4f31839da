// IStatusNotifyImpl: the status sink registered on the engine's connection
// point. It tells the rest of the program whether the host is loading an
// order (between the host's status actions 13 and 41).
#pragma once

#include <cstdint>

#include "sorvi/ItfPelmor.h"

namespace sorvi {

// Host status actions the sink follows.
inline constexpr std::int32_t AzioneInizioCaricaOrdine = 13;
inline constexpr std::int32_t AzioneFineCaricaOrdine = 41;

// One per process (SinkGlobale, plugin/Avvio.h). It counts no references:
// the start-up owns it and frees it at unload.
class IStatusNotifyImpl final : public IStatusNotify {
public:
    IStatusNotifyImpl();
    ~IStatusNotifyImpl() = default;
    IStatusNotifyImpl(const IStatusNotifyImpl&) = delete;
    IStatusNotifyImpl& operator=(const IStatusNotifyImpl&) = delete;

    // Registers the sink on the engine's status connection point. Only the
    // first call in the sink's life tries (a failure is not retried); answers
    // true in every case. Needs the engine bound (IConnectionPointContainer).
    bool Advise();
    // Unregisters the sink when it was registered; nothing otherwise. Called
    // at unload only, so that the engine never calls a freed sink.
    void Unadvise();

    // True while the host loads an order.
    bool LoadingOrder() const { return m_loadingOrder; }
    // True once registration was attempted / succeeded.
    bool Advised() const { return m_Advised; }
    bool Registrato() const { return m_Registrato; }

    // Hands out this sink for IID_IStatusNotify only; E_NOINTERFACE and a nil
    // result for any other identifier.
    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;
    ULONG SORVI_STDCALL AddRef() override;   // 1, nothing counted
    ULONG SORVI_STDCALL Release() override;  // 1, never frees
    // 13 starts and 41 ends the loading of an order; other actions change nothing.
    HRESULT SORVI_STDCALL OnStatusChange(std::int32_t azione, Struttura* s) override;
    HRESULT SORVI_STDCALL OnCollezioneActivate(Collezione* c) override;
    HRESULT SORVI_STDCALL OnStatusChangeIntStr(std::int32_t valore, const char* testo) override;

private:
    std::int32_t m_dwCookie = 0;
    bool m_loadingOrder = false;
    bool m_Advised = false;
    bool m_Registrato = false;  // the connection point accepted the sink
    GUID IID_STATUS_NOTIFY;
};

}  // namespace sorvi
