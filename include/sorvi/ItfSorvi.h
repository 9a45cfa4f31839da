// The interfaces the host sees. Shared with the host programs: it includes
// nothing but the COM conventions and standard headers.
//
// Binary contract (every interface here):
// - no interface identifiers: the host calls by slot. Slots 0 to 2 are
//   QueryInterface, AddRef and Release; the methods follow in the order below,
//   and none may be moved, removed or added in between. No virtual destructor:
//   the destructors are protected, so an object is freed only by Release.
// - integers are 32-bit signed, 1/0 for yes/no; indexes count from 0.
// - texts handed in are zero-terminated 8-bit texts in the system code page
//   (Windows-1252) unless the comment says UTF-8.
// - a text answered as a pointer belongs to the answering object: it stays
//   valid until the next call on the same object that answers text, or until
//   the object is freed; the host copies it before asking for another one.
//
// Buffers: a text answer written into a buffer the host passes without a size
// is bounded by DimensioneBufferHost (1025 bytes): at most 1024 bytes of text
// plus the terminating zero, cut on a character boundary. Every such buffer
// must hold at least DimensioneBufferHost bytes.
//
// Ownership (who releases what):
// - ISorvi, ISorviEvent and ISorviTree live for the process (the tree for its
//   container): their AddRef/Release count nothing and never free.
// - a container, and every ISorviCodici, ISorviCodiciGenerici, ISorviFiltri
//   and IBlob handed out, is new with a count of 1 and handed over without a
//   further reference: the receiver's single Release frees it.
// - exceptions: the value list answered by ISorviFiltri::DammiValori belongs
//   to its characteristic list and is not released by the receiver; the
//   filter list answered by ISorviCodiciGenerici::GetFiltri carries one
//   reference for the receiver (released once) and one for the code list.
// - ISorviContainer::get_AttribApparence answers an attribute object owned by
//   the container, with no reference added.
// - a code list keeps an uncounted pointer to its container and must not
//   outlive it; tree nodes must not be used after the container resets or
//   frees its tree.
// - ISorviEvent holds one counted reference to the host's sink from
//   SettaSink until the next SettaSink or unload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sorvi/ComBase.h"

namespace sorvi {

// DimensioneBufferHost, the size in bytes of a host buffer that comes without
// a size (terminating zero included), is in sorvi/ComBase.h.

// The interface version answered by ISorvi::VersionId and
// ISorviContainer::VersionId.
inline constexpr std::int32_t VersioneInterfaccia = 14;

// Event codes sent to ISorviEventSink::Notifica.
inline constexpr std::int32_t EventoAggiornaFinestra = 1;   // msg empty
inline constexpr std::int32_t EventoTestoRicerca = 2;       // msg: the text
inline constexpr std::int32_t EventoAlberoRicaricato = 3;   // msg empty
inline constexpr std::int32_t EventoCartelleCambiate = 4;   // msg empty
inline constexpr std::int32_t EventoSelezionaCartella = 5;  // msg: folder id, decimal

class ISorviAttributeApparence;  // display attribute, declared with the attributes
class ISorviCodici;
class ISorviCodiciGenerici;
class ISorviFiltri;
class ISorviTree;
class IBlob;

// Implemented by the host: receives the events.
class ISorviEventSink : public IUnknown {
public:
    // 3: one event; msg is an 8-bit text valid for the call only.
    virtual void SORVI_STDCALL Notifica(std::int32_t ttype, const char* msg) = 0;

protected:
    ~ISorviEventSink() = default;  // freed through Release only
};

// The process-wide event object ("ISorviEvent").
class ISorviEvent : public IUnknown {
public:
    // 3: keeps a counted reference to sink, releasing the one kept before;
    // nullptr clears it.
    virtual void SORVI_STDCALL SettaSink(ISorviEventSink* sink) = 0;

protected:
    ~ISorviEvent() = default;  // freed through Release only
};

// A list of characteristics, or of the values of one characteristic.
class ISorviFiltri : public IUnknown {
public:
    virtual std::int32_t SORVI_STDCALL IsCaratt() = 0;                   // 3: 1 characteristics, 0 values
    virtual std::int32_t SORVI_STDCALL Codice(std::int32_t i) = 0;       // 4: -1 out of range
    virtual const char* SORVI_STDCALL Desc(std::int32_t i) = 0;          // 5: UTF-8, list language
    virtual std::int32_t SORVI_STDCALL Count() = 0;                      // 6
    // 7: the values of characteristic i, owned by this list (not released by
    // the receiver); nullptr on a value list or out of range.
    virtual ISorviFiltri* SORVI_STDCALL DammiValori(std::int32_t i) = 0;
    virtual const char* SORVI_STDCALL Nome(std::int32_t i) = 0;          // 8: UTF-8, untranslated

protected:
    ~ISorviFiltri() = default;  // freed through Release only
};

// A list of compound codes. Out of range: "" for texts, -1 for IdListino and
// IdLinguetta, 0 for flags, 0.0 for Prezzo.
class ISorviCodici : public IUnknown {
public:
    virtual const char* SORVI_STDCALL Codice(std::int32_t i) = 0;                        // 3
    virtual const char* SORVI_STDCALL Desc(std::int32_t i) = 0;                          // 4: UTF-8
    virtual std::int32_t SORVI_STDCALL Count() = 0;                                      // 5
    virtual const char* SORVI_STDCALL DesPri(std::int32_t i) = 0;                        // 6
    virtual const char* SORVI_STDCALL DesSec(std::int32_t i) = 0;                        // 7
    virtual std::int32_t SORVI_STDCALL HaScheda(std::int32_t i) = 0;                     // 8
    virtual std::int32_t SORVI_STDCALL HaFoto(std::int32_t i) = 0;                       // 9
    virtual std::int32_t SORVI_STDCALL IsAttivoInModello(std::int32_t i) = 0;            // 10
    virtual const char* SORVI_STDCALL GetUserData(std::int32_t i, std::int32_t quale) = 0;  // 11: quale 1..5
    virtual const char* SORVI_STDCALL CodiceView(std::int32_t i) = 0;                    // 12
    virtual const char* SORVI_STDCALL Azioni(std::int32_t i) = 0;                        // 13
    virtual std::int32_t SORVI_STDCALL IdListino(std::int32_t i) = 0;                    // 14
    virtual std::int32_t SORVI_STDCALL IdLinguetta(std::int32_t i) = 0;                  // 15
    virtual const char* SORVI_STDCALL Traduzione(std::int32_t i, std::int32_t IdLingua) = 0;  // 16: UTF-8
    virtual const char* SORVI_STDCALL Attributo(std::int32_t i) = 0;                     // 17
    virtual std::int32_t SORVI_STDCALL IsGenerico(std::int32_t i) = 0;                   // 18
    virtual double SORVI_STDCALL Prezzo(std::int32_t i) = 0;                             // 19
    virtual void SORVI_STDCALL SettaPrezzo(std::int32_t i, double prz) = 0;              // 20
    virtual std::int32_t SORVI_STDCALL IsOgivo(std::int32_t i) = 0;                      // 21
    virtual const char* SORVI_STDCALL Filtro(std::int32_t i) = 0;                        // 22

protected:
    ~ISorviCodici() = default;  // freed through Release only
};

// A list of generic codes with their generic characteristics and values.
class ISorviCodiciGenerici : public ISorviCodici {
public:
    virtual std::int32_t SORVI_STDCALL ContaCarattGen(std::int32_t IdCodice) = 0;  // 23
    virtual std::int32_t SORVI_STDCALL ContaValoriGen(std::int32_t IdCodice,
                                                      std::int32_t IdCaratt) = 0;  // 24
    // 25, 26: UTF-8; IdTraduzione 0 the untranslated text, else the list language.
    virtual const char* SORVI_STDCALL DescrizioneCarattGen(std::int32_t IdCodice, std::int32_t IdCaratt,
                                                          std::int32_t IdTraduzione) = 0;
    virtual const char* SORVI_STDCALL DescrizioneValoreGen(std::int32_t IdCodice, std::int32_t IdCaratt,
                                                          std::int32_t IdValore,
                                                          std::int32_t IdTraduzione) = 0;
    // 27: the characteristics and values of all codes; the receiver releases
    // it once.
    virtual ISorviFiltri* SORVI_STDCALL GetFiltri() = 0;

protected:
    ~ISorviCodiciGenerici() = default;  // freed through Release only
};

// One node of the tab tree. Texts are UTF-8.
class ISorviTree : public IUnknown {
public:
    virtual std::int32_t SORVI_STDCALL Index() = 0;                      // 3: tab id, -1 root
    virtual std::int32_t SORVI_STDCALL ValNonUsato() = 0;                // 4: 0
    virtual const char* SORVI_STDCALL Desc() = 0;                        // 5
    virtual std::int32_t SORVI_STDCALL Count() = 0;                      // 6: children
    virtual ISorviTree* SORVI_STDCALL Figlio(std::int32_t i) = 0;        // 7: nullptr out of range
    virtual ISorviTree* SORVI_STDCALL PrimoFiglio() = 0;                 // 8
    virtual ISorviTree* SORVI_STDCALL ProssimoFiglio() = 0;              // 9
    // 10: -1 for a node with children (both outputs 0); else the tab's code
    // count, also in cnt, and the visible ones in totfiltrati.
    virtual std::int32_t SORVI_STDCALL ContaCodici(std::int32_t* cnt, std::int32_t* totfiltrati) = 0;
    virtual const char* SORVI_STDCALL DescLingua(std::int32_t lingua) = 0;  // 11: 0..10, else nullptr
    virtual const char* SORVI_STDCALL Tipo() = 0;                        // 12: "OGIV", "TMP", "PREF" or ""
    virtual ISorviTree* SORVI_STDCALL Padre() = 0;                       // 13

protected:
    ~ISorviTree() = default;  // freed through Release only
};

// A block of data: a text (UTF-16LE lines, each ended by CR LF, then one
// U+0000) or binary bytes. New with a count of 1; freed by its last Release.
class IBlob : public IUnknown {
public:
    virtual std::int32_t SORVI_STDCALL VersionId() = 0;    // 3: 1
    virtual const char* SORVI_STDCALL FactoryName() = 0;   // 4: "Sorvi"
    // 5: the first byte of the payload, valid until the blob is freed;
    // nullptr without payload.
    virtual const void* SORVI_STDCALL Data() = 0;
    virtual std::uint32_t SORVI_STDCALL Size() = 0;        // 6: bytes, 0 without payload
    virtual const char* SORVI_STDCALL LastError() = 0;     // 7: ""

protected:
    ~IBlob() = default;  // freed through Release only
};

// The process-wide object ("ISorvi", "ISorvi.1", "ISorvi.ID"). Most methods
// are kept for old hosts and answer a constant.
class ISorvi : public IUnknown {
public:
    virtual std::int32_t SORVI_STDCALL createSorvi(HWND hw) = 0;                              // 3
    virtual std::int32_t SORVI_STDCALL createSorvi2() = 0;                                    // 4
    virtual std::int32_t SORVI_STDCALL apriListino(const char* nome) = 0;                     // 5
    virtual std::int32_t SORVI_STDCALL showSorviLess() = 0;                                   // 6
    virtual std::int32_t SORVI_STDCALL destroySorvi() = 0;                                    // 7
    virtual std::int32_t SORVI_STDCALL getCompostoDB(const char* pCod, const char* path) = 0;  // 8
    virtual std::int32_t SORVI_STDCALL findCmpName(const char* pCod) = 0;                     // 9
    virtual std::int32_t SORVI_STDCALL queryListino(const char* szCod, const char* szMdl, const char* szCampo,
                                                    char* szValore) = 0;                      // 10
    virtual std::int32_t SORVI_STDCALL IsSorviVisible() = 0;                                  // 11
    virtual std::int32_t SORVI_STDCALL aggiornaConnessione() = 0;                             // 12
    virtual std::int32_t SORVI_STDCALL showCdc() = 0;                                         // 13
    virtual std::int32_t SORVI_STDCALL showCpreconf(std::int32_t prec) = 0;                   // 14
    virtual std::int32_t SORVI_STDCALL SettaAzioniVisibili(std::int32_t t) = 0;               // 15
    virtual std::int32_t SORVI_STDCALL getImmagineDB(const char* pCod, const char* path) = 0;  // 16
    // 17: szRet is a host buffer (DimensioneBufferHost).
    virtual std::int32_t SORVI_STDCALL getAzioni(const char* szCod, const char* szMdl, char* szRet) = 0;
    virtual std::int32_t SORVI_STDCALL ImportaDati(const char* szDati) = 0;                   // 18
    virtual std::int32_t SORVI_STDCALL getImmagineDB_bmp(const char* cod, const char* path, std::int32_t W,
                                                         std::int32_t H) = 0;                 // 19
    virtual std::int32_t SORVI_STDCALL CaricaPelmorMsg(const char* nome_file) = 0;            // 20
    virtual std::int32_t SORVI_STDCALL creaCompostoSorvi(const char* szCod, const char* szMdl,
                                                         const char* szDescrBreve, const char* szDescrEstesa,
                                                         const char* szPathBmp, const char* szPathCmp,
                                                         const char* szAzione) = 0;           // 21
    virtual std::int32_t SORVI_STDCALL insCaratteristicaSorvi(const char* szCod, const char* szMdl,
                                                              const char* szCar, const char* szVal,
                                                              const char* szGrp) = 0;         // 22
    virtual std::int32_t SORVI_STDCALL eliminaCompostoSorvi(const char* szCod, const char* szMdl) = 0;  // 23
    // 24: the outputs are not written.
    virtual std::int32_t SORVI_STDCALL ha_schedaofoto(const char* cod, std::int32_t* ho_scheda,
                                                      std::int32_t* ho_foto) = 0;
    virtual std::int32_t SORVI_STDCALL getSchedaTecnica(const char* cod, char* nomefile) = 0;  // 25
    virtual std::int32_t SORVI_STDCALL getFoto(const char* cod, char* nomefile) = 0;           // 26
    virtual std::int32_t SORVI_STDCALL impostaFiltroSorvi(const char* codiceArt, const char* filtro) = 0;  // 27
    virtual std::int32_t SORVI_STDCALL creaCompostoSorviFiltro(const char* szCod, const char* szMdl,
                                                               const char* szDescrBreve,
                                                               const char* szDescrEstesa, const char* szPathBmp,
                                                               const char* szPathCmp, const char* szAzione,
                                                               const char* szFiltro) = 0;  // 28
    virtual std::int32_t SORVI_STDCALL PosizionaCod(const char* cod) = 0;                      // 29
    virtual ISorviCodici* SORVI_STDCALL FindCodici(const char* _impronta, std::int32_t suDescrizione) = 0;  // 30
    virtual std::int32_t SORVI_STDCALL RiempiRicercaP4(const char* nome) = 0;                  // 31
    virtual std::int32_t SORVI_STDCALL EliminaTuttiFiltri() = 0;                               // 32
    virtual std::int32_t SORVI_STDCALL SalvataggioStrutturaSorvi() = 0;                        // 33
    virtual std::int32_t SORVI_STDCALL SettaParametroGlb(const char* par, const char* vlr) = 0;  // 34
    virtual std::int32_t SORVI_STDCALL getOggetto(const char* codice, const char* nome_oggetto,
                                                  const char* path_oggetto) = 0;               // 35
    virtual std::int32_t SORVI_STDCALL AggiungiConnessioneOgivo(const char* connessione) = 0;  // 36
    virtual std::int32_t SORVI_STDCALL VersionId() = 0;                                        // 37: 14

protected:
    ~ISorvi() = default;  // freed through Release only
};

// A working set on the configured price lists ("ISorviContainer..."). Freed by
// the host's one Release. Buffers (char*) are host buffers of
// DimensioneBufferHost bytes.
class ISorviContainer : public IUnknown {
public:
    virtual ISorviTree* SORVI_STDCALL GetSorviTree() = 0;                                            // 3
    virtual ISorviCodici* SORVI_STDCALL GetSorviCodici(std::int32_t idPri, std::int32_t idSec) = 0;  // 4
    // 5: answers 0; pri and sec are not written.
    virtual std::int32_t SORVI_STDCALL FindPriSec(const char* cod, std::int32_t* pri, std::int32_t* sec) = 0;
    // 6: impronta is UTF-8.
    virtual ISorviCodici* SORVI_STDCALL FindCodici(const char* impronta, std::int32_t suDescrizione) = 0;
    virtual ISorviFiltri* SORVI_STDCALL DammiFiltriAtt() = 0;                                         // 7
    virtual void SORVI_STDCALL SettaFiltroAtt(const char* descar, const char* desval) = 0;            // 8
    virtual ISorviFiltri* SORVI_STDCALL DammiFiltriSettatiAtt() = 0;                                  // 9
    virtual void SORVI_STDCALL EliminaFiltroAtt(const char* descar, const char* desval) = 0;          // 10
    virtual void SORVI_STDCALL EliminaTuttiFiltri() = 0;                                              // 11
    virtual void SORVI_STDCALL SettaMassimoRicerca(std::int32_t massimo_ric) = 0;                     // 12
    virtual void SORVI_STDCALL SalvataggioStrutturaSorvi() = 0;                                       // 13
    virtual std::int32_t SORVI_STDCALL HoAlmenoUnSorviCodici(std::int32_t idPri, std::int32_t idSec) = 0;  // 14
    virtual void SORVI_STDCALL SettaFiltroAttCod(std::int32_t codcar, std::int32_t codval, const char* descar,
                                                 const char* desval) = 0;                            // 15
    virtual void SORVI_STDCALL EliminaFiltroAttCod(std::int32_t codcar, std::int32_t codval) = 0;     // 16
    virtual void SORVI_STDCALL ResetTree() = 0;                                                       // 17
    // The Mod_ operations edit the auxiliary list; their descrizione is UTF-8.
    virtual std::int32_t SORVI_STDCALL Mod_CreaComposto(const char* codice, const char* descrizione,
                                                        const char* filtri, const char* azioni, const char* cmp,
                                                        const char* immagine, std::int32_t idPriOld,
                                                        std::int32_t idSecOld) = 0;                   // 18
    virtual std::int32_t SORVI_STDCALL Mod_ModificaComposto(const char* codice, const char* descrizione,
                                                            const char* filtri, const char* azioni,
                                                            const char* immagine) = 0;                // 19
    virtual std::int32_t SORVI_STDCALL Mod_EliminaComposto(const char* codice) = 0;                   // 20
    virtual std::int32_t SORVI_STDCALL Mod_CreaCartella(std::int32_t idLinguettaPadre,
                                                        const char* descrizione) = 0;                 // 21
    virtual std::int32_t SORVI_STDCALL Mod_EliminaCartella(std::int32_t idPriOld, std::int32_t idSecOld) = 0;  // 22
    virtual std::int32_t SORVI_STDCALL Mod_InserisciInCartella(const char* codice, std::int32_t idPriOld,
                                                               std::int32_t idSecOld) = 0;            // 23
    virtual std::int32_t SORVI_STDCALL Mod_EliminaDaCartella(const char* codice, std::int32_t idPriOld,
                                                             std::int32_t idSecOld) = 0;              // 24
    virtual std::int32_t SORVI_STDCALL Mod_LeggiErrore(char* errore) = 0;                             // 25
    virtual ISorviTree* SORVI_STDCALL GetSorviTreeExt(std::int32_t param) = 0;                        // 26
    virtual std::int32_t SORVI_STDCALL Mod_AggiungiOggetto(const char* codice, const char* nome_oggetto,
                                                           const char* file_oggetto) = 0;             // 27
    virtual std::int32_t SORVI_STDCALL Mod_EliminaOggetto(const char* codice, const char* nome_oggetto) = 0;  // 28
    virtual std::int32_t SORVI_STDCALL Mod_TraduzioneCartella(std::int32_t idLinguetta, std::int32_t IdLingua,
                                                              const char* descrizione) = 0;           // 29
    virtual std::int32_t SORVI_STDCALL Mod_TraduzioneComposto(const char* codice, std::int32_t IdLingua,
                                                              const char* descrizione) = 0;           // 30
    // 31: owned by the container, no reference added; nullptr when none.
    virtual ISorviAttributeApparence* SORVI_STDCALL get_AttribApparence(const char* Code) = 0;
    virtual std::int32_t SORVI_STDCALL VersionId() = 0;                                               // 32: 14
    virtual std::int32_t SORVI_STDCALL GetNumLingue(std::int32_t IdListino) = 0;                      // 33
    // 34: RetCod receives the language code (8-bit), RetDes its description
    // (UTF-8).
    virtual std::int32_t SORVI_STDCALL GetLingua(std::int32_t IdListino, std::int32_t Posizione, char* RetCod,
                                                 char* RetDes) = 0;
    virtual std::int32_t SORVI_STDCALL SetCodLingua(std::int32_t IdListino, const char* cod) = 0;     // 35
    virtual std::int32_t SORVI_STDCALL SetIdLingua(std::int32_t IdListino, std::int32_t id) = 0;      // 36
    virtual std::int32_t SORVI_STDCALL findCmpName(const char* pCod) = 0;                             // 37
    virtual std::int32_t SORVI_STDCALL getCompostoDB(const char* pCod, const char* path) = 0;         // 38
    virtual std::int32_t SORVI_STDCALL queryListino(const char* szCod, const char* szCampo,
                                                    char* szValore) = 0;                              // 39
    virtual std::int32_t SORVI_STDCALL apriListino(const char* nome) = 0;                             // 40
    virtual std::int32_t SORVI_STDCALL Command(const char* szParametri) = 0;                          // 41
    virtual std::int32_t SORVI_STDCALL getSchedaTecnica(const char* cod, char* nomefile) = 0;         // 42
    virtual std::int32_t SORVI_STDCALL getImmagineDB(std::int32_t Tipo, const char* cod, const char* NomeFileOut,
                                                     std::int32_t W, std::int32_t H) = 0;             // 43
    virtual std::int32_t SORVI_STDCALL getOggetto(const char* codice, const char* nome_oggetto,
                                                  const char* path_oggetto) = 0;                      // 44
    virtual std::int32_t SORVI_STDCALL getAzioni(const char* szCod, char* szRet) = 0;                 // 45
    virtual std::int32_t SORVI_STDCALL Mod_CreaCartella_bycod(std::int32_t idLinguettaPadre,
                                                              const char* descrizione) = 0;           // 46
    virtual std::int32_t SORVI_STDCALL Mod_CreaComposto_bycod(const char* codice, const char* descrizione,
                                                              const char* filtri, const char* azioni,
                                                              const char* cmp, const char* immagine,
                                                              std::int32_t idLinguetta) = 0;          // 47
    virtual IBlob* SORVI_STDCALL getCompostoDBBlob(const char* pCod) = 0;                             // 48
    virtual IBlob* SORVI_STDCALL getImmagineDBBlob(const char* pCod) = 0;                             // 49
    virtual IBlob* SORVI_STDCALL GetSorviTreeJson() = 0;                                              // 50
    virtual IBlob* SORVI_STDCALL getImmagineDBBlobTipo(std::int32_t Tipo, std::int32_t H, std::int32_t W,
                                                       const char* pCod) = 0;                         // 51
    virtual ISorviCodiciGenerici* SORVI_STDCALL GetCodiciLegatiGenerici(const char* codice) = 0;      // 52
    virtual ISorviCodiciGenerici* SORVI_STDCALL GetCodiciLegatiSpecifici(const char* tag) = 0;        // 53
    virtual void SORVI_STDCALL AggiornaPrezziGenerici(const char* Fascia, ISorviCodici* codici) = 0;  // 54
    virtual std::int32_t SORVI_STDCALL HoAlmenoUnSorviCodici2(std::int32_t idPri, std::int32_t idSec,
                                                              const char* filtro) = 0;                // 55
    virtual ISorviCodici* SORVI_STDCALL GetSorviCodici2(std::int32_t idPri, std::int32_t idSec,
                                                        const char* filtro) = 0;                      // 56
    virtual std::int32_t SORVI_STDCALL GetTipoSostGenerici(const char* tag, const char* scod) = 0;    // 57
    virtual std::int32_t SORVI_STDCALL Mod_ModificaComposto2(const char* codice, const char* descrizione,
                                                             const char* filtri, const char* azioni,
                                                             const char* immagine, const char* cmp) = 0;  // 58
    virtual std::int32_t SORVI_STDCALL IsVisibilePerFiltriExp(const char* codice) = 0;                // 59
    // 60: an 8-bit comma text kept by the container until the next call.
    virtual const char* SORVI_STDCALL GetCompostiCancelletto(const char* codice_vis, std::int32_t IdCampoUser,
                                                             const char* valore_filtro) = 0;
    virtual std::int32_t SORVI_STDCALL FreeResources() = 0;                                           // 61

protected:
    ~ISorviContainer() = default;  // freed through Release only
};

}  // namespace sorvi
