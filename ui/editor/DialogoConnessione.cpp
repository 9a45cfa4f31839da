#include "ui/editor/DialogoConnessione.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace sorvi::editor {

namespace {
bool Pulito(const std::string& s) { return s.find(';') == std::string::npos; }
std::string S(const QString& s) { return s.trimmed().toUtf8().toStdString(); }
}  // namespace

std::string ComponiConnessione(const DatiConnessione& d) {
    switch (d.tipo) {
        case DatiConnessione::Tipo::SQLite:
            if (d.file.empty() || !Pulito(d.file)) return {};
            return "Provider=sqlite;Database=" + d.file;
        case DatiConnessione::Tipo::SqlServer: {
            if (d.server.empty() || d.database.empty()) return {};
            for (const std::string* f : {&d.server, &d.database, &d.utente, &d.password})
                if (!Pulito(*f)) return {};
            std::string s = "Provider=SQLOLEDB;Data Source=" + d.server + ";Initial Catalog=" + d.database;
            if (d.utente.empty()) return s + ";Integrated Security=SSPI";
            return s + ";User ID=" + d.utente + ";Password=" + d.password;
        }
        case DatiConnessione::Tipo::Odbc:
            return d.odbc;
    }
    return {};
}

std::string ChiediConnessione(QWidget* owner) {
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("FormConnessione"));
    dlg.setWindowTitle(QStringLiteral("Carica listino"));
    auto* form = new QFormLayout(&dlg);
    auto* tipo = new QComboBox(&dlg);
    tipo->addItems({QStringLiteral("SQLite"), QStringLiteral("SQL Server"), QStringLiteral("ODBC")});
    auto* file = new QLineEdit(&dlg);
    auto* sfoglia = new QPushButton(QStringLiteral("..."), &dlg);
    auto* rigaFile = new QHBoxLayout;
    rigaFile->addWidget(file, 1);
    rigaFile->addWidget(sfoglia);
    auto* server = new QLineEdit(&dlg);
    auto* database = new QLineEdit(&dlg);
    auto* utente = new QLineEdit(&dlg);
    auto* password = new QLineEdit(&dlg);
    password->setEchoMode(QLineEdit::Password);
    auto* odbc = new QLineEdit(&dlg);
    form->addRow(QStringLiteral("Tipo"), tipo);
    form->addRow(QStringLiteral("File"), rigaFile);
    form->addRow(QStringLiteral("Server"), server);
    form->addRow(QStringLiteral("Database"), database);
    form->addRow(QStringLiteral("Utente"), utente);
    form->addRow(QStringLiteral("Password"), password);
    form->addRow(QStringLiteral("Stringa ODBC"), odbc);
    auto* bottoni = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(bottoni);
    QObject::connect(bottoni, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(bottoni, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(sfoglia, &QPushButton::clicked, &dlg, [&] {
        const QString f = QFileDialog::getOpenFileName(&dlg, QStringLiteral("Listino"), {}, QStringLiteral("*.sqlite (*.sqlite)"));
        if (!f.isEmpty()) file->setText(f);
    });
    if (dlg.exec() != QDialog::Accepted) return {};
    DatiConnessione d;
    d.tipo = static_cast<DatiConnessione::Tipo>(tipo->currentIndex());
    d.file = S(file->text());
    d.server = S(server->text());
    d.database = S(database->text());
    d.utente = S(utente->text());
    d.password = password->text().toUtf8().toStdString();
    d.odbc = S(odbc->text());
    return ComponiConnessione(d);
}

}  // namespace sorvi::editor
