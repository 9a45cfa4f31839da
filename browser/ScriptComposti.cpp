/*
 * Writes composed codes' script files and the preconfigured-part (pcf) file. getCompostoDB takes a
 * code's script either from a web list's downloaded file or from the list's stored lines, names it
 * with ImpostaNomeScript and writes it back as 8-bit lines ending in "\r\n". ScriviPcf copies a
 * model file's head, then writes one "Posiziona" block per element (the first fixed element and
 * what hangs from it, then the ordered elements, then the other fixed ones), numbering each
 * through its pcf_nome variable so that anchoring texts can refer to it. It then offers the sizes
 * to a callback and writes the notable points. The size dialog given to ImpostaMostraIngombro
 * lives in a function-local static that MostraIngombroInstallato calls.
 */
#include "browser/ScriptComposti.h"
#include "platform/FileEsterno.h"
#include "platform/Testo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "browser/IngombsLogica.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "platform/CodePage.h"

namespace sorvi {

namespace {

namespace fs = std::filesystem;

// Levels of elements followed below a top-level one, itself included.
constexpr std::size_t ProfonditaMassima = 10;

// substr clamps to s's length, so a string shorter than the prefix simply compares unequal.
bool IniziaCon(std::string_view s, std::string_view prefisso) { return s.substr(0, prefisso.size()) == prefisso; }

// One line of an 8-bit file.
void ScriviRiga(std::ostream& file, const std::string& riga) { file << Utf8ToAnsi(riga) << "\r\n"; }

// A number as the pcf file writes it: "%f" with ".", at 32-bit precision.
std::string Num(double v) {
    // The value is rounded to float before "%f", e.g. 1234.56789 becomes 1234.56787109375 and is
    // written "1234.567871".
    return FormatConSeparatore("%f", {static_cast<double>(static_cast<float>(v))}, '.');
}

// Engine texts are 8-bit; a null pointer gives an empty string.
std::string TestoDaMotore(const char* t) { return t ? AnsiToUtf8(t) : std::string(); }

std::string RigaSetName(const std::string& codice) { return "SET_NAME \"" + codice + "\""; }

// A numeric variable of the element's list v.
bool NumeroVariabile(const Struttura* s, const std::string& nome, double& valore) {
    ValoreHost v;
    // Only a double counts: a string or point of that name answers false and leaves valore
    // untouched.
    if (!ValoreVariabile(s->V(), nome, v)) return false;
    const double* n = std::get_if<double>(&v);
    if (!n) return false;
    valore = *n;
    return true;
}

// The first numeric variable among nomi, else 0.
float PrimoNumero(const Struttura* s, std::initializer_list<const char*> nomi) {
    // Names are tried in order, e.g. {"X_pcfR", "X"} prefers a numeric X_pcfR and falls back to X;
    // when neither is numeric the answer is 0.
    for (const char* nome : nomi) {
        double v = 0;
        if (NumeroVariabile(s, nome, v)) return static_cast<float>(v);
    }
    return 0;
}

// A variable's value as the "@var = value" lines write it.
std::string ValoreInRiga(const ValoreHost& v) {
    // Numbers go through Num, strings are quoted and points become "[x,y,z]"; any other kind gives
    // an empty text.
    if (const double* n = std::get_if<double>(&v)) return Num(*n);
    if (const std::string* t = std::get_if<std::string>(&v)) return "\"" + *t + "\"";
    if (const xyz* p = std::get_if<xyz>(&v)) return "[" + Num(p->x) + "," + Num(p->y) + "," + Num(p->z) + "]";
    return {};
}

// The name of entry n (from 1) of the collection's connection list; empty when none.
std::string NomeCnt(std::int32_t n) {
    const std::vector<VoceCnt*> voci = VociLista<VoceCnt>(ElencoCnt());
    // n counts from 1; 0, a negative n, one past the end or a null entry give an empty name.
    if (n < 1 || static_cast<std::size_t>(n) > voci.size() || !voci[n - 1]) return {};
    return AnsiToUtf8(voci[n - 1]->Nome());
}

// The number written on a linked element ("pcf_nome"); false without one.
bool NumeroPcf(const Struttura* s, std::int32_t& numero) {
    double v = 0;
    if (!s || !NumeroVariabile(s, "pcf_nome", v)) return false;
    // The stored double is truncated toward zero, e.g. 3.9 gives 3.
    numero = static_cast<std::int32_t>(v);
    return true;
}

std::string DescrizioneCollega(const COLLEGA* l, const std::string& segno) {
    const RIF_COLLEGA* sx = l->Sx();
    const RIF_COLLEGA* dx = l->Dx();
    std::int32_t nSx = 0;
    std::int32_t nDx = 0;
    // Either side lacking a numeric pcf_nome (or a referenced element) gives an empty quoted
    // string.
    if (!NumeroPcf(sx->SRef(), nSx) || !NumeroPcf(dx->SRef(), nDx)) return "\"\"";
    const std::int32_t mSx = sx->Modo();
    const std::int32_t mDx = dx->Modo();
    // Trace: left number 4 in mode 0 and right number 7 in mode 2 with variable "h" give
    // "\"3;4;7;0;2;;h\"". Only sides in mode 0 or 2 write their number, and only sides in mode 2
    // write their variable name.
    std::string t = "\"" + segno + "3;";
    if (mSx == 0 || mSx == 2) t += IntToAnsi(nSx) + ";";
    if (mDx == 0 || mDx == 2) t += IntToAnsi(nDx) + ";";
    t += IntToAnsi(mSx) + ";" + IntToAnsi(mDx) + ";";
    if (mSx == 2) t += TestoDaMotore(sx->VarNome());
    t += ";";
    if (mDx == 2) t += TestoDaMotore(dx->VarNome());
    return t + "\"";
}

// The anchoring text after "@pcf_str = ".
std::string DescrizioneAncora(Struttura* elemento, std::int32_t padre) {
    const Anello* a = elemento->Ancora();
    if (!a) return {};
    // A leading "-" marks the element that is the engine's current element.
    const std::string segno = elemento == ElementoCorrente() ? "-" : "";
    // A fixed anchor gives "1", a connected one "2;parent;name", and a linked one is described by
    // DescrizioneCollega; any other kind gives an empty quoted string.
    switch (a->TType()) {
        case AnelloFisso: return "\"" + segno + "1\"";
        case AnelloConnesso: {
            std::string nome;
            // A positive index names an entry of the collection's connection list; otherwise the
            // connection's two describing texts are joined with ", ".
            if (a->CntIdx() > 0) {
                nome = NomeCnt(a->CntIdx());
            } else {
                auto [t1, t2] = DescriviConnessione(a);
                nome = t1 + ", " + t2;
            }
            return "\"" + segno + "2;" + IntToAnsi(padre) + ";" + nome + "\"";
        }
        case AnelloCollegato: return DescrizioneCollega(a->Collega(), segno);
        default: return "\"\"";
    }
}

std::string NomeElemento(const Struttura* s) {
    ValoreHost v;
    // A string cmp_name wins; otherwise the engine element's name is used, and with neither the
    // name is empty.
    if (ValoreVariabile(s->V(), "cmp_name", v))
        if (const std::string* t = std::get_if<std::string>(&v)) return *t;
    const Elemento* e = s->E();
    return e ? TestoDaMotore(e->Nome()) : std::string();
}

// numero is shared across the whole file, so each block takes the next number; padre is the number
// of the enclosing block, or -1 at top level.
void ScriviBlocco(std::ostream& file, Struttura* elemento, std::int32_t padre, std::int32_t& numero,
                  MisurePcf& misure, std::string& larghezze, const std::vector<std::string>& sezione1,
                  std::vector<Struttura*>& percorso) {
    // The number is stored on the element before anything else, so that linked elements written
    // later can name it in their anchoring text.
    ImpostaVariabileElemento(elemento, "pcf_nome", numero);
    ScriviRiga(file, "   Posiziona \"" + NomeElemento(elemento) + "\" el" + IntToAnsi(numero));
    ScriviRiga(file, "   {");

    ValoreHost base;
    if (ValoreVariabile(elemento->V(), "base_0", base))
        if (const xyz* p = std::get_if<xyz>(&base)) {
            ScriviRiga(file, "      @base_0.x = base_0.x + " + Num(p->x));
            ScriviRiga(file, "      @base_0.y = base_0.y + " + Num(p->y));
            ScriviRiga(file, "      @base_0.z = base_0.z + " + Num(p->z));
        }
    double angolo = 0;
    // An angle within ±0.5 counts as none and writes no line.
    if (NumeroVariabile(elemento, "angolo", angolo) && std::fabs(angolo) > 0.5)
        ScriviRiga(file, "      @ang_y = " + Num(angolo));

    // Widths add up along x and are joined in larghezze, e.g. widths 60 and 40 give x 100 and
    // "60.000000+40.000000"; heights and depths keep the largest.
    const float w = PrimoNumero(elemento, {"X_pcfR", "X"});
    ScriviRiga(file, "      @X_pcfW = " + Num(w));
    misure.x += w;
    larghezze += (larghezze.empty() ? "" : "+") + Num(w);
    const float h = PrimoNumero(elemento, {"Y_pcfR", "Y"});
    ScriviRiga(file, "      @Y_pcfW = " + Num(h));
    misure.y = std::max(misure.y, h);
    const float d = PrimoNumero(elemento, {"Z_pcfR", "Z"});
    ScriviRiga(file, "      @Z_pcfW = " + Num(d));
    misure.z = std::max(misure.z, d);

    ScriviRiga(file, "      @pcf_str = " + DescrizioneAncora(elemento, padre));
    for (const VariabileHost* v : VociLista<VariabileHost>(elemento->Modificate()))
        if (v) ScriviRiga(file, "      @" + TestoDaMotore(v->Nome()) + " = " + ValoreInRiga(LeggiVariabileHost(v)));
    for (const std::string& riga : sezione1) ScriviRiga(file, riga);
    ScriviRigheRelative(file, elemento);
    ScriviRiga(file, "   }");

    // questo is this block's own number, passed as padre to its children; numero has already moved
    // past it.
    const std::int32_t questo = numero++;
    const Anello* a = elemento->Ancora();
    // Children of a linked element are not followed.
    if (a && a->TType() == AnelloCollegato) return;
    // percorso holds the ancestors, so an element at level 10 still writes its block but none of
    // its children: at most ten levels are written.
    if (percorso.size() + 1 >= ProfonditaMassima) return;
    percorso.push_back(elemento);
    ListaHost figli = ElencoFigli(elemento);
    // A child already on the path is skipped, so a cycle cannot recurse forever.
    for (Struttura* figlio : VociLista<Struttura>(figli.Primo()))
        if (figlio && std::find(percorso.begin(), percorso.end(), figlio) == percorso.end())
            ScriviBlocco(file, figlio, questo, numero, misure, larghezze, sezione1, percorso);
    percorso.pop_back();
}

bool Fisso(const Struttura* s) {
    // A null element counts as not fixed.
    const Anello* a = s ? s->Ancora() : nullptr;
    return a && a->TType() == AnelloFisso;
}

// The menu table named tabella (first 12 bytes), or nil.
const MenuTabella* TabellaMenu(const std::string& tabella) {
    // Names are compared in the engine's 8-bit encoding, and the first match wins.
    const std::string nome = Utf8ToAnsi(tabella);
    for (const MenuTabella* t : VociLista<MenuTabella>(ElencoMenu()))
        if (t && t->Nome() == nome) return t;
    return nullptr;
}

void ControllaScrittura(std::ostream& file, const std::string& nome) {
    // Checks the stream's state after the writes, so any earlier failed write throws with the
    // file's name.
    if (!file) throw std::runtime_error("Impossibile scrivere il file \"" + nome + "\"");
}

// Logs the closing line of getCompostoDB however it ends.
struct LogChiusura {
    // The destructor runs on a normal return and on an exception alike, so every logged opening
    // line gets its closing one.
    ~LogChiusura() { LogHost("}// getCompostoDB"); }
};

}  // namespace

namespace {

// The size dialog the plug-in installed; empty before.
MostraIngombro& IngombroInstallato() {
    // Made on first use; empty until ImpostaMostraIngombro sets it.
    static MostraIngombro m;
    return m;
}

}  // namespace

void ImpostaMostraIngombro(MostraIngombro mostra) { IngombroInstallato() = std::move(mostra); }

void MostraIngombroInstallato(TIngombLogica& logica) {
    // Without an installed dialog, only a log line is written and logica keeps its values.
    if (const MostraIngombro& m = IngombroInstallato())
        m(logica);
    else
        LogHost("Ingombro: nessuna finestra");
}

// ---- Bodies and script files ---------------------------------------------------

void ImpostaNomeScript(std::vector<std::string>& righe, const std::string& codice, bool generico,
                       const std::string& listino, bool escludiSist) {
    // With escludiSist the lines are left as they are.
    if (escludiSist) return;
    // Lines are trimmed and upper-cased before testing. An ASK line met before any SET_NAME stops
    // the whole function. The first SET_NAME is replaced with the code's name, and for a generic
    // code "SET_STATO Generico" goes right before it.
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const std::string t = Maiuscolo(std::string(Rifila(righe[i])));
        if (IniziaCon(t, "ASK")) return;
        if (IniziaCon(t, "SET_NAME")) {
            righe[i] = RigaSetName(codice);
            if (generico) righe.insert(righe.begin() + static_cast<std::ptrdiff_t>(i), "SET_STATO Generico");
            return;
        }
    }
    // With neither ASK nor SET_NAME, the new lines go before the first line containing "COMPONENDO
    // 0" in any case; with no such line nothing changes.
    auto it = std::find_if(righe.begin(), righe.end(), [](const std::string& r) {
        return Maiuscolo(r).find("COMPONENDO 0") != std::string::npos;
    });
    if (it == righe.end()) return;
    std::vector<std::string> nuove;
    if (generico) nuove.emplace_back("SET_STATO Generico");
    // The description goes to the host: never with a password in it.
    nuove.push_back("VAR_SET cmp_listino=\"" + MascheraPassword(listino) + "\"");
    nuove.push_back(RigaSetName(codice));
    righe.insert(it, nuove.begin(), nuove.end());
}

void ScriptCreazioneDaListino(std::vector<std::string>& righe, const std::string& /*codice*/,
                              const std::string& nomeNonGraficato) {
    // Its "SET_NAME 'TTT'" line is the one ImpostaNomeScript replaces when no ASK or earlier
    // SET_NAME precedes it.
    righe.insert(righe.end(), {"// creazione da Listino", "PATH 1", "PUSH", "COMPONENDO 1",
                               "ELEMENTO " + nomeNonGraficato, "STRUTTURA", "Set_s \\0", "SET_NAME 'TTT' ",
                               "COMPONENDO 0", "POP"});
}

std::vector<std::string> LeggiRighe8bit(const std::string& file) {
    // The file is read up to LimiteFileEsterno, split into lines, and each line is converted from
    // 8-bit to UTF-8.
    std::vector<std::string> righe = DividiRighe(LeggiFileEsterno(file, LimiteFileEsterno));
    for (std::string& r : righe) r = AnsiToUtf8(r);
    return righe;
}

void SalvaRighe8bit(const std::string& file, const std::vector<std::string>& righe) {
    // Binary mode keeps the "\r\n" written by ScriviRiga from being translated.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Impossibile creare il file \"" + file + "\"");
    for (const std::string& riga : righe) {
        // A line may still hold the breaks of the text it came from.
        const std::vector<std::string> parti = DividiRighe(riga);
        // When a line splits into no parts, one empty line is still written so the line isn't
        // lost; e.g. {"a", "", "b\nc"} is written as four lines.
        if (parti.empty()) ScriviRiga(out, {});
        for (const std::string& p : parti) ScriviRiga(out, p);
    }
    // Flushing before the check makes buffered write failures visible to ControllaScrittura.
    out.flush();
    ControllaScrittura(out, file);
}

std::int32_t getCompostoDB(const std::string& codice, const std::string& file, const CorpoListino* dm,
                           const StatoScript& stato) {
    // Answers 0 when nothing is written from the list's lines (script not created, empty code, no
    // list, a web list, nothing read), and -1 when the file was rewritten from them.
    if (!stato.creato || codice.empty() || !dm) return 0;
    LogHost("{ getCompostoDB " + codice + "  " + file);
    LogChiusura chiusura;
    if (dm->web) {
        // An empty fileWeb or a failed download leaves the file as it is. A downloaded file is
        // renamed in place with "WEB" as its list, and the answer is still 0.
        if (dm->fileWeb && dm->fileWeb(codice, file)) {
            std::vector<std::string> righe = LeggiRighe8bit(file);
            ImpostaNomeScript(righe, codice, false, "WEB", stato.escludiSist);
            SalvaRighe8bit(file, righe);
        }
        return 0;
    }
    std::vector<std::string> righe;
    bool generico = false;
    const int letto = dm->leggiBlob ? dm->leggiBlob(codice, righe, generico) : 0;
    // An answer of 1 from leggiBlob appends the creation-from-list block to whatever was read.
    if (letto == 1) ScriptCreazioneDaListino(righe, codice, stato.nomeNonGraficato);
    if (righe.empty()) return 0;
    std::error_code ec;
    // A removal error, such as a file that doesn't exist, is swallowed by ec.
    fs::remove(file, ec);
    ImpostaNomeScript(righe, codice, generico, dm->desDBListino, stato.escludiSist);
    SalvaRighe8bit(file, righe);
    return -1;
}

CorpoListino CorpoDaDMMain(TDMMain& dm) {
    CorpoListino c;
    c.web = dm.GetTipoListino() == TL_WEB;
    // Both lambdas hold dm by reference, so the returned CorpoListino must not outlive dm.
    c.fileWeb = [&dm](const std::string& codice, const std::string& file) {
        return GetFileWeb(TipoFileWeb::Composto, dm.GetDatiWeb(), codice, file);
    };
    c.leggiBlob = [&dm](const std::string& codice, std::vector<std::string>& righe, bool& generico) {
        return dm.LeggiBlobNew(codice, righe, generico);
    };
    // Web lists carry no description.
    c.desDBListino = c.web ? std::string() : dm.DesDBListino();
    return c;
}

std::int32_t getCompostoDB(const std::string& codice, const std::string& file, TDMMain* dm,
                           const StatoScript& stato) {
    // The checks come before CorpoDaDMMain so that a null dm is never dereferenced.
    if (!stato.creato || codice.empty() || !dm) return 0;
    const CorpoListino c = CorpoDaDMMain(*dm);
    return getCompostoDB(codice, file, &c, stato);
}

// ---- Preconfigured parts ---------------------------------------------------------

bool UnSoloTopLevel() {
    int n = 0;
    // Null entries are skipped; the answer is true only for exactly one top-level element.
    for (const Struttura* s : VociLista<Struttura>(ElencoElementi()))
        if (s && s->TopLevel()) ++n;
    return n == 1;
}

bool ValoreVariabile(const Link* lista, const std::string& nome, ValoreHost& valore) {
    // Names are compared in 8-bit encoding; unnamed entries are skipped and the first match wins.
    const std::string cercato = Utf8ToAnsi(nome);
    for (const VariabileHost* v : VociLista<VariabileHost>(lista)) {
        if (!v || !v->Nome() || cercato != v->Nome()) continue;
        valore = LeggiVariabileHost(v);
        return true;
    }
    return false;
}

void ScriviRigheRelative(std::ostream& file, Struttura* elemento) {
    for (const std::string& riga : RigheRelative(elemento)) ScriviRiga(file, riga);
}

void ScriviElementoPcf(std::ostream& file, Struttura* elemento, std::int32_t padre, std::int32_t& numero,
                       MisurePcf& misure, std::string& larghezze, const std::vector<std::string>& sezione1) {
    if (!elemento) return;
    // The path starts empty for each top-level call, so the cycle check and the depth limit
    // restart at every top element.
    std::vector<Struttura*> percorso;
    ScriviBlocco(file, elemento, padre, numero, misure, larghezze, sezione1, percorso);
}

bool LeggiSezioniPcf(const std::string& fileModello, std::ostream& file, std::vector<std::string>& pcf1,
                     std::vector<std::string>& pcf2) {
    std::error_code ec;
    // A missing model, or a directory, answers false with nothing written.
    if (!fs::exists(fileModello, ec) || fs::is_directory(fileModello, ec)) return false;
    const std::vector<std::string> righe = LeggiRighe8bit(fileModello);
    std::size_t i = 0;
    // Lines before "//Preconfigurati" are copied to file. Without that marker the whole model is
    // copied and nothing is collected, because ++i then starts past the end.
    for (; i < righe.size() && !IniziaCon(righe[i], "//Preconfigurati"); ++i) ScriviRiga(file, righe[i]);
    int sezione = 0;
    for (++i; i < righe.size(); ++i) {
        const std::string& r = righe[i];
        if (IniziaCon(r, "//Pcf1")) {
            sezione = 1;
        } else if (IniziaCon(r, "//Pcf2")) {
            sezione = 2;
        } else if (sezione == 1) {
            pcf1.push_back(r);
        } else if (sezione == 2 && r.find("_pcf") != std::string::npos) {
            pcf2.push_back(r);
        }
    }
    return true;
}

void AggiornaRighePcf2(std::vector<std::string>& pcf2, const std::string& x, const std::string& y,
                       const std::string& z) {
    const std::pair<const char*, const std::string*> assi[] = {{"X_pcf", &x}, {"Y_pcf", &y}, {"Z_pcf", &z}};
    for (std::string& riga : pcf2)
        for (const auto& [chiave, valore] : assi) {
            const std::size_t p = riga.find(chiave);
            // The line is cut at the key's first occurrence and the value takes its place,
            // dropping the rest, e.g. "w = X_pcf * 2" with x "100" becomes "w = 100". Y and Z are
            // then tried on the changed line.
            if (p != std::string::npos) riga = riga.substr(0, p) + *valore;
        }
}

bool RealeANominale(const std::string& tabella, float valore, std::string& testo) {
    const MenuTabella* t = TabellaMenu(tabella);
    if (!t) return false;
    for (const VoceMenu* v : VociLista<VoceMenu>(t->Voci()))
        if (v && std::fabs(static_cast<double>(v->Valore()) - static_cast<double>(valore)) < 0.1) {
            testo = TestoDaMotore(v->Testo());
            return true;
        }
    return false;
}

bool NominaleAReale(const std::string& tabella, const std::string& testo, float& valore) {
    const MenuTabella* t = TabellaMenu(tabella);
    if (!t) return false;
    const std::string cercato = Utf8ToAnsi(testo);
    // The text must match exactly, compared in 8-bit encoding.
    for (const VoceMenu* v : VociLista<VoceMenu>(t->Voci()))
        if (v && v->Testo() && cercato == v->Testo()) {
            valore = v->Valore();
            return true;
        }
    return false;
}

bool ScriviPcf(const std::string& nome, const std::string& fileModello, const std::string& fileOut,
               std::vector<std::string>& pcf2, const MostraIngombro& mostra) {
    std::error_code ec;
    // Both false answers come before the output file is created; once it exists, write failures
    // throw instead.
    if (!fs::exists(fileModello, ec) || fs::is_directory(fileModello, ec)) return false;
    const std::vector<Struttura*> elementi = VociLista<Struttura>(ElencoElementi());
    if (elementi.empty()) return false;

    SeparatoreDecimaleTemporaneo punto('.');
    std::ofstream file(fileOut, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("Impossibile creare il file \"" + fileOut + "\"");
    ScriviRiga(file, "Elemento \"" + nome + "\"");
    ScriviRiga(file, "{");
    std::vector<std::string> sezione1;
    // The answer is ignored: the header is already written, and the file goes on whether or not
    // the model was read.
    LeggiSezioniPcf(fileModello, file, sezione1, pcf2);

    std::int32_t numero = 0;
    MisurePcf misure;
    std::string larghezze;
    // The first fixed element in collection order is the only one whose sizes go into misure.
    const auto primo = std::find_if(elementi.begin(), elementi.end(), Fisso);
    if (primo != elementi.end()) ScriviElementoPcf(file, *primo, -1, numero, misure, larghezze, sezione1);
    // Only the first fixed element and what hangs from it make the overall size.
    MisurePcf altreMisure;
    std::string altreLarghezze;
    {
        ListaHost ordinati = ElencoOrdinato();
        // Elements of the ordered list are written with throwaway sizes, continuing the shared
        // numbering.
        for (Struttura* s : VociLista<Struttura>(ordinati.Primo()))
            ScriviElementoPcf(file, s, -1, numero, altreMisure, altreLarghezze, sezione1);
    }
    // The remaining fixed elements, after the first one, also go into the throwaway sizes.
    if (primo != elementi.end())
        for (auto it = std::next(primo); it != elementi.end(); ++it)
            if (Fisso(*it)) ScriviElementoPcf(file, *it, -1, numero, altreMisure, altreLarghezze, sezione1);

    ScriviRiga(file, "   PuntiNotevoli");
    ScriviRiga(file, "   {");
    TIngombLogica ingombro;
    ingombro.X = Formatta("%f", {static_cast<double>(misure.x)});
    ingombro.Y = Formatta("%f", {static_cast<double>(misure.y)});
    ingombro.Z = Formatta("%f", {static_cast<double>(misure.z)});
    ingombro.XN = larghezze;
    // mostra may edit X, Y, Z and the XN, YN and ZN texts before they are written; YN and ZN start
    // as TIngombLogica leaves them.
    if (mostra) mostra(ingombro);
    ScriviRiga(file, "       X = " + ingombro.X);
    ScriviRiga(file, "       Y = " + ingombro.Y);
    ScriviRiga(file, "       Z = " + ingombro.Z);
    // pcf2 is updated in the caller's vector; it is not written to this file.
    AggiornaRighePcf2(pcf2, ingombro.XN, ingombro.YN, ingombro.ZN);
    ScriviRiga(file, "       base_0 = [0, 0, 0]    alto_0 = [0, Y, 0]");
    ScriviRiga(file, "       base_1 = [0, 0, Z]    alto_1 = [0, Y, Z]");
    ScriviRiga(file, "       base_2 = [X, 0, Z]    alto_2 = [X, Y, Z]");
    ScriviRiga(file, "       base_3 = [X, 0, 0]    alto_3 = [X, Y, 0]");
    ScriviRiga(file, "   }");
    ScriviRiga(file, "}");
    file.close();
    // The check comes after close, so a failure to flush on closing still throws.
    ControllaScrittura(file, fileOut);
    return true;
}

}  // namespace sorvi
