/*
 * Checks, composes and asks for a list's connection string. ChiediConnessione builds a modal form
 * with a kind combo box and one field for each member of DatiConnessione. Its OK button reads the
 * fields into a DatiConnessione and runs DifettoConnessione, accepting only when that returns
 * empty. After acceptance the same reading goes to ComponiConnessione, which repeats the defect
 * check itself. A string is therefore composed only from a complete entry whose fields hold no
 * ';'.
 */
#include "ui/editor/DialogoConnessione.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "foundation/Host.h"
#include "ui/EntrataFinestra.h"

namespace sorvi::editor {

namespace {
// Every field but the password goes through here; surrounding blanks are trimmed, so a field
// holding only spaces counts as empty in DifettoConnessione.
std::string S(const QString& s) { return s.trimmed().toUtf8().toStdString(); }
}  // namespace

std::string DifettoConnessione(const DatiConnessione& d) {
    // The fields the kind needs, and those it uses, by the dialog's names.
    using Campo = std::pair<const char*, const std::string*>;
    // These are pointers into d, not copies, so the checks read the fields as they are in d at the
    // time of the call.
    std::vector<Campo> necessari, usati;
    switch (d.tipo) {
        case DatiConnessione::Tipo::SQLite:
            necessari = {{"File", &d.file}};
            break;
        case DatiConnessione::Tipo::SqlServer:
            necessari = {{"Server", &d.server}, {"Database", &d.database}};
            usati = {{"Utente", &d.utente}, {"Password", &d.password}};
            break;
        case DatiConnessione::Tipo::Odbc:
            // Typed as a whole: its ";" are its own.
            return d.odbc.empty() ? "Manca il campo \"Stringa ODBC\"" : std::string();
    }
    // Required fields are checked first, in the order listed, so the message names the first
    // missing one; e.g. SQL Server with neither server nor database reports "Server".
    for (const auto& [nome, valore] : necessari)
        if (valore->empty()) return std::string("Manca il campo \"") + nome + "\"";
    // The required fields are also checked for ';', ahead of the used ones; for SQLite usati
    // starts empty and only File is checked.
    usati.insert(usati.begin(), necessari.begin(), necessari.end());
    for (const auto& [nome, valore] : usati)
        if (valore->find(';') != std::string::npos) return std::string("Il campo \"") + nome + "\" non può contenere \";\"";
    return {};
}

std::string ComponiConnessione(const DatiConnessione& d) {
    // Any defect gives an empty string, the same value ChiediConnessione returns on cancel.
    if (!DifettoConnessione(d).empty()) return {};
    switch (d.tipo) {
        case DatiConnessione::Tipo::SQLite:
            return "Provider=sqlite;Database=" + d.file;
        case DatiConnessione::Tipo::SqlServer: {
            std::string s = "Provider=SQLOLEDB;Data Source=" + d.server + ";Initial Catalog=" + d.database;
            // An empty user selects integrated security and leaves the password out; e.g. server
            // S, database D and no user give "Provider=SQLOLEDB;Data Source=S;Initial
            // Catalog=D;Integrated Security=SSPI".
            if (d.utente.empty()) return s + ";Integrated Security=SSPI";
            return s + ";User ID=" + d.utente + ";Password=" + d.password;
        }
        case DatiConnessione::Tipo::Odbc:
            return d.odbc;
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

std::string ChiediConnessione(QWidget* owner) {
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("FormConnessione"));
    dlg.setWindowTitle(QStringLiteral("Carica listino"));
    auto* form = new QFormLayout(&dlg);
    auto* tipo = new QComboBox(&dlg);
    tipo->setObjectName(QStringLiteral("CBTipo"));
    tipo->addItems({QStringLiteral("SQLite"), QStringLiteral("SQL Server"), QStringLiteral("ODBC")});
    auto* file = new QLineEdit(&dlg);
    file->setObjectName(QStringLiteral("EdFile"));
    auto* sfoglia = new QPushButton(QStringLiteral("..."), &dlg);
    auto* rigaFile = new QHBoxLayout;
    rigaFile->addWidget(file, 1);
    rigaFile->addWidget(sfoglia);
    auto* server = new QLineEdit(&dlg);
    server->setObjectName(QStringLiteral("EdServer"));
    auto* database = new QLineEdit(&dlg);
    database->setObjectName(QStringLiteral("EdDatabase"));
    auto* utente = new QLineEdit(&dlg);
    utente->setObjectName(QStringLiteral("EdUtente"));
    auto* password = new QLineEdit(&dlg);
    password->setObjectName(QStringLiteral("EdPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto* odbc = new QLineEdit(&dlg);
    odbc->setObjectName(QStringLiteral("EdOdbc"));
    form->addRow(QStringLiteral("Tipo"), tipo);
    form->addRow(QStringLiteral("File"), rigaFile);
    form->addRow(QStringLiteral("Server"), server);
    form->addRow(QStringLiteral("Database"), database);
    form->addRow(QStringLiteral("Utente"), utente);
    form->addRow(QStringLiteral("Password"), password);
    form->addRow(QStringLiteral("Stringa ODBC"), odbc);
    auto* bottoni = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(bottoni);
    auto dati = [&] {
        DatiConnessione d;
        // The combo box index is cast straight to the kind, so its items must stay in the
        // enumeration's order: SQLite, SQL Server, ODBC.
        d.tipo = static_cast<DatiConnessione::Tipo>(tipo->currentIndex());
        d.file = S(file->text());
        d.server = S(server->text());
        d.database = S(database->text());
        d.utente = S(utente->text());
        // The password is not trimmed: leading or trailing blanks in it are kept as typed.
        d.password = password->text().toUtf8().toStdString();
        d.odbc = S(odbc->text());
        return d;
    };
    // An entry that lacks something is told, and the user completes it here.
    QObject::connect(bottoni, &QDialogButtonBox::accepted, &dlg, Protetta("FormEdit", [&] {
        const std::string difetto = DifettoConnessione(dati());
        if (difetto.empty())
            dlg.accept();
        else
            Messaggio(difetto);
    }));
    QObject::connect(bottoni, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(sfoglia, &QPushButton::clicked, &dlg, [&] {
        // The path is copied only when one is chosen; cancelling the file dialog leaves the field
        // as it was.
        const QString f = QFileDialog::getOpenFileName(&dlg, QStringLiteral("Listino"), {}, QStringLiteral("*.sqlite (*.sqlite)"));
        if (!f.isEmpty()) file->setText(f);
    });
    // The dialog's lambdas capture these locals by reference; they run only inside exec, while the
    // locals still exist.
    if (dlg.exec() != QDialog::Accepted) return {};
    // The fields are read again, as they were when OK was accepted, and composed into the string
    // returned.
    return ComponiConnessione(dati());
}

}  // namespace sorvi::editor
