/*
 * Tests the blob handed to the host and the helpers that copy text into host buffers. AddStrings
 * turns text into UTF-16LE lines, each ending in CR LF, followed by a two-byte zero. CaricaStream
 * copies raw bytes, and each load replaces what was there before. The blob is reference-counted
 * and freed at zero. CopiaInBuffer cuts UTF-8 text only at a character boundary, while
 * CopiaInBufferAnsi treats every byte as a character.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/BufferHost.h"
#include "plugin/UBlobPelmor.h"

namespace {

using namespace sorvi;
using Byte = std::vector<std::uint8_t>;

Byte Contenuto(IBlob* b) {
    const auto* p = static_cast<const std::uint8_t*>(b->Data());
    // An empty blob has a null Data, so it reads as an empty vector without trusting Size.
    return p ? Byte(p, p + b->Size()) : Byte();
}

// A blob that tells when it is freed.
class BlobOsservato : public TBlobPelmor {
public:
    explicit BlobOsservato(bool& liberato) : m_liberato(liberato) {}
    // Lets a test see the moment Release drops the count to zero and deletes the blob.
    ~BlobOsservato() override { m_liberato = true; }

private:
    bool& m_liberato;
};

struct BlobPelmor : ::testing::Test {
    TBlobPelmor* blob = TBlobPelmor::Crea();
    // Each test gets a fresh blob and drops its reference at the end.
    ~BlobPelmor() override { blob->Release(); }
};

TEST_F(BlobPelmor, ConstantiESenzaContenuto) {
    EXPECT_EQ(blob->VersionId(), 1);
    EXPECT_STREQ(blob->FactoryName(), "Sorvi");
    EXPECT_STREQ(blob->LastError(), "");
    EXPECT_EQ(blob->Data(), nullptr);
    EXPECT_EQ(blob->Size(), 0u);
    void* obj = reinterpret_cast<void*>(0x1);
    // QueryInterface answers 0 even for IUnknown, yet it leaves the output pointer as it was.
    EXPECT_EQ(blob->QueryInterface(IID_IUnknown, &obj), 0);
    EXPECT_EQ(obj, reinterpret_cast<void*>(0x1));
}

TEST_F(BlobPelmor, TestoDueRighe) {
    blob->AddStrings({"a", "b"});
    const Byte atteso = {'a', 0, '\r', 0, '\n', 0, 'b', 0, '\r', 0, '\n', 0, 0, 0};
    // Each line takes 2 bytes for its character and 4 for CR LF, so 6 per line; two lines plus the
    // 2-byte terminator give 14.
    EXPECT_EQ(blob->Size(), 14u);
    EXPECT_EQ(Contenuto(blob), atteso);
}

TEST_F(BlobPelmor, TestoUtf16LESenzaBom) {
    // è (U+00E8), € (U+20AC) and a character outside the basic plane (U+1F600).
    blob->AddStrings({"\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80"});
    const Byte atteso = {0xE8, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x0D, 0x00, 0x0A, 0x00, 0x00, 0x00};
    EXPECT_EQ(Contenuto(blob), atteso);
}

TEST_F(BlobPelmor, ListaVuotaESoloIlTerminatore) {
    blob->AddStrings({});
    // An empty list is only the terminator, while one empty string is still a line with its CR LF.
    EXPECT_EQ(Contenuto(blob), (Byte{0, 0}));
    blob->AddStrings({""});
    EXPECT_EQ(Contenuto(blob), (Byte{'\r', 0, '\n', 0, 0, 0}));
}

TEST_F(BlobPelmor, BinarioCopiato) {
    Byte sorgente = {0x00, 0xFF, 0x10, 0x00};
    blob->CaricaStream(sorgente.data(), sorgente.size());
    // Changing the source after loading leaves the blob unchanged, because the bytes were copied.
    sorgente[1] = 0x55;
    EXPECT_EQ(Contenuto(blob), (Byte{0x00, 0xFF, 0x10, 0x00}));
}

TEST_F(BlobPelmor, UnNuovoCaricamentoSostituisce) {
    blob->AddStrings({"abcdef"});
    const Byte bin = {1, 2, 3};
    blob->CaricaStream(bin.data(), bin.size());
    EXPECT_EQ(Contenuto(blob), bin);
    blob->AddStrings({"x"});
    EXPECT_EQ(Contenuto(blob), (Byte{'x', 0, '\r', 0, '\n', 0, 0, 0}));
    // A null, zero-length stream empties the blob back to a null Data.
    blob->CaricaStream(nullptr, 0);
    EXPECT_EQ(blob->Size(), 0u);
    EXPECT_EQ(blob->Data(), nullptr);
}

TEST(BlobPelmorConteggio, LiberatoAlloZero) {
    bool liberato = false;
    IBlob* b = new BlobOsservato(liberato);
    static_cast<TBlobPelmor*>(b)->AddStrings({"riga"});
    // new gives the blob one reference, and AddRef makes it 2.
    EXPECT_EQ(b->AddRef(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_FALSE(liberato);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_TRUE(liberato);
}

TEST(BufferHost, TaglioSulConfineDelCarattere) {
    struct Caso {
        std::string testo;
        std::size_t dimensione;
        std::string atteso;
    };
    const std::string e = "\xC3\xA8";  // è, two bytes
    const std::vector<Caso> casi = {
        {"abc", 1025, "abc"},
        {"abc", 3, "ab"},
        {"a" + e, 3, "a"},        // è would not fit with the zero
        {"a" + e, 4, "a" + e},
        {"", 1025, ""},
        {std::string(1024, 'x'), 1025, std::string(1024, 'x')},
        {std::string(1023, 'x') + e, 1025, std::string(1023, 'x')},
        {std::string(2000, 'y'), 1025, std::string(1024, 'y')},
    };
    for (const Caso& c : casi) {
        // Eight guard bytes past the given size catch any write beyond it.
        std::vector<char> buf(c.dimensione + 8, '#');
        const std::size_t n = CopiaInBuffer(c.testo, buf.data(), c.dimensione);
        EXPECT_EQ(n, c.atteso.size());
        EXPECT_EQ(std::string(buf.data()), c.atteso);
        // Nothing past the given size.
        for (std::size_t k = c.dimensione; k < buf.size(); ++k) EXPECT_EQ(buf[k], '#');
    }
}

TEST(BufferHost, DimensionePredefinitaEAnsi) {
    std::vector<char> buf(DimensioneBufferHost + 4, '#');
    // With no size given, the zero lands at index 1024 and index 1025 stays untouched, so the
    // default size is 1025.
    EXPECT_EQ(CopiaInBuffer(std::string(3000, 'z'), buf.data()), 1024u);
    EXPECT_EQ(buf[1024], '\0');
    EXPECT_EQ(buf[1025], '#');
    // In the 8-bit code page every byte is a character: 0xE8 is cut nowhere else.
    std::vector<char> piccolo(4, '#');
    EXPECT_EQ(CopiaInBufferAnsi("ab\xE8\xE8", piccolo.data(), 4), 3u);
    EXPECT_EQ(std::string(piccolo.data()), "ab\xE8");
    // A null buffer or a zero size copies nothing and writes nothing.
    EXPECT_EQ(CopiaInBuffer("abc", nullptr), 0u);
    char uno = '#';
    EXPECT_EQ(CopiaInBuffer("abc", &uno, 0), 0u);
    EXPECT_EQ(uno, '#');
}

}  // namespace
