// The display-attributes dialog and the list-languages dialog: a grid over
// the whole table whose every edit is posted back to its row at once.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <memory>

#include "foundation/ULingueMot.h"
#include "ui/editor/Anagrafica.h"

class QTableView;

namespace sorvi {

// How a dialog column is shown and edited, and which values it takes.
enum class TipoColonnaDialogo {
    Testo,           // free text; empty is Null
    Intero,          // a spin box from minimo to massimo
    Colore,          // Qt's colour dialog; stored as 0x00BBGGRR
    Font,            // a font-name combo box
    Spunta,          // a check box; Null shows unchecked
    SpuntaTreStati,  // a check box whose third, grey state is Null
};

struct ColonnaDialogo {
    TipoColonnaDialogo tipo = TipoColonnaDialogo::Testo;
    QString titolo;              // the header; the column's name when empty
    int minimo = 0, massimo = 0;  // Intero only
    bool obbligatoria = false;   // a record is written only when it holds a value
    bool chiave = false;         // no two records hold the same value
};

// A grid model over a dialog table. A record is written as soon as it is
// complete (every obligatory column holds a value) and at each later edit;
// a value of the wrong kind for its column is refused before it reaches the
// table, and a write the table refuses is told in the dialog's words (the
// edited record then shows what the table holds).
class ModelloTabellaDialogo : public QAbstractTableModel {
    Q_OBJECT
public:
    // colonne: one per table column (missing ones are plain text).
    ModelloTabellaDialogo(TTabellaDialogo& tabella, std::vector<ColonnaDialogo> colonne, std::string finestra,
                          QObject* parent = nullptr);
    int rowCount(const QModelIndex& = {}) const override { return tabella_.Righe(); }
    int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(tabella_.Colonne().size()); }
    QVariant data(const QModelIndex& i, int ruolo) const override;
    bool setData(const QModelIndex& i, const QVariant& v, int ruolo) override;
    QVariant headerData(int sezione, Qt::Orientation o, int ruolo) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    // Appends an empty record (the caller fills it).
    void AggiungiRiga(bool lingua);
    const ColonnaDialogo& Colonna(int col) const { return colonne_.at(static_cast<std::size_t>(col)); }
    // Delete on a cell: Null for the colour, font and optional number columns.
    bool Svuota(const QModelIndex& i);

private:
    // Writes record riga when complete; false (after its message) when refused.
    bool Scrivi(int riga);
    void Rifiuta(const std::string& testo) const;

    TTabellaDialogo& tabella_;
    std::vector<ColonnaDialogo> colonne_;
    std::string finestra_;
};

// The typed editors of a dialog grid: spin boxes, font-name combo boxes and
// Qt's colour dialog (check boxes are the model's).
class DelegatoDialogo : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DelegatoDialogo(ModelloTabellaDialogo& modello, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), modello_(modello) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    void setEditorData(QWidget* editor, const QModelIndex& i) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& o, const QModelIndex& i) const override;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    ModelloTabellaDialogo& modello_;
};

// "Attributi": every column of attributi; Descr1..Descr10 shown for the
// list's languages, captioned with their descriptions.
class TFormAttributi : public QDialog {
    Q_OBJECT
public:
    TFormAttributi(TBraskConnection& db, const TLingue& lingue, QWidget* parent = nullptr);
    ~TFormAttributi() override;
    QTableView* Griglia() const { return griglia_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    TAttributiDialogo tabella_;
    ModelloTabellaDialogo* modello_;
    QTableView* griglia_;
};

// "Lingue": the list's languages (lingue_lis).
class TFormLingue : public QDialog {
    Q_OBJECT
public:
    explicit TFormLingue(TBraskConnection& db, QWidget* parent = nullptr);
    ~TFormLingue() override;
    QTableView* Griglia() const { return griglia_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    TLingueDialogo tabella_;
    ModelloTabellaDialogo* modello_;
    QTableView* griglia_;
};

}  // namespace sorvi
