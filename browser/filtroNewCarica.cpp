// Loading the lists into the tab tree: each database list in one statement
// (every value of the primary characteristic with its codes), the sub-tabs of
// each value from the further-characteristic links (ragni2) at any depth, the
// order of the codes (OrdineCodici), the value-path cache that spares the
// statements of empty branches, and the tree of a web list from its XML text.
//
// Web tree XML: the first element is the root; its "Linguetta" children are
// the primary tabs (attributes CodCar, CodVal, Descrizione), nested
// "Linguetta" elements are sub-tabs, "Composto" elements are codes
// (attributes Codice, Des, U1..U5, D1..D10, Fi, FiM, FiE, Azioni).
#include <pugixml.hpp>
#include "platform/FileEsterno.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "browser/filtroNew.h"
#include "foundation/OrdineCodici.h"
#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "foundation/WebSorvi.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"
#include "platform/FileEsterno.h"

namespace sorvi {

namespace {

using Orologio = std::chrono::steady_clock;

// Command time-out of the statements that read a whole level, in seconds.
constexpr int TimeoutCaricamento = 120;
// The largest value-path cache file read.
constexpr std::size_t LimiteFileCache = std::size_t{64} << 20;


char MinuscolaAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::int64_t Millisecondi(Orologio::time_point inizio) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - inizio).count();
}

// The time since inizio as "ss.zzz": seconds within the minute and milliseconds.
std::string TempoSsZzz(Orologio::time_point inizio) {
    const std::int64_t ms = Millisecondi(inizio);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%03d", static_cast<int>((ms / 1000) % 60), static_cast<int>(ms % 1000));
    return buf;
}

// A whole decimal number (optional sign, blanks around it); nothing otherwise.
std::optional<std::int32_t> InteroStretto(std::string_view testo) { return InteroControllato<std::int32_t>(testo); }

std::int32_t InteroOErrore(std::string_view testo, const std::string& dove) {
    if (auto n = InteroStretto(testo)) return *n;
    throw std::runtime_error("\"" + Trim(testo) + "\" non è un numero intero valido (" + dove + ")");
}

// A text file's content as UTF-8: a Unicode signature chooses UTF-8 or
// UTF-16; without one the file is 8-bit text of the system code page.
std::string TestoFile(const std::string& dati) {
    auto inizia = [&](std::string_view firma) { return dati.compare(0, firma.size(), firma) == 0; };
    if (inizia("\xEF\xBB\xBF")) return dati.substr(3);
    const bool le = inizia("\xFF\xFE"), be = inizia("\xFE\xFF");
    if (le || be) {
        std::u16string u;
        for (std::size_t i = 2; i + 1 < dati.size(); i += 2) {
            const auto a = static_cast<unsigned char>(dati[i]), b = static_cast<unsigned char>(dati[i + 1]);
            u.push_back(static_cast<char16_t>(le ? (b << 8 | a) : (a << 8 | b)));
        }
        return Utf16ToUtf8(u);
    }
    return AnsiToUtf8(dati);
}

// The lines of a text (CR LF, LF or CR); a final line break adds no empty line.
std::vector<std::string> Righe(const std::string& testo) {
    std::vector<std::string> righe;
    std::size_t i = 0;
    while (i < testo.size()) {
        const std::size_t fine = testo.find_first_of("\r\n", i);
        if (fine == std::string::npos) {
            righe.push_back(testo.substr(i));
            break;
        }
        righe.push_back(testo.substr(i, fine - i));
        i = fine + (testo.compare(fine, 2, "\r\n") == 0 ? 2 : 1);
    }
    return righe;
}

std::unique_ptr<TBraskQuery2> NuovaQuery(TDMMain& dm, const std::string& testo) {
    std::unique_ptr<TBraskQuery2> q = dm.GetQuery();
    if (!q || !q->SQL()) throw EDatabaseError("Listino non connesso");
    q->SQL()->SetText(testo);
    return q;
}

// Column i of the current row, read in place (the loader only browses).
const Variant& Colonna(const TDataSet& ds, int i) {
    if (i < 0 || i >= ds.FieldCount()) throw EDatabaseError("Colonna " + IntToAnsi(i) + " mancante");
    return ds.Valore(ds.RecNo() - 1, i);
}

// Orders a tab's codes by the first column of the statement testo: the
// position of a code's last row is its key; codes without a row keep theirs.
void OrdinaCodici(TListaCodici& lista, TDMMain& dm, const std::string& testo) {
    std::unique_ptr<TBraskQuery2> q = NuovaQuery(dm, testo);
    q->Open();
    if (q->isEmpty()) return;
    std::unordered_map<std::string, std::int32_t> posizione;
    std::int32_t k = 0;
    for (q->First(); !q->Eof(); q->Next()) posizione[q->GetFieldValue("Codice").AsString()] = k++;
    for (TCodMdl* cm : lista.Codici())
        if (auto it = posizione.find(cm->cod); it != posizione.end()) cm->m_IdOrdine = it->second;
    lista.OrdinaPerIdOrdine();
}

// One value below a value, as statement 1 gives it (one row per further
// characteristic of the value, merged here).
struct SottoValore {
    std::int32_t caratt = 0;
    std::int32_t valore = 0;
    std::string descrizione;
    std::string descrizioneLingua;
    TTraduzioni traduzioni;
    std::int32_t ulteriore = -1;  // a further characteristic of its own, or -1
};

bool SulPercorso(const std::vector<std::int32_t>& percorso, std::int32_t valore) {
    return std::find(percorso.begin(), percorso.end(), valore) != percorso.end();
}

// ---- Web tree ------------------------------------------------------------------------

bool NomeIs(const pugi::xml_node& n, const char* nome) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == nome;
}

std::string Attributo(const pugi::xml_node& n, const std::string& nome) {
    return n.attribute(nome.c_str()).value();
}

std::int32_t AttributoIntero(const pugi::xml_node& n, const char* nome) {
    return InteroOErrore(n.attribute(nome).value(), std::string("attributo ") + nome + " di <" + n.name() + ">");
}

// A "Composto" element: the code is made in the primary tab unless it has it
// already, then listed by the sub-tab when one is given.
void AggiungiCompostoWeb(TVistiPri& pri, TVistiSec* sec, const pugi::xml_node& node) {
    if (!NomeIs(node, "Composto")) return;
    const std::string cod = Attributo(node, "Codice");
    TCodMdl* cm = pri.TrovaCodice(cod);
    if (!cm) {
        const std::string des = Attributo(node, "Des");
        TUser user;
        for (int i = 1; i <= TUser::Numero; ++i) user[i] = Attributo(node, "U" + IntToAnsi(i));
        TTraduzioni trad;
        for (int i = 1; i <= MaxLingue; ++i) trad[i] = Attributo(node, "D" + IntToAnsi(i));
        std::string filtro = Attributo(node, "Fi");
        const std::string modalita = Attributo(node, "FiM");
        if (!modalita.empty()) filtro += " (M=" + modalita + ")";
        filtro += Attributo(node, "FiE");
        cm = pri.AddCarvalNoCheck(cod, des, filtro, "", false, false, user, Attributo(node, "Azioni"), trad, "", des,
                                  false, pri.m_isogivo);
    }
    if (sec) sec->AddCarvalNoCheck(cm);
}

void CodiciWeb(TVistiPri& pri, TVistiSec* sec, const pugi::xml_node& node) {
    for (const pugi::xml_node& figlio : node.children()) AggiungiCompostoWeb(pri, sec, figlio);
}

// The "Linguetta" children of node become sub-tabs below secPadre (below pri
// when nil); percorso is the value-code path down to node.
void AggiungiLinguettaWeb(TGestore& g, const pugi::xml_node& node, TVistiPri& pri, TVistiSec* secPadre,
                          std::int32_t& glb_idP, const std::vector<std::int32_t>& percorso) {
    for (const pugi::xml_node& figlio : node.children()) {
        if (!NomeIs(figlio, "Linguetta")) continue;
        const std::int32_t car = AttributoIntero(figlio, "CodCar"), val = AttributoIntero(figlio, "CodVal");
        if (SulPercorso(percorso, val)) continue;  // a loop back to a tab above
        ++glb_idP;
        const std::string des = Attributo(figlio, "Descrizione");
        TVistiSec* sec = secPadre ? secPadre->InsSec(car, val, glb_idP, des, "", TTraduzioni{})
                                  : pri.InsSec(car, val, glb_idP, des, "", TTraduzioni{});
        std::vector<std::int32_t> sotto = percorso;
        sotto.push_back(val);
        const bool haFigli = static_cast<bool>(figlio.child("Linguetta"));
        if (haFigli && static_cast<int>(sotto.size()) < TGestore::MaxValoriPercorso)
            AggiungiLinguettaWeb(g, figlio, pri, sec, glb_idP, sotto);
        else
            CodiciWeb(pri, sec, figlio);
    }
}

}  // namespace

// ---- Value-path cache ----------------------------------------------------------------

bool TGestore::MinoreSenzaMaiuscole::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return MinuscolaAscii(x) < MinuscolaAscii(y); });
}

std::size_t TGestore::HashSenzaMaiuscole::operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037ull;  // FNV-1a over the lower-case bytes
    for (char c : s) h = (h ^ static_cast<unsigned char>(MinuscolaAscii(c))) * 1099511628211ull;
    return h;
}

bool TGestore::UgualeSenzaMaiuscole::operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return MinuscolaAscii(x) == MinuscolaAscii(y); });
}

std::string TGestore::ChiaveListaId(const std::vector<std::int32_t>& ListaId) {
    std::string chiave;
    for (std::int32_t v : ListaId) chiave += IntToAnsi(v) + "-";
    return chiave;
}

void TGestore::CaricaMappaCache(const std::string& file) {
    m_MappaCache.clear();
    if (file.empty()) return;
    std::string dati;
    try {
        dati = LeggiFileEsterno(file, LimiteFileCache);
    } catch (const std::system_error& e) {
        // Without the file every path counts as having something below.
        if (e.code().value() != ENOENT) LogHost(std::string("File cache non letto: ") + e.what());
        return;
    }
    std::vector<std::string> chiavi;
    for (const std::string& riga : Righe(TestoFile(dati))) {
        if (Trim(riga).empty()) continue;  // carries no key
        const std::size_t uguale = riga.find('=');
        const std::string dopo = uguale == std::string::npos ? std::string() : riga.substr(uguale + 1);
        const std::string conteggio = dopo.substr(0, dopo.find('='));
        if (InteroOErrore(conteggio, file) > 0) chiavi.push_back(Trim(riga.substr(0, uguale)));
    }
    // Sorted for bisection; the keys hold digits and "-" only, so case hardly matters.
    std::stable_sort(chiavi.begin(), chiavi.end(), MinoreSenzaMaiuscole{});
    m_MappaCache = std::move(chiavi);
}

bool TGestore::InMappaCache(const std::string& chiave) const {
    return m_MappaCache.empty() ||
           std::binary_search(m_MappaCache.begin(), m_MappaCache.end(), chiave, MinoreSenzaMaiuscole{});
}

// ---- Statements -------------------------------------------------------------------------

std::string TGestore::ComponiQueryListino(const TDMMain& DM) const {
    const std::string& P = DM.GetDBAux();
    const std::string J = m_MettiCartelleVuote ? "left" : "inner";
    const int L = DM.GetIdLingua();
    const int versione = DM.GetVersioneTabelle();
    std::string s =
        " select v.Codice as CodValPri , v.Descrizione as DesValPri , c.Codice, c.DescrEstesa, c.Filtro, "
        "c.FiltroP4, c.FiltroModalita, c.FiltroEsteso , infcomp.Azioni, infcomp.Connessioni , "
        "infaus.CodProduttore, infaus.XReale, infaus.YReale, infaus.ZReale, infaus.Prezzo, infaus.CodLavorazione, "
        "infaus.XLav, infaus.YLav, infaus.ZLav, infaus.FileSat, infaus.Nota, infaus.User1, infaus.User2, "
        "infaus.User3, infaus.User4, infaus.User5 , infaus.TipoFoto, infaus.TipoSchedaTecnica ";
    for (int n = 1; n <= MaxLingue; ++n) s += ", infaus.Descr" + IntToAnsi(n);
    s += L == 0 ? ", '' as DesValPriLingua " : ", v.Descr" + IntToAnsi(L) + " as DesValPriLingua ";
    for (int n = 1; n <= MaxLingue; ++n) s += ", v.Descr" + IntToAnsi(n) + " as DesValPri" + IntToAnsi(n);
    s += versione > 10 ? ", c.Attributo" : ", '' as Attributo";
    s += versione > 13 ? ", c.TipoBitMap" : ", '' as TipoBitMap";
    s += DM.IsGenericiEnabled() ? ", c.Generico " : ", 0 as Generico ";
    s += " from ((((" + P + "valori v " + J + " join " + P + "legami l on v.Codice = l.CodValori) ";
    s += "\t" + J + " " + " join composti c on c.Codice = l.Codice) ";
    s += "\tleft  join infaus on infaus.Codice=l.Codice) ";
    s += "\tleft  join infcomp on infcomp.Codice=l.Codice) ";
    if (DM.IsNuovoOrdinamento())
        s += "  left join " + P + "OrdineCodici oc on (oc.Codice=l.Codice and oc.ValPri = l.CodValori and oc.ValSec=0)  ";
    else
        s += "  left join " + P + "OrdineCodici oc on (oc.Codice=l.Codice and oc.ValSec = l.CodValori)  ";
    s += " where v.Caratt = " + IntToAnsi(DM.GetIdxPrimaria()) + " ";
    // v.Codice keeps the rows of one value together when two values share a position.
    s += " order by v.Ordine, v.Codice, oc.Ordine, l.Codice ";
    return s;
}

// ---- Loading ---------------------------------------------------------------------------

bool TGestore::ripristina_da_database() {
    std::int32_t glb_idP = -1;
    for (int id = 0; id < ContaDMMain(); ++id) {
        TDMMain& dm = *GetDMMain(id);
        if (dm.GetTipoListino() == TL_WEB) {
            ripristina_da_web(id, glb_idP, dm);
            continue;
        }
        try {
            if (!dm.Connetti()) throw EDatabaseError("Listino Elettronico: Connessione fallita");
        } catch (const std::exception& e) {
            const std::string suffisso = dm.m_IsOgivos ? "Ogivo" : id == 0 ? "0" : "Secondario" + IntToAnsi(id);
            Dialoghi().Messaggio("Sorviatore",
                                 "Apertura listino fallita caricando AliasListino" + suffisso + "\r\n" + e.what(),
                                 IconaDialogo::Errore, Pulsanti::Ok);
            break;
        }
        ripristina_da_tab_new(id, glb_idP, dm);
    }
    return true;
}

void TGestore::ripristina_da_tab_new(int id_database, std::int32_t& glb_idP, TDMMain& DMMainLocale) {
    const auto inizio = Orologio::now();
    TDMMain& dm = DMMainLocale;
    if (dm.GetIdxPrimaria() <= 0) {
        // No primary characteristic, no tab: say so, the tree alone would not.
        LogHost("Listino " + IntToAnsi(id_database) + ": caratteristica primaria (IdxPrimaria) mancante o non "
                "valida (" + IntToAnsi(dm.GetIdxPrimaria()) + "), nessuna linguetta");
        return;
    }
    try {
        CaricaMappaCache(dm.m_file_cache);
        std::unique_ptr<TBraskQuery2> q = NuovaQuery(dm, ComponiQueryListino(dm));
        q->SetTimeout(TimeoutCaricamento);
        q->Open();
        TDataSet& ds = *q->Fields();
        const int L = dm.GetIdLingua();
        const std::int32_t caratt = dm.GetIdxPrimaria();

        TInsiemeCodici CodiciPadre;
        TVistiPri* pPri = nullptr;
        TVistiSec* nessuna = nullptr;
        std::int32_t carPrec = -1, valPrec = -1;
        std::unordered_set<TVistiPri*> costruite;  // tabs whose sub-tabs were built
        auto chiudi = [&] {
            if (pPri && costruite.insert(pPri).second)
                AggiungiSecondarieAlternativa(pPri->ValPri(), pPri, nullptr, glb_idP, dm, CodiciPadre,
                                              {pPri->ValPri()}, 1);
            CodiciPadre.clear();
        };
        auto testo = [&](int i) { return Colonna(ds, i).AsString(); };
        TCampo* const colonnaGenerico = ds.FieldByName("Generico");

        for (q->First(); !q->Eof(); q->Next()) {
            const auto valore = static_cast<std::int32_t>(Colonna(ds, 0).AsInteger());
            if (caratt != carPrec || valore != valPrec) {
                chiudi();
                ++glb_idP;
                TTraduzioni tradTab;
                for (int n = 1; n <= MaxLingue; ++n) tradTab[n] = testo(38 + n);
                TrovaOInserisciPri(caratt, valore, -1, -1, glb_idP, -1, testo(1), testo(38), "", "", pPri, nessuna,
                                   id_database, tradTab, dm.m_IsOgivos);
                carPrec = caratt;
                valPrec = valore;
            }
            const std::string cod = testo(2);
            if (cod.empty()) continue;  // a value without codes (left join)
            CodiciPadre.insert(cod);

            const std::string descrOri = testo(3);
            std::string descr = descrOri;
            if (L > 0) {
                std::string tradotta = testo(27 + L);
                if (!tradotta.empty()) descr = std::move(tradotta);
            }
            bool haFoto = false, haScheda = false;
            if (m_gestionescheda) {
                try {
                    haFoto = !Utf8ToAnsi(testo(26)).empty();
                    haScheda = !Utf8ToAnsi(testo(27)).empty();
                } catch (const std::exception&) {
                    haFoto = haScheda = false;
                    m_gestionescheda = false;
                }
            }
            TUser user;
            for (int n = 1; n <= TUser::Numero; ++n) user[n] = Trim(testo(20 + n));
            TTraduzioni trad;
            for (int n = 1; n <= MaxLingue; ++n) trad[n] = Trim(testo(27 + n));
            std::string filtro = testo(4);
            if (const std::string modalita = Trim(testo(6)); !modalita.empty()) filtro += " (M=" + modalita + ")";
            filtro += Trim(testo(7));
            const bool generico = colonnaGenerico->AsInteger() > 0;

            TCodMdl* cm = pPri->AddCarvalNoCheck(cod, descr, filtro, testo(5), haFoto, haScheda, user, testo(8), trad,
                                                 testo(49), descrOri, generico, dm.m_IsOgivos);
            cm->AggCampoTecnicoString("CodProduttore", Colonna(ds, 10));
            cm->AggCampoTecnicoDouble("XReale", Colonna(ds, 11));
            cm->AggCampoTecnicoDouble("YReale", Colonna(ds, 12));
            cm->AggCampoTecnicoDouble("ZReale", Colonna(ds, 13));
            cm->AggCampoTecnicoDouble("Prezzo", Colonna(ds, 14));
            cm->AggCampoTecnicoString("CodLavorazione", Colonna(ds, 15));
            cm->AggCampoTecnicoDouble("XLav", Colonna(ds, 16));
            cm->AggCampoTecnicoDouble("YLav", Colonna(ds, 17));
            cm->AggCampoTecnicoDouble("ZLav", Colonna(ds, 18));
            cm->AggCampoTecnicoString("FileSat", Colonna(ds, 19));
            cm->AggCampoTecnicoString("Nota", Colonna(ds, 20));
            cm->m_TipoBitMap = Trim(testo(50));
        }
        chiudi();
        LogHost("  TGestore.ripristina_da_tab_new debug 1");
    } catch (const std::exception& e) {
        Dialoghi().Messaggio("Listino Elettronico",
                             "Errore caricando listino " + IntToAnsi(id_database) + " " + e.what(),
                             IconaDialogo::Nessuna, Pulsanti::Ok);
        LogHost("// TGestore.ripristina_da_tab_new " + IntToAnsi(id_database) + " Eccezione " + e.what());
    }
    LogHost("// TGestore.ripristina_da_tab_new fine " + TempoSsZzz(inizio));
}

void TGestore::AggiungiSecondarieAlternativa(std::int32_t CodValore, TVistiPri* pPri, TVistiSec* pSecPadre,
                                             std::int32_t& glb_idP, TDMMain& DMMainLocale,
                                             const TInsiemeCodici& CodiciPadre,
                                             const std::vector<std::int32_t>& ListaId, int Level) {
    if (!InMappaCache(ChiaveListaId(ListaId))) return;  // the editor found nothing below
    TDMMain& dm = DMMainLocale;
    // The level statements read are kept until the outermost call ends.
    struct Profondita {
        TGestore& g;
        explicit Profondita(TGestore& g) : g(g) { ++g.m_ProfonditaSec; }
        ~Profondita() {
            if (--g.m_ProfonditaSec == 0) g.m_CodiciLivello.clear();
        }
    } profondita(*this);
    const auto inizio = Orologio::now();
    const std::string rientro(static_cast<std::size_t>(2 * Level), ' ');
    if (m_logtimecaricamento)
        LogHost(rientro + "{ Listino.aggiungiSec  Vlr=" + IntToAnsi(pPri->ValPri()));
    const std::string& P = dm.GetDBAux();
    const int L = dm.GetIdLingua();
    // A link of CodValore to its own characteristic would make its siblings
    // its children, and hide it with its codes: that link alone is skipped.
    const std::int32_t carattValore = pSecPadre ? pSecPadre->CarSec() : pPri->CarPri();
    std::unordered_set<std::int32_t> anelliSegnalati;
    auto anello = [&](std::int32_t valore, std::int32_t caratt) {
        if (anelliSegnalati.insert(valore).second)
            LogHost("ragni2: il valore " + IntToAnsi(valore) + " rimanda alla sua caratteristica " + IntToAnsi(caratt) +
                    ", legame ignorato");
    };

    // The values that ragni2 attaches to CodValore, each with its first further characteristic.
    const std::string testo1 = " select v.* , rex.CodCaratt as UlterioreSec from ((" + P + "ragni2 r2 inner join " + P +
                               "valori v on v.Caratt = r2.CodCaratt) left join " + P +
                               "ragni2 rex on rex.CodValore = v.Codice) " +
                               " where r2.CodValore = :CodValore order by v.Ordine, v.Codice ";
    std::vector<SottoValore> sotto;
    {
        std::unique_ptr<TBraskQuery2> q1 = NuovaQuery(dm, testo1);
        q1->SetParamByName("CodValore", Variant(static_cast<int>(CodValore)));
        q1->SetTimeout(TimeoutCaricamento);
        q1->Open();
        if (m_logtimecaricamento)
            LogHost(rientro + "- Listino.aggiungiSec afterling " + IntToAnsi(Millisecondi(inizio)) + " ms " + testo1);
        std::unordered_map<std::int32_t, std::size_t> perValore;
        for (q1->First(); !q1->Eof(); q1->Next()) {
            auto campo = [&](const std::string& nome) { return q1->GetFieldValue(nome); };
            const auto valore = static_cast<std::int32_t>(campo("Codice").AsInteger());
            const auto caratt = static_cast<std::int32_t>(campo("Caratt").AsInteger());
            if (caratt == carattValore) {
                anello(CodValore, caratt);
                continue;
            }
            const Variant ulteriore = campo("UlterioreSec");
            std::int32_t ult = -1;
            if (!ulteriore.IsNull() && ulteriore.AsInteger() != caratt)
                ult = static_cast<std::int32_t>(ulteriore.AsInteger());
            else if (!ulteriore.IsNull())
                anello(valore, caratt);  // it would only come back to itself: it does not go down
            // A value with several further characteristics comes once per characteristic: one tab is enough.
            if (auto it = perValore.find(valore); it != perValore.end()) {
                if (sotto[it->second].ulteriore < 1) sotto[it->second].ulteriore = ult;
                continue;
            }
            SottoValore sv;
            sv.caratt = caratt;
            sv.valore = valore;
            sv.descrizione = campo("Descrizione").AsString();
            for (int n = 1; n <= MaxLingue; ++n) sv.traduzioni[n] = campo("Descr" + IntToAnsi(n)).AsString();
            if (L > 0) sv.descrizioneLingua = sv.traduzioni[L];
            sv.ulteriore = ult;
            perValore.emplace(valore, sotto.size());
            sotto.push_back(std::move(sv));
        }
    }

    // A tab that gets no sub-tab is shown with its own codes: order them.
    auto ordinaPadre = [&] {
        if (!pSecPadre)
            OrdinaPri(*pPri);
        else if (pSecPadre->m_ListaCodici.Count() > 0)
            pSecPadre->Ordina(pPri->ValPri(), pSecPadre->ValSec(), ListaId);
    };
    const std::int32_t carSec = sotto.empty() ? 0 : sotto.front().caratt;
    if (sotto.empty()) {
        ordinaPadre();
    } else {
        // The codes of every value of carSec also linked to the primary value, grouped by value.
        const std::string testo2 = "select llower.CodValori, llower.Codice from ((" + P + "legami llower " +
                                   " inner " + " join " + P + "legami lpri on (llower.Codice=lpri.Codice))" +
                                   " inner join " + P + "valori v on v.Codice = llower.CodValori) " +
                                   " where llower.CodCaratt = " + IntToAnsi(carSec) +
                                   " and lpri.CodValori = " + IntToAnsi(pPri->ValPri()) +
                                   " order by v.Ordine, v.Codice  " + " , llower.Codice";
        const TCodiciPerValore& codiciPerValore = CodiciDelLivello(dm, testo2);

        int fatte = 0;
        for (const SottoValore& sv : sotto) {
            if (SulPercorso(ListaId, sv.valore)) continue;  // a loop back to a tab above
            ++glb_idP;
            TVistiSec* sec =
                pSecPadre ? pSecPadre->InsSec(sv.caratt, sv.valore, glb_idP, sv.descrizione, sv.descrizioneLingua,
                                              sv.traduzioni)
                          : pPri->InsSec(sv.caratt, sv.valore, glb_idP, sv.descrizione, sv.descrizioneLingua,
                                         sv.traduzioni);
            ++fatte;
            TInsiemeCodici propri;
            if (auto it = codiciPerValore.find(sv.valore); it != codiciPerValore.end())
                for (const std::string& cod : it->second)
                    if (CodiciPadre.count(cod) && propri.insert(cod).second)
                        if (TCodMdl* cm = pPri->TrovaCodice(cod)) sec->AddCarvalNoCheck(cm);
            std::vector<std::int32_t> percorso = ListaId;
            percorso.push_back(sv.valore);
            const bool scende = sv.ulteriore > 0 && static_cast<int>(percorso.size()) < MaxValoriPercorso;
            if (scende)
                AggiungiSecondarieAlternativa(sv.valore, pPri, sec, glb_idP, dm, propri, percorso, Level + 1);
            else if (sec->m_ListaCodici.Count() > 0)
                sec->Ordina(pPri->ValPri(), sv.valore, percorso);
        }
        if (fatte == 0) ordinaPadre();
    }
    if (m_logtimecaricamento)
        LogHost(rientro + "} Listino.aggiungiSec fine " + IntToAnsi(Millisecondi(inizio)) + " ms Crt=" +
                IntToAnsi(carSec));
}

const TGestore::TCodiciPerValore& TGestore::CodiciDelLivello(TDMMain& dm, const std::string& testo) {
    if (auto it = m_CodiciLivello.find(testo); it != m_CodiciLivello.end()) return it->second;
    TCodiciPerValore codici;
    std::unique_ptr<TBraskQuery2> q = NuovaQuery(dm, testo);
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        codici[static_cast<std::int32_t>(q->GetFieldValue("CodValori").AsInteger())].push_back(
            q->GetFieldValue("Codice").AsString());
    return m_CodiciLivello.emplace(testo, std::move(codici)).first->second;
}

void TGestore::OrdinaPri(TVistiPri& pri) {
    TDMMain* dm = GetDMMain(pri.GetIdListino());
    if (!dm) return;
    const ChiaveOrdinamento k = ChiaveOrdineCodici({pri.ValPri()}, dm->GetVersioneTabelle());
    OrdinaCodici(pri.m_ListaCodici, *dm,
                 "select Codice, Ordine from " + dm->GetDBAux() + "OrdineCodici oc where " +
                     CondizioneOrdineCodici(k, "oc") + " order by Ordine ");
}

void TVistiSec::Ordina(std::int32_t ValPri, std::int32_t ValSec, const std::vector<std::int32_t>& ListaId) {
    TDMMain* dm = m_Gestore->GetDMMain(m_Padre->GetIdListino());
    if (!dm) return;
    // The path down to this tab; a caller without one names the primary value and this tab's own.
    std::vector<std::int32_t> percorso = ListaId;
    if (percorso.size() < 2) percorso = {ValPri, ValSec};
    const ChiaveOrdinamento k = ChiaveOrdineCodici(percorso, dm->GetVersioneTabelle());
    OrdinaCodici(m_ListaCodici, *dm,
                 "select Codice, Ordine from " + dm->GetDBAux() + "OrdineCodici oc where " +
                     CondizioneOrdineCodici(k, "oc") + " order by Ordine ");
}

// ---- Web lists ---------------------------------------------------------------------------

void TGestore::ripristina_da_web(int id, std::int32_t& glb_idP, TDMMain& DM) {
    LogHost("{ TGestore.ripristina_da_tab_new");
    const auto inizio = Orologio::now();
    const std::string testo = GetTreeWeb(DM.GetDatiWeb(), [&DM] {
        DM.m_lingue.Update(DM.GetVersioneTabelle(), nullptr, true);
        DM.m_lingue.SettaLinguaDaPelmor();
        return DM.GetIdLingua();
    });
    CaricaAlberoWeb(testo, id, glb_idP, DM);
    LogHost("}// TGestore.ripristina_da_tab_new " + TempoSsZzz(inizio));
}

void TGestore::CaricaAlberoWeb(const std::string& testo, int id, std::int32_t& glb_idP, const TDMMain& DM) {
    if (Trim(testo).empty()) {
        LogHost("Listino web " + IntToAnsi(id) + ": albero vuoto");
        return;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result esito = doc.load_buffer(testo.data(), testo.size(), pugi::parse_default,
                                                         pugi::encoding_utf8);
    if (!esito)
        throw std::runtime_error("Albero del listino web non valido: " + std::string(esito.description()) +
                                 " (posizione " + IntToAnsi(esito.offset) + ")");
    // The root is the first element: a declaration or comment before it is no tab.
    const pugi::xml_node radice = doc.document_element();

    TVistiPri* pPri = nullptr;
    TVistiSec* nessuna = nullptr;
    std::int32_t carPrec = -1, valPrec = -1;
    pugi::xml_node precedente;  // the last "Linguetta": its sub-tabs are built when its tab closes
    for (const pugi::xml_node& node : radice.children()) {
        if (!NomeIs(node, "Linguetta")) continue;
        const std::int32_t car = AttributoIntero(node, "CodCar"), val = AttributoIntero(node, "CodVal");
        if (car != carPrec || val != valPrec) {
            if (pPri) AggiungiLinguettaWeb(*this, precedente, *pPri, nullptr, glb_idP, {pPri->ValPri()});
            ++glb_idP;
            TrovaOInserisciPri(car, val, -1, -1, glb_idP, -1, Attributo(node, "Descrizione"), "", "", "", pPri,
                               nessuna, id, TTraduzioni{}, DM.m_IsOgivos);
            carPrec = car;
            valPrec = val;
        }
        CodiciWeb(*pPri, nullptr, node);
        precedente = node;
    }
    if (pPri) AggiungiLinguettaWeb(*this, precedente, *pPri, nullptr, glb_idP, {pPri->ValPri()});
}

}  // namespace sorvi
