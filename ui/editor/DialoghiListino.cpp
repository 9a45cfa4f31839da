#include "ui/editor/DialoghiListino.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/UnitTraduciMdb.h"
#include "ui/TraduciForm.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"

namespace sorvi {

ModelloTabellaDialogo::ModelloTabellaDialogo(TTabellaDialogo& tabella, std::vector<QString> intestazioni,
                                             QObject* parent)
    : QAbstractTableModel(parent), tabella_(tabella), intestazioni_(std::move(intestazioni)) {}

QVariant ModelloTabellaDialogo::data(const QModelIndex& i, int ruolo) const {
    if (!i.isValid() || (ruolo != Qt::DisplayRole && ruolo != Qt::EditRole)) return {};
    const Variant& v = tabella_.Valore(i.row(), i.column());
    if (v.IsNull()) return {};
    return QString::fromStdString(v.AsString());
}

bool ModelloTabellaDialogo::setData(const QModelIndex& i, const QVariant& v, int ruolo) {
    if (!i.isValid() || ruolo != Qt::EditRole) return false;
    const QString testo = v.toString();
    tabella_.Imposta(i.row(), i.column(), testo.isEmpty() ? Variant() : Variant(testo.toStdString()));
    try {
        tabella_.Registra(i.row());
    } catch (const std::exception& e) {
        Dialoghi().Messaggio("Sorvi", e.what(), IconaDialogo::Errore, Pulsanti::Ok);
    }
    emit dataChanged(i, i);
    return true;
}

QVariant ModelloTabellaDialogo::headerData(int sezione, Qt::Orientation o, int ruolo) const {
    if (ruolo != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return tabella_.IdRecord(sezione);
    if (sezione < static_cast<int>(intestazioni_.size()) && !intestazioni_[sezione].isEmpty())
        return intestazioni_[sezione];
    return QString::fromStdString(tabella_.Colonne().at(sezione));
}

Qt::ItemFlags ModelloTabellaDialogo::flags(const QModelIndex& i) const {
    return QAbstractTableModel::flags(i) | Qt::ItemIsEditable;
}

void ModelloTabellaDialogo::AggiungiRiga(bool lingua) {
    beginInsertRows({}, tabella_.Righe(), tabella_.Righe());
    if (lingua)
        static_cast<TLingueDialogo&>(tabella_).AggiungiLingua();
    else
        tabella_.Aggiungi();
    endInsertRows();
}

namespace {

// The grid, a "+" button that appends a record, and Close.
QTableView* Impagina(QDialog& d, ModelloTabellaDialogo* modello, bool lingua) {
    auto* griglia = new QTableView(&d);
    griglia->setModel(modello);
    griglia->verticalHeader()->setVisible(true);
    auto* aggiungi = new QPushButton("+", &d);
    auto* chiudi = new QPushButton("Chiudi", &d);
    QObject::connect(aggiungi, &QPushButton::clicked, &d, [modello, lingua] { modello->AggiungiRiga(lingua); });
    QObject::connect(chiudi, &QPushButton::clicked, &d, &QDialog::accept);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(aggiungi);
    pulsanti->addStretch();
    pulsanti->addWidget(chiudi);
    auto* l = new QVBoxLayout(&d);
    l->addWidget(griglia);
    l->addLayout(pulsanti);
    return griglia;
}

}  // namespace

TFormAttributi::TFormAttributi(TBraskConnection& db, const TLingue& lingue, QWidget* parent)
    : QDialog(parent), tabella_(db) {
    setObjectName("FormAttributi");
    setWindowTitle("Attributi");
    // The first ten columns in the order shown, with their translated captions.
    static const std::pair<const char*, const char*> titoli[] = {
        {"Codice", "Codice"},              {"Descrizione", "Descrizione"},
        {"FontColor", "Colore Carattere"}, {"FontName", "Font"},         {"FontSize", "Dim"},
        {"FontBold", "Grassetto"},         {"FontItalic", "Corsivo"},    {"FontUnderline", "Sottolineato"},
        {"FontStrike", "Barrato"},         {"BackgroundColor", "Colore Sfondo"}};
    std::vector<QString> intestazioni(tabella_.Colonne().size());
    for (const auto& [col, titolo] : titoli)
        if (const int c = tabella_.Colonna(col); c >= 0)
            intestazioni[c] = QString::fromStdString(TraduciTesto("FormAttributi", titolo));
    // Descr1..Descr10 only for the list's languages, captioned with their descriptions.
    std::vector<int> nascoste;
    for (int n = 1; n <= MaxLingue; ++n) {
        const int c = tabella_.Colonna("Descr" + IntToAnsi(n));
        if (c < 0) continue;
        std::string des;
        if (lingue.GetCodice(n, des).empty())
            nascoste.push_back(c);
        else
            intestazioni[c] = QString::fromStdString(des);
    }
    modello_ = new ModelloTabellaDialogo(tabella_, intestazioni, this);
    griglia_ = Impagina(*this, modello_, false);
    for (int c : nascoste) griglia_->setColumnHidden(c, true);
    // Codice, Descrizione, the display columns, then the translations; any other column after them.
    QHeaderView* testata = griglia_->horizontalHeader();
    int posizione = 0;
    for (const auto& [col, titolo] : titoli)
        if (const int c = tabella_.Colonna(col); c >= 0) testata->moveSection(testata->visualIndex(c), posizione++);
    for (int n = 1; n <= MaxLingue; ++n)
        if (const int c = tabella_.Colonna("Descr" + IntToAnsi(n)); c >= 0) {
            testata->moveSection(testata->visualIndex(c), posizione++);
            griglia_->setColumnWidth(c, 100);
        }
    if (const int c = tabella_.Colonna("Codice"); c >= 0) griglia_->setColumnWidth(c, 60);
    if (const int c = tabella_.Colonna("Descrizione"); c >= 0) griglia_->setColumnWidth(c, 150);
    TraduciForm(*this);
    resize(900, 400);
}

TFormLingue::TFormLingue(TBraskConnection& db, QWidget* parent) : QDialog(parent), tabella_(db) {
    setObjectName("FormLingue");
    setWindowTitle("Lingue");
    std::vector<QString> intestazioni(tabella_.Colonne().size());
    static const std::pair<const char*, const char*> titoli[] = {
        {"cod_lingua", "Codice"}, {"desc_lingua", "Descrizione"}, {"pos_lingua", "Posizione"}, {"cod_gest", "Codice Gestionale"}};
    for (const auto& [col, titolo] : titoli)
        if (const int c = tabella_.Colonna(col); c >= 0) intestazioni[c] = titolo;
    modello_ = new ModelloTabellaDialogo(tabella_, intestazioni, this);
    griglia_ = Impagina(*this, modello_, true);
    for (const auto& [col, larghezza] : {std::pair{"cod_lingua", 100}, {"desc_lingua", 150}, {"cod_gest", 120}})
        if (const int c = tabella_.Colonna(col); c >= 0) griglia_->setColumnWidth(c, larghezza);
    resize(520, 300);
}

}  // namespace sorvi
