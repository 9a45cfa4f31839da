#include "platform/IniFile.h"
#include "platform/FileAtomico.h"
#include "platform/FileEsterno.h"
#include "platform/Testo.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace sorvi {

struct TIniFile::Impl {
    CSimpleIniA ini{true /*utf8*/, false /*multi key*/, false /*multi line*/};
    // What was last seen of the file, to know when to read it again.
    bool letto = false;
    struct timespec mtime {};
    off_t dimensione = -1;
    ino_t inode = 0;
};

namespace {

bool StatoFile(const std::string& nome, struct stat& st) { return ::stat(nome.c_str(), &st) == 0; }

std::function<void(const std::string&)>& LogIni() {
    static std::function<void(const std::string&)> log;
    return log;
}

void Registra(const std::string& riga) {
    if (LogIni()) LogIni()(riga);
}

void Ricorda(TIniFile::Impl& im, const struct stat& st) {
    im.dimensione = st.st_size;
    im.inode = st.st_ino;
    im.mtime = st.st_mtim;
}

}  // namespace

void ImpostaLogIniFile(std::function<void(const std::string&)> log) { LogIni() = std::move(log); }

TIniFile::TIniFile(std::string nomeFile, Accesso accesso)
    : nome_(std::move(nomeFile)), accesso_(accesso), impl_(std::make_unique<Impl>()) {}

TIniFile::~TIniFile() = default;

// Reads the file again when it changed on disk since the last look (or was
// never read); a missing or unreadable file reads as empty.
static void Aggiorna(const std::string& nome, TIniFile::Impl& im);

void Aggiorna(const std::string& nome, TIniFile::Impl& im) {
    struct stat st {};
    bool esiste = StatoFile(nome, st);
    if (im.letto) {
        if (!esiste && im.dimensione < 0) return;
        if (esiste && im.dimensione == st.st_size && im.inode == st.st_ino &&
            im.mtime.tv_sec == st.st_mtim.tv_sec && im.mtime.tv_nsec == st.st_mtim.tv_nsec)
            return;
    }
    im.ini.Reset();
    im.letto = true;
    im.dimensione = -1;
    if (!esiste) return;
    Ricorda(im, st);
    // Only a regular file within the limit is read, never waiting on a FIFO:
    // a folder, a device or a larger file in its place reads as empty.
    try {
        if (im.ini.LoadData(LeggiFileEsterno(nome, LimiteFileImpostazioni)) < 0) im.ini.Reset();
    } catch (const std::system_error& e) {
        if (e.code().value() == EFBIG)
            Registra("File di impostazioni " + nome + " oltre " + std::to_string(LimiteFileImpostazioni) +
                     " byte: letto come vuoto");
    }
}

std::string TIniFile::ReadString(const std::string& sezione, const std::string& chiave,
                                 const std::string& def) const {
    Aggiorna(nome_, *impl_);
    const char* v = impl_->ini.GetValue(sezione.c_str(), chiave.c_str(), nullptr);
    return v ? std::string(v) : def;
}

int TIniFile::ReadInteger(const std::string& sezione, const std::string& chiave, int def) const {
    std::string s = ReadString(sezione, chiave, "");
    std::string_view v = s;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    bool negativo = !v.empty() && v.front() == '-';
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
    // Decimal, or hexadecimal after "0x" or "$"; a leading 0 is not octal.
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    } else if (v.size() > 1 && v[0] == '$') {
        base = 16;
        v.remove_prefix(1);
    }
    std::int64_t r = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), r, base);
    if (v.empty() || v.front() == '-' || ec != std::errc() || p != v.data() + v.size()) return def;
    if (negativo) r = -r;
    if (r < INT32_MIN || r > INT32_MAX) return def;
    return static_cast<int>(r);
}

bool TIniFile::ReadBool(const std::string& sezione, const std::string& chiave, bool def) const {
    return ReadInteger(sezione, chiave, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& sezione, const std::string& chiave, double def) const {
    // Either separator, whatever locale the process runs under.
    return DecimaleControllato(ReadString(sezione, chiave, "")).value_or(def);
}

// Saves after a change: the whole file under a fresh name, renamed into place.
// A failed save is logged and leaves the old file as it was.
static void Salva(const std::string& nome, TIniFile::Impl& im, TIniFile::Accesso accesso) {
    std::string testo;
    im.ini.Save(testo, false);
    try {
        SostituzioneFile nuovo(nome);
        if (accesso == TIniFile::Accesso::Privato) nuovo.ImpostaModo(0600);
        if (!nuovo.Scrivi(testo.data(), testo.size()))
            throw std::system_error(errno, std::generic_category(), "Impossibile scrivere " + nome);
        nuovo.Conferma();
    } catch (const std::system_error& e) {
        Registra("File di impostazioni non salvato: " + std::string(e.what()));
        return;
    }
    struct stat st {};
    if (StatoFile(nome, st)) Ricorda(im, st);
}

void TIniFile::WriteString(const std::string& sezione, const std::string& chiave, const std::string& valore) {
    Aggiorna(nome_, *impl_);
    impl_->ini.SetValue(sezione.c_str(), chiave.c_str(), valore.c_str());
    Salva(nome_, *impl_, accesso_);
}

void TIniFile::WriteInteger(const std::string& sezione, const std::string& chiave, int valore) {
    WriteString(sezione, chiave, std::to_string(valore));
}

void TIniFile::WriteBool(const std::string& sezione, const std::string& chiave, bool valore) {
    WriteString(sezione, chiave, valore ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& sezione) const {
    Aggiorna(nome_, *impl_);
    return impl_->ini.GetSection(sezione.c_str()) != nullptr;
}

bool TIniFile::ValueExists(const std::string& sezione, const std::string& chiave) const {
    Aggiorna(nome_, *impl_);
    return impl_->ini.GetValue(sezione.c_str(), chiave.c_str(), nullptr) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& sezione) const {
    Aggiorna(nome_, *impl_);
    CSimpleIniA::TNamesDepend chiavi;
    impl_->ini.GetAllKeys(sezione.c_str(), chiavi);
    chiavi.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> r;
    for (const auto& k : chiavi) r.emplace_back(k.pItem);
    return r;
}

void TIniFile::EraseSection(const std::string& sezione) {
    Aggiorna(nome_, *impl_);
    if (impl_->ini.Delete(sezione.c_str(), nullptr)) Salva(nome_, *impl_, accesso_);
}

void TIniFile::DeleteKey(const std::string& sezione, const std::string& chiave) {
    Aggiorna(nome_, *impl_);
    if (impl_->ini.Delete(sezione.c_str(), chiave.c_str())) Salva(nome_, *impl_, accesso_);
}

}  // namespace sorvi
