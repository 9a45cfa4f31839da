// A container for tests: every ISorviContainer slot mocked, a real reference
// count (it is not freed by its last Release: the test owns it), and the
// destructor forgets it as a real container does.
#pragma once

#include <gmock/gmock.h>

#include "plugin/ImplItfOggetti.h"
#include "sorvi/ItfSorvi.h"

namespace sorvi::prova {

class ContainerFinto : public ISorviContainer {
public:
    ContainerFinto() = default;
    // DimenticaContainer runs with this whatever riferimenti holds, since the object's lifetime
    // belongs to the test and not to the count.
    ~ContainerFinto() { DimenticaContainer(this); }

    // Answers E_NOINTERFACE for every GUID, IUnknown's included, and takes no reference, so
    // riferimenti moves only through explicit AddRef and Release calls.
    HRESULT SORVI_STDCALL QueryInterface(const GUID&, void** obj) override {
        if (obj) *obj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG SORVI_STDCALL AddRef() override { return ++riferimenti; }
    // Release only decrements and never deletes, so after a balanced run of AddRef and Release
    // riferimenti is back at 1, the value a test compares against.
    ULONG SORVI_STDCALL Release() override { return --riferimenti; }

    // Unless a test sets ON_CALL or EXPECT_CALL, each slot below uses gmock's default action:
    // pointer results, IBlob ones and const char* included, come back null, std::int32_t results
    // come back 0, void slots do nothing, and gmock reports the call as uninteresting instead of
    // failing the test.
    MOCK_METHOD(ISorviTree*, GetSorviTree, (), (override));
    MOCK_METHOD(ISorviCodici*, GetSorviCodici, (std::int32_t idPri, std::int32_t idSec), (override));
    // The default action leaves the pri and sec out-pointers untouched; a test that needs found
    // ids writes them with SetArgPointee<1> and SetArgPointee<2>.
    MOCK_METHOD(std::int32_t, FindPriSec, (const char* cod, std::int32_t* pri, std::int32_t* sec), (override));
    MOCK_METHOD(ISorviCodici*, FindCodici, (const char* impronta, std::int32_t suDescrizione), (override));
    MOCK_METHOD(ISorviFiltri*, DammiFiltriAtt, (), (override));
    MOCK_METHOD(void, SettaFiltroAtt, (const char* descar, const char* desval), (override));
    MOCK_METHOD(ISorviFiltri*, DammiFiltriSettatiAtt, (), (override));
    MOCK_METHOD(void, EliminaFiltroAtt, (const char* descar, const char* desval), (override));
    MOCK_METHOD(void, EliminaTuttiFiltri, (), (override));
    MOCK_METHOD(void, SettaMassimoRicerca, (std::int32_t massimo_ric), (override));
    MOCK_METHOD(void, SalvataggioStrutturaSorvi, (), (override));
    MOCK_METHOD(std::int32_t, HoAlmenoUnSorviCodici, (std::int32_t idPri, std::int32_t idSec), (override));
    MOCK_METHOD(void, SettaFiltroAttCod, (std::int32_t codcar, std::int32_t codval, const char* descar, const char* desval), (override));
    MOCK_METHOD(void, EliminaFiltroAttCod, (std::int32_t codcar, std::int32_t codval), (override));
    MOCK_METHOD(void, ResetTree, (), (override));
    MOCK_METHOD(std::int32_t, Mod_CreaComposto, (const char* codice, const char* descrizione, const char* filtri, const char* azioni, const char* cmp, const char* immagine, std::int32_t idPriOld, std::int32_t idSecOld), (override));
    MOCK_METHOD(std::int32_t, Mod_ModificaComposto, (const char* codice, const char* descrizione, const char* filtri, const char* azioni, const char* immagine), (override));
    MOCK_METHOD(std::int32_t, Mod_EliminaComposto, (const char* codice), (override));
    MOCK_METHOD(std::int32_t, Mod_CreaCartella, (std::int32_t idLinguettaPadre, const char* descrizione), (override));
    MOCK_METHOD(std::int32_t, Mod_EliminaCartella, (std::int32_t idPriOld, std::int32_t idSecOld), (override));
    MOCK_METHOD(std::int32_t, Mod_InserisciInCartella, (const char* codice, std::int32_t idPriOld, std::int32_t idSecOld), (override));
    MOCK_METHOD(std::int32_t, Mod_EliminaDaCartella, (const char* codice, std::int32_t idPriOld, std::int32_t idSecOld), (override));
    // Out-buffers such as errore here, RetCod and RetDes in GetLingua, szValore, nomefile and
    // szRet are never written by the default action; a test fills them through SetArrayArgument or
    // Invoke.
    MOCK_METHOD(std::int32_t, Mod_LeggiErrore, (char* errore), (override));
    MOCK_METHOD(ISorviTree*, GetSorviTreeExt, (std::int32_t param), (override));
    MOCK_METHOD(std::int32_t, Mod_AggiungiOggetto, (const char* codice, const char* nome_oggetto, const char* file_oggetto), (override));
    MOCK_METHOD(std::int32_t, Mod_EliminaOggetto, (const char* codice, const char* nome_oggetto), (override));
    MOCK_METHOD(std::int32_t, Mod_TraduzioneCartella, (std::int32_t idLinguetta, std::int32_t IdLingua, const char* descrizione), (override));
    MOCK_METHOD(std::int32_t, Mod_TraduzioneComposto, (const char* codice, std::int32_t IdLingua, const char* descrizione), (override));
    MOCK_METHOD(ISorviAttributeApparence*, get_AttribApparence, (const char* Code), (override));
    MOCK_METHOD(std::int32_t, VersionId, (), (override));
    // With the default 0 from GetNumLingue the code under test sees no languages at all unless a
    // test supplies a count and matching GetLingua answers.
    MOCK_METHOD(std::int32_t, GetNumLingue, (std::int32_t IdListino), (override));
    MOCK_METHOD(std::int32_t, GetLingua, (std::int32_t IdListino, std::int32_t Posizione, char* RetCod, char* RetDes), (override));
    MOCK_METHOD(std::int32_t, SetCodLingua, (std::int32_t IdListino, const char* cod), (override));
    MOCK_METHOD(std::int32_t, SetIdLingua, (std::int32_t IdListino, std::int32_t id), (override));
    MOCK_METHOD(std::int32_t, findCmpName, (const char* pCod), (override));
    MOCK_METHOD(std::int32_t, getCompostoDB, (const char* pCod, const char* path), (override));
    MOCK_METHOD(std::int32_t, queryListino, (const char* szCod, const char* szCampo, char* szValore), (override));
    MOCK_METHOD(std::int32_t, apriListino, (const char* nome), (override));
    MOCK_METHOD(std::int32_t, Command, (const char* szParametri), (override));
    MOCK_METHOD(std::int32_t, getSchedaTecnica, (const char* cod, char* nomefile), (override));
    MOCK_METHOD(std::int32_t, getImmagineDB, (std::int32_t Tipo, const char* cod, const char* NomeFileOut, std::int32_t W, std::int32_t H), (override));
    MOCK_METHOD(std::int32_t, getOggetto, (const char* codice, const char* nome_oggetto, const char* path_oggetto), (override));
    MOCK_METHOD(std::int32_t, getAzioni, (const char* szCod, char* szRet), (override));
    MOCK_METHOD(std::int32_t, Mod_CreaCartella_bycod, (std::int32_t idLinguettaPadre, const char* descrizione), (override));
    MOCK_METHOD(std::int32_t, Mod_CreaComposto_bycod, (const char* codice, const char* descrizione, const char* filtri, const char* azioni, const char* cmp, const char* immagine, std::int32_t idLinguetta), (override));
    // These blob slots and GetSorviTreeJson give null by default, so a test of code that reads a
    // blob must hand one over with Return or Invoke.
    MOCK_METHOD(IBlob*, getCompostoDBBlob, (const char* pCod), (override));
    MOCK_METHOD(IBlob*, getImmagineDBBlob, (const char* pCod), (override));
    MOCK_METHOD(IBlob*, GetSorviTreeJson, (), (override));
    MOCK_METHOD(IBlob*, getImmagineDBBlobTipo, (std::int32_t Tipo, std::int32_t H, std::int32_t W, const char* pCod), (override));
    MOCK_METHOD(ISorviCodiciGenerici*, GetCodiciLegatiGenerici, (const char* codice), (override));
    MOCK_METHOD(ISorviCodiciGenerici*, GetCodiciLegatiSpecifici, (const char* tag), (override));
    MOCK_METHOD(void, AggiornaPrezziGenerici, (const char* Fascia, ISorviCodici* codici), (override));
    MOCK_METHOD(std::int32_t, HoAlmenoUnSorviCodici2, (std::int32_t idPri, std::int32_t idSec, const char* filtro), (override));
    MOCK_METHOD(ISorviCodici*, GetSorviCodici2, (std::int32_t idPri, std::int32_t idSec, const char* filtro), (override));
    MOCK_METHOD(std::int32_t, GetTipoSostGenerici, (const char* tag, const char* scod), (override));
    MOCK_METHOD(std::int32_t, Mod_ModificaComposto2, (const char* codice, const char* descrizione, const char* filtri, const char* azioni, const char* immagine, const char* cmp), (override));
    MOCK_METHOD(std::int32_t, IsVisibilePerFiltriExp, (const char* codice), (override));
    // The mock stores only the returned pointer, so text a test supplies here must outlive the
    // call, as a string literal does.
    MOCK_METHOD(const char*, GetCompostiCancelletto, (const char* codice_vis, std::int32_t IdCampoUser, const char* valore_filtro), (override));
    // Defaults to 0 like every other std::int32_t slot.
    MOCK_METHOD(std::int32_t, FreeResources, (), (override));

    // Starts at 1 for the test's own reference, as a container handed out with one count would.
    ULONG riferimenti = 1;
};

}  // namespace sorvi::prova
