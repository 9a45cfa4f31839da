// Connection strings of configured lists, their password fields, the text
// scrambler, and the masking of passwords in what is logged or shown. Texts
// in UTF-8.
#pragma once

#include <functional>
#include <string>

namespace sorvi {

// The connection string of configured list n (0 main, 1..9 secondary, 10 the
// special list): conn, the variable's name as the host holds it ("DulmTCompl"
// for the special list standing in for another), the cache file. False
// without the host engine or when the variable is missing or empty. dulm
// tells the special list was already taken.
bool GetConnectionListino(int n, std::string& conn, std::string& nome, std::string& filecache, bool& dulm);
// The usable connection string for an alias variable's value: paths expanded,
// "provider=;" made "Provider=XXX;", password fields resolved.
std::string ConnessioneDaAlias(const std::string& valore);
// The first "...Password=" field resolved ("***" from the stored registry
// password, "*x*" unscrambled with Specchia); other values kept.
std::string SostituisciPassword(const std::string& conn);
// The "PASSWORDCR" / "PASSWORDCR2" field made a "Password=" field, unscrambled.
std::string SostituisciPasswordCR(const std::string& conn);
// The provider value replaced; conn unchanged without "provider=".
std::string SostituisciProvider(const std::string& conn, const std::string& nuovo);
// The text scrambler: Specchia is its own inverse; Decripta has none.
std::string Specchia(const std::string& testo);
char Sposta(char c, int n, bool& cambiato);
std::string Decripta(const std::string& testo);
// Deletes the files matching a mask (folder + pattern with "*" and "?");
// what cannot be deleted stays, silently.
void CancellaFiles(const std::string& maschera);

// Every password value of a connection string ("Password", "PWD", any key
// ending in "Password", "PASSWORDCR...") replaced by "***": use it on each
// connection string that is logged, shown or written. A password in quotes
// or braces is masked through its closing mark (to the end when none closes
// it); quotes and braces in other values are not read as such, so that a
// password field they seem to enclose is masked too.
std::string MascheraPassword(const std::string& conn);
// The expansion of the host's path variables in alias values [unchanged text].
void ImpostaEspandiPercorso(std::function<std::string(const std::string&)> espandi);

}  // namespace sorvi
