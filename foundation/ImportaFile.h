// Objects and pictures imported from files into a list, and the small
// statement and file helpers they share with the captures.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Variant.h"

namespace sorvi {

class TBraskQuery2;
class TDMMain;

// What ImportaOggetto / ImportaImmagine answer for a missing file.
inline constexpr char ErroreFileNonPresente[] = "File non presente";

namespace importa {

// A new statement of the lines righe on dm with its named parameters bound;
// throws EDatabaseError without a connection.
std::unique_ptr<TBraskQuery2> Statement(TDMMain& dm, const std::vector<std::string>& righe,
                                        const std::vector<std::pair<std::string, Variant>>& parametri = {});
// Runs a statement without rows; a failure throws EDatabaseError with the
// statement and the database's reason (IstruzioneNonEseguita).
void Esegui(TBraskQuery2& q);
// The whole file as bytes; throws (std::system_error) when it cannot be
// read, is not a regular file or is larger than 512 MiB.
std::string LeggiFile(const std::string& file);
// The bytes as a blob value.
Blob ComeBlob(const std::string& dati);
// True when file names an existing regular file.
bool FileEsiste(const std::string& file);
// The file's extension with its dot ("" when none).
std::string Estensione(const std::string& file);

}  // namespace importa

// ---- Objects and pictures from files ------------------------------------------------

// Stores the file as the object nome of codice (replacing one of that name;
// TipoOggetto is the file's extension with its dot). False with errore set
// when the file is missing (ErroreFileNonPresente) or a statement fails (the
// old object then stays).
bool ImportaOggetto(TDMMain& dm, const std::string& codice, const std::string& nome, const std::string& file,
                    std::string& errore);

// As ImportaOggetto, with the file's content already read into dati (file
// then only gives the type).
bool ImportaOggetto(TDMMain& dm, const std::string& codice, const std::string& nome, const std::string& file,
                    const std::string& dati, std::string& errore);

// Stores the file as picture version versione of codice in immagini
// (replacing it; TipoImmagine is the extension with its dot). False with
// errore set when the file is missing or a statement fails (the old picture
// then stays).
bool ImportaImmagine(TDMMain& dm, const std::string& codice, const std::string& versione, const std::string& file,
                     std::string& errore);

// As ImportaImmagine, with the file's content already read into dati (file
// then only gives the type).
bool ImportaImmagine(TDMMain& dm, const std::string& codice, const std::string& versione, const std::string& file,
                     const std::string& dati, std::string& errore);

// Stores the file as a versioned picture through Q (a statement on the list,
// owned by the caller; its text is replaced). With codice empty, code and
// version come from the file's name "CODE_VERSION.ext" (taken as text by
// TestoDaByte: a name in 8-bit letters as Windows-1252) and the code must be
// in composti; a given code is used as it is. TipoImmagine is the extension
// without its dot. False when code or version is missing, the code is not a
// compound, the file cannot be read or a statement fails (the old picture of
// that version then stays: delete and insert are one transaction, so Q's
// connection must not be inside another); never throws for those.
bool ImportaImmagineDaFile(TBraskQuery2& Q, const std::string& file, const std::string& codice,
                           const std::string& versione);

// As ImportaImmagineDaFile, with the file's content already read into dati
// (file then only gives the name and the type).
bool ImportaImmagineDaFile(TBraskQuery2& Q, const std::string& file, const std::string& codice,
                           const std::string& versione, const std::string& dati);

}  // namespace sorvi
