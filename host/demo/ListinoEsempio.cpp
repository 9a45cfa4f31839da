/*
 * Builds the demo's sample furniture list. CreaListinoEsempio makes a fresh SQLite file with the
 * program's structure script under a temporary name. Riempi fills it in one transaction from the
 * constant tables Valori and Composti, and the file is renamed to its place only once it is
 * filled. Every row goes through Esegui, which prepares one statement, binds a list of Valore
 * (text, or bytes for pictures) to its ? marks in order and steps it once. Each compound gets a
 * generated command body and a 32×32 PNG in its line's colour.
 */
#include "ListinoEsempio.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/DecodificaImmagini.h"
#include "foundation/ImmagineRGBA.h"
#include "foundation/StrutturaListino.h"
#include "platform/SqliteRisorse.h"

namespace sorvi::demo {

namespace {

namespace fs = std::filesystem;

using Db = SqliteDb;
using Stmt = SqliteStmt;

// One bound value: text or bytes.
struct Valore {
    // The implicit constructors let one brace list mix texts, numbers and picture bytes, as the
    // calls in Riempi do; a number is kept as its decimal text, so it is bound as text, not as an
    // integer.
    Valore(const char* t) : testo(t) {}
    Valore(std::string t) : testo(std::move(t)) {}
    Valore(int n) : testo(std::to_string(n)) {}
    // Only this constructor sets blob, so only pictures are bound as bytes.
    Valore(std::vector<std::uint8_t> b) : byte(std::move(b)), blob(true) {}
    std::string testo;
    std::vector<std::uint8_t> byte;
    bool blob = false;
};

// sql is compiled up to its first statement only, so each call must carry exactly one; valori fill
// its ? marks left to right. Any SQLite failure throws std::runtime_error with the connection's
// message, and the open transaction then stays uncommitted.
void Esegui(sqlite3* db, const std::string& sql, const std::vector<Valore>& valori) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    // The statement goes to Stmt straight after preparing, before the binds and the step that may
    // throw.
    Stmt stmt(s);
    for (std::size_t i = 0; i < valori.size(); ++i) {
        // SQLite numbers its markers from 1, so valori[0] binds marker 1.
        const int n = static_cast<int>(i + 1);
        const Valore& v = valori[i];
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound values need not outlive
        // this call; a text length of -1 reads up to the terminating zero.
        const int rc = v.blob ? sqlite3_bind_blob(s, n, v.byte.data(), static_cast<int>(v.byte.size()), SQLITE_TRANSIENT)
                              : sqlite3_bind_text(s, n, v.testo.c_str(), -1, SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    // Every statement here is begin, commit or an insert, and each finishes in one step; a
    // statement that returned rows would stop at SQLITE_ROW and be treated as a failure.
    if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// A square of the line's colour with a darker frame: enough to tell pictures apart.
std::vector<std::uint8_t> Immagine(ColoreRGBA colore) {
    ImmagineRGBA im;
    // The whole 32×32 picture gets the line's colour before the frame is drawn over it.
    im.Ridimensiona(32, 32, colore);
    // For each i, the two SetPixel calls with bordo 0 and 31 reach all four edges, which gives a
    // one-pixel frame round the square whichever way SetPixel orders its coordinates.
    for (int i = 0; i < 32; ++i)
        for (int bordo : {0, 31}) {
            im.SetPixel(i, bordo, 0xFF303030u);
            im.SetPixel(bordo, i, 0xFF303030u);
        }
    auto png = CodificaPng(im);
    // A picture that cannot be encoded stops the whole list, because every compound needs one.
    if (!png) throw std::runtime_error("immagine di esempio non codificata");
    return *png;
}

// One value of a characteristic: its code, its Italian and English descriptions, and the code (1
// to 6, as in Riempi's caratt) of the characteristic it belongs to.
struct ValoreEsempio {
    int codice;
    const char* it;
    const char* en;
    int caratt;
};

// Characteristics: 1 Linea (primary); the types of each line, 2 Tipo cucina,
// 5 Tipo bagno, 6 Tipo armadio; 3 Larghezza below base and wall units;
// 4 Colore, the filter of every line.
const ValoreEsempio Valori[] = {
    {10, "Cucine", "Kitchens", 1},         {11, "Bagni", "Bathrooms", 1},
    {12, "Armadi", "Wardrobes", 1},        {20, "Basi", "Base units", 2},
    {21, "Pensili", "Wall units", 2},      {22, "Colonne", "Tall units", 2},
    {23, "Mobili lavabo", "Vanity units", 5}, {24, "Specchiere", "Mirrors", 5},
    {25, "Ante battenti", "Hinged doors", 6}, {26, "Ante scorrevoli", "Sliding doors", 6},
    {29, "30 cm", "30 cm", 3},             {30, "45 cm", "45 cm", 3},
    {31, "60 cm", "60 cm", 3},             {32, "90 cm", "90 cm", 3},
    {33, "120 cm", "120 cm", 3},           {40, "Bianco", "White", 4},
    {41, "Rovere", "Oak", 4},              {42, "Grafite", "Graphite", 4},
};

// One sample compound: the value codes it is tied to through legami (linea under characteristic 1,
// tipo under 2, 5 or 6 by line, larghezza under 3, colore under 4) and its size.
struct CompostoEsempio {
    const char* codice;
    const char* it;
    const char* en;
    int linea, tipo, larghezza, colore;  // larghezza 0: none
    int l, p, h;                         // size in mm
    const char* azioni;
    const char* attributo;  // as the attribute reader splits it: a prefix, then length ":" code
};

// Every attributo that is not empty is ";5:PROMO": 5 is the length of PROMO, the one attribute
// code Riempi inserts. Every larghezza is 0 or a value of characteristic 3, and only types 20 and
// 21 have one.
const CompostoEsempio Composti[] = {
    {"B45", "Base 45 un'anta", "Base unit 45, one door", 10, 20, 30, 40, 450, 560, 720, "E", ""},
    {"B45C", "Base 45 cassetti", "Base unit 45, drawers", 10, 20, 30, 41, 450, 560, 720, "E", ""},
    {"B60", "Base 60 un'anta", "Base unit 60, one door", 10, 20, 31, 40, 600, 560, 720, "E", ";5:PROMO"},
    {"B60C", "Base 60 cassetti", "Base unit 60, drawers", 10, 20, 31, 41, 600, 560, 720, "E", ""},
    {"B60L", "Base 60 lavello", "Sink base unit 60", 10, 20, 31, 42, 600, 560, 720, "E", ""},
    {"B90", "Base 90 due ante", "Base unit 90, two doors", 10, 20, 32, 40, 900, 560, 720, "E", ""},
    {"B90C", "Base 90 cassettoni", "Base unit 90, pan drawers", 10, 20, 32, 42, 900, 560, 720, "E", ""},
    {"B120", "Base 120 angolo", "Corner base unit 120", 10, 20, 33, 41, 1200, 560, 720, "E", ""},
    {"P45", "Pensile 45", "Wall unit 45", 10, 21, 30, 40, 450, 330, 720, "", ""},
    {"P60", "Pensile 60", "Wall unit 60", 10, 21, 31, 40, 600, 330, 720, "", ""},
    {"P60V", "Pensile 60 vetro", "Wall unit 60, glass door", 10, 21, 31, 41, 600, 330, 720, "", ";5:PROMO"},
    {"P90", "Pensile 90", "Wall unit 90", 10, 21, 32, 42, 900, 330, 720, "", ""},
    {"P120", "Pensile 120 ribalta", "Wall unit 120, flap door", 10, 21, 33, 40, 1200, 330, 360, "", ""},
    {"C60F", "Colonna forno", "Oven tall unit", 10, 22, 0, 40, 600, 560, 2160, "E", ""},
    {"C60FR", "Colonna frigo", "Fridge tall unit", 10, 22, 0, 41, 600, 560, 2160, "E", ""},
    {"C45D", "Colonna dispensa", "Larder unit", 10, 22, 0, 42, 450, 560, 2160, "E", ""},
    {"ML60", "Mobile lavabo 60", "Vanity unit 60", 11, 23, 0, 40, 600, 460, 500, "E", ""},
    {"ML80", "Mobile lavabo 80", "Vanity unit 80", 11, 23, 0, 41, 800, 460, 500, "E", ""},
    {"ML100", "Mobile lavabo 100", "Vanity unit 100", 11, 23, 0, 42, 1000, 460, 500, "E", ""},
    {"ML120", "Mobile lavabo doppio", "Double vanity unit", 11, 23, 0, 40, 1200, 460, 500, "E", ";5:PROMO"},
    {"SP60", "Specchiera 60", "Mirror 60", 11, 24, 0, 40, 600, 30, 700, "", ""},
    {"SP80", "Specchiera 80 luce", "Mirror 80 with light", 11, 24, 0, 41, 800, 30, 700, "", ""},
    {"SP100", "Specchiera 100 contenitore", "Mirror cabinet 100", 11, 24, 0, 42, 1000, 150, 700, "", ""},
    {"AB100", "Armadio 2 ante battenti", "Wardrobe, 2 hinged doors", 12, 25, 0, 40, 1000, 600, 2400, "E", ""},
    {"AB150", "Armadio 3 ante battenti", "Wardrobe, 3 hinged doors", 12, 25, 0, 41, 1500, 600, 2400, "E", ""},
    {"AB200", "Armadio 4 ante battenti", "Wardrobe, 4 hinged doors", 12, 25, 0, 42, 2000, 600, 2400, "E", ""},
    {"AB250", "Armadio 5 ante battenti", "Wardrobe, 5 hinged doors", 12, 25, 0, 40, 2500, 600, 2400, "E", ""},
    {"AS180", "Armadio 2 ante scorrevoli", "Wardrobe, 2 sliding doors", 12, 26, 0, 41, 1800, 650, 2400, "E", ""},
    {"AS240", "Armadio 3 ante scorrevoli", "Wardrobe, 3 sliding doors", 12, 26, 0, 42, 2400, 650, 2400, "E", ""},
    {"AS300", "Armadio scorrevole grande", "Large sliding wardrobe", 12, 26, 0, 40, 3000, 650, 2400, "E", ";5:PROMO"},
    {"AS180S", "Armadio scorrevole specchio", "Sliding wardrobe, mirror doors", 12, 26, 0, 41, 1800, 650, 2400, "E", ""},
    {"B30", "Base 30 portabottiglie", "Bottle rack base 30", 10, 20, 29, 42, 300, 560, 720, "E", ""},
    {"P30", "Pensile 30 a giorno", "Open wall unit 30", 10, 21, 29, 40, 300, 330, 720, "", ""},
};

// Lines end in CRLF. For B45 the body is "; Base 45 un'anta", "nuovo B45", "imposta L 450",
// "imposta P 560", "imposta H 720" and "colloca", one per line.
std::string Corpo(const CompostoEsempio& c) {
    return "; " + std::string(c.it) + "\r\nnuovo " + c.codice + "\r\nimposta L " + std::to_string(c.l) +
           "\r\nimposta P " + std::to_string(c.p) + "\r\nimposta H " + std::to_string(c.h) + "\r\ncolloca\r\n";
}

ColoreRGBA ColoreLinea(int linea) {
    switch (linea) {
        case 10: return 0xFFE0A060u;
        case 11: return 0xFF60A0E0u;
        default: return 0xFFA0C070u;
    }
}

// Everything is inside one transaction: if any insert throws, commit is never reached and
// CreaListinoEsempio deletes the file.
void Riempi(sqlite3* db) {
    Esegui(db, "begin", {});
    // Group 1 is the group that every characteristic inserted below refers to.
    Esegui(db, "insert into gruppi (Codice, Descrizione) values (1, 'Primario')", {});
    // Each row is code, Italian and English description; the Italian one goes to both Descrizione
    // and Descr1.
    const char* caratt[][3] = {{"1", "Linea", "Line"},          {"2", "Tipo cucina", "Kitchen unit"},
                               {"3", "Larghezza", "Width"},     {"4", "Colore", "Colour"},
                               {"5", "Tipo bagno", "Bathroom unit"}, {"6", "Tipo armadio", "Wardrobe type"}};
    for (const auto& c : caratt)
        Esegui(db, "insert into caratt (Codice, Descrizione, Gruppo, Vis, Descr1, Descr2) values (?, ?, 1, 1, ?, ?)",
               {c[0], c[1], c[1], c[2]});
    // Position 1 for IT and 2 for EN line up with the Descr1 and Descr2 columns filled below.
    Esegui(db,
           "insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('IT', 'Italiano', 1), "
           "('EN', 'English', 2)",
           {});
    // Ordine follows the array's order: 1 for Cucine up to 18 for Grafite.
    int ordine = 0;
    for (const ValoreEsempio& v : Valori)
        Esegui(db,
               "insert into valori (Codice, Descrizione, Caratt, Ordine, Descr1, Descr2) values (?, ?, ?, ?, ?, ?)",
               {v.codice, v.it, v.caratt, ++ordine, v.it, v.en});
    // Below every line its types; below base and wall units their widths;
    // the colour filters every line.
    for (auto [linea, tipi] : {std::pair{10, 2}, std::pair{11, 5}, std::pair{12, 6}}) {
        Esegui(db, "insert into ragni2 (CodValore, CodCaratt) values (?, ?)", {linea, tipi});
        Esegui(db, "insert into ragni (CodValore, CodCaratt) values (?, 4)", {linea});
    }
    // Only Basi (20) and Pensili (21) get the width level, so Colonne and the bathroom and
    // wardrobe types stay two levels deep.
    for (int tipo : {20, 21}) Esegui(db, "insert into ragni2 (CodValore, CodCaratt) values (?, 3)", {tipo});
    Esegui(db,
           "insert into attributi (Codice, Descrizione, Descr1, Descr2, FontName, FontSize, FontColor, FontBold) "
           "values ('PROMO', 'Promozione', 'Promozione', 'Special offer', 'Sans', 10, 255, 1)",
           {});

    for (const CompostoEsempio& c : Composti) {
        // Modello is '_' in composti, infaus, infcomp and legami alike, so one compound's rows
        // share code and model. CmpBlob holds the command body, and BitMap holds the PNG that
        // TipoBitMap names.
        Esegui(db,
               "insert into composti (Codice, Modello, DescrEstesa, Filtro, Azioni, Attributo, CmpBlob, BitMap, "
               "TipoBitMap, Generico) values (?, '_', ?, '', ?, ?, ?, ?, 'png', 0)",
               {c.codice, c.it, c.azioni, c.attributo, Corpo(c), Immagine(ColoreLinea(c.linea))});
        // User1 is width by height, for B45 "450x720".
        Esegui(db,
               "insert into infaus (Codice, Modello, CodProduttore, XReale, YReale, ZReale, User1, Descr1, Descr2) "
               "values (?, '_', 'SORVI', ?, ?, ?, ?, ?, ?)",
               {c.codice, c.l, c.p, c.h, std::to_string(c.l) + "x" + std::to_string(c.h), c.it, c.en});
        Esegui(db, "insert into infcomp (Codice, Modello, Azioni) values (?, '_', ?)", {c.codice, c.azioni});
        // Ties the current compound to value val of characteristic car.
        auto lega = [&](int car, int val) {
            Esegui(db, "insert into legami (Codice, Modello, CodCaratt, CodValori) values (?, '_', ?, ?)",
                   {c.codice, car, val});
        };
        lega(1, c.linea);
        // The type's characteristic follows the line, as in the ragni2 rows: a kitchen type goes
        // under 2, a bathroom type under 5 and any other under 6.
        lega(c.linea == 10 ? 2 : c.linea == 11 ? 5 : 6, c.tipo);
        // A compound with larghezza 0 gets no width row, so it has three legami rows instead of
        // four.
        if (c.larghezza) lega(3, c.larghezza);
        lega(4, c.colore);
    }
    Esegui(db, "commit", {});
}

}  // namespace

bool CreaListinoEsempio(const std::string& file) {
    // An existing file is never touched, whatever it holds.
    if (fs::exists(fs::path(file))) return false;
    // Built beside its place under a name of its own, and renamed when whole.
    const std::string provvisorio = file + ".nuovo-" + std::to_string(getpid());
    // A leftover from an earlier run with the same process id is cleared, so the structure script
    // starts with no file.
    fs::remove(provvisorio);
    CreaListinoSQLite(provvisorio, true);
    try {
        sqlite3* h = nullptr;
        // The file is opened read-write without create, so it must already exist from
        // CreaListinoSQLite.
        const int rc = sqlite3_open_v2(provvisorio.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
        // The handle is wrapped before rc is checked, because sqlite3_open_v2 can hand out a
        // connection even when it fails, and that connection must still be closed.
        Db db(h);
        if (rc != SQLITE_OK) throw std::runtime_error(h ? sqlite3_errmsg(h) : "sqlite3_open_v2");
        Riempi(db.get());
        // The connection is released before the rename, so everything is written when the file
        // takes its final name.
        db.reset();
        fs::rename(provvisorio, file);
    } catch (...) {
        // The error_code form of remove does not throw, so the exception that is rethrown is the
        // first one.
        std::error_code ec;
        fs::remove(provvisorio, ec);
        throw;
    }
    return true;
}

}  // namespace sorvi::demo
