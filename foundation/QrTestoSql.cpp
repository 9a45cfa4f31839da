// Statement text helpers shared by the SQLite and ODBC sides.
#include "foundation/QrTestoSql.h"

#include <algorithm>

#include "foundation/Utility.h"

namespace sorvi::qr {

// Keeps pointers into the caller's vector, so that vector must outlive this object and stay
// unchanged. Names are stored lowercased, and emplace keeps the first value when two names differ
// only in case, e.g. "Id" and "ID".
AssegnaParametri::AssegnaParametri(const std::vector<ValoreParametro>& parametri) {
    for (const auto& p : parametri) {
        if (p.nome.empty())
            posizionali_.push_back(&p);
        else
            perNome_.emplace(Minuscolo(p.nome), &p);
    }
}

// An unnamed placeholder takes the next positional slot on every call, even past the end, where it
// answers nullptr. A named lookup never moves that counter. With positionals [x, y] and "? :a ?",
// the two "?" get x and then y.
const ValoreParametro* AssegnaParametri::Prossimo(const std::string& nome) {
    if (nome.empty()) {
        const ValoreParametro* p = prossimo_ < posizionali_.size() ? posizionali_[prossimo_] : nullptr;
        ++prossimo_;
        return p;
    }
    auto it = perNome_.find(Minuscolo(nome));
    return it != perNome_.end() ? it->second : nullptr;
}


// The text is read in a single pass. Quoted spans and comments are copied as they are, so a ":x"
// or "?" inside them counts as no parameter.
ParametriSql ScansionaParametri(const std::string& sql) {
    ParametriSql r;
    const std::size_t n = sql.size();
    auto nomeCar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        // Literals, quoted names and comments are copied untouched.
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            // "[" closes with "]", and the other quotes close with themselves. Inside them a
            // doubled quote is an escaped one, so 'it''s' stays a single literal.
            const char fine = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            while (j < n) {
                if (sql[j] == fine) {
                    if (fine != ']' && j + 1 < n && sql[j + 1] == fine) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j stops on the closing quote, or at n when the quote is never closed, which copies
            // the rest of the text. min keeps the end within the string.
            j = std::min(j + 1, n);
            r.testoPunti.append(sql, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            std::size_t j = sql.find('\n', i);
            j = j == std::string::npos ? n : j;
            r.testoPunti.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            std::size_t j = sql.find("*/", i + 2);
            // An unclosed block comment takes the rest of the text.
            j = j == std::string::npos ? n : j + 2;
            r.testoPunti.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && nomeCar(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
            std::size_t j = i + 1;
            while (j < n && nomeCar(sql[j])) ++j;
            r.occorrenze.push_back(sql.substr(i + 1, j - i - 1));
            r.testoPunti += '?';
            i = j;
        } else if (c == '?') {
            r.occorrenze.emplace_back();
            r.testoPunti += '?';
            ++i;
        } else {
            // Any ";" outside literals and comments sets the flag, a trailing one included.
            if (c == ';') r.separatore = true;
            r.testoPunti += c;
            ++i;
        }
    }
    return r;
}

// The tests run in order and the first match wins. "DATETIME" hits "time" and gives ftDateTime,
// "VARBINARY" gives ftBlob before the "int" test, and "NVARCHAR(255)" reaches ftString. An empty
// name gives ftUnknown.
TFieldType TipoDaDichiarato(const std::string& dichiarato) {
    const std::string d = Minuscolo(dichiarato);
    auto ha = [&](const char* s) { return d.find(s) != std::string::npos; };
    if (d.empty()) return ftUnknown;
    if (ha("bit") || ha("bool")) return ftBoolean;
    if (ha("date") || ha("time")) return ftDateTime;  // DATE, DATETIME, TIME, TIMESTAMP
    if (ha("blob") || ha("image") || ha("binary") || ha("object")) return ftBlob;
    if (ha("int")) return ftInteger;  // INTEGER, SMALLINT, BIGINT, TINYINT
    if (ha("float") || ha("real") || ha("double") || ha("numeric") || ha("decimal") || ha("money") ||
        ha("currency"))
        return ftFloat;
    if (ha("memo") || ha("text") || ha("clob")) return ftMemo;
    return ftString;
}

}  // namespace sorvi::qr
