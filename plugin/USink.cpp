/*
 * Registers this sink on the engine's status connection point, keeping the cookie so that Unadvise
 * can remove it later. The sink follows status actions to track whether an order is being loaded.
 * Reference counting does nothing, because the start-up owns the object.
 */
#include "plugin/USink.h"

#include "browser/ConfineHost.h"
#include "foundation/Host.h"

namespace sorvi {

namespace {

// The engine's status connection point with one reference for the caller,
// or nil.
IConnectionPoint* PuntoStato(const GUID& iid) {
    // With no engine bound, the container is null. Because Advise has already set m_Advised, it
    // will not try again later.
    IConnectionPointContainer* cpc = InterfacceMotore().ConnectionPointContainer;
    if (!cpc) return nullptr;
    IConnectionPoint* punto = nullptr;
    // Any answer other than S_OK counts as not found, and nothing is released because nothing was
    // obtained.
    if (cpc->FindConnectionPoint(iid, &punto) != S_OK) return nullptr;
    return punto;
}

}  // namespace

IStatusNotifyImpl::IStatusNotifyImpl() : IID_STATUS_NOTIFY(IID_IStatusNotify) {}

bool IStatusNotifyImpl::Advise() {
    if (m_Advised) return true;
    // The flag is set before the attempt, so an attempt that fails, or that AlConfine stops, is
    // never repeated.
    m_Advised = true;
    AlConfine("IStatusNotifyImpl.Advise", [this] {
        IConnectionPoint* punto = PuntoStato(IID_STATUS_NOTIFY);
        if (!punto) return;
        std::uint32_t cookie = 0;
        // The unsigned cookie is stored as int32 and cast back to unsigned in Unadvise, which
        // gives the same value back.
        if (punto->Advise(this, &cookie) == S_OK) {
            m_dwCookie = static_cast<std::int32_t>(cookie);
            m_Registrato = true;
        }
        // This releases the reference that PuntoStato handed over, whether or not the registration
        // succeeded.
        punto->Release();
    });
    return true;
}

void IStatusNotifyImpl::Unadvise() {
    if (!m_Registrato) return;
    // The flag is cleared before the call, so a failed unregistration is not attempted a second
    // time.
    m_Registrato = false;
    AlConfine("IStatusNotifyImpl.Unadvise", [this] {
        IConnectionPoint* punto = PuntoStato(IID_STATUS_NOTIFY);
        if (!punto) return;
        punto->Unadvise(static_cast<std::uint32_t>(m_dwCookie));
        punto->Release();
    });
}

HRESULT SORVI_STDCALL IStatusNotifyImpl::QueryInterface(const GUID& iid, void** obj) {
    // A null out-pointer gets E_POINTER and nothing is written.
    if (!obj) return E_POINTER;
    if (iid == IID_STATUS_NOTIFY) {
        *obj = static_cast<IStatusNotify*>(this);
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

ULONG SORVI_STDCALL IStatusNotifyImpl::AddRef() { return 1; }

ULONG SORVI_STDCALL IStatusNotifyImpl::Release() { return 1; }

HRESULT SORVI_STDCALL IStatusNotifyImpl::OnStatusChange(std::int32_t azione, Struttura*) {
    // Only 13 and 41 change the flag. A 41 that arrives with no 13 before it leaves the flag
    // false.
    if (azione == AzioneInizioCaricaOrdine) m_loadingOrder = true;
    else if (azione == AzioneFineCaricaOrdine) m_loadingOrder = false;
    return S_OK;
}

HRESULT SORVI_STDCALL IStatusNotifyImpl::OnCollezioneActivate(Collezione*) { return S_OK; }

HRESULT SORVI_STDCALL IStatusNotifyImpl::OnStatusChangeIntStr(std::int32_t, const char*) { return S_OK; }

}  // namespace sorvi
