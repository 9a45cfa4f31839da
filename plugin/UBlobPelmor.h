// TBlobPelmor: the data blob handed to the host (a text or binary bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sorvi/ItfSorvi.h"

namespace sorvi {

class TBlobPelmor : public IBlob {
public:
    // A new blob without payload and with a count of 1; the caller owns that
    // reference (hand it to the host, or Release it).
    static TBlobPelmor* Crea();

    // Replaces the payload with the text of lista (UTF-8 lines): each line
    // followed by CR LF, encoded as UTF-16LE without BOM, then one U+0000.
    void AddStrings(const std::vector<std::string>& lista);

    // Replaces the payload with a copy of the dimensione bytes at dati.
    // Throws std::length_error above 4 GiB (Size could not tell it).
    void CaricaStream(const void* dati, std::size_t dimensione);

    HRESULT SORVI_STDCALL QueryInterface(const GUID& iid, void** obj) override;
    ULONG SORVI_STDCALL AddRef() override;
    ULONG SORVI_STDCALL Release() override;
    std::int32_t SORVI_STDCALL VersionId() override;
    const char* SORVI_STDCALL FactoryName() override;
    const void* SORVI_STDCALL Data() override;
    std::uint32_t SORVI_STDCALL Size() override;
    const char* SORVI_STDCALL LastError() override;

protected:
    TBlobPelmor() = default;
    // Only the last Release frees a blob.
    virtual ~TBlobPelmor() = default;

private:
    ULONG m_ref = 1;
    std::optional<std::vector<std::uint8_t>> m_TextStream;  // none until filled
};

}  // namespace sorvi
