// Settings files with the behaviour of the profile functions: case-insensitive
// sections and keys, defaults for anything missing (a missing or unreadable
// file is not an error), re-read when the file changed on disk, saved after
// each write (a failed save is ignored).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sorvi {

class TIniFile {
public:
    explicit TIniFile(std::string nomeFile);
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
    std::unique_ptr<Impl> impl_;
};

}  // namespace sorvi
