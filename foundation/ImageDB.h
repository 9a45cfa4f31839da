// Pictures kept in the lists: the kind of a picture from its first bytes, the
// picture control `TImageDB` (load from a blob column or a file, fit into its
// layout bounds, render at a size as a Windows bitmap or PNG) and a code's
// picture read through the data module. No widgets here: the control is a
// plain model; ImageDBWidget.h shows it in a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/ImmagineRGBA.h"
#include "foundation/Variant.h"

namespace sorvi {

// The kind of a picture; the numbers are stored and compared as such.
enum TTypeImageDB { imdbNone = 0, imdbMetafile = 1, imdbBMP = 2, imdbJPEG = 3, imdbPNG = 4 };

// The header text of a picture: its first 64 bytes (fewer when shorter), with
// every byte below "0" or from 250 up turned into a blank.
std::string TestoIntestazione(const std::uint8_t* dati, std::size_t n);

// The kind named by a header text: "JFIF"/"Exif" anywhere -> JPEG; starting
// "BM" -> BMP; "EMF"/"WMF" anywhere or the placeable-metafile key D7 CD C6 9A
// at the start -> metafile; "PNG" anywhere -> PNG; else (and empty) imdbNone.
TTypeImageDB TipoImmagineDaIntestazione(std::string_view testo);

// The file extension registered for a picture of that kind: "wmf", "bmp",
// "jpg", "png"; empty for imdbNone.
std::string EstensioneImmagine(TTypeImageDB tipo);

// The kind of a picture file from its first 64 bytes (a shorter file is judged
// on what it holds). Throws std::system_error when the file cannot be read.
TTypeImageDB TipoImmagineFile(const std::string& nome);

// Picture data that its format's decoder refuses (corrupt, cut short, too large).
class ErroreGrafico : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A loaded picture: its pixels (for a metafile, its drawing at its own size,
// at most 2048 pixels a side) and the bytes it was loaded from, kept to write
// it in its own format and to draw a metafile afresh at a size. A value:
// copying copies the picture.
class TPicture {
public:
    // Decodes dati as formato (not imdbNone). Throws ErroreGrafico, the picture
    // then empty, when the data is refused.
    void Carica(TTypeImageDB formato, Blob dati);
    void Clear();

    bool Vuota() const { return formato_ == imdbNone; }
    TTypeImageDB Formato() const { return formato_; }
    int Width() const { return pixel_.Width(); }
    int Height() const { return pixel_.Height(); }
    const ImmagineRGBA& Pixel() const { return pixel_; }
    // The picture in its own format, as loaded.
    const Blob& Dati() const { return dati_; }

private:
    TTypeImageDB formato_ = imdbNone;
    ImmagineRGBA pixel_;
    Blob dati_;
};

// The picture control. Bounds are the control's place on its window; the
// layout bounds (Orig*) are those the window's stored layout gave it, inside
// which a loaded picture is fitted. Invariant: tipo() is imdbNone whenever
// the picture is empty. Whoever makes one frees it.
class TImageDB {
public:
    TImageDB() = default;  // empty, bounds 0, layout bounds taken from them
    // Copies take bounds, layout bounds and picture, never OnChange (it belongs
    // to the window showing this control); assigning keeps the target's OnChange.
    TImageDB(const TImageDB& o);
    TImageDB& operator=(const TImageDB& o);

    // Layout bounds, set by RicordaLimiti.
    int OrigLeft = 0, OrigTop = 0, OrigHeight = 0, OrigWidth = 0;

    // Called after the bounds or the picture change (a window repaints).
    std::function<void()> OnChange;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Moves and sizes the control; while the window lays it out from its stored
    // layout (SetCaricamentoLayout), the new bounds become the layout bounds too.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetCaricamentoLayout(bool inCorso) { caricamentoLayout_ = inCorso; }
    // Takes the current bounds as the layout bounds.
    void RicordaLimiti();

    // Whether a window draws the picture stretched to the control's bounds.
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);

    TTypeImageDB tipo() const { return ftipo_; }
    const TPicture& Picture() const { return picture_; }
    // Copies pic in (its kind with it).
    void AssegnaPicture(const TPicture& pic);

    // Empties the picture; tipo() becomes imdbNone.
    void Libera();

    // Loads from a blob column with kind detection. Null, fewer than 64 bytes or
    // an unknown kind leave the control empty; a text value is read as its bytes.
    // Throws ErroreGrafico (control left empty) when the data cannot be decoded.
    void LoadFromField(const Variant& campo);
    // LoadFromField, then AdattaImmagine. Null or undecodable data leave the
    // control empty, and nothing is reported.
    void CaricaNoStretch(const Variant& campo);
    // When the file exists, LoadFromFileDis and AdattaImmagine; otherwise empties the control.
    void CaricaFileNoStretch(const std::string& nome);
    // Loads a picture file. With the second "."-field of its name one of bmp, jpg,
    // wmf, emf, png it goes by the real extension; otherwise by its first bytes.
    // Decoded in memory; nothing is written. False for a missing file (nothing
    // changed), an unknown kind or a refused picture (control empty). Throws
    // std::system_error when the file cannot be read.
    bool LoadFromFileDis(const std::string& fileName);
    // Fits the control into its layout bounds, keeping the picture's proportions, centred.
    void AdattaImmagine();

    // Rendering at W x H: the picture is stretched into the rectangle its own
    // orientation gives (see RettangoloDisegno); the rest stays background. A
    // metafile is drawn afresh into that rectangle (DisegnaMetafile).
    // All answer false, writing nothing, for an empty control, a picture with a
    // zero side, or a target with no pixels or above kMaxPixelImmagine.

    // Writes a 24-bit Windows bitmap to NomeFileOut (an existing file is replaced);
    // true when the file exists afterwards.
    bool GetBitmap(int H, int W, const std::string& NomeFileOut) const;
    // Makes im W x H, white, and draws the picture on it. im untouched on false.
    bool GetBitmapBmp(int H, int W, ImmagineRGBA& im) const;
    // Appends the rendering as a Windows bitmap to stream.
    bool GetBitmapBmpStream(int H, int W, Blob& stream) const;
    // Appends the rendering as PNG to stream; a PNG picture keeps its transparency
    // and the uncovered part is transparent, otherwise the background is white.
    bool GetPngStream(int H, int W, Blob& stream) const;
    // By TipoRichiesto: 0 the picture in its own format and size (H, W ignored),
    // 1 GetBitmapBmpStream, 2 GetPngStream; any other value writes nothing.
    // True when bytes were appended.
    bool GetStream(int TipoRichiesto, int H, int W, Blob& stream) const;

private:
    bool Disegna(int H, int W, ImmagineRGBA& im, bool trasparente) const;
    void CaricaDati(TTypeImageDB tipo, Blob dati);
    void Cambiato() const;

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool caricamentoLayout_ = false;
    bool stretch_ = false;
    TTypeImageDB ftipo_ = imdbNone;
    TPicture picture_;
};

// The rectangle a pw x ph picture is drawn into on a W x H target: a landscape
// or square picture fills the width (its height may pass the target's and is
// then cut), a portrait one fills the height; centred the other way.
Rettangolo RettangoloDisegno(int pw, int ph, int W, int H);

// Where the pictures of codes come from: the data module answers a new
// control that the caller owns, or nullptr when the code has no picture.
class ISorgenteImmagini {
public:
    virtual ~ISorgenteImmagini() = default;
    virtual std::unique_ptr<TImageDB> GetImageDB(const std::string& codice) = 0;      // the code's picture
    virtual std::unique_ptr<TImageDB> GetImageDBHtml(const std::string& codice) = 0;  // its HTML-print picture
};

// The code's picture drawn W x H into bmp (GetBitmapBmp). False when the code
// has no picture or it cannot be decoded or drawn.
bool GetBitmapCodice(ISorgenteImmagini& dm, const std::string& codice, int W, int H, ImmagineRGBA& bmp);
// The code's picture appended to stream by GetStream; TipoRichiesto 3 appends
// the HTML-print picture in its own format. True when bytes were appended.
bool GetStreamCodice(ISorgenteImmagini& dm, const std::string& codice, int TipoRichiesto, int H, int W,
                     Blob& stream);

}  // namespace sorvi
