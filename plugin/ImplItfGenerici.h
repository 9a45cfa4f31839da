// The container's generic codes: a generic code with its characteristics and
// values, the specific codes matching a tag, the substitution type of a tag,
// and the prices set by the generic-prices library.
//
// Each slot function is the body of one ISorviContainer slot, over the
// container's tab manager (nil while it has none: the neutral answer). They
// all work on list 0, and only when its data module allows generic codes
// (table version 18 or later); otherwise the neutral answer. Host texts come
// in as 8-bit (Windows-1252). Codes are looked up as the container does
// (QueryCodice::CercaCodice: the tabs, then the lists' databases).
//
// A tag is a text of pairs "<characteristic code>=<value code>" separated by
// ";"; reading stops at the first empty pair, and a number that does not read
// as a whole number counts as 0 (no such characteristic or value).
//
// The lists handed out are new with a count of 1, made for the container
// given (uncounted; nil for none): the receiver's one Release frees them.
//
// They may throw (database errors are not caught): the container runs each
// through AlConfine and answers the neutral result named on each.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "sorvi/ItfSorvi.h"

namespace sorvi {

class TCodiceListino;
class TCodMdl;
class TDMMain;
class TGestore;
class TListaCarattGenerici;
class TSorviCodici;
class TSorviContainer;

namespace QueryGenerici {

// ---- Helpers ---------------------------------------------------------------------

// The data module of list 0 when it is open and allows generic codes; nil
// without a manager, without list 0, with list 0 not open, or on a list below
// table version 18 (a web list among them). Owned by the manager.
TDMMain* ListinoGenerici(TGestore* g);

// A new entry for a code list: the code, its description (the translation in
// the language active on the host for the code's list when there is one, else
// the code's description), the untranslated description, sheet and photo
// flags, display attribute, generic and object-product flags, user fields,
// actions, filter and translations. DMMainLoc (may be nil) gives the entry its
// (empty) generic characteristics, read on that data module. g (may be nil)
// gives the data module of the code's list for its language. The caller owns
// the entry.
std::unique_ptr<TCodiceListino> GeneraDaCodMdl(const TGestore* g, const TCodMdl& pCM, TDMMain* DMMainLoc);

// Appends to retcodici each code linked (legami of DMMainLoc) to one of the
// values of every characteristic of listaCaratt, found through g, whose generic
// flag equals TrovaGenerici, as GeneraDaCodMdl(code, DMMainLoc) with price 0;
// a code is appended once. Nothing when listaCaratt is empty or one of its
// characteristics has no value. Answers the number of entries of retcodici.
// A failing statement throws (EDatabaseError), on any kind of list.
// MettiDistinctCaratt is not used.
std::int32_t TrovaCodiciGenericiPerCaratt(TGestore& g, TDMMain& DMMainLoc, const TListaCarattGenerici& listaCaratt,
                                          bool TrovaGenerici, bool MettiDistinctCaratt, TSorviCodici& retcodici);

// ---- Slots ------------------------------------------------------------------------

// Slot 52 (neutral nullptr). The generic code codice (found, with its generic
// flag) as the one entry of a new generic list, carrying the characteristics
// and values of its rows in legami_generici of list 0; the list's filter list
// holds the same characteristics, each with its values. A generic code without
// rows: an empty list. nullptr for a code not found or not generic. A failing
// statement throws, for the container's wrapper.
ISorviCodiciGenerici* GetCodiciLegatiGenerici(TGestore* g, TSorviContainer* container, const char* codice);

// Slot 53 (neutral nullptr). A new generic list of the codes matching tag:
// when one of its values is described "ELDOM", the entries of the
// generic-prices library whose value text is the untranslated description of
// one of the tag's values (code, description and price; list 0, no data
// module), or nothing without the library; otherwise the specific (not
// generic) codes of TrovaCodiciGenericiPerCaratt on list 0.
ISorviCodiciGenerici* GetCodiciLegatiSpecifici(TGestore* g, TSorviContainer* container, const char* tag);

// Slot 54 (no answer). When the generic-prices library is available, it sets
// the prices of codici (through its SettaPrezzo) for the price band Fascia,
// both handed to it as given (a nil Fascia as ""). Nothing for a nil codici.
void AggiornaPrezziGenerici(TGestore* g, const char* Fascia, ISorviCodici* codici);

// Slot 57 (neutral 0). 2 when one of the tag's values is described "ELDOM",
// then, when the generic-prices library has a substitution text for scod
// (handed to it as given), the host text variable CMP_GENERIC_ELDOM is set to
// it; 1 for any other tag.
std::int32_t GetTipoSostGenerici(TGestore* g, const char* tag, const char* scod);

}  // namespace QueryGenerici
}  // namespace sorvi
