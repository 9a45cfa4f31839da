// Workbooks made at test time by the system's Python: ".xlsx" through
// openpyxl, ".xls" through xlwt. Cells are Python expressions (Py() quotes a
// text), so that numbers, dates and formulas keep their kind; a cell text
// beginning with "=" is a formula. A patch (Python code run on the saved
// file's bytes in `dati`) lets a test put in what the writers cannot: cached
// formula results, rich text, damage.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Processi.h"

namespace sorvi::prova {

using Righe = std::vector<std::vector<std::string>>;

struct FoglioProva {
    std::string nome;
    Righe righe;
};

// A text as a Python literal.
inline std::string Py(const std::string& testo) {
    std::string r = "'";
    for (char c : testo) {
        if (c == '\\' || c == '\'') r += '\\';
        r += c;
    }
    return r + "'";
}

inline std::string RighePython(const Righe& righe) {
    std::string r = "[";
    for (const auto& riga : righe) {
        r += "[";
        for (const auto& c : riga) r += (c.empty() ? "None" : c) + ",";
        r += "],";
    }
    return r + "]";
}

// Runs a Python script; false (with the test failed) when it does not end with 0.
inline bool EseguiPython(const std::string& cartella, const std::string& script) {
    const std::string file = cartella + "crea_cartella.py";
    std::ofstream(file, std::ios::binary) << script;
    const EsitoProcesso e = EseguiProgramma({"/usr/bin/python3", file});
    EXPECT_TRUE(e.avviato && e.codice == 0) << script;
    return e.avviato && e.codice == 0;
}

// Writes the sheets to file as ".xls" (xlwt) when xls, else ".xlsx" (openpyxl), whatever its name;
// patch then runs with the file's bytes in `dati` and what it leaves there is written back.
inline bool CreaCartella(const std::string& cartella, const std::string& file, const std::vector<FoglioProva>& fogli,
                         bool xls = false, const std::string& patch = {}) {
    std::string s = "import datetime, io, re, struct, zipfile\n";
    if (xls) {
        s += "import xlwt\nwb = xlwt.Workbook(encoding='utf-8')\n"
             "data = xlwt.easyxf(num_format_str='DD/MM/YYYY')\n";
        for (const auto& f : fogli) {
            s += "ws = wb.add_sheet(" + Py(f.nome) + ")\n";
            s += "for r, riga in enumerate(" + RighePython(f.righe) + "):\n"
                 "    for c, v in enumerate(riga):\n"
                 "        if v is None: continue\n"
                 "        if isinstance(v, tuple): ws.write_rich_text(r, c, [(t, xlwt.Font()) for t in v]); continue\n"
                 "        if isinstance(v, (datetime.date, datetime.datetime)): ws.write(r, c, v, data); continue\n"
                 "        if isinstance(v, str) and v.startswith('='): ws.write(r, c, xlwt.Formula(v[1:])); continue\n"
                 "        ws.write(r, c, v)\n";
        }
        s += "buf = io.BytesIO()\nwb.save(buf)\n";
    } else {
        s += "import openpyxl\nwb = openpyxl.Workbook()\nwb.remove(wb.active)\n";
        for (const auto& f : fogli) {
            s += "ws = wb.create_sheet(" + Py(f.nome) + ")\n";
            s += "for riga in " + RighePython(f.righe) + ":\n"
                 "    ws.append([''.join(v) if isinstance(v, tuple) else v for v in riga])\n";
        }
        s += "buf = io.BytesIO()\nwb.save(buf)\n";
    }
    s += "dati = buf.getvalue()\n";
    s += patch + "\n";
    s += "open(" + Py(file) + ", 'wb').write(dati)\n";
    return EseguiPython(cartella, s);
}

// Patch for ".xlsx": a part of the archive rewritten by a Python function of
// its text `t` (of its bytes with byte, to put in what is not UTF-8).
inline std::string PatchParteXlsx(const std::string& parte, const std::string& funzione, bool byte = false) {
    return "def _f(t):\n    return " + funzione +
           "\n"
           "zin = zipfile.ZipFile(io.BytesIO(dati))\nout = io.BytesIO()\n"
           "zout = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
           "for i in zin.infolist():\n"
           "    b = zin.read(i.filename)\n"
           "    if i.filename == " +
           Py(parte) + (byte ? ": b = _f(b)\n" : ": b = _f(b.decode('utf-8')).encode('utf-8')\n") +
           "    zout.writestr(i, b)\n"
           "zout.close()\ndati = out.getvalue()\n";
}

// Patch for ".xlsx": a part added to the archive.
inline std::string PatchAggiungiParteXlsx(const std::string& parte, const std::string& contenuto) {
    return "zin = zipfile.ZipFile(io.BytesIO(dati))\nout = io.BytesIO()\n"
           "zout = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
           "for i in zin.infolist(): zout.writestr(i, zin.read(i.filename))\n"
           "zout.writestr(" +
           Py(parte) + ", " + Py(contenuto) + ")\nzout.close()\ndati = out.getvalue()\n";
}

}  // namespace sorvi::prova
