// Two small SQLite lists for the container's tests, made by the program's own
// structure script and filled here.
//
// List 0 (primary characteristic 1 "Linea", languages IT 1 and EN 2):
//   Cucine (10)                    codes B60, B90, P60
//     Basi (20)                    B60, B90
//       60 cm (30)                 B60
//       90 cm (31)                 B90
//     Pensili (21)                 P60
//     Colonne (22)                 (no code)
//   Bagni (11)                     L1
//   Vuota (12)                     (no code: a tab only with empty folders)
// Links of B60 to Colore (4) Bianco (40), of B90 and P60 to Colore Rovere (41);
// Grafite (42) and Nero (43) link nothing. Colore filters Cucine, Bagni,
// Pensili and the widths. Display attribute PROMO on B90.
// List 1: Accessori (50) with M1, M2.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "foundation/StrutturaListino.h"

namespace sorvi::prova {

inline void EseguiSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("apertura " + file);
    }
    char* errore = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &errore);
    const std::string testo = errore ? errore : "";
    sqlite3_free(errore);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(testo);
}

inline std::string Composto(const std::string& cod, const std::string& des, const std::string& desEn,
                            const std::string& azioni = "", const std::string& attributo = "") {
    return "insert into composti (Codice, Modello, DescrEstesa, Filtro, Azioni, Attributo, CmpBlob) values ('" + cod +
           "', '_', '" + des + "', '', '" + azioni + "', '" + attributo + "', 'crea " + cod +
           "');"
           "insert into infaus (Codice, Modello, User1, Descr1, Descr2) values ('" +
           cod + "', '_', 'u-" + cod + "', '" + des + "', '" + desEn +
           "');"
           "insert into infcomp (Codice, Modello, Azioni) values ('" +
           cod + "', '_', '" + azioni + "');";
}

inline std::string Legame(const std::string& cod, int car, int val) {
    return "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('" + cod + "', '_', " +
           std::to_string(car) + ", " + std::to_string(val) + ");";
}

inline std::string Valore(int cod, const std::string& des, int car, int ordine, const std::string& desEn = "") {
    return "insert into valori (Codice, Descrizione, Caratt, Ordine, Descr1, Descr2) values (" + std::to_string(cod) +
           ", '" + des + "', " + std::to_string(car) + ", " + std::to_string(ordine) + ", '" + des + "', '" + desEn +
           "');";
}

inline void CreaListinoZero(const std::string& file) {
    CreaListinoSQLite(file, true);
    std::string s =
        "insert into gruppi (Codice, Descrizione) values (1, 'Primario');"
        "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (1, 'Linea', 1, 1), (2, 'Tipo', 1, 1),"
        " (3, 'Larghezza', 1, 1), (4, 'Colore', 1, 1);"
        "insert into lingue_lis (cod_lingua, desc_lingua, pos_lingua) values ('IT', 'Italiano', 1),"
        " ('EN', 'English', 2);"
        "insert into ragni2 (CodValore, CodCaratt) values (10, 2), (20, 3);"
        "insert into ragni (CodValore, CodCaratt) values (10, 4), (11, 4), (21, 4), (30, 4), (31, 4);"
        "insert into attributi (Codice, Descrizione, Descr2, FontName, FontBold) values"
        " ('PROMO', 'Promozione', 'Offer', 'Sans', 1);";
    s += Valore(10, "Cucine", 1, 1, "Kitchens") + Valore(11, "Bagni", 1, 2, "Bathrooms") + Valore(12, "Vuota", 1, 3);
    s += Valore(20, "Basi", 2, 1, "Base units") + Valore(21, "Pensili", 2, 2) + Valore(22, "Colonne", 2, 3);
    s += Valore(30, "60 cm", 3, 1) + Valore(31, "90 cm", 3, 2);
    s += Valore(40, "Bianco", 4, 1, "White") + Valore(41, "Rovere", 4, 2, "Oak") + Valore(42, "Grafite", 4, 3) +
         Valore(43, "Nero", 4, 4);
    s += Composto("B60", "Base 60", "Base unit 60", "E") + Composto("B90", "Base 90", "Base unit 90", "", "PROMO") +
         Composto("P60", "Pensile 60", "Wall unit 60") + Composto("L1", "Lavabo", "Washbasin");
    for (const char* c : {"B60", "B90", "P60"}) s += Legame(c, 1, 10);
    s += Legame("B60", 2, 20) + Legame("B90", 2, 20) + Legame("P60", 2, 21);
    s += Legame("B60", 3, 30) + Legame("B90", 3, 31);
    s += Legame("B60", 4, 40) + Legame("B90", 4, 41) + Legame("P60", 4, 41);
    s += Legame("L1", 1, 11);
    EseguiSql(file, s);
}

// Adds to Bagni the codes LX0000..LX1204 (all Bianco but the last, Grafite)
// and O'1 (Rovere): a tab longer than one statement of codes.
inline void AggiungiCodiciLunghi(const std::string& file) {
    EseguiSql(file,
              "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1204) "
              "insert into composti (Codice, Modello, DescrEstesa) select printf('LX%04d', i), '_', 'Lungo ' || i "
              "from n;"
              "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1204) "
              "insert into legami (Codice, Modello, CodCaratt, CodValori) select printf('LX%04d', i), '_', 1, 11 "
              "from n;"
              "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1204) "
              "insert into legami (Codice, Modello, CodCaratt, CodValori) select printf('LX%04d', i), '_', 4, "
              "case when i = 1204 then 42 else 40 end from n;"
              "insert into composti (Codice, Modello, DescrEstesa) values ('O''1', '_', 'Con apice');"
              "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('O''1', '_', 1, 11),"
              " ('O''1', '_', 4, 41);");
}

inline void CreaListinoUno(const std::string& file) {
    CreaListinoSQLite(file, true);
    std::string s =
        "insert into gruppi (Codice, Descrizione) values (1, 'Primario');"
        "insert into caratt (Codice, Descrizione, Gruppo, Vis) values (1, 'Linea', 1, 1);";
    s += Valore(50, "Accessori", 1, 1);
    s += Composto("M1", "Maniglia", "Handle") + Composto("M2", "Pomolo", "Knob");
    s += Legame("M1", 1, 50) + Legame("M2", 1, 50);
    EseguiSql(file, s);
}

}  // namespace sorvi::prova
