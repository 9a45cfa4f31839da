// Whether the host sees a code: the external filter of the walk, the model
// filter, the filter library named by InOutDll and the extended filter groups;
// and the walk over the current tab's codes.
#include <array>
#include <cstring>

#include "browser/ConfineHost.h"
#include "browser/UPreferiti.h"
#include "foundation/Utility.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace sorvi {

namespace {

// The library's attribute buffer: 1025 bytes, the last kept for the closing zero.
constexpr std::size_t DimensioneAttributo = 1025;
// The modality is read as the host's own buffer would hold it.
constexpr std::size_t MaxModalita = 1024;
// The list that, like those of the object product, takes only the external filter.
constexpr int ListinoSoloFiltroEsterno = 10;


// testo occurs in in (case-sensitive); an empty text never occurs.
bool Occorre(std::string_view testo, std::string_view in) {
    return !testo.empty() && in.find(testo) != std::string_view::npos;
}

// The text before the first "(", trimmed; the whole text when it has none.
std::string ParteModello(const std::string& filtro) {
    const std::size_t p = filtro.find('(');
    return p == std::string::npos ? filtro : Trim(std::string_view(filtro).substr(0, p));
}

// A group's text after its kind letter and one separator.
std::string_view TestoGruppo(std::string_view gruppo) { return gruppo.size() > 2 ? gruppo.substr(2) : ""; }

std::string& ModalitaLetta() {
    static std::string modalita;
    return modalita;
}

}  // namespace

// ---- Modality ------------------------------------------------------------------------

std::string LeggiModalita() {
    std::string& modalita = ModalitaLetta();
    if (!modalita.empty()) return modalita;
    const std::string file = FileIniHost();
    if (file.empty()) return {};
    const std::string letta = TIniFile(file).ReadString("init", "modalita", "");
    modalita = std::string(TagliaUtf8(letta, MaxModalita));
    return modalita;
}

void DimenticaModalitaPerProva() { ModalitaLetta().clear(); }

// ---- Model and extended tests ------------------------------------------------------

bool TGestore::OkFiltroModello(const std::string& testo, const std::string& filtro) const {
    const std::string s = ParteModello(filtro);
    if (s.empty()) return true;
    if (s == "-") return false;
    const bool neg = s.find('!') != std::string::npos;
    if (m_UsaMultiModello) {
        for (const std::string& m : m_filtriAtt)
            if (Occorre(m, s) != neg) return true;
        return false;
    }
    return Occorre(testo, s) != neg;
}

bool TGestore::TestaEstesaExtra(const std::string& gruppo) const {
    return OkFiltroModello(m_filtro_extra, std::string(TestoGruppo(gruppo)));
}

bool TGestore::TestaEstesaModalita(const std::string& gruppo) const {
    std::string_view t = TestoGruppo(gruppo);
    const bool neg = !t.empty() && t.front() == '!';
    if (neg) t.remove_prefix(1);
    return Occorre(LeggiModalita(), t) != neg;
}

bool TGestore::OkFiltroEsteso(const std::string& filtro) const {
    std::size_t da = 0;
    for (;;) {
        const std::size_t aperta = filtro.find('(', da);
        if (aperta == std::string::npos) return true;
        const std::size_t chiusa = filtro.find(')', aperta + 1);
        // Without ")" the rest of the text is the last group.
        const std::string gruppo = chiusa == std::string::npos ? filtro.substr(aperta + 1)
                                                               : filtro.substr(aperta + 1, chiusa - aperta - 1);
        bool ok = true;
        if (!gruppo.empty()) {
            switch (gruppo.front()) {
                case '4': ok = TestaEstesaPelmor4(gruppo); break;
                case 'E': ok = TestaEstesaExtra(gruppo); break;
                case 'M': ok = TestaEstesaModalita(gruppo); break;
                default: break;
            }
        }
        if (!ok) return false;
        if (chiusa == std::string::npos) return true;
        da = chiusa + 1;
    }
}

// ---- Filter library ------------------------------------------------------------------

std::int32_t TGestore::OkFiltroDaDll2(const std::string& grp, std::string_view filtroAux,
                                      const std::string& codArt, std::string& attr) {
    if (!m_con_filtro_dll) return 0;
    if (!m_handle_OkFiltroDaDll.Caricata()) {
        const std::optional<std::string> nome = VariabileTesto("InOutDll");
        if (!nome) return 1;
        // A file the host names: its own 8-bit bytes, as the host wrote them.
        if (!m_handle_OkFiltroDaDll.Carica(FileDaHost(*nome))) {
            LogHost("InOutDll " + *nome + ": " + m_handle_OkFiltroDaDll.Errore());
            return 0;
        }
        m_OkFiltroDaDll3 = reinterpret_cast<TOkFiltroDaDll3>(m_handle_OkFiltroDaDll.Simbolo("OkFiltroDaDll3"));
        m_OkFiltroDaDll2 = reinterpret_cast<TOkFiltroDaDll2>(m_handle_OkFiltroDaDll.Simbolo("OkFiltroDaDll2"));
        m_OkFiltroDaDll = reinterpret_cast<TOkFiltroDaDll>(m_handle_OkFiltroDaDll.Simbolo("OkFiltroDaDll"));
        if (!m_OkFiltroDaDll3 && !m_OkFiltroDaDll2 && !m_OkFiltroDaDll) {
            // A library without filters: the test stays off until the settings are read again.
            m_handle_OkFiltroDaDll.Scarica();
            m_con_filtro_dll = false;
            return 0;
        }
    }
    // The library speaks 8-bit text.
    const std::string g = Utf8ToAnsi(ParteModello(grp));
    const std::string aux = Utf8ToAnsi(filtroAux);
    const std::string cod = Utf8ToAnsi(codArt);
    if (m_OkFiltroDaDll3) {
        std::array<char, DimensioneAttributo + 1> buffer{};  // one byte more: always closed
        const std::int32_t r = m_OkFiltroDaDll3(g.c_str(), aux.c_str(), cod.c_str(), buffer.data());
        const std::size_t n = strnlen(buffer.data(), DimensioneAttributo);
        if (n > 0) attr = AnsiToUtf8(std::string_view(buffer.data(), n));
        return r;
    }
    if (m_OkFiltroDaDll2) return m_OkFiltroDaDll2(g.c_str(), aux.c_str(), cod.c_str());
    return m_OkFiltroDaDll(g.c_str(), cod.c_str());
}

std::int32_t TGestore::OkFiltroDaDll2(TCodMdl& cm) {
    std::string attributo(cm.Attributo());
    const std::int32_t r = OkFiltroDaDll2(cm.filtro, cm.FiltroAux(), cm.cod, attributo);
    if (attributo != cm.Attributo()) cm.SetAttributo(attributo);
    return r;
}

// ---- Visibility of one code ----------------------------------------------------------

bool TGestore::IsVisibilePerFiltri(TCodMdl& mc, std::string& log) {
    log.clear();
    const TDMMain* dm = GetDMMain(mc.GetIdListino());
    if (!dm) return true;
    const bool conEsterno = !m_FiltroEsterno.empty();
    const auto passaEsterno = [&] { return Occorre(m_FiltroEsterno, mc.filtro) == m_InclusoFiltroEsterno; };
    if (dm->m_IsOgivos || dm->GetIdListino() == ListinoSoloFiltroEsterno) return !conEsterno || passaEsterno();

    const std::string modello = dm->m_EsclusoDaFiltroMod ? std::string() : m_filtroAtt;
    const bool libreria = m_con_filtro_dll && !dm->m_EsclusoDaFiltroDll;
    const bool esteso = m_con_filtro_esteso && !dm->m_EsclusoDaFiltroEsteso;

    // The external text, when given, replaces the characteristic filters' verdict.
    const bool visibile = conEsterno ? passaEsterno() : (m_SoloGlobAtt || mc.m_Visible);
    if (!visibile) {
        log = "FILTRO ESTERNO";
        return false;
    }
    if (libreria) {
        if (OkFiltroDaDll2(mc) <= 0) {
            log = "FILTRO DLL";
            return false;
        }
    } else if (!modello.empty() && !OkFiltroModello(modello, mc.filtro)) {
        log = "FILTRO MODELLO";
        return false;
    }
    if (esteso && !OkFiltroEsteso(mc.filtro)) {
        log = "FILTRO ESTESO";
        return false;
    }
    return true;
}

// ---- Walk over the current tab ---------------------------------------------------------

void TGestore::iteraStartAtt(bool SoloFiltriGlobali) {
    m_AttualeCodId = 0;
    if (m_AttualeIsTemporanea || m_AttualeIsPreferita) return;
    m_SoloGlobAtt = SoloFiltriGlobali;
    m_AttualeCodLista = nullptr;
    if (m_pAttualeSec) {
        if (!m_pAttualeSec->HaFigli()) m_AttualeCodLista = &m_pAttualeSec->m_ListaCodici;
    } else if (m_pAttualePri && !m_pAttualePri->HaFigli()) {
        m_AttualeCodLista = &m_pAttualePri->m_ListaCodici;
    }
}

bool TGestore::iteraOKAtt() {
    std::string log;
    if (m_AttualeIsTemporanea || m_AttualeIsPreferita) {
        TLinguetteTemporanee& l = m_AttualeIsTemporanea ? LinguetteTemporanee() : LinguettePreferiti();
        const int n = l.ContaCodici(m_AttualeLinguettaId);
        for (; m_AttualeCodId < n; ++m_AttualeCodId) {
            TCodMdl* cm = l.DammiCodice(m_AttualeLinguettaId, m_AttualeCodId);
            if (cm && IsVisibilePerFiltri(*cm, log)) return true;
        }
        return false;
    }
    if (!m_AttualeCodLista) return false;
    for (; m_AttualeCodId < m_AttualeCodLista->Count(); ++m_AttualeCodId) {
        TCodMdl* cm = m_AttualeCodLista->DammiElemento(m_AttualeCodId);
        if (cm && IsVisibilePerFiltri(*cm, log)) return true;
    }
    return false;
}

void TGestore::iteraAtt(TCodMdl*& pCM, bool& IsVisPerFiltro) {
    if (m_AttualeIsTemporanea || m_AttualeIsPreferita) {
        TLinguetteTemporanee& l = m_AttualeIsTemporanea ? LinguetteTemporanee() : LinguettePreferiti();
        if (TCodMdl* cm = l.DammiCodice(m_AttualeLinguettaId, m_AttualeCodId)) pCM = cm;
        ++m_AttualeCodId;
        IsVisPerFiltro = true;
        return;
    }
    if (!m_AttualeCodLista || m_AttualeCodId >= m_AttualeCodLista->Count()) return;
    pCM = m_AttualeCodLista->DammiElemento(m_AttualeCodId++);
    IsVisPerFiltro = pCM->m_Visible;
}

}  // namespace sorvi
