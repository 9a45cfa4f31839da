/*
 * Turns picture bytes from a database field or a file into decoded pixels and renders them at a
 * requested size. The format comes from the file's extension when that is recognised, otherwise
 * from the first 64 bytes scrubbed into text. TPicture holds the original bytes beside their
 * decoded pixels. TImageDB wraps one TPicture with its current bounds and the layout bounds
 * remembered while caricamentoLayout_ is set, fits the picture inside those layout bounds, and
 * calls OnChange after each change. Rendering centres the picture in a W×H canvas and hands it out
 * as pixels, BMP or PNG bytes, or the original bytes.
 */
#include "foundation/ImageDB.h"
#include "platform/FileEsterno.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/DecodificaImmagini.h"
#include "foundation/DisegnoMetafile.h"

namespace sorvi {

namespace {

// Bytes read when sniffing a format from a file's start; LoadFromField also treats fewer bytes
// than this as no picture.
constexpr std::size_t kDimIntestazione = 64;
// A picture file larger than this is not read into memory.
constexpr std::uintmax_t kMaxDimFile = std::uintmax_t{512} << 20;
// The largest side of a metafile's drawing kept with the picture (to show
// it); renderings at a size are drawn afresh.
constexpr int kMaxLatoMetafile = 2048;

// A file's bytes, at most max of them. Throws std::system_error when unreadable.
Blob LeggiFile(const std::string& nome, std::size_t max) {
    std::FILE* f = std::fopen(nome.c_str(), "rb");
    if (!f) throw std::system_error(errno, std::generic_category(), "Impossibile aprire il file " + nome);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> chiudi(f, std::fclose);
    Blob dati;
    std::uint8_t buf[65536];
    // Reads in chunks of at most 64 KiB until max bytes are held or fread returns nothing; a read
    // error is only checked after the loop.
    while (dati.size() < max) {
        const std::size_t letti = std::fread(buf, 1, std::min(sizeof buf, max - dati.size()), f);
        dati.insert(dati.end(), buf, buf + letti);
        if (letti == 0) break;
    }
    if (std::ferror(f)) throw std::system_error(EIO, std::generic_category(), "Errore di lettura del file " + nome);
    return dati;
}

// A metafile drawn at its own size (at most kMaxLatoMetafile a side,
// keeping its proportions); nullopt when no size can be read or it is refused.
std::optional<ImmagineRGBA> DisegnoMetafile(const Blob& dati) {
    const auto d = DimensioniMetafile(dati.data(), dati.size());
    if (!d) return std::nullopt;
    int w = d->width, h = d->height;
    // Only an oversized side triggers scaling, by the factor that brings the longer side to 2048:
    // a 4000×1000 metafile becomes 2048×512, and max(1, …) keeps a thin side from reaching zero.
    if (w > kMaxLatoMetafile || h > kMaxLatoMetafile) {
        const double s = static_cast<double>(kMaxLatoMetafile) / std::max(w, h);
        w = std::max(1, static_cast<int>(w * s));
        h = std::max(1, static_cast<int>(h * s));
    }
    return DisegnaMetafile(dati.data(), dati.size(), w, h, Rettangolo{0, 0, w, h});
}

// The second "."-field of the name without its folder, trimmed, lower case.
std::string EstensioneDaGiudicare(const std::string& fileName) {
    // Example: "foto.JPG.bak" gives "jpg" and "mappa" gives ""; only the field after the first dot
    // counts, whatever follows it.
    std::string nome = std::filesystem::path(fileName).filename().string();
    const auto primo = nome.find('.');
    if (primo == std::string::npos) return {};
    const auto secondo = nome.find('.', primo + 1);
    std::string campo = nome.substr(primo + 1, secondo == std::string::npos ? std::string::npos : secondo - primo - 1);
    const auto da = campo.find_first_not_of(" \t");
    const auto a = campo.find_last_not_of(" \t");
    campo = da == std::string::npos ? std::string() : campo.substr(da, a - da + 1);
    std::transform(campo.begin(), campo.end(), campo.begin(), [](unsigned char c) { return std::tolower(c); });
    return campo;
}

// The format the real extension names, imdbNone when it names none.
TTypeImageDB FormatoDaEstensione(const std::string& fileName) {
    // extension() keeps the leading dot and takes the last field, so "foto.jpg.bak" yields ".bak"
    // and imdbNone.
    std::string est = std::filesystem::path(fileName).extension().string();
    std::transform(est.begin(), est.end(), est.begin(), [](unsigned char c) { return std::tolower(c); });
    if (est == ".bmp" || est == ".dib") return imdbBMP;
    if (est == ".jpg" || est == ".jpeg" || est == ".jpe" || est == ".jfif") return imdbJPEG;
    if (est == ".png") return imdbPNG;
    if (est == ".wmf" || est == ".emf") return imdbMetafile;
    return imdbNone;
}

}  // namespace

// Copies at most the first 64 bytes and blanks every byte below '0' or from 250 up, so control
// bytes, spaces and most punctuation become spaces while letters and high bytes stay for the
// substring tests.
std::string TestoIntestazione(const std::uint8_t* dati, std::size_t n) {
    std::string testo(dati, dati + std::min(n, kDimIntestazione));
    for (char& c : testo) {
        const auto b = static_cast<unsigned char>(c);
        if (b < '0' || b >= 250) c = ' ';
    }
    return testo;
}

std::string EstensioneImmagine(TTypeImageDB tipo) {
    switch (tipo) {
        case imdbMetafile: return "wmf";
        case imdbBMP: return "bmp";
        case imdbJPEG: return "jpg";
        case imdbPNG: return "png";
        case imdbNone: break;
    }
    return {};
}

// The tests run in this order and the first match wins, so a header containing both "JFIF" and
// "PNG" is JPEG. "BM" and the four raw bytes must open the text, while the other strings may
// appear anywhere; those four bytes all lie between 48 and 249, so TestoIntestazione leaves them
// intact.
TTypeImageDB TipoImmagineDaIntestazione(std::string_view testo) {
    auto contiene = [&](std::string_view s) { return testo.find(s) != std::string_view::npos; };
    if (contiene("JFIF") || contiene("Exif")) return imdbJPEG;
    if (testo.starts_with("BM")) return imdbBMP;
    if (contiene("EMF") || contiene("WMF") || testo.starts_with("\xD7\xCD\xC6\x9A")) return imdbMetafile;
    if (contiene("PNG")) return imdbPNG;
    return imdbNone;
}

TTypeImageDB TipoImmagineFile(const std::string& nome) {
    const Blob inizio = LeggiFile(nome, kDimIntestazione);
    return TipoImmagineDaIntestazione(TestoIntestazione(inizio.data(), inizio.size()));
}

// ---- TPicture ----

void TPicture::Carica(TTypeImageDB formato, Blob dati) {
    // Cleared first, so when decoding fails or yields no pixels the picture stays empty; the bytes
    // and format are kept only once pixels exist, and imdbNone always ends in ErroreGrafico.
    Clear();
    std::optional<ImmagineRGBA> pixel;
    switch (formato) {
        case imdbPNG: pixel = DecodificaPng(dati.data(), dati.size()); break;
        case imdbJPEG: pixel = DecodificaJpeg(dati.data(), dati.size()); break;
        case imdbBMP: pixel = DecodificaBmp(dati.data(), dati.size()); break;
        case imdbMetafile: pixel = DisegnoMetafile(dati); break;
        case imdbNone: break;
    }
    if (!pixel || pixel->Vuota()) throw ErroreGrafico("Immagine non valida");
    pixel_ = std::move(*pixel);
    dati_ = std::move(dati);
    formato_ = formato;
}

void TPicture::Clear() {
    formato_ = imdbNone;
    pixel_.Svuota();
    Blob().swap(dati_);
}

// ---- TImageDB: bounds ----

TImageDB::TImageDB(const TImageDB& o) { *this = o; }

// Copies bounds, layout bounds, flags, format and picture, but not OnChange: the target keeps its
// own handler and is notified once at the end.
TImageDB& TImageDB::operator=(const TImageDB& o) {
    if (this == &o) return *this;
    OrigLeft = o.OrigLeft, OrigTop = o.OrigTop, OrigHeight = o.OrigHeight, OrigWidth = o.OrigWidth;
    left_ = o.left_, top_ = o.top_, width_ = o.width_, height_ = o.height_;
    caricamentoLayout_ = o.caricamentoLayout_;
    stretch_ = o.stretch_;
    ftipo_ = o.ftipo_;
    picture_ = o.picture_;
    Cambiato();
    return *this;
}

void TImageDB::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    // While a layout is loading, each placement also becomes the layout bounds that AdattaImmagine
    // later fits into.
    if (caricamentoLayout_) RicordaLimiti();
    Cambiato();
}

void TImageDB::RicordaLimiti() {
    OrigLeft = left_;
    OrigTop = top_;
    OrigHeight = height_;
    OrigWidth = width_;
}

void TImageDB::SetStretch(bool s) {
    stretch_ = s;
    Cambiato();
}

void TImageDB::Cambiato() const {
    if (OnChange) OnChange();
}

// ---- TImageDB: loading ----

void TImageDB::AssegnaPicture(const TPicture& pic) {
    picture_ = pic;
    ftipo_ = pic.Formato();
    Cambiato();
}

void TImageDB::Libera() {
    ftipo_ = imdbNone;
    picture_.Clear();
    Cambiato();
}

// On a decoding failure the image is emptied and notified before the exception goes on; ftipo_
// changes only on success.
void TImageDB::CaricaDati(TTypeImageDB tipo, Blob dati) {
    try {
        picture_.Carica(tipo, std::move(dati));
    } catch (...) {
        Libera();
        throw;
    }
    ftipo_ = tipo;
    Cambiato();
}

void TImageDB::LoadFromField(const Variant& campo) {
    // Emptied first, so every early return below leaves no picture and raises nothing.
    Libera();
    Blob dati;
    if (campo.tipo() == Variant::Tipo::Blob) {
        dati = campo.Bytes();
    } else if (campo.tipo() == Variant::Tipo::Testo) {
        dati.assign(campo.Testo().begin(), campo.Testo().end());
    }
    // Values other than bytes or text arrive here as an empty Blob; fewer than 64 bytes are not
    // sniffed at all.
    if (dati.size() < kDimIntestazione) return;
    const TTypeImageDB tipo = TipoImmagineDaIntestazione(TestoIntestazione(dati.data(), dati.size()));
    if (tipo == imdbNone) return;
    CaricaDati(tipo, std::move(dati));
}

void TImageDB::CaricaNoStretch(const Variant& campo) {
    // A null field empties the image; a picture that cannot be decoded is swallowed the same way,
    // while other exceptions reach the caller.
    if (campo.IsNull()) {
        Libera();
        return;
    }
    try {
        LoadFromField(campo);
    } catch (const ErroreGrafico&) {
        Libera();
        return;
    }
    AdattaImmagine();
}

void TImageDB::CaricaFileNoStretch(const std::string& nome) {
    std::error_code ec;
    if (std::filesystem::exists(nome, ec)) {
        // The result is not needed: after a failed load the image is empty and AdattaImmagine
        // leaves the bounds alone.
        LoadFromFileDis(nome);
        AdattaImmagine();
    } else {
        Libera();
    }
}

bool TImageDB::LoadFromFileDis(const std::string& fileName) {
    std::error_code ec;
    // A missing file returns false and leaves the current picture; from here on the image is
    // emptied first.
    if (!std::filesystem::exists(fileName, ec)) return false;
    Libera();
    const std::string est = EstensioneDaGiudicare(fileName);
    // "jpeg" is not among these, so "x.jpeg" is judged by its first bytes; "foto.jpg.bak" passes
    // this test, but its real ".bak" names nothing, so it too falls to the header.
    const bool estensioneNota = est == "bmp" || est == "jpg" || est == "wmf" || est == "emf" || est == "png";
    // Files above 512 MiB are refused; when the size cannot be read the check is skipped and the
    // read itself stops at that size.
    if (std::filesystem::file_size(fileName, ec) > kMaxDimFile && !ec) return false;
    const std::string letti = LeggiFileEsterno(fileName, kMaxDimFile);
    Blob dati(letti.begin(), letti.end());
    // A known extension goes by the real one; an unknown real extension, or
    // none that tells, by the first bytes.
    TTypeImageDB tipo = estensioneNota ? FormatoDaEstensione(fileName) : imdbNone;
    if (tipo == imdbNone) tipo = TipoImmagineDaIntestazione(TestoIntestazione(dati.data(), dati.size()));
    if (tipo == imdbNone) return false;
    try {
        CaricaDati(tipo, std::move(dati));
    } catch (const ErroreGrafico&) {
        return false;
    }
    return true;
}

void TImageDB::AdattaImmagine() {
    const int pw = picture_.Width(), ph = picture_.Height();
    if (picture_.Vuota() || pw == 0 || ph == 0) return;
    // Scales by the smaller of the two ratios so the picture fits both ways, then centres it.
    // Example: layout 100×50 at (10,20) and picture 200×200 give rh 0.25, rw 0.5, s 0.25, so 50×50
    // at (35,20).
    const double rh = static_cast<double>(OrigHeight) / ph;
    const double rw = static_cast<double>(OrigWidth) / pw;
    const double s = rw < rh ? rw : rh;
    const int h = static_cast<int>(std::trunc(s * ph));
    const int w = static_cast<int>(std::trunc(s * pw));
    const int left = OrigLeft + static_cast<int>(std::trunc((OrigWidth - w) / 2.0));
    const int top = OrigTop + static_cast<int>(std::trunc((OrigHeight - h) / 2.0));
    // Saved and restored around SetBounds so the caller's loading state survives the fit.
    const bool layout = caricamentoLayout_;
    caricamentoLayout_ = false;  // fitting never moves the layout bounds
    SetBounds(left, top, w, h);
    caricamentoLayout_ = layout;
}

// ---- TImageDB: rendering ----

Rettangolo RettangoloDisegno(int pw, int ph, int W, int H) {
    // The whole canvas when either picture side is not positive; otherwise the longer picture side
    // spans the canvas and the other is centred. Example: 200×100 in 100×100 gives d 50, top 25,
    // bottom 75. Products use 64 bits and results are clamped to int.
    Rettangolo r{0, 0, W, H};
    if (pw <= 0 || ph <= 0) return r;
    auto taglia = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    if (pw >= ph) {
        const std::int64_t d = std::int64_t{ph} * W / pw;
        r.top = taglia((H - d) / 2);
        r.bottom = taglia(r.top + d);
    } else {
        const std::int64_t d = std::int64_t{pw} * H / ph;
        r.left = taglia((W - d) / 2);
        r.right = taglia(r.left + d);
    }
    return r;
}

// Arguments come height first. Fails without touching im when there is no picture or the size is
// unacceptable; the canvas starts transparent or white.
bool TImageDB::Disegna(int H, int W, ImmagineRGBA& im, bool trasparente) const {
    if (ftipo_ == imdbNone || picture_.Vuota()) return false;
    const int pw = picture_.Width(), ph = picture_.Height();
    if (pw == 0 || ph == 0 || !ImmagineRGBA::DimensioniAccettabili(W, H)) return false;
    ImmagineRGBA tela;
    if (!tela.Ridimensiona(W, H, trasparente ? kTrasparente : kBianco)) return false;
    const Rettangolo rect = RettangoloDisegno(pw, ph, W, H);
    // A metafile is drawn afresh at the size asked; should that fail, its
    // drawing at its own size is stretched as any picture.
    std::optional<ImmagineRGBA> disegno;
    if (ftipo_ == imdbMetafile) disegno = DisegnaMetafile(picture_.Dati().data(), picture_.Dati().size(), W, H, rect);
    if (disegno)
        DisegnaScalata(tela, *disegno, Rettangolo{0, 0, W, H}, !trasparente);
    else
        DisegnaScalata(tela, picture_.Pixel(), rect, !trasparente);
    im = std::move(tela);
    return true;
}

bool TImageDB::GetBitmapBmp(int H, int W, ImmagineRGBA& im) const { return Disegna(H, W, im, false); }

// Appends the BMP bytes to stream rather than replacing its contents.
bool TImageDB::GetBitmapBmpStream(int H, int W, Blob& stream) const {
    ImmagineRGBA im;
    if (!GetBitmapBmp(H, W, im)) return false;
    const Blob bmp = CodificaBmp(im);
    stream.insert(stream.end(), bmp.begin(), bmp.end());
    return true;
}

bool TImageDB::GetPngStream(int H, int W, Blob& stream) const {
    ImmagineRGBA im;
    // Only a PNG source is drawn on a transparent canvas; the others get white.
    if (!Disegna(H, W, im, ftipo_ == imdbPNG)) return false;
    const auto png = CodificaPng(im);
    if (!png) return false;
    stream.insert(stream.end(), png->begin(), png->end());
    return true;
}

bool TImageDB::GetBitmap(int H, int W, const std::string& NomeFileOut) const {
    ImmagineRGBA im;
    if (!GetBitmapBmp(H, W, im)) return false;
    const Blob bmp = CodificaBmp(im);
    std::error_code ec;
    // Any older file is removed first and a failed write removes the partial one; success is
    // judged by the file existing afterwards.
    std::filesystem::remove(NomeFileOut, ec);
    {
        std::ofstream out(NomeFileOut, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
        if (!out) {
            out.close();
            std::filesystem::remove(NomeFileOut, ec);
            return false;
        }
    }
    return std::filesystem::exists(NomeFileOut, ec);
}

bool TImageDB::GetStream(int TipoRichiesto, int H, int W, Blob& stream) const {
    if (picture_.Vuota()) return false;
    // 0 appends the original bytes, 1 a BMP and 2 a PNG rendered at W×H; any other value gives
    // false.
    switch (TipoRichiesto) {
        case 0: {
            const Blob& dati = picture_.Dati();
            stream.insert(stream.end(), dati.begin(), dati.end());
            return !dati.empty();
        }
        case 1: return GetBitmapBmpStream(H, W, stream);
        case 2: return GetPngStream(H, W, stream);
        default: return false;
    }
}

// ---- pictures of codes ----

bool GetBitmapCodice(ISorgenteImmagini& dm, const std::string& codice, int W, int H, ImmagineRGBA& bmp) {
    std::unique_ptr<TImageDB> img;
    try {
        // Only a decoding error counts as no picture; other exceptions from the source reach the
        // caller.
        img = dm.GetImageDB(codice);
    } catch (const ErroreGrafico&) {
        return false;
    }
    return img && img->GetBitmapBmp(H, W, bmp);
}

bool GetStreamCodice(ISorgenteImmagini& dm, const std::string& codice, int TipoRichiesto, int H, int W,
                     Blob& stream) {
    std::unique_ptr<TImageDB> img;
    try {
        // Type 3 takes the picture from GetImageDBHtml and hands out its original bytes, as type 0
        // does.
        img = TipoRichiesto == 3 ? dm.GetImageDBHtml(codice) : dm.GetImageDB(codice);
    } catch (const ErroreGrafico&) {
        return false;
    }
    if (!img || img->tipo() == imdbNone) return false;
    return img->GetStream(TipoRichiesto == 3 ? 0 : TipoRichiesto, H, W, stream);
}

}  // namespace sorvi
