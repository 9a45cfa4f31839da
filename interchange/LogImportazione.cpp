#include "interchange/LogImportazione.h"

#include <ctime>
#include <stdexcept>

#include "foundation/Host.h"
#include "foundation/ModNB.h"
#include "foundation/UnitQrListino.h"
#include "interchange/CartellaExcel.h"
#include "interchange/ImportaExcel.h"
#include "interchange/ImportaTesto.h"
#include "platform/CodePage.h"
#include "platform/Dialoghi.h"
#include "platform/Processi.h"

namespace sorvi {

LogImportazione::LogImportazione(const std::string& file)
    : file_(file), out_(file, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("Impossibile creare il file " + file);
}

void LogImportazione::Riga(const std::string& testo) {
    out_ << Utf8ToAnsi(testo) << "\r\n";
    out_.flush();
}

LettoreRighe::LettoreRighe(const std::string& nome) : in_(nome, std::ios::binary) {
    if (!in_) throw std::runtime_error("Impossibile leggere il file " + nome);
    utf8_ = IsFileUTF8(nome);
    if (utf8_) in_.seekg(3);
}

bool LettoreRighe::Leggi(std::string& riga) {
    if (!std::getline(in_, riga)) return false;
    if (!riga.empty() && riga.back() == '\r') riga.pop_back();
    if (!utf8_)
        for (char& c : riga)
            if (static_cast<unsigned char>(c) > 127) c = '?';
    return true;
}

long long LettoreRighe::Posizione() {
    const auto p = in_.tellg();
    return p < 0 ? 0 : static_cast<long long>(p);
}

std::string CartellaDelFile(const std::string& file) {
    const std::size_t barra = file.rfind('/');
    return barra == std::string::npos ? std::string() : file.substr(0, barra + 1);
}

std::string Adesso(const char* formato) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, formato, &tm);
    return buf;
}

void ChiediApriLog(const std::string& testo, const std::string& fileLog) {
    const Risposta r = Dialoghi().Messaggio(
        "", testo + "\nVuoi visualizzare il file di log per maggiori informazioni?", IconaDialogo::Informazione,
        Pulsanti::SiNo);
    if (r == Risposta::Si && !ApriDocumento(fileLog)) LogHost("Impossibile aprire il file di log " + fileLog);
}

void IntestazioneLogExcel(LogImportazione& log, TDMMain& dm, const std::string& file) {
    log.Riga(Adesso("%d/%m/%Y"));
    log.Riga("Importazione file Excel " + file);
    log.Riga("Listino : " + MascheraPassword(dm.getAlias()));
}

bool ApriCartellaImportazione(const std::string& file, std::optional<TCartellaExcel>& cartella,
                              LogImportazione& log, EsitoImportazione& esito) {
    try {
        cartella.emplace(TCartellaExcel::Apri(file));
        log.Riga("Connesso al file Excel con successo!");
        return true;
    } catch (const ErroreCartella& e) {
        log.Riga("Errore in connessione al file Excel...");
        log.Riga(e.what());
        esito.esito = Esito::Errore(e.what());
        Dialoghi().Messaggio("", std::string("Errore in connessione al file Excel\n") + e.what(), IconaDialogo::Errore,
                             Pulsanti::Ok);
        return false;
    }
}

}  // namespace sorvi
