// Settings files with the behaviour of the profile functions: case-insensitive
// sections and keys, defaults for anything missing (a missing or unreadable
// file is not an error), re-read when the file changed on disk, saved after
// each write. Several processes may share one file (two hosts, a host and the
// editor): a save takes the file's lock (BloccoFile.h), puts the keys this
// process changed since its last read or save over the file as it is at that
// moment, writes the result under a fresh name in its folder and renames it
// into place, so a key another process wrote stays. A failed save (a full
// disk, a lock held too long) leaves the old file whole and is logged, and a
// FIFO or link under the name is replaced, never opened. Only a regular file
// of at most LimiteFileImpostazioni bytes is read (a FIFO is not waited on);
// a larger or unreadable one reads as empty, with one log line, and is never
// saved over.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvi {

// The largest settings file read.
inline constexpr std::size_t LimiteFileImpostazioni = std::size_t{16} << 20;

// Where settings files report what they could not read or save (the host
// log; set once by the layer that owns it). Empty: nowhere.
void ImpostaLogIniFile(std::function<void(const std::string&)> log);

class TIniFile {
public:
    // Privato: the file is saved with mode 0600 whatever it had (it may hold
    // passwords); Comune keeps the mode of the file it replaces.
    enum class Accesso { Comune, Privato };

    explicit TIniFile(std::string nomeFile, Accesso accesso = Accesso::Comune);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return nome_; }

    std::string ReadString(const std::string& sezione, const std::string& chiave, const std::string& def) const;
    // An integer value; def when missing or not a whole number (hex "0x.." accepted).
    int ReadInteger(const std::string& sezione, const std::string& chiave, int def) const;
    bool ReadBool(const std::string& sezione, const std::string& chiave, bool def) const;
    double ReadFloat(const std::string& sezione, const std::string& chiave, double def) const;

    void WriteString(const std::string& sezione, const std::string& chiave, const std::string& valore);
    void WriteInteger(const std::string& sezione, const std::string& chiave, int valore);
    void WriteBool(const std::string& sezione, const std::string& chiave, bool valore);

    bool SectionExists(const std::string& sezione) const;
    bool ValueExists(const std::string& sezione, const std::string& chiave) const;
    std::vector<std::string> ReadSection(const std::string& sezione) const;  // key names
    void EraseSection(const std::string& sezione);
    void DeleteKey(const std::string& sezione, const std::string& chiave);

private:
public:
    struct Impl;

private:
    std::string nome_;
    Accesso accesso_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sorvi
