// User tabs: the temporary tabs and the favourites, with the favourites file.
#include "browser/UPreferiti.h"
#include "platform/FileAtomico.h"
#include "platform/FileEsterno.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "foundation/FileListino.h"
#include "foundation/Host.h"
#include "foundation/UnitTraduciMdb.h"
#include "foundation/Utility.h"
#include "platform/FileEsterno.h"
#include "platform/Testo.h"

namespace sorvi {

namespace {

constexpr char FirmaUtf8[] = "\xEF\xBB\xBF";
constexpr char RigaCodici[] = "CODICI";
// The root tab's name.
std::string NomeRadice() { return TraduciTesto("Main", "Preferiti"); }

// A name or code as one line of the file: a line break inside would start a bogus line.
std::string SuUnaRiga(std::string_view vista) {
    std::string testo(vista);
    std::replace(testo.begin(), testo.end(), '\r', ' ');
    std::replace(testo.begin(), testo.end(), '\n', ' ');
    return testo;
}


// The code of a code line: the whole rest after the tab number, trimmed,
// since a code may hold "|" itself.
std::string CodiceDellaRiga(std::string_view riga) {
    const std::size_t barra = riga.find('|');
    return barra == std::string_view::npos ? std::string() : std::string(Rifila(riga.substr(barra + 1)));
}

// What the exception being handled says.
std::string MotivoInCorso() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "errore sconosciuto";
    }
}

// A UTF-8 text without its signature.
std::string_view SenzaFirma(std::string_view testo) {
    if (testo.starts_with(FirmaUtf8)) testo.remove_prefix(3);
    return testo;
}

}  // namespace

// ---- TLinguettaTemporanea --------------------------------------------------------------

TLinguettaTemporanea::TLinguettaTemporanea(TLinguetteTemporanee& Linguette, TLinguettaTemporanea* Padre,
                                           std::int32_t Id, std::string Des)
    : m_Descrizione(std::move(Des)), m_Id(Id), m_Linguette(&Linguette), m_Padre(Padre) {}

void TLinguettaTemporanea::AddCodice(TCodMdl* cm) {
    if (!cm || !m_presenti.insert(cm).second) return;
    m_voci.push_back({cm, {}});
}

std::vector<VoceLinguetta>::iterator TLinguettaTemporanea::TrovaCodice(const std::string& codice) {
    return std::find_if(m_voci.begin(), m_voci.end(),
                        [&](const VoceLinguetta& v) { return v.codice && v.codice->cod == codice; });
}

void TLinguettaTemporanea::DelCodice(const std::string& codice) {
    const auto it = TrovaCodice(codice);
    if (it == m_voci.end()) return;
    m_presenti.erase(it->codice);
    m_voci.erase(it);
    m_nonTrovati.Clear();  // the codes after it moved up
}

void TLinguettaTemporanea::SettaPosizione(const std::string& codice, int Pos) {
    const auto it = TrovaCodice(codice);
    if (it == m_voci.end()) return;
    const auto a = m_voci.begin() + std::clamp(Pos, 0, ContaCodici() - 1);
    // Moved by a rotation: the codes between the two places shift by one, in order.
    if (a < it)
        std::rotate(a, it, it + 1);
    else
        std::rotate(it, it + 1, a + 1);
    m_nonTrovati.Clear();
}

void TLinguettaTemporanea::Clear() {
    m_voci.clear();
    m_presenti.clear();
    m_nonTrovati.Clear();
    m_testiNonTrovati.release();
}

TCodMdl* TLinguettaTemporanea::DammiCodice(int i) const {
    return i >= 0 && i < ContaCodici() ? m_voci[static_cast<std::size_t>(i)].codice : nullptr;
}

std::vector<TCodMdl*> TLinguettaTemporanea::Codici() const {
    std::vector<TCodMdl*> codici;
    for (const VoceLinguetta& v : m_voci)
        if (v.codice) codici.push_back(v.codice);
    return codici;
}

std::vector<std::string_view> TLinguettaTemporanea::CodiciNonTrovati() const {
    std::vector<std::string_view> codici;
    for (const VoceLinguetta& v : m_voci)
        if (!v.codice) codici.push_back(v.nonTrovato);
    return codici;
}

void TLinguettaTemporanea::AggiungiCodiceNonTrovato(std::string_view codice) {
    const auto testoDi = [this](IndiceTesti::Pos i) { return m_voci[i].nonTrovato; };
    if (m_nonTrovati.Vuoto()) {
        IndiceTesti indice;  // taken whole or not at all
        for (std::size_t i = 0; i < m_voci.size(); ++i)
            if (!m_voci[i].codice) indice.Inserisci(m_voci[i].nonTrovato, i, testoDi);
        m_nonTrovati = std::move(indice);
    }
    if (m_nonTrovati.Trova(codice, testoDi) != IndiceTesti::Nessuna) return;
    // A block of the resource never moves, so the view stays valid until Clear.
    auto* testo = static_cast<char*>(m_testiNonTrovati.allocate(codice.size(), 1));
    std::copy(codice.begin(), codice.end(), testo);
    m_voci.push_back({nullptr, std::string_view(testo, codice.size())});
    try {
        m_nonTrovati.Inserisci(codice, m_voci.size() - 1, testoDi);
    } catch (...) {
        m_voci.pop_back();  // listed only when also indexed
        throw;
    }
}

// ---- TLinguetteTemporanee ----------------------------------------------------------------

TLinguetteTemporanee::TLinguetteTemporanee(TGestore& Gestore, TTipoLin Tipo, std::string Nome)
    : m_Nome(std::move(Nome)), m_Posizione(plFine), m_Gestore(&Gestore), m_TipoLin(Tipo), m_DeltaLinguetta(0) {
    if (Tipo == LIN_TEMPORANEE) {
        m_DeltaLinguetta = DeltaLinguetteTemporanee;
    } else if (Tipo == LIN_PREFERITI) {
        m_DeltaLinguetta = DeltaLinguettePreferiti;
        m_Posizione = plInizio;
    }
}

TLinguetteTemporanee::~TLinguetteTemporanee() = default;

std::int32_t TLinguetteTemporanee::Add(const std::string& Nome, std::int32_t IdPadre) {
    // One more would get an id the host reads as the other collection's.
    if (Count() >= MassimoLinguette) return -1;
    const auto id = static_cast<std::int32_t>(m_Lista.size());
    TLinguettaTemporanea* padre = Item(IdPadre);
    m_Lista.push_back(std::make_unique<TLinguettaTemporanea>(*this, padre, id, Nome));
    if (padre) ++padre->m_numFigli;
    return id;
}

void TLinguetteTemporanee::AddCodice(std::int32_t Id, TCodMdl* cm) {
    if (TLinguettaTemporanea* lin = Item(Id)) lin->AddCodice(cm);
}

int TLinguetteTemporanee::ContaCodici(std::int32_t Id) const {
    const TLinguettaTemporanea* lin = Item(Id);
    return lin ? lin->ContaCodici() : 0;
}

TCodMdl* TLinguetteTemporanee::DammiCodice(std::int32_t IdLinguetta, std::int32_t IdCodice) const {
    const TLinguettaTemporanea* lin = Item(IdLinguetta);
    if (!lin || ContaLinguetteFiglie(IdLinguetta) > 0) return nullptr;
    return lin->DammiCodice(IdCodice);
}

int TLinguetteTemporanee::ContaLinguetteFiglie(std::int32_t IdLinguetta) const {
    const TLinguettaTemporanea* lin = Item(IdLinguetta);
    return lin ? lin->NumeroFigli() : 0;
}

TLinguettaTemporanea* TLinguetteTemporanee::Item(int i) const {
    return i >= 0 && i < Count() ? m_Lista[static_cast<std::size_t>(i)].get() : nullptr;
}

void TLinguetteTemporanee::Clear() { m_Lista.clear(); }

void TLinguetteTemporanee::Rimuovi(TLinguettaTemporanea* lin) {
    const auto it = std::find_if(m_Lista.begin(), m_Lista.end(), [&](const auto& l) { return l.get() == lin; });
    // A tab with children is kept: they would be left hanging from nothing.
    if (it != m_Lista.end() && it != m_Lista.begin() && lin->NumeroFigli() == 0) {
        if (lin->m_Padre) --lin->m_Padre->m_numFigli;
        m_Lista.erase(it);
    }
    for (std::size_t i = 0; i < m_Lista.size(); ++i) m_Lista[i]->m_Id = static_cast<std::int32_t>(i);
}

std::string TLinguetteTemporanee::GetNomeFile() const {
    std::string cartella = CartellaConfigurazione();
    if (cartella.empty()) return {};
    // Without slashes the name is one file name after ".pref_": its dots lead nowhere.
    const std::string nome = PulisciNomeFile(m_Nome);
    if (nome.find('\0') != std::string::npos) return {};
    if (cartella.back() != '/') cartella += '/';
    return cartella + ".pref_" + nome;
}

void TLinguetteTemporanee::NonLettoPerIntero(const std::string& file, const std::string& motivo) {
    LogHost("Preferiti: file " + file + " " + motivo + "; non sarà sovrascritto");
    m_FileRifiutato = file;
    m_MotivoRifiuto = motivo;
}

bool TLinguetteTemporanee::CaricaDaFile(const std::string& nomeFile) {
    Clear();
    Add(NomeRadice(), -1);
    const std::string file = nomeFile.empty() ? GetNomeFile() : nomeFile;
    if (file.empty()) return false;
    m_FileRifiutato.clear();
    m_MotivoRifiuto.clear();
    std::optional<std::string> testo;
    try {
        testo = LeggiFileEsternoSePresente(file, LimiteFilePreferiti);
    } catch (const std::system_error& e) {
        const bool grande = e.code().value() == EFBIG;
        NonLettoPerIntero(file, grande ? "troppo grande, non letto" : "non letto (" + e.code().message() + ")");
        if (!grande) throw;
        return false;
    }
    if (!testo) return false;  // no file, or not a plain one
    // Lines are taken one by one off the text, never copied.
    std::string_view resto = SenzaFirma(*testo);
    std::size_t riga = 0;  // the lines taken so far: the number of the current one
    try {
        if (LeggiCartelle(file, resto, riga)) LeggiCodici(resto, riga);
    } catch (...) {
        // A look-up or a folder that failed halfway: saving now would drop
        // every folder and code after this line.
        NonLettoPerIntero(file, "letto solo fino alla riga " + std::to_string(riga) + " (" + MotivoInCorso() + ")");
        throw;
    }
    return true;
}

bool TLinguetteTemporanee::LeggiCartelle(const std::string& file, std::string_view& resto, std::size_t& r) {
    std::int32_t atteso = 1;
    int appiattite = 0;
    // The first line since the last tab read whose number is no number: when
    // the numbering then breaks, it is the damaged line.
    std::size_t guasta = 0;
    bool interrotta = false;
    while (!resto.empty()) {
        const std::string_view riga = TogliRiga(resto);
        ++r;
        if (riga == RigaCodici) break;
        const std::string campo = CampoPipe(riga, 1);
        const std::int32_t numero = AnsiToInt(campo);
        if (numero == 0) {  // the root, or not a number
            if (guasta == 0 && !Rifila(riga).empty() && !InteroControllato<std::int32_t>(campo)) guasta = r;
            continue;
        }
        // A gap, or a folder beyond the ids: the tabs read so far, no code.
        if (numero != atteso || numero >= MassimoLinguette) {
            interrotta = true;
            break;
        }
        ++atteso;
        guasta = 0;
        std::int32_t padre = std::max(0, AnsiToInt(CampoPipe(riga, 2)));
        if (Profondita(padre) >= ProfonditaMassima) {
            // A host walks the tree by recursion: deeper folders hang from the last level.
            while (Profondita(padre) >= ProfonditaMassima) padre = Item(padre)->m_Padre->m_Id;
            ++appiattite;
        }
        Add(CampoPipe(riga, 3), padre);
    }
    if (appiattite > 0)
        LogHost("Preferiti: " + std::to_string(appiattite) + " cartelle di " + file + " oltre il livello " +
                std::to_string(ProfonditaMassima) + " portate al livello " + std::to_string(ProfonditaMassima));
    if (interrotta)
        // Saving now would drop every later folder and every code.
        NonLettoPerIntero(file, "letto solo fino alla riga " + std::to_string(guasta == 0 ? r : guasta) +
                                    " (numero di cartella non valido), senza codici");
    return !interrotta;
}

void TLinguetteTemporanee::LeggiCodici(std::string_view& resto, std::size_t& r) {
    while (!resto.empty()) {
        const std::string_view riga = TogliRiga(resto);
        ++r;
        TLinguettaTemporanea* lin = Item(AnsiToInt(CampoPipe(riga, 1)));
        const std::string codice = CodiceDellaRiga(riga);
        if (!lin || codice.empty()) continue;
        if (TCodMdl* cm = m_Gestore->CercaCodice(codice, true))
            lin->AddCodice(cm);
        else
            lin->AggiungiCodiceNonTrovato(codice);
    }
}

std::string TLinguetteTemporanee::RifiutoSalvataggio(const std::string& nomeFile) const {
    const std::string file = nomeFile.empty() ? GetNomeFile() : nomeFile;
    return !m_FileRifiutato.empty() && file == m_FileRifiutato ? m_MotivoRifiuto : std::string();
}

int TLinguetteTemporanee::Profondita(std::int32_t Id) const {
    int livello = 0;
    for (const TLinguettaTemporanea* lin = Item(Id); lin; lin = lin->m_Padre) ++livello;
    return livello;
}

bool TLinguetteTemporanee::SalvaSuFile(const std::string& nomeFile) const {
    const std::string file = nomeFile.empty() ? GetNomeFile() : nomeFile;
    if (file.empty()) throw std::runtime_error("Preferiti: nessun file per la collezione " + m_Nome);
    if (const std::string motivo = RifiutoSalvataggio(file); !motivo.empty()) {
        LogHost("Preferiti: file " + file + " non sovrascritto: " + motivo);
        return false;
    }
    std::string testo = FirmaUtf8;
    for (const auto& lin : m_Lista)
        testo += IntToAnsi(lin->m_Id) + "|" + IntToAnsi(lin->m_Padre ? lin->m_Padre->m_Id : 0) + "|" +
                 SuUnaRiga(lin->m_Descrizione) + "\r\n";
    testo += std::string(RigaCodici) + "\r\n";
    for (const auto& lin : m_Lista) {
        const std::string testa = IntToAnsi(lin->m_Id) + "|";
        for (const VoceLinguetta& v : lin->Voci()) testo += testa + SuUnaRiga(v.Testo()) + "\r\n";
    }
    SostituisciFile(file, testo);
    return true;
}

// ---- The manager's user-tab operations ------------------------------------------------------

void TGestore::SvuotaLinguetteTemporanee() { m_LinguetteTemporanee->Clear(); }

std::int32_t TGestore::AddLinguettaTemporanea(const std::string& desC, std::int32_t IdPadre) {
    return m_LinguetteTemporanee->Add(desC, IdPadre);
}

void TGestore::AddCodiceSuLinguettaTemporanea(std::int32_t Id, const std::string& cod) {
    if (!m_LinguetteTemporanee->Item(Id)) return;
    if (TCodMdl* cm = CercaCodice(cod, true)) m_LinguetteTemporanee->AddCodice(Id, cm);
}

void TGestore::SettaPosizioneLinguetteTemporanea(bool inizio) {
    m_LinguetteTemporanee->m_Posizione = inizio ? plInizio : plFine;
}

}  // namespace sorvi
