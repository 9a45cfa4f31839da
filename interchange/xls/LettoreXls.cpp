// ".xls" workbooks, read only inside the helper program sorvi-xls: FreeXL reads the cells; a pass of our own over the
// workbook stream first refuses encrypted and oversized workbooks (before the
// library allocates a sheet's grid) and collects what the library leaves
// out: the cached results of formula cells and the string cells written as
// records it does not read (rich text, old-style labels).
#include <freexl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "interchange/xls/LettoreXls.h"
#include "platform/CodePage.h"

namespace sorvi {

namespace {

// The terminator of allocation-table chains: a chain ends when its next-sector entry holds this
// value.
constexpr std::uint32_t kFineCatena = 0xFFFFFFFE;

// Reads little-endian at p: bytes 0x34 0x12 give 0x1234. A read past the end throws instead, so
// every U16, U32 and F64 read is bounded by the data's size.
std::uint16_t U16(const std::string& d, std::size_t p) {
    if (p + 2 > d.size()) throw ErroreCartella("File Excel danneggiato (dati troncati)");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[p]) | static_cast<unsigned char>(d[p + 1]) << 8);
}
// The low half comes first, so bytes 01 00 02 00 give 0x00020001; a short tail throws through U16.
std::uint32_t U32(const std::string& d, std::size_t p) {
    return static_cast<std::uint32_t>(U16(d, p)) | static_cast<std::uint32_t>(U16(d, p + 2)) << 16;
}
double F64(const std::string& d, std::size_t p) {
    if (p + 8 > d.size()) throw ErroreCartella("File Excel danneggiato (dati troncati)");
    double v = 0;
    // The eight bytes are copied as they stand, in the machine's own byte order.
    std::memcpy(&v, d.data() + p, 8);
    return v;
}

// The streams of an OLE2 compound file, read by following its allocation
// tables with a step bound (a looping chain is damage, not an endless read).
class FileComposto {
public:
    FileComposto(const std::string& dati, std::size_t limite) : d_(dati), limite_(limite) {
        // The header field is a power of two: 9 gives 512-byte sectors and 12 gives 4096; any
        // other value is refused.
        const unsigned shift = U16(d_, 0x1E);
        if (shift != 9 && shift != 12) throw ErroreCartella("File Excel danneggiato (intestazione)");
        settore_ = std::size_t{1} << shift;
        // This counts whole sectors including the header block, which is why Settore places sector
        // n at (n + 1) times the sector size.
        nSettori_ = d_.size() / settore_;
        LeggiFat();
        // The allocation table is read before any chain, since the directory's own chain, starting
        // at the sector named at 0x30, is followed through it.
        const std::string dir = Catena(U32(d_, 0x30), fat_, settore_, false);
        for (std::size_t p = 0; p + 128 <= dir.size(); p += 128) {
            // A name longer than its 64-byte field: the library would read past it.
            const std::size_t lung = U16(dir, p + 0x40);
            if (lung > 64) throw ErroreCartella("File Excel danneggiato (nome di flusso)");
            std::u16string nome;
            // The length is in bytes including the terminator: 12 reads six UTF-16 units, and the
            // zeros at the end are stripped next.
            for (std::size_t i = 0; i + 1 < lung; i += 2) nome += static_cast<char16_t>(U16(dir, p + i));
            while (!nome.empty() && nome.back() == 0) nome.pop_back();
            // Each entry keeps its name, its type byte, the first sector of its chain and its
            // size. The first entry is the root, whose chain Flusso reads as the mini stream.
            voci_.push_back({Utf16ToUtf8(nome), static_cast<unsigned char>(dir[p + 0x42]), U32(dir, p + 0x74),
                             U32(dir, p + 0x78)});
        }
        if (voci_.empty()) throw ErroreCartella("File Excel danneggiato (cartella vuota)");
    }

    bool Ha(const std::string& nome) const { return Trova(nome) != nullptr; }

    // The stream named nome; nothing when the file has none.
    std::optional<std::string> Flusso(const std::string& nome) {
        const Voce* v = Trova(nome);
        if (!v) return std::nullopt;
        // The declared size is checked against the limit before any sector is read.
        if (v->dimensione > limite_) throw ErroreCartella("File Excel troppo grande");
        std::string r;
        // Streams smaller than the header's cutoff at 0x38 live in the mini stream. The root's
        // chain is read whole, then the mini allocation table (whose chain starts at 0x3C), and
        // the stream's 64-byte sectors are picked out of it.
        if (v->dimensione < U32(d_, 0x38)) {
            const Voce& radice = voci_.front();
            const std::string mini = Catena(radice.inizio, fat_, settore_, false);
            std::vector<std::uint32_t> minifat;
            const std::string mf = Catena(U32(d_, 0x3C), fat_, settore_, true);
            for (std::size_t p = 0; p + 4 <= mf.size(); p += 4) minifat.push_back(U32(mf, p));
            r = CatenaIn(mini, v->inizio, minifat, 64);
        } else {
            r = Catena(v->inizio, fat_, settore_, false);
        }
        // Chains come in whole sectors, so a 1000-byte stream in 512-byte sectors reads as 1024
        // bytes and is cut to 1000. Fewer bytes than declared is damage.
        if (r.size() < v->dimensione) throw ErroreCartella("File Excel danneggiato (flusso troncato)");
        r.resize(v->dimensione);
        return r;
    }

private:
    struct Voce {
        std::string nome;
        unsigned char tipo;
        std::uint32_t inizio, dimensione;
    };

    const Voce* Trova(const std::string& nome) const {
        for (const auto& v : voci_)
            if (v.tipo == 2 && v.nome == nome) return &v;
        return nullptr;
    }

    std::string Settore(std::uint32_t n) const {
        // With 512-byte sectors, sector 0 starts at byte 512 and sector 3 at byte 2048. A number
        // past the sector count, or a partial last sector, throws.
        const std::size_t da = (static_cast<std::size_t>(n) + 1) * settore_;
        if (n >= nSettori_ || da + settore_ > d_.size()) throw ErroreCartella("File Excel danneggiato (settore)");
        return d_.substr(da, settore_);
    }

    void LeggiFat() {
        std::vector<std::uint32_t> settoriFat;
        // The header lists the first 109 table sectors from 0x4C. Any further ones come from a
        // chain of extra sectors starting at the one named at 0x44.
        for (std::size_t i = 0; i < 109; ++i) settoriFat.push_back(U32(d_, 0x4C + 4 * i));
        std::uint32_t difat = U32(d_, 0x44);
        for (std::size_t passi = 0; difat < kFineCatena - 1 && difat != kFineCatena; ++passi) {
            // More steps than the file has sectors can only be a loop.
            if (passi > nSettori_) throw ErroreCartella("File Excel danneggiato (tabella circolare)");
            const std::string s = Settore(difat);
            // The last four bytes are left out here: they name the next extra sector, read just
            // below.
            for (std::size_t p = 0; p + 4 < s.size(); p += 4) settoriFat.push_back(U32(s, p));
            difat = U32(s, s.size() - 4);
        }
        // Only as many table sectors as the header's count at 0x2C are read, however many numbers
        // were listed.
        const std::size_t nFat = U32(d_, 0x2C);
        for (std::size_t i = 0; i < settoriFat.size() && i < nFat; ++i) {
            const std::string s = Settore(settoriFat[i]);
            for (std::size_t p = 0; p + 4 <= s.size(); p += 4) fat_.push_back(U32(s, p));
        }
    }

    // The sectors of a chain in the big sectors; vuotaAmmessa for an absent table.
    std::string Catena(std::uint32_t inizio, const std::vector<std::uint32_t>& tabella, std::size_t dim,
                       bool vuotaAmmessa) const {
        if (inizio == kFineCatena && vuotaAmmessa) return {};
        std::string r;
        for (std::uint32_t s = inizio; s != kFineCatena;) {
            // Each step checks the sector number against the table, and a chain longer than the
            // table has entries throws, so a cycle cannot loop forever. The size limit is checked
            // as the result grows.
            if (s >= tabella.size() || r.size() / dim > tabella.size())
                throw ErroreCartella("File Excel danneggiato (catena di settori)");
            r += Settore(s);
            if (r.size() > limite_) throw ErroreCartella("File Excel troppo grande");
            s = tabella[s];
        }
        (void)dim;
        return r;
    }

    // The 64-byte sectors of a chain inside the mini stream.
    static std::string CatenaIn(const std::string& mini, std::uint32_t inizio, const std::vector<std::uint32_t>& tabella,
                                std::size_t dim) {
        std::string r;
        for (std::uint32_t s = inizio; s != kFineCatena;) {
            // Mini sectors are counted from the start of the mini stream with no header offset:
            // mini sector 3 begins at byte 192.
            const std::size_t da = static_cast<std::size_t>(s) * dim;
            if (s >= tabella.size() || da + dim > mini.size() || r.size() / dim > tabella.size())
                throw ErroreCartella("File Excel danneggiato (catena di settori)");
            r.append(mini, da, dim);
            s = tabella[s];
        }
        return r;
    }

    const std::string& d_;
    std::size_t limite_;
    std::size_t settore_ = 512, nSettori_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<Voce> voci_;
};

// A BIFF8 text of cch characters at p: compressed (8-bit) or UTF-16 by its flag byte.
std::string TestoBiff(const std::string& r, std::size_t p, std::size_t cch) {
    if (p >= r.size()) return {};
    // The lowest bit of the flag byte picks two bytes per character, or one byte taken as a
    // character code up to 255. A text that runs past the record stops short instead of throwing.
    const bool utf16 = (static_cast<unsigned char>(r[p]) & 1) != 0;
    ++p;
    std::u16string u;
    for (std::size_t i = 0; i < cch; ++i) {
        if (utf16) {
            if (p + 2 > r.size()) break;
            u += static_cast<char16_t>(U16(r, p));
            p += 2;
        } else {
            if (p >= r.size()) break;
            u += static_cast<char16_t>(static_cast<unsigned char>(r[p++]));
        }
    }
    return Utf16ToUtf8(u);
}

// What our pass over the workbook stream learns.
struct StudioBiff {
    // Whether dates count from 1904; SerialeDaData needs it to turn the library's date texts back
    // into numbers.
    bool data1904 = false;
    // Per sheet: (row, col) -> text of the cells the library leaves blank.
    std::vector<std::map<std::pair<std::size_t, std::size_t>, std::string>> celle;
};

// The records of the stream from pos up to the end of its substream (EOF).
template <class F>
void Records(const std::string& w, std::size_t pos, F&& f) {
    // A record is a 16-bit type and a 16-bit length, then its body. The walk stops at the end
    // record or when fewer than four bytes remain, and a body running past the stream throws.
    while (pos + 4 <= w.size()) {
        const std::uint16_t tipo = U16(w, pos), lung = U16(w, pos + 2);
        if (pos + 4 + lung > w.size()) throw ErroreCartella("File Excel danneggiato (record troncato)");
        const std::string rec = w.substr(pos + 4, lung);
        pos += 4 + std::size_t{lung};
        if (tipo == 0x000A) return;  // EOF
        f(tipo, rec);
    }
}

StudioBiff Studia(const std::string& w, const LimitiCartella& limiti) {
    // The stream must open with a record of type 0x0809 whose field at byte 4 is 0x0600; anything
    // else is refused before any record is walked.
    if (w.size() < 8 || U16(w, 0) != 0x0809) throw ErroreCartella("File Excel danneggiato (inizio mancante)");
    if (U16(w, 4) != 0x0600) throw ErroreCartella("Formato Excel non supportato (solo Excel 97 e successivi)");
    StudioBiff s;
    std::vector<std::size_t> fogli;
    // This first walk covers only the part before the first end record. It refuses on a record of
    // type 0x002F, takes the date-system flag and collects each sheet's start offset in the
    // stream.
    Records(w, 0, [&](std::uint16_t tipo, const std::string& r) {
        if (tipo == 0x002F) throw ErroreCartella("File Excel protetto da password");
        if (tipo == 0x0022 && r.size() >= 2) s.data1904 = U16(r, 0) != 0;
        if (tipo == 0x0085 && r.size() >= 4) fogli.push_back(U32(r, 0));
    });
    for (const std::size_t inizio : fogli) {
        // A map is added for every sheet, even one whose offset lies outside the stream, so map i
        // stays aligned with the library's sheet i in Leggi.
        auto& celle = s.celle.emplace_back();
        if (inizio >= w.size()) continue;
        std::optional<std::pair<std::size_t, std::size_t>> attesa;  // a formula whose text follows
        Records(w, inizio, [&](std::uint16_t tipo, const std::string& r) {
            if (tipo == 0x0200 && r.size() >= 12) {
                const std::size_t righe = U32(r, 4), colonne = U16(r, 10);
                // This check runs before the library allocates the sheet's grid. Up to
                // limiti.righe + 1 rows are let through, and a sheet with no columns still counts
                // its rows as cells: 1000 rows and 0 columns count 1000.
                if (righe > limiti.righe + 1 || colonne > limiti.colonne ||
                    righe * std::max<std::size_t>(colonne, 1) > limiti.celle)
                    throw ErroreCartella("Foglio Excel troppo grande");
            } else if (tipo == 0x0006 && r.size() >= 14) {
                const std::pair<std::size_t, std::size_t> cella{U16(r, 0), U16(r, 2)};
                // A new formula drops a pending text whose record never came.
                attesa.reset();
                // When the two bytes at 12 are not 0xFFFF, bytes 6 to 13 are the cached number.
                // Otherwise byte 6 marks a text result (read from the record that follows), a
                // TRUE/FALSE held in byte 8, or another kind, which stays blank.
                if (U16(r, 12) != 0xFFFF) {
                    celle[cella] = TestoNumeroExcel(F64(r, 6));
                } else if (r[6] == 0) {
                    attesa = cella;
                } else if (r[6] == 1) {
                    celle[cella] = r[8] ? "TRUE" : "FALSE";
                }
            } else if (tipo == 0x0207 && attesa && r.size() >= 3) {
                // The text record holds its character count at 0 and the text from byte 2. It
                // fills only the pending formula's cell.
                celle[*attesa] = TestoBiff(r, 2, U16(r, 0));
                attesa.reset();
            } else if ((tipo == 0x00D6 || tipo == 0x0204) && r.size() >= 9) {
                // RSTRING (rich text) and LABEL: the cell, then the text; the runs after it do not matter.
                celle[{U16(r, 0), U16(r, 2)}] = TestoBiff(r, 8, U16(r, 6));
            }
        });
    }
    return s;
}

// Days from the start of the sheet's date system, as the sheet counts them
// (1900 counted as a leap year, as the sheets do).
std::optional<double> SerialeDaData(const std::string& t, bool data1904) {
    int a = 0, m = 0, g = 0, hh = 0, mm = 0, ss = 0;
    double frazione = 0;
    // The text holds a date with an optional time, or a time alone. Anything else gives nothing,
    // and Testo then keeps the library's text.
    if (std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &a, &m, &g, &hh, &mm, &ss) >= 3) {
        // The day is checked only against 1 to 31, not against its month.
        if (a < 1900 || a > 9999 || m < 1 || m > 12 || g < 1 || g > 31) return std::nullopt;
    } else if (std::sscanf(t.c_str(), "%d:%d:%d", &hh, &mm, &ss) == 3) {
        // A time alone is a fraction of a day: 12:00:00 gives 0.5.
        return (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
    } else {
        return std::nullopt;
    }
    frazione = (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
    static const int giorniMese[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int base = data1904 ? 1904 : 1900;
    long giorni = 0;
    // Every fourth year from the base counts 366 days, 1900 included. So 1900-03-01 gives 31 + 29
    // + 1 = 61 and 1900-01-01 gives 1.
    for (int y = base; y < a; ++y) giorni += (y % 4 == 0) ? 366 : 365;
    for (int i = 1; i < m; ++i) giorni += giorniMese[i - 1] + ((i == 2 && a % 4 == 0) ? 1 : 0);
    giorni += g;
    // The 1904 system counts 1 Jan 1904 as day 0.
    if (data1904) giorni -= 1;
    // Example: "1904-01-02 06:00:00" in the 1904 system gives 2 - 1 + 0.25 = 1.25.
    return static_cast<double>(giorni) + frazione;
}

class CartellaXls final : public TCartellaExcel::Impl {
public:
    CartellaXls(const std::string& path, const std::string& dati, const LimitiCartella& limiti) : limiti_(limiti) {
        FileComposto cf(dati, limiti.byteFile);
        if (cf.Ha("EncryptedPackage") || cf.Ha("EncryptionInfo"))
            throw ErroreCartella("File Excel protetto da password");
        auto w = cf.Flusso("Workbook");
        if (!w) throw ErroreCartella("File Excel danneggiato (manca il foglio di lavoro)");
        studio_ = Studia(*w, limiti);
        // The library opens the file by its path, apart from the bytes in dati checked above.
        const int rc = freexl_open(path.c_str(), &h_);
        if (rc != FREEXL_OK) {
            Chiudi();
            throw ErroreCartella("File Excel danneggiato (codice " + std::to_string(rc) + ")");
        }
        unsigned int info = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
            Chiudi();
            throw ErroreCartella("File Excel protetto da password");
        }
        unsigned int n = 0;
        // If the count cannot be read, n stays 0 and there are no sheets. A name the library
        // cannot give becomes empty, so indexes stay aligned.
        freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &n);
        for (unsigned short i = 0; i < n; ++i) {
            const char* nome = nullptr;
            if (freexl_get_worksheet_name(h_, i, &nome) != FREEXL_OK || !nome) nome = "";
            nomi_.emplace_back(nome);
        }
    }
    ~CartellaXls() override { Chiudi(); }
    CartellaXls(const CartellaXls&) = delete;
    CartellaXls& operator=(const CartellaXls&) = delete;

    const char* Tipo() const override { return "xls"; }
    std::vector<std::string> NomiFogli() const override { return nomi_; }

    // Copies every cell the library can read into the grid, then writes the cells our pass found
    // over them, so ours wins where both have one. nomi_.at throws for an index past the sheets.
    TFoglioExcel Leggi(std::size_t i) override {
        unsigned int righe = 0;
        unsigned short colonne = 0;
        if (freexl_select_active_worksheet(h_, static_cast<unsigned short>(i)) != FREEXL_OK ||
            freexl_worksheet_dimensions(h_, &righe, &colonne) != FREEXL_OK)
            throw ErroreCartella("Foglio Excel non leggibile: " + nomi_.at(i));
        GrigliaExcel g{limiti_};
        for (unsigned int r = 0; r < righe; ++r)
            for (unsigned short c = 0; c < colonne; ++c) {
                FreeXL_CellValue v{};
                // A cell the library fails on is left out: blank unless our pass has it.
                if (freexl_get_cell_value(h_, r, c, &v) != FREEXL_OK) continue;
                g.Imposta(r, c, Testo(v));
            }
        // Formula and rich-text cells: the library leaves them blank; our pass fills the gap.
        if (i < studio_.celle.size())
            for (const auto& [cella, valore] : studio_.celle[i]) g.Imposta(cella.first, cella.second, valore);
        return std::move(g).Foglio(nomi_.at(i));
    }

private:
    // Integers become decimal text, and doubles go through the same number format as our pass.
    // Texts stay as given, with null becoming empty; dates and times go back to numbers; every
    // other kind is empty.
    std::string Testo(const FreeXL_CellValue& v) const {
        switch (v.type) {
            case FREEXL_CELL_INT: return std::to_string(v.value.int_value);
            case FREEXL_CELL_DOUBLE: return TestoNumeroExcel(v.value.double_value);
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: return v.value.text_value ? v.value.text_value : "";
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                // Back to the number the sheet stores, as for ".xlsx".
                const std::string t = v.value.text_value ? v.value.text_value : "";
                const auto s = SerialeDaData(t, studio_.data1904);
                // A text that does not parse stays as the cell's value.
                return s ? TestoNumeroExcel(*s) : t;
            }
            default: return {};
        }
    }
    void Chiudi() {
        if (h_) freexl_close(h_);
        // h_ is reset so that a later call, such as the destructor's, closes nothing twice.
        h_ = nullptr;
    }

    LimitiCartella limiti_;
    const void* h_ = nullptr;
    StudioBiff studio_;
    std::vector<std::string> nomi_;
};

}  // namespace

std::unique_ptr<TCartellaExcel::Impl> ApriXls(const std::string& path, const std::string& dati,
                                              const LimitiCartella& limiti) {
    // Any ErroreCartella from the constructor's checks reaches the caller with the library handle
    // already closed.
    return std::make_unique<CartellaXls>(path, dati, limiti);
}

}  // namespace sorvi
