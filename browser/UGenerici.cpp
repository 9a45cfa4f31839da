/*
 * Reads a code's generic characteristics and their values from a list's database through its data
 * module, and gives access to the generic-prices library. Each characteristic or value constructor
 * runs one query through Apri and LeggiDescrizioni. A missing row leaves m_Codice at 0, and the
 * Add methods then drop the object. LeggiTag builds such a list from a tag, and
 * TestoCodiciPerCaratt turns a list into an intersect statement with bound parameters. The library
 * interface is cached in a unit-wide pointer holding one reference, and each caller gets an extra
 * reference.
 */
#include "browser/UGenerici.h"
#include "platform/Testo.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"
#include "platform/Libreria.h"

namespace sorvi {

namespace {

// A new statement of DM with text sql, opened. A list without a connection
// is an error of the statement.
std::unique_ptr<TBraskQuery2> Apri(TDMMain& DM, const std::string& sql) {
    std::unique_ptr<TBraskQuery2> q = DM.GetQuery();
    // The statement text goes into the exception's message, so the log shows which query had no
    // connection.
    if (!q || !q->SQL()) throw EDatabaseError("Listino senza connessione: " + sql);
    q->SQL()->Add(sql);
    q->Open();
    return q;
}

// Reads the row of tabella with that code: the untranslated description and
// the one in DM's active language (the untranslated one when that is empty).
// Answers codice, or 0 when there is no such row.
std::int32_t LeggiDescrizioni(TDMMain& DM, const std::string& sql, std::int32_t codice, std::string& ori,
                              std::string& lingua) {
    // The code is appended in decimal, so sql must end just before the value: for code 12,
    // "...where Codice=" becomes "...where Codice=12".
    std::unique_ptr<TBraskQuery2> q = Apri(DM, sql + std::to_string(codice));
    // An empty result leaves ori and lingua untouched, and the 0 answer marks the object invalid.
    if (q->Eof()) return 0;
    ori = VarToAnsi(q->GetFieldValue("Descrizione"));
    lingua = ori;
    // A language id above 0 picks the column "Descr" plus the id; for example, id 2 reads Descr2.
    // A blank text after trimming keeps the untranslated one.
    if (const int idLingua = DM.GetIdLingua(); idLingua > 0) {
        const std::string tradotta(Rifila(VarToAnsi(q->GetFieldValue("Descr" + std::to_string(idLingua)))));
        if (!tradotta.empty()) lingua = tradotta;
    }
    return codice;
}

}  // namespace

// ---- Generic characteristics ---------------------------------------------------

TZuvValore::TZuvValore(TDMMain& DM, TZuvCaratt* Caratt, std::int32_t Codice) : m_Caratt(Caratt) {
    m_Codice = LeggiDescrizioni(DM, "select * from valori where Codice = ", Codice, m_DescrizioneOri,
                                m_DescrizioneLingua);
}

TZuvCaratt::TZuvCaratt(TDMMain& DM, std::int32_t Codice) : m_DM(&DM) {
    m_Codice = LeggiDescrizioni(DM, "select * from caratt where Codice=", Codice, m_DescrizioneOri,
                                m_DescrizioneLingua);
}

TZuvValore* TZuvCaratt::AddValore(std::int32_t Codice) {
    auto v = std::make_unique<TZuvValore>(*m_DM, this, Codice);
    // An unknown value is freed here, and nil is answered. Repeated codes are appended again.
    if (!v->IsValid()) return nullptr;
    m_ListaValori.push_back(std::move(v));
    return m_ListaValori.back().get();
}

TZuvValore* TZuvCaratt::GetValore(int i) const {
    return i >= 0 && i < Conta() ? m_ListaValori[static_cast<std::size_t>(i)].get() : nullptr;
}

bool TZuvCaratt::HaValore(std::string_view descr) const {
    return std::any_of(m_ListaValori.begin(), m_ListaValori.end(),
                       [&](const auto& v) { return v->m_DescrizioneOri == descr; });
}

TListaCarattGenerici::TListaCarattGenerici(TDMMain& DM) : m_DM(&DM) {
    std::unique_ptr<TBraskQuery2> q = Apri(DM, "select Codice from gruppi where Descrizione = 'GENERICI' ");
    // m_IdGruppo keeps 0 when gruppi has no row described GENERICI.
    if (!q->Eof()) m_IdGruppo = static_cast<std::int32_t>(q->GetFieldValue("Codice").AsInteger());
}

TZuvCaratt* TListaCarattGenerici::AddCaratt(std::int32_t Codice) {
    // An existing code is answered without a new query, which keeps codes unique in the list.
    if (TZuvCaratt* c = TrovaCaratt(Codice)) return c;
    auto c = std::make_unique<TZuvCaratt>(*m_DM, Codice);
    if (!c->IsValid()) return nullptr;
    m_ListaCaratt.push_back(std::move(c));
    return m_ListaCaratt.back().get();
}

TZuvCaratt* TListaCarattGenerici::TrovaCaratt(std::int32_t Codice) const {
    for (const auto& c : m_ListaCaratt)
        if (c->m_Codice == Codice) return c.get();
    return nullptr;
}

TZuvCaratt* TListaCarattGenerici::GetCaratt(int i) const {
    return i >= 0 && i < Conta() ? m_ListaCaratt[static_cast<std::size_t>(i)].get() : nullptr;
}

bool TListaCarattGenerici::HaValore(std::string_view descr) const {
    return std::any_of(m_ListaCaratt.begin(), m_ListaCaratt.end(),
                       [&](const auto& c) { return c->HaValore(descr); });
}

std::unique_ptr<TListaCarattGenerici> LeggiTag(TDMMain& dm, std::string_view tag) {
    auto lista = std::make_unique<TListaCarattGenerici>(dm);
    for (const std::string& coppia : DividiCampi(";", tag)) {
        // The first empty piece stops the loop, so in "3=7;;5=2" only the pair 3=7 is read.
        if (coppia.empty()) break;
        const int car = AnsiToInt(EstraiCampo("=", coppia, 1));
        const int val = AnsiToInt(EstraiCampo("=", coppia, 2));
        // The value is added only when the characteristic exists in caratt.
        if (TZuvCaratt* caratt = lista->AddCaratt(car)) caratt->AddValore(val);
    }
    return lista;
}

std::string TestoCodiciPerCaratt(const TListaCarattGenerici& listaCaratt, std::vector<Variant>& parametri) {
    std::string sql;
    for (int i = 0; i < listaCaratt.Conta(); ++i) {
        const TZuvCaratt& caratt = *listaCaratt.GetCaratt(i);
        if (caratt.Conta() == 0) return {};
        // Intersect keeps only codes linked to some value of every characteristic. For example,
        // values {7,8} and {9} give "... in (?,?) intersect ... in (?)" with parameters 7, 8 and 9
        // appended in that order.
        if (i > 0) sql += " intersect ";
        sql += " select l.Codice from legami l where l.CodValori  in (";
        for (int v = 0; v < caratt.Conta(); ++v) {
            sql += v ? ",?" : "?";
            parametri.emplace_back(static_cast<std::int64_t>(caratt.GetValore(v)->m_Codice));
        }
        sql += ")";
    }
    return sql;
}

// ---- The generic-prices library ---------------------------------------------------

namespace {

// The cached interface (one reference held by this unit) and the library's name.
ICovantri* g_covantri = nullptr;
std::string& NomeLibreriaCovantri() {
    // A function-local static makes the name exist before its first use and lets
    // test::ReimpostaCovantri change it.
    static std::string nome = "Covantri.dll";
    return nome;
}

void RilasciaCovantri() {
    // The pointer is cleared before Release, so the next DammiCovantri loads the interface again.
    if (ICovantri* c = std::exchange(g_covantri, nullptr)) c->Release();
}

// Releases the cached interface when the program ends or is unloaded. Made
// after the library was loaded, so it runs before the library's own
// finalization; the library itself stays loaded.
struct RilascioFinale {
    ~RilascioFinale() { RilasciaCovantri(); }
};

// strnlen bounds the scan to the buffer, so a text the library left without a zero stops at the
// buffer's end.
std::string Fino0(const char* testo, std::size_t dimensione) { return std::string(testo, strnlen(testo, dimensione)); }

std::u16string_view Fino0(const char16_t* testo, std::size_t dimensione) {
    return std::u16string_view(testo, static_cast<std::size_t>(std::find(testo, testo + dimensione, u'\0') - testo));
}

}  // namespace

ICovantri* DammiCovantri() {
    if (!g_covantri) {
        Libreria lib;
        if (!lib.Carica(NomeLibreriaCovantri())) return nullptr;
        auto entry = reinterpret_cast<GetInstanceByNameFn>(lib.Simbolo("get_InstanceByName"));
        lib.Trattieni();  // never unloaded, whatever follows
        if (!entry) return nullptr;
        // Constructed on the first call that finds the export. If the interface then comes back
        // nil, it has nothing to release at exit.
        static RilascioFinale rilascio;
        void* itf = nullptr;
        entry("ICovantri", &itf);  // its answer is not examined: only what it wrote
        g_covantri = static_cast<ICovantri*>(itf);
        if (!g_covantri) return nullptr;
    }
    // The cached reference stays with this unit. Each caller gets its own reference and must
    // release it.
    g_covantri->AddRef();
    return g_covantri;
}

std::optional<ElementoCovantri> LeggiElementoCovantri(ICovantri& cov, std::int32_t i) {
    // The buffers start zeroed, so any bytes the library does not write end the text.
    char codice[DimCodiceCovantri] = {};
    char16_t descrizione[DimTestoCovantri] = {};
    char16_t valore[DimTestoCovantri] = {};
    double prezzo = 0.0;
    // Only an answer of exactly 1 counts as an entry.
    if (cov.Elemento(i, codice, descrizione, &prezzo, valore) != 1) return std::nullopt;
    ElementoCovantri e;
    e.codice = AnsiToUtf8(Fino0(codice, DimCodiceCovantri));
    e.descrizione = Utf16ToUtf8(Fino0(descrizione, DimTestoCovantri));
    e.prezzo = prezzo;
    e.valore = Utf16ToUtf8(Fino0(valore, DimTestoCovantri));
    return e;
}

std::optional<std::string> TipoSostituzioneCovantri(ICovantri& cov, const char* codiceHost) {
    char testo[DimSostituzioneCovantri] = {};
    // A nil codiceHost is passed as an empty text.
    if (cov.TipoSostituzione(codiceHost ? codiceHost : "", testo) != 1) return std::nullopt;
    return AnsiToUtf8(Fino0(testo, DimSostituzioneCovantri));
}

namespace test {

void ReimpostaCovantri(const std::string& nome) {
    RilasciaCovantri();
    // The library is loaded under this name only when the next DammiCovantri call needs the
    // interface.
    NomeLibreriaCovantri() = nome.empty() ? "Covantri.dll" : nome;
}

}  // namespace test

}  // namespace sorvi
