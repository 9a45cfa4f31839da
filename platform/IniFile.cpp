#include "platform/IniFile.h"
#include "platform/BloccoFile.h"
#include "platform/FileAtomico.h"
#include "platform/FileEsterno.h"
#include "platform/Testo.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace sorvi {

namespace {

using Ini = CSimpleIniA;

std::unique_ptr<Ini> NuovoIni() { return std::make_unique<Ini>(true /*utf8*/, false /*multi key*/, false /*multi line*/); }

// One change this process made: a key set (valore) or deleted (no valore),
// or a whole section erased (no chiave).
struct Modifica {
    std::string sezione;
    std::optional<std::string> chiave;
    std::optional<std::string> valore;
};

void Applica(Ini& ini, const Modifica& m) {
    if (!m.chiave)
        ini.Delete(m.sezione.c_str(), nullptr);
    else if (!m.valore)
        ini.Delete(m.sezione.c_str(), m.chiave->c_str());
    else
        ini.SetValue(m.sezione.c_str(), m.chiave->c_str(), m.valore->c_str());
}

}  // namespace

struct TIniFile::Impl {
    // What the file held when last read or saved, with this process's changes since.
    std::unique_ptr<Ini> ini = NuovoIni();
    // Those changes, in order: a save puts them over the file as it is then,
    // so that keys another process wrote meanwhile stay.
    std::vector<Modifica> modifiche;
    // What was last seen of the file, to know when to read it again; none before the first read.
    std::optional<VersioneFile> vista;
    // The file is there but could not be read: saving would lose what it holds.
    bool nonLetto = false;
};

namespace {

std::function<void(const std::string&)>& LogIni() {
    static std::function<void(const std::string&)> log;
    return log;
}

void Registra(const std::string& riga) {
    if (LogIni()) LogIni()(riga);
}

// Loads the settings file `nome` into ini. Only a regular file within the
// limit is read, never waiting on a FIFO: nothing there, or a FIFO, a folder
// or a device in its place, loads as empty (a save replaces it). Throws
// std::system_error when a file is there that could not be read.
void Carica(const std::string& nome, Ini& ini) {
    ini.Reset();
    const std::optional<std::string> testo = LeggiFileEsternoSePresente(nome, LimiteFileImpostazioni);
    if (testo && ini.LoadData(*testo) < 0) ini.Reset();
}

}  // namespace

void ImpostaLogIniFile(std::function<void(const std::string&)> log) { LogIni() = std::move(log); }

TIniFile::TIniFile(std::string nomeFile, Accesso accesso)
    : nome_(std::move(nomeFile)), accesso_(accesso), impl_(std::make_unique<Impl>()) {}

TIniFile::~TIniFile() = default;

// Reads the file again when it changed on disk since the last look (or was
// never read), then puts this process's unsaved changes over it; a missing
// or unreadable file reads as empty.
static void Aggiorna(const std::string& nome, TIniFile::Impl& im);

void Aggiorna(const std::string& nome, TIniFile::Impl& im) {
    const VersioneFile ora = VersioneDi(nome);
    if (im.vista == ora) return;
    im.vista = ora;
    im.nonLetto = false;
    try {
        Carica(nome, *im.ini);
    } catch (const std::system_error& e) {
        im.nonLetto = true;
        if (e.code().value() == EFBIG)
            Registra("File di impostazioni " + nome + " oltre " + std::to_string(LimiteFileImpostazioni) +
                     " byte: letto come vuoto");
        else
            Registra("File di impostazioni " + nome + " non leggibile (" + e.code().message() +
                     "): letto come vuoto");
    }
    for (const Modifica& m : im.modifiche) Applica(*im.ini, m);
}

std::string TIniFile::ReadString(const std::string& sezione, const std::string& chiave,
                                 const std::string& def) const {
    Aggiorna(nome_, *impl_);
    const char* v = impl_->ini->GetValue(sezione.c_str(), chiave.c_str(), nullptr);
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

// Saves this process's changes: under the lock of the file, they are put
// over the file as it is at that moment, and the result is written under a
// fresh name and renamed into place. A failed save (a full disk, a lock held
// too long, a file that cannot be read then) is logged, leaves the file as it
// was and keeps the changes for the next save.
static void Salva(const std::string& nome, TIniFile::Impl& im, TIniFile::Accesso accesso) {
    if (im.nonLetto) {
        Registra("File di impostazioni " + nome + " non letto: non salvato");
        return;
    }
    try {
        const BloccoFile blocco(nome);
        auto attuale = NuovoIni();
        Carica(nome, *attuale);
        for (const Modifica& m : im.modifiche) Applica(*attuale, m);
        std::string testo;
        attuale->Save(testo, false);
        SostituzioneFile nuovo(nome);
        if (accesso == TIniFile::Accesso::Privato) nuovo.ImpostaModo(0600);
        if (!nuovo.Scrivi(testo.data(), testo.size()))
            throw std::system_error(errno, std::generic_category(), "Impossibile scrivere " + nome);
        nuovo.Conferma();
        im.ini = std::move(attuale);
        im.modifiche.clear();
        // Taken under the lock, the file at the name is the one just written.
        im.vista = VersioneDi(nome);
    } catch (const std::system_error& e) {
        Registra("File di impostazioni non salvato: " + std::string(e.what()));
    }
}

// Puts a change into the view, keeps it for the save and saves.
static void Cambia(const std::string& nome, TIniFile::Impl& im, TIniFile::Accesso accesso, Modifica m) {
    Applica(*im.ini, m);
    // A change this one overrides is dropped: the list stays as long as the keys changed.
    std::erase_if(im.modifiche, [&](const Modifica& v) {
        return UgualiSenzaMaiuscole(v.sezione, m.sezione) &&
               (!m.chiave || (v.chiave && UgualiSenzaMaiuscole(*v.chiave, *m.chiave)));
    });
    im.modifiche.push_back(std::move(m));
    Salva(nome, im, accesso);
}

void TIniFile::WriteString(const std::string& sezione, const std::string& chiave, const std::string& valore) {
    Aggiorna(nome_, *impl_);
    Cambia(nome_, *impl_, accesso_, {sezione, chiave, valore});
}

void TIniFile::WriteInteger(const std::string& sezione, const std::string& chiave, int valore) {
    WriteString(sezione, chiave, std::to_string(valore));
}

void TIniFile::WriteBool(const std::string& sezione, const std::string& chiave, bool valore) {
    WriteString(sezione, chiave, valore ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& sezione) const {
    Aggiorna(nome_, *impl_);
    return impl_->ini->GetSection(sezione.c_str()) != nullptr;
}

bool TIniFile::ValueExists(const std::string& sezione, const std::string& chiave) const {
    Aggiorna(nome_, *impl_);
    return impl_->ini->GetValue(sezione.c_str(), chiave.c_str(), nullptr) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& sezione) const {
    Aggiorna(nome_, *impl_);
    CSimpleIniA::TNamesDepend chiavi;
    impl_->ini->GetAllKeys(sezione.c_str(), chiavi);
    chiavi.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> r;
    for (const auto& k : chiavi) r.emplace_back(k.pItem);
    return r;
}

void TIniFile::EraseSection(const std::string& sezione) {
    Aggiorna(nome_, *impl_);
    if (impl_->ini->GetSection(sezione.c_str())) Cambia(nome_, *impl_, accesso_, {sezione, std::nullopt, std::nullopt});
}

void TIniFile::DeleteKey(const std::string& sezione, const std::string& chiave) {
    Aggiorna(nome_, *impl_);
    if (impl_->ini->GetValue(sezione.c_str(), chiave.c_str(), nullptr))
        Cambia(nome_, *impl_, accesso_, {sezione, chiave, std::nullopt});
}

}  // namespace sorvi
