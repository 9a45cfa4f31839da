// The container's editing of the auxiliary list (the Mod_ slots of
// ISorviContainer): compounds created, changed and deleted; folders (values of
// characteristics) created, translated and deleted; compounds linked to and
// unlinked from folders; objects added and deleted.
//
// Each function is the body of one slot, over the container's tab manager
// (nil while it has none: the answer is 0 and errore is not touched). The
// list edited is the auxiliary list, GetDMMainLoc (CatturaComposti.h); without
// it the answer is 0 with errore = ErroreNoAusiliario. The tree tables
// (caratt, gruppi, valori, legami, ragni2, OrdineCodici) are read and written
// under that list's table prefix (TDMMain::GetDBAux), the one the tab tree
// reads, so tab ids and folder codes agree; composti, infaus, infcomp,
// oggetti and immagini never take it.
//
// Texts: codes, filters, actions and object names come from the host as 8-bit
// (Windows-1252) text; every descrizione is UTF-8 (one that is not is taken
// as 8-bit letters, Utf8DaHost); file names are used as given. Everything reaches the database as bound parameters, so a quote in a
// text is stored as it is. errore is the container's kept text of the last
// failure (UTF-8): a failure sets it, a success leaves it as it was.
//
// Writes that create or delete run in one transaction: a failure part-way
// leaves the list as it was. Database and file errors are thrown after their
// text was put into errore (a failed statement's with the database's reason,
// IstruzioneNonEseguita); the container runs each slot through AlConfine,
// which logs them and answers 0. The tab tree and the manager's tabs are not
// reloaded (the host asks for that), except where a translation says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvi {

class TGestore;
class TSorviTree;

namespace ModificaAux {

// How a folder is named: by the tab id of the tree handed to the host
// (ISorviTree::Index, turned into characteristic and value codes by the
// manager), or by the value code of the folder itself.
enum TTipoId { TID_INTERFACCIA, TID_CODICE };

// ---- Error texts --------------------------------------------------------------

inline constexpr char ErroreLinguettaNonTrovata[] = "Linguetta non trovata";
inline constexpr char ErroreLinguettaPadre[] = "Linguetta padre non trovata";
inline constexpr char ErroreCodiceNonPresente[] = "Codice non presente";
inline constexpr char ErroreDescrizioneLunga[] = "Descrizione troppo lunga";
inline constexpr char ErroreNessunCaratt[] = "Nessun caratt trovata";
inline constexpr char ErroreNessunGruppo[] = "Nessun gruppo trovato";
inline constexpr char ErroreNessunValore[] = "Nessun valore trovato";
inline constexpr char ErroreCodiciPresenti[] = "Codici presenti, impossibile cancellare";
inline constexpr char ErroreEtichette[] = "Errore nella gestione etichette";
// A language position that names no column of the list.
inline constexpr char ErroreLingua[] = "Lingua non valida";
// "Codice " + code + " non trovato": changing or deleting a code composti lacks.
std::string ErroreCodiceNonTrovato(const std::string& codice);

// The longest folder description, in characters.
inline constexpr std::size_t LunghezzaMassimaCartella = 30;

// ---- Inner operations -----------------------------------------------------------

// Creates the compound codice in composti (description, body read from the
// file cmp as 8-bit text, filter trimmed, picture from the file immagine when
// it exists, creation time from table version 13), its infcomp row with the
// actions, and its links: with TID_INTERFACCIA to tab idLinguetta and every
// tab above it, with TID_CODICE to the folder of value code idLinguetta only;
// a negative idLinguetta makes no link. An empty cmp gives an empty body. 1 on
// success; 0 with errore for a missing folder (ErroreLinguettaNonTrovata), an
// empty code (ErroreCodiceNonValido), a code past the limit of code lengths
// (CodiceOltreLimite, LimiteCodice.h) or a code composti holds
// (ErroreCodicePresente), nothing changed.
std::int32_t Mod_CreaCompostoGen(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                 const char* azioni, const char* cmp, const char* immagine, TTipoId TipoId,
                                 std::int32_t idLinguetta, std::string& errore);

// The value code of the folder descrizione (UTF-8) under the parent folder
// idLinguettaPadre (a tab id with TID_INTERFACCIA, a value code with
// TID_CODICE; below 0: the list's primary characteristic). An existing value
// of that description under the same characteristic is answered as it is.
// The first folder under a parent without a sub-characteristic makes one,
// named "Sec" + the parent's value code, in the first group. New value codes
// start at 1. 0 on failure, with errore set (ErroreDescrizioneLunga over 30
// characters, ErroreLinguettaPadre, ErroreNessunCaratt, ErroreNessunGruppo,
// ErroreNessunValore); nothing is changed then. Also the body of the Command
// verb "CreaCartella".
std::int32_t Mod_CreaCartellaGen(TGestore* g, TTipoId TipoId, std::int32_t idLinguettaPadre,
                                 const std::string& descrizione, std::string& errore);

// ---- Slots ----------------------------------------------------------------------

// Slot 18: Mod_CreaCompostoGen with TID_INTERFACCIA and tab idSecOld, or
// idPriOld when idSecOld is below 0.
std::int32_t Mod_CreaComposto(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                              const char* azioni, const char* cmp, const char* immagine, std::int32_t idPriOld,
                              std::int32_t idSecOld, std::string& errore);

// Slot 47: Mod_CreaCompostoGen with TID_CODICE and folder idLinguetta.
std::int32_t Mod_CreaComposto_bycod(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                    const char* azioni, const char* cmp, const char* immagine,
                                    std::int32_t idLinguetta, std::string& errore);

// Slot 58: changes each part given of the compound codice: a non-empty
// description, filter or actions text (an infcomp row is made when missing),
// the picture from the file immagine and the body from the file cmp when
// those files exist. Empty texts cannot be written this way. 1; 0 with
// ErroreCodiceNonTrovato when composti lacks the code. All parts or none.
std::int32_t Mod_ModificaComposto2(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                   const char* azioni, const char* immagine, const char* cmp,
                                   std::string& errore);

// Slot 19: Mod_ModificaComposto2 without a body file.
std::int32_t Mod_ModificaComposto(TGestore* g, const char* codice, const char* descrizione, const char* filtri,
                                  const char* azioni, const char* immagine, std::string& errore);

// Slot 20: deletes the whole compound in one transaction from composti,
// infaus, infcomp, legami, OrdineCodici, oggetti, legami_generici (version
// 21 on) and immagini (version 19 on), and from the prefixed legami and
// OrdineCodici of the auxiliary list. 1; 0 with ErroreCodiceNonTrovato when
// composti lacks it.
std::int32_t Mod_EliminaComposto(TGestore* g, const char* codice, std::string& errore);

// Slot 21: 1 when Mod_CreaCartellaGen(TID_INTERFACCIA) answers above 0, else 0.
std::int32_t Mod_CreaCartella(TGestore* g, std::int32_t idLinguettaPadre, const char* descrizione,
                              std::string& errore);

// Slot 46: Mod_CreaCartellaGen(TID_CODICE): the folder's value code, 0 on failure.
std::int32_t Mod_CreaCartella_bycod(TGestore* g, std::int32_t idLinguettaPadre, const char* descrizione,
                                    std::string& errore);

// Slot 22: deletes the folder of tab idSecOld (idPriOld when idSecOld is
// below 0): its links, its sub-characteristic entries (ragni2), its value,
// then every characteristic left without values but the primary one. The tab
// becomes the manager's current one with no outside filter; a tab that still
// lists a code visible through the host's filters is refused with
// ErroreCodiciPresenti. 1; 0 with errore otherwise.
std::int32_t Mod_EliminaCartella(TGestore* g, std::int32_t idPriOld, std::int32_t idSecOld, std::string& errore);

// Slot 23: links the compound to the folder of the tab (as slot 22 picks it)
// and to every folder above it, skipping links that exist. 1; 0 with
// ErroreLinguettaNonTrovata, ErroreCodiceNonPresente or ErroreEtichette.
std::int32_t Mod_InserisciInCartella(TGestore* g, const char* codice, std::int32_t idPriOld,
                                     std::int32_t idSecOld, std::string& errore);

// Slot 24: removes the compound's link to that one folder (those above stay).
// 1; 0 with ErroreLinguettaNonTrovata.
std::int32_t Mod_EliminaDaCartella(TGestore* g, const char* codice, std::int32_t idPriOld, std::int32_t idSecOld,
                                   std::string& errore);

// Slot 25: errore into the host buffer as 8-bit text, cut at
// DimensioneBufferHost (1025) bytes, the zero included; a nil buffer gets
// nothing. Always 1.
std::int32_t Mod_LeggiErrore(const std::string& errore, char* buffer);

// Slot 27: stores the file as the object nome_oggetto of codice (replacing
// one of that name; ImportaOggetto). 1; 0 with the import's text.
std::int32_t Mod_AggiungiOggetto(TGestore* g, const char* codice, const char* nome_oggetto,
                                 const char* file_oggetto, std::string& errore);

// Slot 28: deletes the object nome_oggetto of codice; 1 also when there was none.
std::int32_t Mod_EliminaOggetto(TGestore* g, const char* codice, const char* nome_oggetto, std::string& errore);

// Slot 29: writes descrizione (UTF-8, at most 30 characters) as the folder's
// description (IdLingua 0) or its translation at language position 1..10;
// then, when albero is given, the node of tab idLinguetta shows it. 0 with
// ErroreDescrizioneLunga, ErroreLinguettaPadre or ErroreLingua (any other
// position).
std::int32_t Mod_TraduzioneCartella(TGestore* g, TSorviTree* albero, std::int32_t idLinguetta,
                                    std::int32_t IdLingua, const char* descrizione, std::string& errore);

// Slot 30: writes descrizione (UTF-8) as the compound's translation at
// language position 1..10 (infaus; a row is made when missing) and into the
// manager's loaded tabs. An empty description: 0, nothing done. 0 with
// ErroreLingua for any other position.
std::int32_t Mod_TraduzioneComposto(TGestore* g, const char* codice, std::int32_t IdLingua,
                                    const char* descrizione, std::string& errore);

}  // namespace ModificaAux
}  // namespace sorvi
