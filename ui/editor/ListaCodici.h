// The codes list of the editor: a table model over plain rows (code,
// description, attribute field), so that a tab of tens of thousands of codes
// fills without a widget per row. It draws each row with the list's display
// attributes (management codes on yellow) and lets rows be moved (buttons
// and drag within the list) to change a tab's order.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvi {
class TAttributi;
class TBraskQuery2;
}  // namespace sorvi

namespace sorvi::editor {

class IContainerRecente;

// The text of column "Extra" that marks a management code.
inline constexpr char MarcaGestionale[] = "ISGEST";

// Status panel 0 after "Evidenzia Visibilità": "Codici Vis: " visible " su " all.
std::string TestoCodiciVisibili(int visibili, int totale);

struct RigaCodice {
    std::string codice;
    std::string descrizione;
    std::string extra;  // the Attributo field, or MarcaGestionale
};

class TModelloCodici : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Asked before a drop moves rows; an empty function allows every drop.
    std::function<bool()> PermettiSpostamento;

    // Replaces every row.
    void Riempi(std::vector<RigaCodice> righe);
    // Every row of q (columns Codice, DescrEstesa and Attributo when present),
    // read from its buffered result.
    static std::vector<RigaCodice> Leggi(TBraskQuery2& q);
    void Svuota() { Riempi({}); }
    const std::vector<RigaCodice>& Righe() const { return righe_; }
    // The row of codice, or -1.
    int Trova(const std::string& codice) const;
    // The attributes used to draw (not owned; nullptr draws plainly); the
    // rows and the view's selection stay.
    void ImpostaAttributi(const TAttributi* attributi);
    // Sets the description and the Extra text of row r.
    void AggiornaRiga(int r, const std::string& descrizione, const std::string& extra);
    // "Evidenzia Visibilità": each row's Extra text becomes the reason why the
    // container's current filters hide its code (empty when visible,
    // "NON TROVATO" when no tab lists it). Answers the rows with no reason.
    int EvidenziaVisibilita(IContainerRecente& container);

    // Moves the rows (any order, no repeats) before row destinazione
    // (Count() for the end), keeping their order; answers their new rows.
    std::vector<int> SpostaPrima(std::vector<int> righe, int destinazione);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The column captions ("Codice", "Descrizione", "Extra"), set when the window is translated.
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& valore, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indici) const override;
    bool dropMimeData(const QMimeData* dati, Qt::DropAction azione, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // Rows were moved by a drag; their new rows (to select them).
    void righeSpostate(const std::vector<int>& righe);

private:
    struct Aspetto {
        bool haFont = false;
        QFont font;
        QColor colore, sfondo;
    };
    const Aspetto& AspettoDi(const std::string& extra) const;

    std::vector<RigaCodice> righe_;
    QString titoli_[3] = {QStringLiteral("Codice"), QStringLiteral("Descrizione"), QStringLiteral("Extra")};
    const TAttributi* attributi_ = nullptr;
    mutable std::unordered_map<std::string, Aspetto> aspetti_;
};

}  // namespace sorvi::editor
