// The tab manager of a container: the open price lists, the tree of tabs
// ("linguette") built from them and the codes those tabs list.
//
// The values of a list's primary characteristic are the primary tabs
// (TVistiPri); a value may carry further characteristics whose values nest
// below it as sub-tabs (TVistiSec) to any depth; each tab lists codes
// (TCodMdl). A primary tab owns its codes; its sub-tabs refer to them, so an
// update of a code reaches every tab that lists it.
//
// Every tab of the tree has an id unique within the manager, given by the
// loading in depth-first pre-order across the lists; the host names tabs by
// these ids or by value-code paths ("12\40\41"). Ids 100000..199999 name the
// temporary user tabs and 200000..299999 the favourites (UPreferiti.h).
//
// Texts are UTF-8. Everything runs on the host's user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "browser/IndiceTesti.h"
#include "browser/TestiCodice.h"
#include "browser/TipoLin.h"
#include "sorvi/ComBase.h"
#include "foundation/ULingueMot.h"
#include "foundation/Variant.h"
#include "platform/Libreria.h"

namespace sorvi {

class TDMMain;
class TGestore;
class TLinguetteTemporanee;
class TSorviCodici;
class TSorviContainer;
class TSorviFiltri;
class TVistiPri;
class TVistiSec;

// ---- Kinds of folders and user-tab collections ----------------------------------

// Where a user-tab collection's folders go: before the tree's first folder or after its last.
enum TPosLinguette { plInizio, plFine };

// Folder ids of the user tabs: the collection's offset plus the tab's number.
constexpr std::int32_t DeltaLinguetteTemporanee = 100000;
constexpr std::int32_t DeltaLinguettePreferiti = 200000;

// What a folder id names: a tab of the tree (numero = the id itself), or user
// tab numero of the temporary tabs or of the favourites.
struct IdLinguettaDecodificato {
    TTipoLin tipo = LIN_NORMALE;
    std::int32_t numero = 0;
};
// 100000..199999: temporary tab id - 100000; 200000..299999: favourite
// id - 200000; every other id: a tab of the tree.
IdLinguettaDecodificato DecodificaIdLinguetta(std::int32_t id);

// ---- Codes ------------------------------------------------------------------------

// The five user fields User1..User5 of a code, by position 1..5.
struct TUser {
    static constexpr int Numero = 5;
    std::array<std::string, Numero> testi;

    // The field at position pos; throws std::out_of_range outside 1..5.
    std::string& operator[](int pos) { return testi.at(Indice(pos)); }
    const std::string& operator[](int pos) const { return testi.at(Indice(pos)); }
    bool operator==(const TUser&) const = default;

private:
    static std::size_t Indice(int pos) { return pos >= 1 ? static_cast<std::size_t>(pos - 1) : std::size_t{Numero}; }
};

// One code (a compound) as the tabs list it. Its texts other than the code
// and the filter are packed (TestiCodice): they are read as views, valid
// until that code's next change, and changed through the Set functions.
struct TCodMdl {
    std::string cod;     // the code
    std::string filtro;  // filter text: model part, then "(X...)" groups
    std::int32_t m_IdListino = 0;  // its list's id; -1 for the placeholder of a code found nowhere
    std::int32_t m_IdOrdine = 0;   // sort key of the ordering
    bool ha_foto = false;
    bool ha_scheda = false;
    bool m_Visible = true;  // false while a characteristic filter hides it
    bool m_isgenerico = false;
    bool m_isogivo = false;  // belongs to a list of the object product

    // The description shown (in the list's language when it has one).
    std::string_view Descr() const { return m_Testi.Leggi(TestiCodice::Descr); }
    void SetDescr(std::string_view testo);
    // The untranslated description.
    std::string_view DescrizioneOri() const { return m_OriComeDescr ? Descr() : m_Testi.Leggi(TestiCodice::DescrOri); }
    void SetDescrizioneOri(std::string_view testo);
    // Column FiltroP4.
    std::string_view FiltroAux() const { return m_Testi.Leggi(TestiCodice::FiltroAux); }
    void SetFiltroAux(std::string_view testo) { m_Testi.Scrivi(TestiCodice::FiltroAux, testo); }
    // User field pos (1..5); std::out_of_range outside.
    std::string_view User(int pos) const { return m_Testi.Leggi(PosUser(pos)); }
    void SetUser(int pos, std::string_view testo) { m_Testi.Scrivi(PosUser(pos), testo); }
    TUser Users() const;
    void SetUsers(const TUser& user);
    // CodiceBase(cod): the code as the user sees it.
    std::string_view Codview() const { return m_CodviewComeCod ? std::string_view(cod) : m_Testi.Leggi(TestiCodice::Codview); }
    void SetCodview(std::string_view testo);
    // Action letters.
    std::string_view Azioni() const { return m_Testi.Leggi(TestiCodice::Azioni); }
    void SetAzioni(std::string_view testo) { m_Testi.Scrivi(TestiCodice::Azioni, testo); }
    // Translation pos (1..10); empty outside.
    std::string_view Traduzione(int pos) const;
    // std::out_of_range for pos outside 1..10.
    void SetTraduzione(int pos, std::string_view testo);
    TTraduzioni Traduzioni() const;
    void SetTraduzioni(const TTraduzioni& trad);
    // Display attribute code.
    std::string_view Attributo() const { return m_Testi.Leggi(TestiCodice::Attributo); }
    void SetAttributo(std::string_view testo) { m_Testi.Scrivi(TestiCodice::Attributo, testo); }
    // Extension of its picture.
    std::string_view TipoBitMap() const { return m_Testi.Leggi(TestiCodice::TipoBitMap); }
    void SetTipoBitMap(std::string_view testo) { m_Testi.Scrivi(TestiCodice::TipoBitMap, testo); }
    // "Name=value" per technical field present, in order.
    std::vector<std::string> CampiTecnici() const { return m_Testi.ListaCampi(); }
    void SetCampiTecnici(const std::vector<std::string>& campi);
    // Every packed text at once (valori as TestiCodice numbers them; its
    // Codview and DescrOri may equal cod and Descr, which then take no room).
    void ComponiTesti(TestiCodice::Valori valori);

    // The id of the code's list.
    std::int32_t GetIdListino() const { return m_IdListino; }
    // Adds "campo=text" when valore is not Null and its text is not empty.
    void AggCampoTecnicoString(const std::string& campo, const Variant& valore);
    // Adds "campo=number" when valore is not Null and its absolute value is
    // above 0.01; general format, 15 significant digits, the process's
    // decimal separator.
    void AggCampoTecnicoDouble(const std::string& campo, const Variant& valore);
    // The same two onto a technical-field list being made (TestiCodice::AggiungiALista).
    static void CampoTecnicoTesto(std::string& lista, std::string_view campo, std::string_view testo);
    static void CampoTecnicoNumero(std::string& lista, std::string_view campo, double numero);

private:
    static TestiCodice::Campo PosUser(int pos);

    TestiCodice m_Testi;
    bool m_OriComeDescr = false;    // the untranslated description is Descr()
    bool m_CodviewComeCod = false;  // the code as seen is cod itself
};

// An ordered list of codes. An owner list (IsPri) owns its codes and frees
// them when cleared or freed; any other list only refers to codes owned
// elsewhere, which must outlive it. A code's cod must not change while a
// list holds it (the list is indexed by code).
class TListaCodici {
public:
    explicit TListaCodici(bool IsPri) : m_IsPri(IsPri) {}
    TListaCodici(const TListaCodici&) = delete;
    TListaCodici& operator=(const TListaCodici&) = delete;

    bool IsPri() const { return m_IsPri; }
    // Appends a code this list takes over (owner lists only; std::logic_error
    // otherwise); answers it. No check for duplicates.
    TCodMdl* Aggiungi(std::unique_ptr<TCodMdl> cm);
    // Appends a reference to a code owned elsewhere (non-owner lists only;
    // std::logic_error otherwise). No check for duplicates.
    void Aggiungi(TCodMdl* cm);
    // Empties the list (an owner list frees its codes).
    void Clear();
    // Gives back the room kept for codes still to come (a filled list).
    void Compatta();

    int Count() const { return static_cast<int>(m_Codici.size()); }
    // The code at position i (from 0); nil out of range.
    TCodMdl* DammiElemento(int i) const;
    // The first code in list order whose cod equals cod exactly; nil when none.
    TCodMdl* TrovaPerCodice(const std::string& cod) const;
    // The codes in list order.
    const std::vector<TCodMdl*>& Codici() const { return m_Codici; }

    // Every code visible again.
    void VisTutti();
    // Every visible code stays visible only when lista holds its code
    // (compared without regard to ASCII case); hidden codes stay hidden.
    void NacondiNonPresenti(const std::vector<std::string>& lista);
    // Sorts by m_IdOrdine, ascending; codes with equal keys keep their order.
    void OrdinaPerIdOrdine();

    // Appends the JSON code block ("Codici": [ ... ]) of the tree dump.
    void ScriviListaCmpJson(std::vector<std::string>& lista) const;

private:
    // Indexes the code at position pos (its first copy in list order stays).
    void Indicizza(std::size_t pos) const;
    // The code text of a position, for the index.
    auto CodiceIn() const {
        return [this](IndiceTesti::Pos i) -> std::string_view { return m_Codici[i]->cod; };
    }

    bool m_IsPri;
    std::vector<TCodMdl*> m_Codici;
    std::vector<std::unique_ptr<TCodMdl>> m_Possedute;  // owner lists only
    // The position of the first code in list order per code; made on the
    // first look-up, kept by appends, dropped by a reordering.
    mutable IndiceTesti m_Indice;
};

// ---- Filters --------------------------------------------------------------------

// One characteristic filter applied to a tab: characteristic and value codes
// and their descriptions as they were given.
struct TCoppia {
    std::int32_t c = 0;
    std::int32_t v = 0;
    std::string desC;
    std::string desV;
};

// The characteristics usable as filters on one tab, read once from list 0.
struct TListaCarattFiltri {
    std::vector<std::int32_t> m_listaCaratt;
    bool m_isInizializzata = false;

    // Appends the characteristics linked to value Val in DM's table ragni (its
    // auxiliary prefix applies), in statement order, and marks the list
    // filled; a web list gives none. While DM is not open nothing happens (it
    // is read at the next need). A failing statement throws.
    void RiempiListaCarattFiltri(TDMMain& DM, std::int32_t Val);
    // Whether codcar is one of the characteristics.
    bool IsPresente(std::int32_t codcar) const;
    // The codes in decimal joined by "," (no spaces); empty for none.
    std::string GetElenco() const;
};

// One hidden-tab entry: a description or a value-code path, for one list or
// every list (-1).
struct TLinguettaNascosta {
    std::int32_t m_IdListino = -1;
    std::string m_Descrizione;
    std::string m_PathLS;
};
// The manager's hidden tabs, in the order they were added. The same
// description or path may be added more than once.
struct TLinguetteNascoste {
    std::vector<TLinguettaNascosta> m_Linguette;

    // Appends an entry for a tab description (no path).
    void Aggiungi(std::int32_t IdListino, const std::string& Descrizione);
    // Appends an entry for a value-code path (no description).
    void AggiungiPath(std::int32_t IdListino, const std::string& path);
    void Clear() { m_Linguette.clear(); }
    // The first entry, in order of adding, whose non-empty description equals
    // Descrizione, or else whose non-empty path equals path, decides: hidden
    // when it is for every list (-1) or for IdListino. No such entry: false.
    bool IsNascosta(std::int32_t IdListino, const std::string& Descrizione, const std::string& path) const;
};

// Entry points of the filter library named by the host variable InOutDll:
// 8-bit zero-terminated texts, an integer answer (above 0: visible; 0: not
// active in the model). attr is a buffer of 1025 bytes the library may fill.
using TOkFiltroDaDll = std::int32_t(SORVI_STDCALL*)(const char* grp, const char* cod);
using TOkFiltroDaDll2 = std::int32_t(SORVI_STDCALL*)(const char* grp, const char* grp2, const char* cod);
using TOkFiltroDaDll3 = std::int32_t(SORVI_STDCALL*)(const char* grp, const char* grp2, const char* cod, char* attr);

// ---- Tabs ----------------------------------------------------------------------

// Only the manager and the tabs make tabs.
class ChiaveLinguetta {
    friend class TGestore;
    friend class TVistiPri;
    friend class TVistiSec;
    ChiaveLinguetta() = default;
};

// What every tab of the tree has: its codes, its translations, its child
// sub-tabs and the characteristic filters read for its value.
class TLinguettaAlbero {
public:
    TLinguettaAlbero(const TLinguettaAlbero&) = delete;
    TLinguettaAlbero& operator=(const TLinguettaAlbero&) = delete;

    TGestore* m_Gestore;
    std::unique_ptr<TListaCarattFiltri> m_ListaCarattFiltriPriv;  // made on first use
    TListaCodici m_ListaCodici;
    TTraduzioni m_traduzioni;

    // The child sub-tabs in order of creation.
    const std::vector<std::unique_ptr<TVistiSec>>& Figli() const { return m_Figli; }
    bool HaFigli() const { return !m_Figli.empty(); }
    // The first child whose ValSec is val; nil when none.
    TVistiSec* FiglioPerValore(std::int32_t val) const;

    // ---- Characteristic filters (filtroNewFiltri.cpp) ----------------------------
    // Read from list 0 for the tab's value on first need
    // (RiempiListaCarattFiltri) and kept; nil when the manager has no list.
    TListaCarattFiltri* CaricaCarattFiltri();
    bool IsFiltroPresente(std::int32_t codcar);
    // Its filter characteristics as "1,7,9"; empty for a tab with children.
    std::string GetElencoFiltri();
    // Every code of this tab and of all tabs below it visible again.
    void VisTutti();

protected:
    TLinguettaAlbero(TGestore& gestore, bool possiedeCodici, std::int32_t valore, const TTraduzioni& trad);
    ~TLinguettaAlbero();
    // Applies the filter (car, Val): a tab with children passes it to each of
    // them; a tab without children, when car is one of its filter
    // characteristics, keeps visible only its visible codes linked to Val in
    // list 0 (all hidden when none can be read).
    void Filtra(std::int32_t car, std::int32_t Val);

    std::vector<std::unique_ptr<TVistiSec>> m_Figli;
    std::unordered_map<std::int32_t, TVistiSec*> m_FiglioPerValore;  // first child per value

private:
    std::int32_t m_Valore;  // the value whose filter characteristics are read
};

// A sub-tab, at any depth. Owned by its parent tab; refers to codes owned by
// its primary tab.
class TVistiSec : public TLinguettaAlbero {
public:
    TVistiSec(ChiaveLinguetta, TGestore& gestore, TVistiPri& padre, TVistiSec* padreSec, std::int32_t carS,
              std::int32_t valS, std::int32_t idS, std::string desS, std::string desSLingua, const TTraduzioni& trad);

    std::string desValSecOri;     // the value's untranslated description
    std::string desValSecLingua;  // in the list's language; empty when none

    std::int32_t CarSec() const { return m_CarSec; }
    std::int32_t ValSec() const { return m_ValSec; }
    std::int32_t getIdSec() const { return m_IndexSec; }
    // The primary tab above it.
    TVistiPri* Padre() const { return m_Padre; }
    // The parent sub-tab; nil directly below the primary tab.
    TVistiSec* PadreSec() const { return m_PadreSec; }

    const std::string& getDesSecOri() const { return desValSecOri; }
    // The description in the list's language when not empty, else the untranslated one.
    const std::string& getDesSec() const { return desValSecLingua.empty() ? desValSecOri : desValSecLingua; }

    // Makes a child sub-tab appended after the last child; nil (nothing made)
    // when idS is negative. The new tab's id is registered with the manager.
    TVistiSec* InsSec(std::int32_t carS, std::int32_t valS, std::int32_t idS, std::string desS,
                      std::string desSLingua, const TTraduzioni& trad);
    // Appends a code owned by the primary tab to this sub-tab's list.
    void AddCarvalNoCheck(TCodMdl* pCM) { m_ListaCodici.Aggiungi(pCM); }
    // The value-code path: the primary value, the ancestors' values from the
    // top down and its own, joined by "\".
    std::string GetPathLinguetta() const;
    // The codes of its own list (also when it has children); totfiltrati :=
    // how many are visible.
    int ContaCodiciS(int& totfiltrati) const;

    // Applies the filter (car, Val) to this tab (see Filtra).
    void SettaFiltroSec(std::int32_t car, std::int32_t Val) { Filtra(car, Val); }

    // Appends the JSON tab object of the tree dump.
    void ScriviJson(std::vector<std::string>& lista) const;

    // Orders its codes by its list's ordering table: by ValSec and ValPri on
    // a list of table version 16 or below, else by the whole value-code path
    // ListaId (primary value, ValSec, Val2..). Nothing when the table has no row.
    void Ordina(std::int32_t ValPri, std::int32_t ValSec, const std::vector<std::int32_t>& ListaId);

private:
    std::int32_t m_CarSec;
    std::int32_t m_ValSec;
    std::int32_t m_IndexSec;
    TVistiPri* m_Padre;
    TVistiSec* m_PadreSec;
};

// A primary tab: one value of a list's primary characteristic. Owned by the
// manager; owns its codes and its sub-tabs.
class TVistiPri : public TLinguettaAlbero {
public:
    TVistiPri(ChiaveLinguetta, TGestore& gestore, std::int32_t carP, std::int32_t valP, std::int32_t idP,
              std::string desP, std::string desPLingua, std::int32_t IdListino, const TTraduzioni& trad,
              bool IsOgivo);

    std::string desValPriOri;     // the value's untranslated description
    std::string desValPriLingua;  // in the list's language; empty when none
    std::vector<TCoppia> m_lista_filtri_applicati;  // in the order they were added
    bool m_MettiCartelleVuote = false;
    bool m_isogivo = false;

    std::int32_t CarPri() const { return m_CarPri; }
    std::int32_t ValPri() const { return m_ValPri; }
    std::int32_t getIdPri() const { return m_IndexPri; }
    std::int32_t GetIdListino() const { return m_IdListino; }

    const std::string& getDesPriOri() const { return desValPriOri; }
    // The description in the list's language when not empty, else the untranslated one.
    const std::string& getDesPri() const { return desValPriLingua.empty() ? desValPriOri : desValPriLingua; }

    // Makes a sub-tab directly below this tab, appended after the last one;
    // nil (nothing made) when idS is negative.
    TVistiSec* InsSec(std::int32_t carS, std::int32_t valS, std::int32_t idS, std::string desS,
                      std::string desSLingua, const TTraduzioni& trad);
    // Makes a code of this tab's list with these values (m_codview :=
    // CodiceBase(cod), attributo trimmed), appends it and answers it (owned by this tab).
    TCodMdl* AddCarvalNoCheck(std::string_view cod, std::string_view descr, std::string_view filtro,
                              std::string_view filtroAux, bool ha_foto, bool ha_scheda, const TUser& user,
                              std::string_view azioni, const TTraduzioni& trad, std::string_view attributo,
                              std::string_view descr_ori, bool IsGenerico, bool IsOgivo);
    // The same with the packed texts given at once (TestiCodice numbering;
    // Codview is made from cod, Attributo trimmed).
    TCodMdl* AddCarvalNoCheck(std::string_view cod, std::string_view filtro, TestiCodice::Valori testi,
                              bool ha_foto, bool ha_scheda, bool IsGenerico, bool IsOgivo);
    // The first code of its own list equal to cod; nil when none.
    TCodMdl* TrovaCodice(const std::string& cod) const { return m_ListaCodici.TrovaPerCodice(cod); }
    // The number of its codes, and in totfiltrati the visible ones; 0 and 0
    // when it has sub-tabs.
    int ContaCodiciP(int& totfiltrati) const;

    // ---- Characteristic filters (filtroNewFiltri.cpp) ----------------------------
    // Adds the filter (codcar, codVal), or gives the filter already applied on
    // codcar the value codVal and desVal and re-applies all. With codcar
    // negative both codes are first looked up in list 0 by desCar and desVal
    // (in the active language's column when it has one); when either is not
    // found nothing changes.
    void AggAttFil(std::int32_t codcar, std::int32_t codVal, const std::string& desCar,
                   const std::string& desVal);
    // Remove the first applied filter with these descriptions / codes and
    // re-apply the rest; nothing (and no re-applying) when none matches.
    void ElAttFil(const std::string& desCar, const std::string& desVal);
    void ElAttFilCod(std::int32_t codcar, std::int32_t codVal);
    // Removes every applied filter: every code visible again.
    void ElTuttiFil();
    // Every code visible again, then each applied filter applied in order.
    void AggTuttiFil();
    // Applies the filter (car, Val) to this tab (see Filtra).
    void SettaFiltroPri(std::int32_t car, std::int32_t Val) { Filtra(car, Val); }

    // Appends the JSON tab object of the tree dump.
    void ScriviJson(std::vector<std::string>& lista) const;

private:
    friend class TVistiSec;
    TVistiSec* AggiungiFiglio(std::vector<std::unique_ptr<TVistiSec>>& figli,
                              std::unordered_map<std::int32_t, TVistiSec*>& perValore, TVistiSec* padreSec,
                              std::int32_t carS, std::int32_t valS, std::int32_t idS, std::string desS,
                              std::string desSLingua, const TTraduzioni& trad);

    std::int32_t m_CarPri;
    std::int32_t m_ValPri;
    std::int32_t m_IndexPri;
    std::int32_t m_IdListino;
};

// ---- The manager -----------------------------------------------------------------

// Where a new manager's lists come from beside the host's alias variables:
// the process-wide objects of the host boundary.
struct SorgentiListini {
    bool ModalitaISorvi = false;  // compatibility mode: one list only, ListinoISorvi
    std::string ListinoISorvi;
    std::array<std::string, 11> ConnessioniOgivo;  // lists of the object product, empty slots skipped
};

// One list a new manager opens.
struct ListinoConfigurato {
    std::string conn;       // connection string
    std::string fileCache;  // value-path cache file; empty for none
    bool IsOgivo = false;   // a list of the object product
};
// The lists of a new manager in id order: in compatibility mode the one list
// ListinoISorvi (object product, no cache); otherwise the configured aliases
// AliasListino, AliasListinoSecondario1..9, AliasListinoDulmTCompl (those the
// host has), then every non-empty ConnessioniOgivo slot. A list's id is its
// rank here, not its alias number.
std::vector<ListinoConfigurato> ListiniConfigurati(const SorgentiListini& sorgenti);

// The tab manager of one container.
class TGestore {
public:
    // Makes the manager with its user-tab collections and one data module per
    // configured list (ListiniConfigurati), then reads the filter settings
    // (not in compatibility mode). Opens no connection and loads nothing.
    // container may be nil (tests, the code-search window).
    TGestore(TSorviContainer* container, bool MettiCartelleVuote, bool logtimecaricamento,
             const SorgentiListini& sorgenti);
    ~TGestore();
    TGestore(const TGestore&) = delete;
    TGestore& operator=(const TGestore&) = delete;

    // ---- Lists ---------------------------------------------------------------

    // Appends a data module for conn (its id is its position) with its cache
    // file and object-product flag; the first list takes the auxiliary table
    // prefix from the host variable AliasListinoAux when the host has it.
    void AggiungiDMMain(const std::string& conn, const std::string& fileCache, bool IsOgivo);
    // The data module at position Id; nil out of range. Owned by the manager.
    TDMMain* GetDMMain(int Id) const;
    int ContaDMMain() const { return static_cast<int>(m_DMMainArray.size()); }
    // Reads the filter settings from the host variables; nothing without the host engine.
    void SettaFiltro();
    // Makes the language with code cod active in list IdListino, or in every
    // list when IdListino is negative.
    void SettaLinguaCod(const std::string& cod, int IdListino);

    // ---- Building the tree (the loading) --------------------------------------

    // Finds the first primary tab of list IdListino with (carP, valP), or
    // makes one with id idP, the descriptions, translations and flag, appended
    // after the last primary tab; pPri := it. When carS is above 0 also makes
    // a sub-tab (carS, valS, idS, desS, desSLingua, trad) below it into pSec.
    // Answers pPri.
    TVistiPri* TrovaOInserisciPri(std::int32_t carP, std::int32_t valP, std::int32_t carS, std::int32_t valS,
                                  std::int32_t idP, std::int32_t idS, const std::string& desP,
                                  const std::string& desPLingua, const std::string& desS,
                                  const std::string& desSLingua, TVistiPri*& pPri, TVistiSec*& pSec,
                                  std::int32_t IdListino, const TTraduzioni& trad, bool IsOgivo);

    // ---- Loading the lists (filtroNewCarica.cpp) -------------------------------

    // Opens and loads every list in id order; tab ids run on across the lists
    // from 0. A list that cannot be opened is reported (one message box) and
    // stops the loading: later lists are neither opened nor loaded. A failure
    // while reading a database list is reported and the next list is loaded.
    // A web list's tree-text and XML errors propagate. Answers true.
    bool ripristina_da_database();
    // Loads the tree of the open database list at position id_database;
    // glb_idP is the last tab id given (the next tab takes glb_idP + 1). Every
    // failure is caught, shown and logged; the tabs made before it stay.
    void ripristina_da_tab_new(int id_database, std::int32_t& glb_idP, TDMMain& DMMainLocale);
    // Loads the tree of the web list at position id from its tree text (GetTreeWeb).
    void ripristina_da_web(int id, std::int32_t& glb_idP, TDMMain& DM);
    // Loads a web list's tree from its XML text (see filtroNewCarica.cpp for
    // the format). A blank text gives no tab; malformed XML, or an attribute
    // CodCar / CodVal that is not an integer, throws std::runtime_error.
    void CaricaAlberoWeb(const std::string& testo, int id, std::int32_t& glb_idP, const TDMMain& DM);
    // The text of the statement that reads every value of the list's primary
    // characteristic with its codes (columns by position).
    std::string ComponiQueryListino(const TDMMain& DM) const;
    // Refills m_MappaCache from a value-path cache file ("12-40- = 5" lines,
    // 8-bit unless a Unicode signature says otherwise): the keys whose count is
    // above 0. Empty when file is empty or missing. Blank lines are skipped; a
    // count that is not an integer throws std::runtime_error.
    void CaricaMappaCache(const std::string& file);
    // True when the cache map is empty or holds chiave (without regard to case).
    bool InMappaCache(const std::string& chiave) const;
    // The cache key of a value-code path: each value in decimal followed by "-".
    static std::string ChiaveListaId(const std::vector<std::int32_t>& ListaId);
    // Codes compared without regard to ASCII case: their order, their hash, their equality.
    struct MinoreSenzaMaiuscole {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    struct HashSenzaMaiuscole {
        std::size_t operator()(std::string_view s) const noexcept;
    };
    struct UgualeSenzaMaiuscole {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // A set of codes looked up without regard to ASCII case: views of texts
    // that outlive the set (the codes' own cod), by open addressing, each
    // with the code object it came from when given.
    class TInsiemeCodici {
    public:
        // The element equal to cod without regard to case; nil when none.
        const std::string_view* Trova(std::string_view cod) const;
        // Adds cod unless an equal one is there; whether it was added.
        bool Inserisci(std::string_view cod) { return Inserisci(cod, HashSenzaMaiuscole{}(cod)); }
        // Adds the code cm->cod with its object.
        bool Inserisci(TCodMdl* cm) { return Inserisci(cm->cod, HashSenzaMaiuscole{}(cm->cod), cm); }
        // The same with cod's hash already made (HashSenzaMaiuscole).
        bool Inserisci(std::string_view cod, std::size_t hash, TCodMdl* codice = nullptr);
        // The element equal to cod, with its hash and (in codice, when asked)
        // its code object; nil when none.
        const std::string_view* Trova(std::string_view cod, std::size_t& hash, TCodMdl** codice = nullptr) const;
        // The same with cod's hash given.
        const std::string_view* TrovaConHash(std::string_view cod, std::size_t hash, TCodMdl** codice) const;
        // Room for n elements without growing.
        void Riserva(std::size_t n);
        void clear();
        std::size_t size() const { return m_Pieni; }

    private:
        struct Posto {
            std::string_view testo;  // nil data: a free slot
            std::size_t hash;
            TCodMdl* codice;
        };
        std::size_t Cerca(std::string_view cod, std::size_t hash) const;
        std::unique_ptr<Posto[]> m_Posti;  // m_Numero of them, a power of two, at most half full
        std::size_t m_Numero = 0;
        std::size_t m_Pieni = 0;
    };
    // Builds the sub-tabs below value CodValore: below pPri when pSecPadre is
    // nil (Level 1), else below pSecPadre. ListaId is the value-code path down
    // to CodValore; CodiciPadre the codes of the parent tab. A value with
    // several further characteristics gets a sub-tab for each; when nothing is
    // made below CodValore the primary tab's codes are ordered. Stops at a
    // value already on the path and at paths of MaxValoriPercorso values.
    void AggiungiSecondarieAlternativa(std::int32_t CodValore, TVistiPri* pPri, TVistiSec* pSecPadre,
                                       std::int32_t& glb_idP, TDMMain& DMMainLocale,
                                       const TInsiemeCodici& CodiciPadre, const std::vector<std::int32_t>& ListaId,
                                       int Level);
    // The same; with rifai the sub-tabs made before by the same call, in the
    // same order, are emptied and filled again instead of made (no new ids).
    void CostruisciSecondarie(std::int32_t CodValore, TVistiPri* pPri, TVistiSec* pSecPadre,
                              std::int32_t& glb_idP, TDMMain& dm, const TInsiemeCodici& CodiciPadre,
                              const std::vector<std::int32_t>& ListaId, int Level, bool rifai);
    // Orders the codes of a primary tab by the rows of its value (and of value
    // 0) with ValSec 0 in its list's ordering table.
    void OrdinaPri(TVistiPri& pri);
    // The most values a value-code path of the tree holds (the ordering table
    // names ValPri, ValSec, Val2..Val9).
    static constexpr int MaxValoriPercorso = 10;

    // ---- Reading the tree -----------------------------------------------------

    // The primary tabs of all lists, in order.
    const std::vector<std::unique_ptr<TVistiPri>>& Primarie() const { return m_Primarie; }
    // The walk over the primary tabs.
    void iteraStartValoriPri() { m_IteraValoriPri = 0; }
    bool iteraOKValoriPri() const { return m_IteraValoriPri < m_Primarie.size(); }
    // The tab under the cursor, moving it on; nil at the end.
    TVistiPri* iteraValoriPriOgg();

    // The tab with tree id Id: pPri its primary tab and pSec the sub-tab (nil
    // for a primary tab); both nil when no tab has the id. Answers whether found.
    bool getLinguettaPerId(std::int32_t Id, TVistiPri*& pPri, TVistiSec*& pSec) const;
    // The tab's characteristic and value codes; -1, -1 when no tab has the id.
    void getCodLinguetta(std::int32_t Id, std::int32_t& car, std::int32_t& vlr) const;
    // The codes and id of the tab's parent (the parent sub-tab, or the primary
    // tab); all -1 for a primary tab or an unknown id.
    void getCodPadreLinguetta(std::int32_t Id, std::int32_t& car, std::int32_t& vlr, std::int32_t& IdPadre) const;
    // The id of the tab named by a value-code path ("12\40\41"); -1 when none.
    // At each level only the first tab with that value is tried.
    std::int32_t getIdLinguettaPerPelmor(std::string_view path) const;

    // Makes tab idS (or idP when idS is negative) current and sets the
    // external filter of the next walk (a leading "!" means "must be absent").
    void settaAtt(std::int32_t idP, std::int32_t idS, const std::string& filtrodaesterno);
    // The codes of tab idS (or idP when idS is negative) and in totfiltrati
    // the visible ones; 0 and 0 for a primary tab with sub-tabs or an unknown id.
    int ContaCodiciGes(std::int32_t idP, std::int32_t idS, int& totfiltrati) const;

    // ---- Changing loaded codes ------------------------------------------------

    // In every primary tab that lists cod (first exact match), replaces each
    // given non-empty text (description, filters, user fields, translations,
    // actions, attribute) and always the generic flag.
    void AggiornaDatiCodice(const std::string& cod, const std::string& descr, const std::string& filtro,
                            const std::string& filtroAux, const TUser& user, const std::string& azioni,
                            const TTraduzioni& trad, const std::string& attributo, bool IsGenerico);

    // The code cod: the first exact match in the primary tabs' own lists, in
    // order; otherwise, with SuInvisibili, CaricaCodiceInvisibile. Nil for a
    // code longer than 30 bytes or found nowhere.
    TCodMdl* CercaCodice(const std::string& cod, bool SuInvisibili);
    // A code no tab lists, from m_ListaCodiciInvisibili or else loaded from the
    // first list that has it; a placeholder remembers a code found nowhere (nil).
    TCodMdl* CaricaCodiceInvisibile(const std::string& cod);

    // ---- Characteristic filters (filtroNewFiltri.cpp) -----------------------------
    // Every statement of these runs on list 0, whatever list a tab belongs to.

    // TVistiPri::AggAttFil on every primary tab, in order.
    void AggAttFil(std::int32_t codcar, std::int32_t codVal, const std::string& desCar, const std::string& desVal);
    // The same with both codes looked up by description.
    void AggAttFilDes(const std::string& desCar, const std::string& desVal);
    void ElAttFil(const std::string& desCar, const std::string& desVal);
    void ElAttFilCod(std::int32_t codcar, std::int32_t codVal);
    void ElTuttiFil();
    // Appends to filtri the filter characteristics of the current tab, each
    // with its values in their order (nothing for a web list 0 or without a
    // current tab).
    void DammiFiltriAtt(TSorviFiltri& filtri);
    // Appends to filtri the filters applied to the current primary tab that
    // concern the current tab, each characteristic with its one value.
    void DammiFiltriSettatiAtt(TSorviFiltri& filtri);

    // ---- Visibility (filtroNewFiltri.cpp) ---------------------------------------

    // Whether the host sees mc in the current walk; log := the reason when not
    // ("FILTRO ESTERNO", "FILTRO DLL", "FILTRO MODELLO", "FILTRO ESTESO"),
    // empty when visible. The library may rewrite mc's attribute.
    bool IsVisibilePerFiltri(TCodMdl& mc, std::string& log);
    // The model test of filtro's model part (before its first "(") against
    // testo, or against the models of the multi-model filter.
    bool OkFiltroModello(const std::string& testo, const std::string& filtro) const;
    // The groups "(X...)" of filtro: False at the first group of kind E or M that fails.
    bool OkFiltroEsteso(const std::string& filtro) const;
    bool TestaEstesaExtra(const std::string& gruppo) const;
    bool TestaEstesaModalita(const std::string& gruppo) const;
    bool TestaEstesaPelmor4(const std::string& gruppo) const { return true; }
    // The filter library's answer for a code (above 0: visible; 0: not active
    // in the model): 0 with the library off; 1 while the host has no InOutDll
    // variable; 0 when the library cannot be loaded (tried again next time);
    // 0 and the library off when it has none of the entry points. Loads the
    // library on first need and keeps it until the manager goes. attr may be
    // replaced by the attribute the library writes. Texts UTF-8.
    std::int32_t OkFiltroDaDll2(const std::string& grp, std::string_view filtroAux, const std::string& codArt,
                                std::string& attr);
    // The same for cm, whose attribute the library may rewrite.
    std::int32_t OkFiltroDaDll2(TCodMdl& cm);

    // ---- Walk over the current tab's codes (filtroNewFiltri.cpp) ---------------
    // Order: settaAtt, iteraStartAtt, then iteraAtt while iteraOKAtt answers true.

    // Starts the walk. For a user tab only the position goes back to 0. For a
    // tab of the tree the walk takes its codes when it has no sub-tabs (none
    // otherwise, and none for an id that names no tab); SoloFiltriGlobali
    // makes it ignore the characteristic filters.
    void iteraStartAtt(bool SoloFiltriGlobali);
    // Skips the codes that are missing or not visible (IsVisibilePerFiltri);
    // whether a code remains.
    bool iteraOKAtt();
    // pCM := the code at the position, and the position moves on; pCM stays
    // as it was when none remains. IsVisPerFiltro := the code's m_Visible
    // (true for a user tab).
    void iteraAtt(TCodMdl*& pCM, bool& IsVisPerFiltro);

    // ---- Search (filtroNewFiltri.cpp) --------------------------------------------

    // Adds to CodiciTrovati (nothing when nil) every code of the tree's tabs
    // whose code, or description when suDescrizione, matches the mask (also a
    // user field with CercaSuUser) and that passes the filters and lies in no
    // hidden tab; stops when the result holds MassimoRicerca codes (0: no
    // limit). A code listed by several tabs is tried once per tab. A malformed
    // mask throws ErroreMaschera.
    void FindCodici(TSorviCodici* CodiciTrovati, const std::string& impronta, bool suDescrizione);
    // The codes of the primary tabs' own lists, in order, equal to
    // codice_view or beginning with codice_view and "#"; with IdCampoUser 1..5
    // only those whose user field equals valore exactly. A code under two
    // primary values comes twice. Empty for a codice_view over 30 characters.
    std::vector<std::string> CercaCodiciCancelletto(const std::string& codice_view, std::int32_t IdCampoUser,
                                                    const std::string& valore) const;

    // ---- Hidden tabs (filtroNewFiltri.cpp) ---------------------------------------

    // Whether tab Id, or one of its ancestors, is hidden for list IdListino:
    // the primary tab by its untranslated description and its value, each
    // sub-tab by its untranslated description and its value-code path. False
    // for an id that names no tab.
    bool IsLinguettaNascosta(std::int32_t Id, std::int32_t IdListino) const;
    // Whether the first entry with description desc is for every list.
    bool IsLinguettaNascostaDescr(const std::string& desc) const;

    // ---- Output ---------------------------------------------------------------

    // Appends the JSON text of the whole tree to lista, one element per line.
    void ScriviGestJson(std::vector<std::string>& lista) const;

    // ---- User tabs (UPreferiti.h) ---------------------------------------------

    TLinguetteTemporanee& LinguetteTemporanee() { return *m_LinguetteTemporanee; }
    TLinguetteTemporanee& LinguettePreferiti() { return *m_linguettePreferiti; }
    // Removes every temporary tab.
    void SvuotaLinguetteTemporanee();
    // A temporary tab named desC under temporary tab IdPadre (none when out of
    // range); answers its number.
    std::int32_t AddLinguettaTemporanea(const std::string& desC, std::int32_t IdPadre);
    // Puts the code cod (looked up also outside the tabs) into temporary tab
    // Id; nothing when there is no such tab or code.
    void AddCodiceSuLinguettaTemporanea(std::int32_t Id, const std::string& cod);
    // The temporary tabs go before the tree's folders when inizio, else after.
    void SettaPosizioneLinguetteTemporanea(bool inizio);

    // ---- State (names as the rest of the browser uses them) -------------------

    TSorviContainer* m_Container;
    TVistiPri* m_pAttualePri = nullptr;  // current tab set by settaAtt
    TVistiSec* m_pAttualeSec = nullptr;  // nil when the current tab is a primary tab
    std::string m_filtroAtt;             // model filter (LST_FILTRO)
    bool m_UsaMultiModello = false;
    std::vector<std::string> m_filtriAtt;  // the models, with multi-model on
    bool m_SoloGlobAtt = false;
    bool m_InclusoFiltroEsterno = true;
    std::string m_FiltroEsterno;
    TListaCodici* m_AttualeCodLista = nullptr;  // the walk's code list (not owned)
    std::int32_t m_AttualeCodId = 0;
    std::int32_t m_AttualeLinguettaId = 0;
    bool m_AttualeIsTemporanea = false;
    bool m_AttualeIsPreferita = false;
    bool m_gestionescheda = true;
    bool m_MettiCartelleVuote;
    std::string m_Impronta;
    bool m_SuDes = false;
    TSorviCodici* m_CodiciTrovati = nullptr;  // the current search's result (not owned)
    TOkFiltroDaDll m_OkFiltroDaDll = nullptr;
    TOkFiltroDaDll2 m_OkFiltroDaDll2 = nullptr;
    TOkFiltroDaDll3 m_OkFiltroDaDll3 = nullptr;
    Libreria m_handle_OkFiltroDaDll;  // the filter library; unloaded with the manager
    bool m_con_filtro_dll = false;
    bool m_con_filtro_esteso = false;
    std::string m_filtro_extra;
    // Exclusion texts and picture version read by SettaFiltro.
    std::string m_FiltroModIdEscl, m_FiltroDllIdEscl, m_FiltroEstesoIdEscl, m_VersioneImmagine;
    TListaCodici m_ListaCodiciInvisibili{true};  // codes in no tab, and placeholders
    std::vector<std::string> m_MappaCache;       // value-path cache
    TLinguetteNascoste m_LinguetteNascoste;
    bool m_logtimecaricamento;
    // The container's CMP_CERCA_NON_VISIBILI: the search keeps codes without
    // "#" that the model filter or the library would drop. Set by the container.
    bool m_CercaNonVisibiliSuModello = false;

private:
    void RegistraId(std::int32_t id, TVistiPri* pri, TVistiSec* sec);
    bool CercaIdInAlbero(std::int32_t Id, TVistiPri*& pPri, TVistiSec*& pSec) const;
    friend class TVistiPri;
    friend class TVistiSec;

    struct RifLinguetta {
        TVistiPri* pri = nullptr;
        TVistiSec* sec = nullptr;
        bool ripetuto = false;  // another tab has the same id: the tree is walked
    };

    std::vector<std::unique_ptr<TVistiPri>> m_Primarie;  // all lists, in order
    std::size_t m_IteraValoriPri = 0;
    std::unordered_map<std::int32_t, RifLinguetta> m_PerId;
    std::unordered_map<std::int32_t, TVistiPri*> m_PriPerValore;  // first primary tab per value
    // The primary tab of each (list, characteristic, value).
    struct ChiavePri {
        std::int32_t lista, car, val;
        bool operator==(const ChiavePri&) const = default;
    };
    struct HashChiavePri {
        std::size_t operator()(const ChiavePri& k) const noexcept {
            std::size_t h = std::hash<std::int32_t>{}(k.lista);
            h = h * 1000003u ^ std::hash<std::int32_t>{}(k.car);
            return h * 1000003u ^ std::hash<std::int32_t>{}(k.val);
        }
    };
    std::unordered_map<ChiavePri, TVistiPri*, HashChiavePri> m_PriPerChiave;
    // What a load reads of a list in one pass and keeps until the outermost
    // loading step ends (filtroNewCarica.cpp): the ordering table and the
    // links of the sub-tab levels.
    struct LettureCaricamento;
    class AmbitoLetture;
    LettureCaricamento& Letture(TDMMain& dm);
    // Orders the codes of the tab reached by percorso by dm's ordering table.
    void OrdinaCodici(TListaCodici& lista, TDMMain& dm, const std::vector<std::int32_t>& percorso);
    std::shared_ptr<LettureCaricamento> m_Letture;
    std::vector<std::unique_ptr<TDMMain>> m_DMMainArray;
    std::unique_ptr<TLinguetteTemporanee> m_LinguetteTemporanee;
    std::unique_ptr<TLinguetteTemporanee> m_linguettePreferiti;
};

// ---- Process-wide search settings and the host's modality ---------------------

// The most codes a search answers (0: no limit) and whether it also matches
// the user fields; written by the newest container.
inline std::int32_t MassimoRicerca = 0;
inline bool CercaSuUser = false;

// The host's modality: key "modalita" of section "init" of the host's
// settings file, at most 1025 characters; kept for the process once not
// empty (read again while empty).
std::string LeggiModalita();
// Test hook: forgets the kept modality.
void DimenticaModalitaPerProva();

// ---- JSON --------------------------------------------------------------------------

// s as a JSON string between double quotes: quote, reverse solidus and control
// characters escaped; bytes that are not valid UTF-8 become U+FFFD.
std::string StringaJson(std::string_view s);

}  // namespace sorvi
