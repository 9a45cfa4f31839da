// Reading Excel workbooks for the imports: ".xlsx" (a zip of XML parts) and
// ".xls" (BIFF8 in an OLE2 compound file), told apart by the file's first
// bytes, never by its extension.
//
// A sheet is read whole into memory as texts: its first row gives the column
// names, the other rows are data. Cells read as the sheet shows them: shared
// and inline strings, rich text as its whole text, numbers as text without a
// trailing ".0", a formula as its cached result, a date as the number the
// sheet stores. Sheet and column names are found without regard to case.
//
// A damaged, encrypted or oversized workbook throws ErroreCartella with a
// clear text; nothing is read from it. Parsing uses no recursion on the
// file's data and stops at the limits below. Opening has no other side
// effect, so the reader can serve a fuzz target as it is.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvi {

// A workbook that cannot be read (missing, damaged, encrypted, over a limit,
// no such sheet).
class ErroreCartella : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Size limits of one reading; the defaults suit price-list imports.
struct LimitiCartella {
    std::size_t byteFile = 256u << 20;   // the workbook file
    std::size_t byteParte = 512u << 20;  // one uncompressed part of a ".xlsx", one ".xls" sheet as read
    std::size_t righe = 1'048'576;       // rows of a sheet
    std::size_t celle = 20'000'000;      // cells of a sheet (rows x columns read)
    std::size_t colonne = 16'384;        // columns of a sheet
    // Items (elements, texts, attributes) of the parsed tree of one ".xlsx"
    // part, counted on its bytes before it is parsed: each takes up to 64
    // bytes, whatever few bytes of the part it came from.
    std::size_t nodiXml = 16'000'000;
};

// One sheet: the column names of its first row and its data rows.
class TFoglioExcel {
public:
    TFoglioExcel() = default;
    // Texts that are not UTF-8 are mended here, whichever reader gave them.
    TFoglioExcel(std::string nome, std::vector<std::string> intestazioni, std::vector<std::vector<std::string>> righe);

    const std::string& Nome() const { return nome_; }
    // The column names, trimmed, in sheet order.
    const std::vector<std::string>& Intestazioni() const { return intestazioni_; }
    // The position (from 0) of the column named nome, any case; -1 when none.
    int Colonna(const std::string& nome) const;
    bool HaColonna(const std::string& nome) const { return Colonna(nome) >= 0; }
    // Data rows (the header row not counted).
    std::size_t NumeroRighe() const { return righe_.size(); }
    // The cell of data row riga (from 0) in column colonna (from 0); empty
    // when the row is shorter or the cell is blank.
    const std::string& Cella(std::size_t riga, int colonna) const;
    // The cell by column name; empty when the sheet has no such column.
    const std::string& Cella(std::size_t riga, const std::string& nomeColonna) const;
    // Every cell of data row riga, as the sheet has them (may be shorter than the header).
    const std::vector<std::string>& Riga(std::size_t riga) const { return righe_.at(riga); }
    // True when a cell of data row riga held bytes that are not UTF-8 (now "?").
    bool RigaRiparata(std::size_t riga) const;

private:
    std::string nome_;
    std::vector<std::string> intestazioni_;
    std::vector<std::string> minuscole_;  // the column names in lower case, for the look-ups
    std::vector<std::vector<std::string>> righe_;
    std::vector<std::size_t> riparate_;  // the data rows mended, in order
};

// An open workbook. Sheets are parsed when first asked for.
class TCartellaExcel {
public:
    // Opens path (UTF-8). Throws ErroreCartella when the file is missing,
    // is neither kind, is damaged, encrypted or over a limit.
    static TCartellaExcel Apri(const std::string& path, const LimitiCartella& limiti = {});

    TCartellaExcel(TCartellaExcel&&) noexcept;
    TCartellaExcel& operator=(TCartellaExcel&&) noexcept;
    ~TCartellaExcel();

    // The sheet names in workbook order.
    std::vector<std::string> NomiFogli() const;
    bool HaFoglio(const std::string& nome) const;
    // The sheet named nome (any case), read whole. Throws ErroreCartella when
    // the workbook has no such sheet or the sheet cannot be read.
    const TFoglioExcel& Foglio(const std::string& nome);

    // The kind of the file read ("xlsx" or "xls").
    const char* Tipo() const;

    class Impl;

private:
    explicit TCartellaExcel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The kind of workbook by its first bytes: "xlsx" (a zip), "xls" (an OLE2
// compound file) or empty for anything else.
std::string TipoCartellaDaFirma(const std::string& path);

// ---- Pieces the two kinds of reader share ----------------------------------------

// A number as a code or description holds it: a whole number with all its
// digits, any other with at most 15 significant digits, as a spreadsheet
// shows it (0.1+0.2 gives "0.3"), in the shortest fixed form; no exponent
// below 1e21 (nor above 1e-6 for fractions); empty for a value that is no
// number. Both kinds of reader write numbers through it.
std::string TestoNumeroExcel(double v);

// The cells of one sheet while it is read, the limits checked as it grows.
struct GrigliaExcel {
    explicit GrigliaExcel(const LimitiCartella& l) : limiti(l) {}

    const LimitiCartella& limiti;
    std::vector<std::vector<std::string>> righe;
    std::size_t celle = 0;  // the cells the rows hold: each row every cell up to its last one

    // Sets a cell (an empty value is left out).
    void Imposta(std::size_t riga, std::size_t colonna, std::string valore);
    // The sheet: its first non-empty row gives the names, the rows after it
    // the data; columns count from the first that holds anything.
    TFoglioExcel Foglio(const std::string& nome) &&;
};

}  // namespace sorvi
