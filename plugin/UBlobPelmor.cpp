/*
 * Implements a reference-counted byte blob handed to the host. AddStrings fills it with text lines
 * encoded as UTF-16LE, or CaricaStream fills it with raw bytes; the host then reads the payload
 * through Data and Size, and the last Release deletes the blob. Until one of the fill methods is
 * called, the blob has no payload.
 */
#include "plugin/UBlobPelmor.h"

#include <limits>
#include <stdexcept>

#include "platform/CodePage.h"

namespace sorvi {

namespace {

// Each code unit is written low byte first. Surrogate pairs produced by Utf8ToUtf16 pass through
// as two separate units.
void AggiungiUtf16LE(std::vector<std::uint8_t>& out, std::u16string_view testo) {
    for (char16_t c : testo) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

}  // namespace

TBlobPelmor* TBlobPelmor::Crea() { return new TBlobPelmor(); }

void TBlobPelmor::AddStrings(const std::vector<std::string>& lista) {
    std::vector<std::uint8_t> out;
    for (const std::string& riga : lista) {
        AggiungiUtf16LE(out, Utf8ToUtf16(riga));
        AggiungiUtf16LE(out, u"\r\n");
    }
    // The explicit length 1 is needed because a view built from u"\0" alone would stop at the NUL
    // and have length 0. For lista {"ab"} the payload is 61 00 62 00 0D 00 0A 00 00 00, which is
    // 10 bytes; an empty list gives just 00 00.
    AggiungiUtf16LE(out, std::u16string_view(u"\0", 1));
    m_TextStream = std::move(out);
}

void TBlobPelmor::CaricaStream(const void* dati, std::size_t dimensione) {
    if (dimensione > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Blob oltre 4 GiB");
    const auto* p = static_cast<const std::uint8_t*>(dati);
    // A zero size gives an empty vector without doing arithmetic on dati. Data then answers
    // nullptr, just as it does for a blob that was never filled, and Size answers 0.
    m_TextStream = dimensione ? std::vector<std::uint8_t>(p, p + dimensione) : std::vector<std::uint8_t>();
}

// No interface identifiers: the host calls by slot, so nothing is handed out.
HRESULT SORVI_STDCALL TBlobPelmor::QueryInterface(const GUID&, void**) { return 0; }

ULONG SORVI_STDCALL TBlobPelmor::AddRef() { return ++m_ref; }

ULONG SORVI_STDCALL TBlobPelmor::Release() {
    // The count is read into a local before the delete, because the member is gone once the object
    // has been deleted.
    const ULONG resto = --m_ref;
    if (resto == 0) delete this;
    return resto;
}

std::int32_t SORVI_STDCALL TBlobPelmor::VersionId() { return 1; }

const char* SORVI_STDCALL TBlobPelmor::FactoryName() { return "Sorvi"; }

const void* SORVI_STDCALL TBlobPelmor::Data() {
    if (!m_TextStream || m_TextStream->empty()) return nullptr;
    return m_TextStream->data();
}

std::uint32_t SORVI_STDCALL TBlobPelmor::Size() {
    return m_TextStream ? static_cast<std::uint32_t>(m_TextStream->size()) : 0;
}

const char* SORVI_STDCALL TBlobPelmor::LastError() { return ""; }

}  // namespace sorvi
