// The binary conventions shared by the plug-in, the host and the stand-in
// libraries: interfaces are abstract classes whose virtual table is the slot
// table (IUnknown's three methods in slots 0 to 2), with no virtual destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The host platform's standard calling convention; the default one here.
#define SORVI_STDCALL

#define SORVI_EXPORT extern "C" __attribute__((visibility("default")))

namespace sorvi {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using HWND = void*;

// Size in bytes of a text buffer that crosses the host boundary without a
// size (the engine's buffers and the host's alike), terminating zero included.
inline constexpr std::size_t DimensioneBufferHost = 1025;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class IUnknown {
public:
    virtual HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) = 0;
    virtual ULONG SORVI_STDCALL AddRef() = 0;
    virtual ULONG SORVI_STDCALL Release() = 0;
};

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The signature of every library's one entry: 0 when intf was set, -1 otherwise.
using GetInstanceByNameFn = std::int32_t (*)(const char* nome, void** intf);

}  // namespace sorvi
