// The display-attributes dialog and the list-languages dialog: a grid over
// the whole table whose every edit is posted back to its row at once.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

#include "foundation/ULingueMot.h"
#include "ui/editor/Anagrafica.h"

class QTableView;

namespace sorvi {

// A grid model over a dialog table; an edit is posted at once, a refused one
// is shown through the dialogs seam and the cell keeps the new text in memory.
class ModelloTabellaDialogo : public QAbstractTableModel {
    Q_OBJECT
public:
    ModelloTabellaDialogo(TTabellaDialogo& tabella, std::vector<QString> intestazioni, QObject* parent = nullptr);
    int rowCount(const QModelIndex& = {}) const override { return tabella_.Righe(); }
    int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(tabella_.Colonne().size()); }
    QVariant data(const QModelIndex& i, int ruolo) const override;
    bool setData(const QModelIndex& i, const QVariant& v, int ruolo) override;
    QVariant headerData(int sezione, Qt::Orientation o, int ruolo) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    // Appends an empty record (the caller fills it).
    void AggiungiRiga(bool lingua);

private:
    TTabellaDialogo& tabella_;
    std::vector<QString> intestazioni_;
};

// "Attributi": every column of attributi; Descr1..Descr10 shown for the
// list's languages, captioned with their descriptions.
class TFormAttributi : public QDialog {
    Q_OBJECT
public:
    TFormAttributi(TBraskConnection& db, const TLingue& lingue, QWidget* parent = nullptr);
    QTableView* Griglia() const { return griglia_; }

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
    QTableView* Griglia() const { return griglia_; }

private:
    TLingueDialogo tabella_;
    ModelloTabellaDialogo* modello_;
    QTableView* griglia_;
};

}  // namespace sorvi
