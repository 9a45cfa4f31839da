// The container's queries about one compound code (see ImplItfCodice.h).
#include "plugin/ImplItfCodice.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "plugin/Avvio.h"
#include "plugin/BufferHost.h"
#include "browser/ConfineHost.h"
#include "browser/ScriptComposti.h"
#include "plugin/UBlobPelmor.h"
#include "browser/filtroNew.h"
#include "foundation/Host.h"
#include "foundation/ImageDB.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/CartellaTemp.h"
#include "platform/CodePage.h"

namespace sorvi::QueryCodice {

namespace fs = std::filesystem;

namespace {

// A host text (8-bit; nil reads as "") as UTF-8.
std::string DaHost(const char* testo) { return AnsiToUtf8(TestoHost(testo)); }

// A UTF-8 answer into a host buffer, as 8-bit text.
void AlHost(const std::string& utf8, char* buf) { CopiaInBufferAnsi(Utf8ToAnsi(utf8), buf); }

// A path from the host: its bytes go to the system unchanged, so the file is
// where the host will look for it, whatever code page it spells names in.
std::string PercorsoHost(const char* path) { return TestoHost(path); }

// testo without blanks and control characters (code 32 and below) at both ends.
std::string Spunta(std::string_view testo) {
    std::size_t i = 0, j = testo.size();
    while (i < j && static_cast<unsigned char>(testo[i]) <= 32) ++i;
    while (j > i && static_cast<unsigned char>(testo[j - 1]) <= 32) --j;
    return std::string(testo.substr(i, j - i));
}

// The script writer's view of the process-wide values.
StatoScript StatoScriptProcesso() {
    const ValoriProcesso& p = Processo();
    StatoScript s;
    s.creato = p.SorviCreato;
    s.escludiSist = p.EscludiSist;
    s.nomeNonGraficato = p.NomeNonGraficato;
    return s;
}

// A blob for the host; released again when filling it throws.
struct BlobNuovo {
    TBlobPelmor* blob = TBlobPelmor::Crea();
    ~BlobNuovo() {
        if (blob) blob->Release();
    }
    IBlob* Consegna() { return std::exchange(blob, nullptr); }
};

// Writes dati to file, replacing it. Throws std::runtime_error when it cannot.
void ScriviFile(const std::string& file, const Blob& dati) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Impossibile creare il file \"" + file + "\"");
    out.write(reinterpret_cast<const char*>(dati.data()), static_cast<std::streamsize>(dati.size()));
    out.close();
    if (!out) throw std::runtime_error("Impossibile scrivere il file \"" + file + "\"");
}

// Deletes file when it exists; throws when it stays (a stale file must never
// be handed to the host in place of the new one).
void Elimina(const std::string& file) { fs::remove(file); }

// The technical field of that name ("Name=value" pairs); empty when absent.
std::string CampoTecnico(const TCodMdl& cm, std::string_view nome) {
    for (const std::string_view voce : cm.CampiTecnici()) {
        std::string chiave, valore;
        if (DividiChiaveValore(voce, chiave, valore) && chiave == nome) return valore;
    }
    return {};
}

// The filter library's verdict on the code. The library may rewrite the
// attribute it is given; queryListino does not keep it.
std::int32_t OkFiltroDaDll2(TGestore& g, const TCodMdl& cm, const std::string& cod) {
    std::string attributo(cm.Attributo());
    return g.OkFiltroDaDll2(cm.filtro, cm.FiltroAux(), cod, attributo);
}

// The description of the code in the host's language of its list when
// translated there, else its description.
std::string DescrizioneEstesa(TGestore& g, const TCodMdl& cm) {
    if (const TDMMain* dm = ListinoAperto(g, cm)) {
        const int pos = dm->m_lingue.GetIdLinguaPelmor();
        if (pos > 0) {
            if (const std::string_view tradotta = cm.Traduzione(pos); !tradotta.empty()) return std::string(tradotta);
        }
    }
    return std::string(cm.Descr());
}

// The code's value of the characteristic described as descrizione, read from
// its list; nothing when the list is not open, is a web list, or has no such
// characteristic or link.
std::optional<std::string> ValoreCaratteristica(TGestore& g, const TCodMdl& cm, const std::string& cod,
                                                const std::string& descrizione) {
    TDMMain* dm = ListinoAperto(g, cm);
    if (!dm || dm->GetTipoListino() == TL_WEB) return std::nullopt;
    std::unique_ptr<TBraskQuery2> q;
    if (!dm->ApriQueryDaLiberare("select Codice from caratt where Descrizione = :Descrizione", {descrizione}, q))
        return std::nullopt;
    const Variant caratt = q->GetFieldValue("Codice");
    q.reset();
    if (!dm->ApriQueryDaLiberare("select v.Descrizione from legami l, valori v where l.Codice = :Codice "
                                 "and l.CodCaratt = :CodCaratt and l.CodValori = v.Codice",
                                 {cod, caratt}, q))
        return std::nullopt;
    return Spunta(q->GetFieldValue("Descrizione").AsString());
}

// The value of field campo (8-bit, compared exactly) of the code; nothing when
// none was found.
std::optional<std::string> ValoreCampo(TGestore& g, const TCodMdl& cm, const std::string& cod,
                                       const std::string& campo) {
    if (std::find(CampiTecnici.begin(), CampiTecnici.end(), campo) != CampiTecnici.end())
        return CampoTecnico(cm, campo);
    if (campo.starts_with("User")) {
        const int n = campo.size() > 4 && campo[4] >= '0' && campo[4] <= '9' ? campo[4] - '0' : 0;
        return n >= 1 && n <= TUser::Numero ? std::string(cm.User(n)) : std::string();
    }
    if (campo == "Filtro") return cm.filtro;
    if (campo == "OkFiltroDaDll") return OkFiltroDaDll2(g, cm, cod) == 1 ? "SI" : "NO";
    if (campo == "SINO") return "SI";
    if (campo == "Azioni") return std::string(cm.Azioni());
    if (campo == "DescrEstesa") return DescrizioneEstesa(g, cm);
    if (campo == "Attributo") return std::string(cm.Attributo());
    return ValoreCaratteristica(g, cm, cod, AnsiToUtf8(campo));
}

// The code and its open list; both nil when either is missing.
struct CodiceAperto {
    TCodMdl* cm = nullptr;
    TDMMain* dm = nullptr;
    explicit operator bool() const { return dm != nullptr; }
};

CodiceAperto CercaAperto(TGestore* g, const std::string& cod) {
    TCodMdl* cm = CercaCodice(g, cod);
    if (!cm) return {};
    TDMMain* dm = ListinoAperto(*g, *cm);
    return dm ? CodiceAperto{cm, dm} : CodiceAperto{};
}

}  // namespace

// ---- Look-up --------------------------------------------------------------------

TCodMdl* CercaCodice(TGestore* g, const std::string& cod) { return g ? g->CercaCodice(cod, true) : nullptr; }

TDMMain* ListinoAperto(TGestore& g, const TCodMdl& cm) {
    TDMMain* dm = g.GetDMMain(cm.GetIdListino());
    if (!dm) return nullptr;
    if (dm->GetTipoListino() == TL_WEB || dm->GetDatabase().Connected()) return dm;
    return nullptr;
}

// ---- Slots ------------------------------------------------------------------------

std::int32_t findCmpName(TGestore* g, const char* pCod) {
    const std::string cod = DaHost(pCod);
    const CodiceAperto c = CercaAperto(g, cod);
    if (!c) return 0;
    if (c.cm->Azioni().find('E') != std::string_view::npos) {
        const std::string file = CartellaTemp() + "sorvi.bdm";
        Elimina(file);
        sorvi::getCompostoDB(cod, file, c.dm, StatoScriptProcesso());
        CaricaBdm(file);
    }
    return 1;
}

std::int32_t getCompostoDB(TGestore* g, const char* pCod, const char* path) {
    const std::string cod = DaHost(pCod), file = PercorsoHost(path);
    LogHost("{ getCompostoDB " + cod + "  " + file);
    const CodiceAperto c = CercaAperto(g, cod);
    if (!c) return 0;
    sorvi::getCompostoDB(cod, file, c.dm, StatoScriptProcesso());
    return 1;
}

std::int32_t queryListino(TGestore* g, const char* szCod, const char* szCampo, char* szValore) {
    CopiaInBufferAnsi("", szValore);
    const std::string cod = DaHost(szCod);
    TCodMdl* cm = CercaCodice(g, cod);
    if (!cm) return 0;
    const std::optional<std::string> valore = ValoreCampo(*g, *cm, cod, TestoHost(szCampo));
    if (!valore) return 0;
    AlHost(*valore, szValore);
    return 1;
}

std::int32_t getSchedaTecnica(TGestore* g, const char* cod, char* nomefile) {
    const std::string codice = DaHost(cod);
    const CodiceAperto c = CercaAperto(g, codice);
    if (!c) return 0;
    std::unique_ptr<TBraskQuery2> q;
    if (!c.dm->ApriQueryDaLiberare("select TipoSchedaTecnica, SchedaTecnica from infaus where Codice = :Codice",
                                   {codice}, q))
        return 0;
    const std::string tipo = q->GetFieldValue("TipoSchedaTecnica").AsString();
    const Blob scheda = q->FieldByName("SchedaTecnica")->AsBytes();
    q.reset();
    if (scheda.empty()) return 0;
    if (tipo == "lnk") {
        const std::string testo(scheda.begin(), scheda.end());
        // Stored as UTF-8 by this program; an older list's 8-bit text goes as it is.
        CopiaInBufferAnsi("lnk:" + (IsUtf8(testo) ? Utf8ToAnsi(testo) : testo), nomefile);
        return 1;
    }
    const std::string nome = "scheda_sorvi." + PulisciNomeFile(tipo);
    if (NomeFileEseguibile(nome)) {
        LogHost("getSchedaTecnica " + codice + ": tipo di scheda eseguibile rifiutato (" + tipo + ")");
        return 0;
    }
    const std::string file = CartellaTemp() + nome;
    Elimina(file);
    ScriviFile(file, scheda);
    // The host opens the name as it is: its bytes are not converted.
    CopiaInBuffer(file, nomefile);
    return 1;
}

std::int32_t getImmagineDB(TGestore* g, std::int32_t Tipo, const char* cod, const char* NomeFileOut, std::int32_t W,
                           std::int32_t H) {
    const std::string codice = DaHost(cod), file = PercorsoHost(NomeFileOut);
    LogHost("  getImmagineDB " + IntToAnsi(Tipo) + " " + codice + " " + file);
    const CodiceAperto c = CercaAperto(g, codice);
    if (!c) return 0;
    LogHost("  getImmagineDB trovato");
    std::unique_ptr<TImageDB> img;
    try {
        img = c.dm->GetImageDB(codice);
    } catch (const ErroreGrafico&) {
        return 0;  // corrupt picture data: no picture
    }
    if (!img || img->tipo() == imdbNone) return 0;
    if (Tipo == 0)
        ScriviFile(file, img->Picture().Dati());
    else
        img->GetBitmap(H, W, file);
    return 0;
}

std::int32_t getOggetto(TGestore* g, const char* codice, const char* nome_oggetto, const char* path_oggetto) {
    const std::string cod = DaHost(codice), nome = DaHost(nome_oggetto), cartella = PercorsoHost(path_oggetto);
    const CodiceAperto c = CercaAperto(g, cod);
    if (!c) return 0;
    const bool daScrivere = !cartella.empty();
    std::unique_ptr<TBraskQuery2> q;
    const std::string s = std::string("select TipoOggetto") + (daScrivere ? ", Oggetto " : " ") +
                          "from oggetti where Codice = :Codice and NomeOggetto = :NomeOggetto";
    if (!c.dm->ApriQueryDaLiberare(s, {cod, nome}, q)) return 0;
    if (!daScrivere) return 1;
    const std::string tipo = q->GetFieldValue("TipoOggetto").AsString();
    const Blob oggetto = q->FieldByName("Oggetto")->AsBytes();
    q.reset();
    if (oggetto.size() <= 10) return 1;
    // Named with the host's bytes, as the host names it from its own 8-bit
    // texts; separators in the stored texts cannot lead it out of the folder.
    const std::string file = PulisciNomeFile(FileDaHost(cod + "_" + nome + tipo));
    if (NomeFileEseguibile(file)) {
        LogHost("getOggetto " + cod + ": oggetto eseguibile rifiutato (" + AnsiToUtf8(file) + ")");
        return 0;
    }
    ScriviFile(cartella + (cartella.back() == '/' ? "" : "/") + file, oggetto);
    return 1;
}

std::int32_t getAzioni(TGestore* g, const char* szCod, char* szRet) {
    TCodMdl* cm = CercaCodice(g, DaHost(szCod));
    if (!cm) return 0;
    AlHost(std::string(cm->Azioni()), szRet);
    return 1;
}

IBlob* getCompostoDBBlob(TGestore* g, const char* pCod) {
    const std::string cod = DaHost(pCod);
    LogHost("{ getCompostoDBBlob " + cod);
    const CodiceAperto c = CercaAperto(g, cod);
    if (!c) return nullptr;
    std::vector<std::string> righe;
    bool generico = false;
    if (c.dm->LeggiBlobNew(cod, righe, generico) == 1)
        ScriptCreazioneDaListino(righe, cod, Processo().NomeNonGraficato);
    if (!righe.empty()) ImpostaNomeScript(righe, cod, generico, c.dm->DesDBListino(), Processo().EscludiSist);
    BlobNuovo b;
    b.blob->AddStrings(righe);
    return b.Consegna();
}

IBlob* getImmagineDBBlobTipo(TGestore* g, std::int32_t Tipo, std::int32_t H, std::int32_t W, const char* pCod) {
    const std::string cod = DaHost(pCod);
    const CodiceAperto c = CercaAperto(g, cod);
    if (!c) return nullptr;
    Blob stream;
    if (!GetStreamCodice(*c.dm, cod, Tipo, H, W, stream)) return nullptr;
    BlobNuovo b;
    b.blob->CaricaStream(stream.data(), stream.size());
    return b.Consegna();
}

IBlob* GetSorviTreeJson(TGestore* g) {
    if (!g) return nullptr;
    std::vector<std::string> righe;
    g->ScriviGestJson(righe);
    BlobNuovo b;
    b.blob->AddStrings(righe);
    return b.Consegna();
}

const char* GetCompostiCancelletto(TGestore* g, StatoContainerCodice& stato, const char* codice_vis,
                                   std::int32_t IdCampoUser, const char* valore_filtro) {
    std::string testo;
    if (g) testo = TestoVirgole(g->CercaCodiciCancelletto(DaHost(codice_vis), IdCampoUser, DaHost(valore_filtro)));
    stato.testoCancelletto = Utf8ToAnsi(testo);
    return stato.testoCancelletto.c_str();
}

// ---- Helpers -------------------------------------------------------------------------

std::string TestoVirgole(const std::vector<std::string>& voci) {
    std::string testo;
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const std::string& v = voci[i];
        if (i > 0) testo += ',';
        const bool virgolette = std::any_of(v.begin(), v.end(), [](char ch) {
            return static_cast<unsigned char>(ch) <= 32 || ch == ',' || ch == '"';
        });
        if (!virgolette) {
            testo += v;
            continue;
        }
        testo += '"';
        for (char ch : v) {
            if (ch == '"') testo += '"';
            testo += ch;
        }
        testo += '"';
    }
    return testo;
}

}  // namespace sorvi::QueryCodice
