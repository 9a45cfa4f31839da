/*
 * Implements the two-level list the host reads. TSorviFiltri owns its TCodiceCaratt entries
 * through unique_ptr, and each entry owns a value list that LiberaValori deletes directly when the
 * entry goes. The host reaches entries only by position. Codice, Desc, DammiValori and Nome run
 * inside AlConfine, so an exception answers their neutral value. Only lists made by Crea are ever
 * freed by their count.
 */
#include "browser/UFiltri.h"

#include <string>
#include <utility>

#include "browser/ConfineHost.h"

namespace sorvi {

void LiberaValori::operator()(TSorviFiltri* valori) const { delete valori; }

// The value list is built with iscaratt false and diUnaVoce true, so its own Release never deletes
// it, and the entry's unique_ptr stays its one owner.
TCodiceCaratt::TCodiceCaratt(std::int32_t codice, std::string desprinc, std::string deslingua)
    : m_codice(codice),
      m_desprinc(std::move(desprinc)),
      m_deslingua(std::move(deslingua)),
      m_valori(new TSorviFiltri(false, true)) {}

// The count starts at 1 from m_ref's initializer; diUnaVoce false lets the last Release delete it.
TSorviFiltri* TSorviFiltri::Crea() { return new TSorviFiltri(true, false); }

TCodiceCaratt* TSorviFiltri::AggiungiFiltro(std::int32_t codice, std::string desprinc, std::string deslingua) {
    m_listaCodici.push_back(std::make_unique<TCodiceCaratt>(codice, std::move(desprinc), std::move(deslingua)));
    return m_listaCodici.back().get();
}

TCodiceCaratt* TSorviFiltri::TrovaCodice(std::int32_t codice) const {
    for (const auto& c : m_listaCodici)
        if (c->m_codice == codice) return c.get();
    return nullptr;
}

TCodiceCaratt* TSorviFiltri::CodiceCaratt(int i) const {
    return i >= 0 && i < Conta() ? m_listaCodici[static_cast<std::size_t>(i)].get() : nullptr;
}

void TSorviFiltri::EliminaFiltro(int i) {
    if (i >= 0 && i < Conta()) m_listaCodici.erase(m_listaCodici.begin() + i);
}

// No interface identifiers: the host calls by slot, so nothing is handed out.
HRESULT SORVI_STDCALL TSorviFiltri::QueryInterface(const GUID&, void**) { return 0; }

ULONG SORVI_STDCALL TSorviFiltri::AddRef() { return static_cast<ULONG>(++m_ref); }

// The count stops at 0: a value list at 1 released twice answers 0 both times and stays alive.
ULONG SORVI_STDCALL TSorviFiltri::Release() {
    // A value list lives as long as its entry: a release too many must not free it.
    if (m_ref > 0) --m_ref;
    const auto resto = static_cast<ULONG>(m_ref);
    // Deleting the list frees every entry and, through LiberaValori, each entry's value list.
    if (resto == 0 && !m_diUnaVoce) delete this;
    return resto;
}

std::int32_t SORVI_STDCALL TSorviFiltri::IsCaratt() { return m_iscaratt ? 1 : 0; }

std::int32_t SORVI_STDCALL TSorviFiltri::Codice(std::int32_t i) {
    return AlConfine("ISorviFiltri.Codice", std::int32_t{-1}, [&] {
        const TCodiceCaratt* c = CodiceCaratt(i);
        return c ? c->m_codice : -1;
    });
}

const char* SORVI_STDCALL TSorviFiltri::Desc(std::int32_t i) {
    return AlConfine("ISorviFiltri.Desc", "", [&] {
        const TCodiceCaratt* c = CodiceCaratt(i);
        // The pointer is the entry's own string, so it stays valid after this call returns.
        return c ? c->m_deslingua.c_str() : "";
    });
}

std::int32_t SORVI_STDCALL TSorviFiltri::Count() { return Conta(); }

ISorviFiltri* SORVI_STDCALL TSorviFiltri::DammiValori(std::int32_t i) {
    return AlConfine("ISorviFiltri.DammiValori", static_cast<ISorviFiltri*>(nullptr), [&]() -> ISorviFiltri* {
        // On a value list the answer is nil even for a valid index, so the host never goes below
        // two levels.
        const TCodiceCaratt* c = m_iscaratt ? CodiceCaratt(i) : nullptr;
        return c ? &c->Valori() : nullptr;
    });
}

const char* SORVI_STDCALL TSorviFiltri::Nome(std::int32_t i) {
    return AlConfine("ISorviFiltri.Nome", "", [&] {
        const TCodiceCaratt* c = CodiceCaratt(i);
        return c ? c->m_desprinc.c_str() : "";
    });
}

}  // namespace sorvi
