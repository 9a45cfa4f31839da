// The record grid: a two-column tree (caption, value) over one record of a
// TTabellaRecord, with category rows that fold their rows away and an editor
// chosen per row. Typing in a cell editor starts the record's edit; a value
// the user changed goes into it when the editor is left, and stays there
// until the owner posts (TBarraRecord) or cancels, except on rows that post
// at once. A cell editor left without a change changes nothing: numbers keep
// every decimal, a memo the line ends it was stored with. A cell emptied
// (number or text) is Null, and an empty number opens an empty editor; a
// text that is no number is told to the user and never stored.
//
// Rows are named by an id (usually the column name; the caption is shown).
// Hidden rows stay hidden until shown again. Used by the editor's compound
// record and by the dialogs that edit one row of a registry table.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/editor/TabellaRecord.h"

class QAbstractItemModel;

namespace sorvi::editor {

// How a row's value is edited.
enum class EditorRiga {
    Predefinito,  // by the column's type: text, whole number, number
    Testo,        // one line of text
    Memo,         // several lines, in a large drop-down (size by ImpostaDimensioneMemo)
    Spin,         // number with step buttons (whole or decimal by the column)
    Check,        // check box: 1 checked, 0 unchecked
    Data,         // date and time, read-only
    SolaLettura,  // shown only
    ListaCheck,   // a list of items to check (ImpostaVoci); the value is an attribute field
    Immagine,     // a picture (blob) shown as a thumbnail; the owner loads and clears it
};

// The height of a picture row's thumbnail.
inline constexpr int AltezzaMiniaturaRiga = 64;

// One row of the grid.
struct RigaRecord {
    std::string id;            // unique; for a value row the column name by default
    std::string colonna;       // column of the record; empty for a category
    std::string didascalia;    // caption shown (empty: the column name)
    EditorRiga editor = EditorRiga::Predefinito;
    bool postaSubito = false;  // a change posts the record at once
};

class TModelloRecord;

class TGrigliaRecord : public QTreeView {
    Q_OBJECT
public:
    explicit TGrigliaRecord(QWidget* parent = nullptr);
    ~TGrigliaRecord() override;

    // Adds a category row (folded when collassata) or a value row, under the
    // category categoria when given (it must exist), at the end.
    void AggiungiCategoria(const std::string& id, const std::string& didascalia, bool collassata);
    void AggiungiRiga(RigaRecord riga, const std::string& categoria = {});
    // The record shown and edited (not owned; nullptr shows nothing).
    void Lega(TTabellaRecord* tabella);
    TTabellaRecord* Tabella() const;

    void NascondiRiga(const std::string& id, bool nascosta = true);
    bool RigaNascosta(const std::string& id) const;
    void ImpostaDidascalia(const std::string& id, const std::string& didascalia);
    // Every caption as shown (value and category rows) becomes tr of itself:
    // the window's translation.
    void TraduciDidascalie(const std::function<QString(const QString&)>& tr);
    void ImpostaEditor(const std::string& id, EditorRiga editor);
    // The items of a ListaCheck row: value (the attribute code) and text shown.
    void ImpostaVoci(const std::string& id, std::vector<std::pair<std::string, std::string>> voci);
    // Size of the drop-down of Memo rows.
    void ImpostaDimensioneMemo(int altezza, int larghezza);
    // Edits the value of row id from code (as a committed edit: posted).
    bool ImpostaValore(const std::string& id, const Variant& valore);
    // The model index of row id, column 1 (invalid when unknown).
    QModelIndex IndiceValore(const std::string& id) const;
    // The id of the row at a point of the view ("" when none).
    std::string RigaIn(const QPoint& punto) const;
    // Closes an open cell editor, first taking in what it holds when
    // registra. A number's editor holding no number is then told to the user
    // and stays open, nothing taken in: the answer is false.
    bool ChiudiEditor(bool registra);

    // The attribute field (as TAttributi::Spezza reads it) holding codici, and back.
    static std::string ComponiAttributi(const std::vector<std::string>& codici);
    static std::vector<std::string> LeggiAttributi(const std::string& campo);

signals:
    // Right click on the row id, at the global position.
    void clicDestro(const QString& id, const QPoint& posizioneGlobale);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::unique_ptr<TModelloRecord> modello_;
};

}  // namespace sorvi::editor
