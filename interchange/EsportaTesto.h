// The whole-list text export: one open price list, or chosen compounds of it,
// written into a folder as one UTF-8 text file plus the binary files of the
// compounds' pictures, technical sheets, photos, objects and versioned
// pictures. The whole-list import reads the same file back.
//
// The text file: the UTF-8 signature, then lines each ended by CR LF:
//   Versione_tabelle=<table version>
//   (full export only) Grp=..., Car=..., Val=..., Attributo=... lines
//   RigaSeparatore
//   per compound, by ascending code: Progr=, +Cod=, DesEstes=, ... *=*, ...,
//   Composto=, the body lines, RigaSeparatore.
// Values are written as they stand; the only escape is "," -> "{V}" inside
// the ten language descriptions of characteristics and values.
//
// Everything runs on the user-interface thread.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Avanzamento.h"

namespace sorvi {

class TDMMain;

// Where the description after ";" on the "DesEstes=" lines comes from.
enum TTipoScrittura {
    tsNESSUNA,   // nothing
    tsDESDADB,   // the article library's description of the code
    tsDESDAFILE  // nothing (the import takes it from the file)
};

// Names inside the export folder. The folders are one level below it, each
// ending with "/".
inline constexpr char FileTuttoLis[] = "TuttoLis.txt";
inline constexpr char FileTuttoLisSoloComp[] = "TuttoLisSoloComp.txt";
inline constexpr char CartellaBmp[] = "bmp/";
inline constexpr char CartellaSchede[] = "schede/";
inline constexpr char CartellaFoto[] = "foto/";
inline constexpr char CartellaOggetti[] = "oggetti/";
inline constexpr char CartellaImmVersione[] = "ImmVersione/";
// The line that ends the characteristics section and every compound block: 53 hyphens.
inline constexpr char RigaSeparatore[] = "-----------------------------------------------------";

// Whether the import reads riga as the end of a compound block (its body
// included): a line that begins with five hyphens (InizioFineBlocco). The
// format has no escape for such a line inside a body.
inline constexpr std::string_view InizioFineBlocco = "-----";
inline bool FineBlocco(std::string_view riga) { return riga.starts_with(InizioFineBlocco); }

// A failure that ends an export inside the run: a folder or file that cannot
// be made or written, or a file name from the data that would leave its
// folder. The text names the path and the system's reason. EsportaTuttoUTF8
// answers it (and database failures) as Errore.
class EErroreEsportazione : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exports the list open in dm into the folder nomeDir (UTF-8 path; made with
// its missing parents; a trailing "/" is added when missing).
// - tipoScrittura tsDESDADB adds the article library's description to each
//   "DesEstes=" line.
// - senza_immagini leaves out the folders bmp/, schede/, foto/ and the
//   picture, sheet and photo files (their lines stay); objects and versioned
//   pictures are still written (their folders made when needed).
// - metti_des_legami makes the compounds-only export: FileTuttoLisSoloComp,
//   no characteristics section, ordering and links by description
//   ("OrdineTesto=", "LegameTesto=", "LegameTestoGen=").
// - conImmNomeCod names each compound's files by its code through
//   PulisciNomeFile instead of by its running number; a compound whose
//   cleaned code names no file (empty, "." or "..", as "/." gives) or one of
//   whose file names would then pass the file system's limit on a name (a
//   long code within the code rule) is named by its running number.
// - listaCodici, when not empty, restricts the export to those codes.
// Every file name made from data goes through PulisciNomeFile. A file name is never given twice in one run
// (compared without regard to case): a compound whose name is taken gets
// "~2", "~3" ... after N on that file's line, so no file written earlier in
// the run is replaced. Every file is written under a temporary name in its
// folder and renamed into place: whatever stood under its name before the
// run (a file, a symbolic link, a FIFO) is replaced, never followed or
// opened; a symbolic link standing where one of the folders goes is replaced
// by a folder. A file that a line names but the run does not write (the
// picture of a compound without one, a photo of 10 bytes or less, the
// picture, sheet and photo of a run without pictures) is no file after the
// run: whatever stands under its name, reached without following a link, is
// removed, so that the import takes no file of an earlier export for it.
// A compound's links, objects, ordering rows, versioned pictures and generic
// links are the rows whose code the database finds equal to the compound's,
// as a statement per compound would (a case-blind or blank-padded code column
// included); a row that no compound takes is logged in the host log.
// A line break inside a one-line value (a description, a note ...) is written
// as a blank and logged in the host log. A stored creation date that cannot
// be read gives an empty "DataCreazione=" line.
// Progress goes to avanzamento (the maximum the compounds of composti, one
// step per compound written; Fine at the end, also on failure); when it answers Annullato the run stops between two
// compounds, the text file keeping the whole blocks written (Annullato).
// A compound whose body holds a line that the import would read as the end
// of its block (FineBlocco) is not written, since it would import as other
// data: it is named in the host log, the running numbers go on without it,
// and the run, otherwise whole, answers Errore saying that the export is
// incomplete and naming such compounds.
// A picture file that cannot be written is shown in a message box and the run
// goes on, and so does a run where something under a name to be cleared
// cannot be removed (a folder): the run, otherwise whole, answers Errore
// saying that the export is incomplete and naming such compounds (with any
// left out for their body).
// Any other failure ends the run, leaving the text file with what was
// written: Errore with its text (a folder or file that cannot be made or
// written, a database failure; a file of a compound names the compound),
// also logged in the host log.
Esito EsportaTuttoUTF8(TDMMain& dm, const std::string& nomeDir, TTipoScrittura tipoScrittura, bool senza_immagini,
                       bool metti_des_legami, bool conImmNomeCod, const std::vector<std::string>& listaCodici = {},
                       IAvanzamento& avanzamento = AvanzamentoCorrente());

// The characteristics section of the list in dm: its "Grp=", "Car=", "Val="
// and (table version 11 and above) "Attributo=" lines, then RigaSeparatore.
// Lines without their CR LF. Database failures propagate.
std::vector<std::string> EsportaCaratteristiche(TDMMain& dm);

// The ordering text of a code: one item per row of OrdineCodici, each followed
// by "|". Code form "ValPri#ValSec#Ordine[#Val2...#Val9]" (the extra values
// from table version 17, up to the first Null); text form (testo) by
// descriptions, leaving out rows whose values or characteristics are missing.
// Empty when the code has no rows. Database failures propagate.
std::string EsportaOrdinamenti(TDMMain& dm, const std::string& codice, bool testo);

// testo with every "," written as "{V}", and the reverse.
std::string CodificaVirgole(std::string_view testo);
std::string DecodificaVirgole(std::string_view testo);

}  // namespace sorvi
