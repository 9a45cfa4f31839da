// The tag of generic codes ("car=val;car=val"): any text reads into
// characteristics the list holds, each once and with no more values than the
// tag names; the statement of the codes matching it binds one parameter per
// value, runs, and answers only codes linked to a value of every
// characteristic of the tag.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "browser/UGenerici.h"
#include "foundation/UnitQrListino.h"
#include "tests/fuzz/ListaFuzz.h"

namespace {

using namespace sorvi;

// The list: the group GENERICI with three characteristics, their values (one
// of them "ELDOM") and codes linked to them.
constexpr char kRighe[] =
    "insert into gruppi (Codice, Descrizione) values (5, 'GENERICI');"
    "insert into caratt (Codice, Descrizione, Gruppo) values (20, 'Colore', 5), (21, 'Famiglia', 5),"
    " (22, 'Misura', 5);"
    "insert into valori (Codice, Descrizione, Caratt) values (200, 'Rosso', 20), (201, 'Blu', 20),"
    " (210, 'ELDOM', 21), (211, 'Piano', 21), (220, 'Grande', 22);"
    "insert into legami (Codice, Modello, CodCaratt, CodValori) values ('S1', '_', 20, 200), ('S1', '_', 21, 211),"
    " ('S2', '_', 20, 201), ('S3', '_', 21, 210), ('S3', '_', 22, 220), ('S4', '_', 20, 200);";

// Whether code is linked to a value of the characteristic.
bool Legato(TDMMain& dm, const std::string& codice, const TZuvCaratt& c) {
    std::vector<Variant> par{Variant(codice)};
    std::string sql = "select Codice from legami where Codice = ? and CodValori in (";
    for (int v = 0; v < c.Conta(); ++v) {
        sql += v ? ",?" : "?";
        par.emplace_back(static_cast<std::int64_t>(c.GetValore(v)->m_Codice));
    }
    std::unique_ptr<TBraskQuery2> q;
    return dm.preparaQueryDaLiberare(sql + ")", par, q);
}

}  // namespace

// The input as a tag on the list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    static const std::unique_ptr<TDMMain> dm = fuzz::ListaNuova(kRighe);
    const std::string tag(reinterpret_cast<const char*>(dati), n);
    const auto lista = LeggiTag(*dm, tag);
    const auto coppie = static_cast<std::size_t>(std::count(tag.begin(), tag.end(), ';')) + 1;
    std::set<std::int32_t> codici;
    std::size_t valori = 0;
    for (int i = 0; i < lista->Conta(); ++i) {
        const TZuvCaratt* c = lista->GetCaratt(i);
        if (!c || !c->IsValid() || !codici.insert(c->m_Codice).second || lista->TrovaCaratt(c->m_Codice) != c)
            std::abort();
        valori += static_cast<std::size_t>(c->Conta());
    }
    if (codici.size() > coppie || valori > coppie) std::abort();

    std::vector<Variant> parametri;
    const std::string sql = TestoCodiciPerCaratt(*lista, parametri);
    if (sql.empty()) return 0;
    if (static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')) != parametri.size() || parametri.size() != valori)
        std::abort();
    std::unique_ptr<TBraskQuery2> q;
    try {
        if (!dm->preparaQueryDaLiberare(sql, parametri, q)) return 0;
    } catch (const EDatabaseError&) {
        std::abort();  // the statement is always well formed
    }
    for (; !q->Eof(); q->Next()) {
        const std::string codice = q->GetFieldValue("Codice").AsString();
        for (int i = 0; i < lista->Conta(); ++i)
            if (!Legato(*dm, codice, *lista->GetCaratt(i))) std::abort();
    }
    return 0;
}
