// A list held under a write lock by another process while the whole-list
// text import opens it and writes to it: the import waits as the connection
// layer's retry says (its waits injected, so no time passes), then fails with
// nothing half-written; a lock released within the waits lets it complete.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/UnitQrListino.h"
#include "interchange/EsportaTesto.h"
#include "interchange/ImportaTesto.h"
#include "tests/guasti/Guasti.h"

namespace sorvi::prova {
namespace {

// Another process holding file under BEGIN EXCLUSIVE from construction until
// Rilascia (or destruction).
class Blocco {
public:
    explicit Blocco(const std::string& file) {
        int verso[2], ritorno[2];
        if (pipe(verso) != 0 || pipe(ritorno) != 0) throw std::runtime_error("no pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(verso[0], 0);
            dup2(ritorno[1], 1);
            execl("/usr/bin/python3", "python3", "-c",
                  "import sqlite3, sys\n"
                  "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                  "c.execute('BEGIN EXCLUSIVE')\n"
                  "c.execute('create table tenuta (x)')\n"
                  "print('preso', flush=True)\n"
                  "sys.stdin.readline()\n"
                  "c.execute('ROLLBACK')\n"
                  "c.close()\n"
                  "print('rilasciato', flush=True)\n",
                  file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(verso[0]);
        close(ritorno[1]);
        scrivi_ = verso[1];
        leggi_ = ritorno[0];
        if (pid_ < 0 || Riga() != "preso") throw std::runtime_error("the lock was not taken");
    }
    ~Blocco() {
        Rilascia();
        close(scrivi_);
        close(leggi_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Blocco(const Blocco&) = delete;
    Blocco& operator=(const Blocco&) = delete;

    // Rolls the other process's transaction back and waits until it has.
    void Rilascia() {
        if (rilasciato_) return;
        rilasciato_ = true;
        if (write(scrivi_, "\n", 1) != 1 || Riga() != "rilasciato") ADD_FAILURE() << "the lock was not released";
    }
    bool Rilasciato() const { return rilasciato_; }

private:
    std::string Riga() {
        std::string r;
        char c = 0;
        while (read(leggi_, &c, 1) == 1 && c != '\n') r += c;
        return r;
    }
    pid_t pid_ = -1;
    int scrivi_ = -1, leggi_ = -1;
    bool rilasciato_ = false;
};

class GuastiBlocco : public Guasti {
protected:
    void SetUp() override {
        Guasti::SetUp();
        Apri();
        DueComposti();
        EsportaTuttoUTF8(*dm_, Cartella() + "uscita/", tsNESSUNA, false, false, false);
        attesi_ = Composti();
        dm_.reset();
        file_ = Cartella() + "lista/lista.sqlite";
        std::filesystem::create_directories(Cartella() + "lista");
        NuovaLista();
        vuota_ = Composti();
        ImpostaLogConnessione([this](const std::string& riga) {
            if (riga.rfind("ConnettiConProvider Locked", 0) == 0) ++tentativi_;
        });
    }
    void TearDown() override {
        ImpostaAttesaConnessione(nullptr);
        ImpostaLogConnessione(nullptr);
        Guasti::TearDown();
    }

    // Opens the list and imports the export into it; whether both reported success.
    bool Importa() {
        dm_ = std::make_unique<TDMMain>();
        dm_->SettaConnessione(Connessione(), 0);
        if (!dm_->Connetti()) return false;
        return ImportaSoltanto();
    }
    bool ImportaSoltanto() {
        try {
            const EsitoImportazioneTesto e =
                ImportaTuttoUTF8(*dm_, Cartella() + "uscita/" + FileTuttoLis, 0, false, false, false, AvanzamentoMuto());
            esito_ = e.testo;
            return e.Riuscito() && e.importati == static_cast<int>(attesi_.size());
        } catch (const std::exception&) {
            return false;
        }
    }
    // Sound, and each compound whole or absent.
    void VerificaLista() {
        dm_.reset();
        EXPECT_EQ(Integrita(), "ok");
        for (const std::string& c : Composti()) EXPECT_THAT(attesi_, ::testing::Contains(c)) << "a compound in part";
        EXPECT_THAT(Estranei(Cartella() + "lista", file_), ::testing::IsEmpty());
    }

    V attesi_, vuota_;
    int tentativi_ = 0;
    std::string esito_;  // the text of the last import's outcome
};

// Held throughout: fifty attempts at opening, one message, nothing written.
TEST_F(GuastiBlocco, HeldThroughoutTheOpeningFails) {
    Blocco blocco(file_);
    int attese = 0;
    ImpostaAttesaConnessione([&](int ms) { attese += ms == 5000; });
    dialoghi_.AttendiMessaggio("locked");
    EXPECT_FALSE(Importa());
    EXPECT_EQ(tentativi_, 50);
    EXPECT_EQ(attese, 50);
    EXPECT_TRUE(dialoghi_.Completo());
    blocco.Rilascia();
    VerificaLista();
    EXPECT_EQ(Composti(), vuota_);
}

// Released at the tenth attempt: the list opens and the import completes.
TEST_F(GuastiBlocco, ReleasedWhileOpeningCompletes) {
    Blocco blocco(file_);
    int attese = 0;
    ImpostaAttesaConnessione([&](int ms) {
        if (ms == 5000 && ++attese == 10) blocco.Rilascia();
    });
    EXPECT_TRUE(Importa());
    EXPECT_EQ(tentativi_, 10);
    VerificaLista();
    EXPECT_EQ(Composti(), attesi_);
}

// Taken after the list opened and held: the writes wait SQLite's busy time,
// then the import fails, saying that the list is locked, and nothing is
// half-written.
TEST_F(GuastiBlocco, HeldWhileWritingFails) {
    ApriModulo();
    Blocco blocco(file_);
    int attese = 0;
    ImpostaAttesaConnessione([&](int) { ++attese; });
    EXPECT_FALSE(ImportaSoltanto());
    EXPECT_GT(attese, 0) << "the import did not wait for the lock";
    EXPECT_THAT(esito_, ::testing::HasSubstr("database is locked"));
    blocco.Rilascia();
    VerificaLista();
}

// Released during the busy wait of a write: the import completes whole.
TEST_F(GuastiBlocco, ReleasedWhileWritingCompletes) {
    ApriModulo();
    Blocco blocco(file_);
    int attese = 0;
    ImpostaAttesaConnessione([&](int) {
        if (++attese == 5) blocco.Rilascia();
    });
    EXPECT_TRUE(ImportaSoltanto());
    EXPECT_TRUE(blocco.Rilasciato());
    VerificaLista();
    EXPECT_EQ(Composti(), attesi_);
}

}  // namespace
}  // namespace sorvi::prova
