/*
 * Lets the user edit a list's attribute and language tables in a grid. ModelloTabellaDialogo
 * exposes a TTabellaDialogo as a Qt table, each column described by a ColonnaDialogo (kind,
 * caption, range, required, key). DelegatoDialogo gives each kind its own editor. An edit flows
 * from the delegate's setModelData through setData, where Converti checks and converts the value.
 * The value is then put into the table, and Scrivi checks the required and key columns before
 * calling Registra; a refusal shows an error box. TFormAttributi and TFormLingue describe their
 * columns, lay out the grid with Impagina, and detach the model before the table is destroyed.
 */
#include "ui/editor/DialoghiListino.h"

#include <QColorDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/UnitTraduciMdb.h"
#include "ui/PosizioneForm.h"
#include "ui/TraduciForm.h"
#include "foundation/Utility.h"
#include "platform/Dialoghi.h"
#include "foundation/Host.h"
#include "platform/Testo.h"
#include "ui/EntrataFinestra.h"

namespace sorvi {

namespace {

using Tipo = TipoColonnaDialogo;

// Both check kinds share the check-state role and the user-checkable flag.
bool ASpunta(Tipo t) { return t == Tipo::Spunta || t == Tipo::SpuntaTreStati; }

// Packs red into the low byte, then green, then blue: QColor(255, 128, 0) gives 255 | 32768 =
// 33023.
std::int32_t DaColore(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
// Reverses DaColore; any bits above the third byte are ignored.
QColor AColore(std::int64_t v) {
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// A whole number from an editor's value: a number, or a text that is one.
std::optional<std::int64_t> Numero(const QVariant& v) {
    // Only integer types and text are taken; a double or a bool gives nothing. Text is trimmed, so
    // " 12 " gives 12, while "12a" gives nothing.
    bool ok = false;
    qlonglong n = 0;
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short: n = v.toLongLong(&ok); break;
        case QMetaType::QString: n = v.toString().trimmed().toLongLong(&ok); break;
        default: break;
    }
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

// The value that v (given under ruolo) stands for in a column of kind c;
// nothing when it is not a value of that kind.
std::optional<Variant> Converti(const ColonnaDialogo& c, const QVariant& v, int ruolo) {
    // A check column accepts a check state, or a bool under the edit role. A partial check becomes
    // null in a three-state column and is refused in a plain one.
    if (ASpunta(c.tipo)) {
        if (ruolo == Qt::CheckStateRole) {
            const auto stato = static_cast<Qt::CheckState>(v.toInt());
            if (stato == Qt::PartiallyChecked) {
                if (c.tipo == Tipo::SpuntaTreStati) return Variant();
                return std::nullopt;
            }
            return Variant(stato == Qt::Checked);
        }
        if (ruolo == Qt::EditRole && v.typeId() == QMetaType::Bool) return Variant(v.toBool());
        return std::nullopt;
    }
    if (ruolo != Qt::EditRole) return std::nullopt;
    // An empty value becomes null in every column that is not a check column; Scrivi decides
    // afterwards whether null is allowed.
    const bool vuoto = !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    if (vuoto) return Variant();
    switch (c.tipo) {
        // The range comes from the column: with FontSize set to 5..32767, 4 is refused before
        // anything reaches the table.
        case Tipo::Intero: {
            const auto n = Numero(v);
            if (!n || *n < c.minimo || *n > c.massimo) return std::nullopt;
            return Variant(static_cast<int>(*n));
        }
        // The colour dialog hands in a QColor. A number is taken only within 0..0xFFFFFF, the
        // range that AColore can give back.
        case Tipo::Colore: {
            if (v.typeId() == QMetaType::QColor) return v.value<QColor>().isValid() ? std::optional<Variant>(Variant(DaColore(v.value<QColor>()))) : std::nullopt;
            const auto n = Numero(v);
            if (!n || *n < 0 || *n > 0xFFFFFF) return std::nullopt;
            return Variant(static_cast<int>(*n));
        }
        // Text and font columns take only strings; the font editor's family name arrives as one.
        default:
            if (v.typeId() != QMetaType::QString) return std::nullopt;
            return Variant(v.toString().toStdString());
    }
}

}  // namespace

ModelloTabellaDialogo::ModelloTabellaDialogo(TTabellaDialogo& tabella, std::vector<ColonnaDialogo> colonne,
                                             std::string finestra, QObject* parent)
    : QAbstractTableModel(parent), tabella_(tabella), colonne_(std::move(colonne)), finestra_(std::move(finestra)) {
    // The column descriptions are made as many as the table's columns. Columns without a
    // description get a default-constructed one, so Colonna(i) always matches column i of the
    // table.
    colonne_.resize(tabella_.Colonne().size());
}

// Check columns answer only the check-state role, and a null value shows as partial (three-state)
// or unchecked. A null in any other column shows nothing. A colour gives its QColor as icon and
// edit value, and its name such as "#ff8000" as display text.
QVariant ModelloTabellaDialogo::data(const QModelIndex& i, int ruolo) const {
    if (!i.isValid()) return {};
    const Variant& v = tabella_.Valore(i.row(), i.column());
    const ColonnaDialogo& c = Colonna(i.column());
    if (ASpunta(c.tipo)) {
        if (ruolo != Qt::CheckStateRole) return {};
        if (v.IsNull()) return c.tipo == Tipo::SpuntaTreStati ? Qt::PartiallyChecked : Qt::Unchecked;
        return v.AsBoolean() ? Qt::Checked : Qt::Unchecked;
    }
    if (v.IsNull()) return {};
    if (c.tipo == Tipo::Colore) {
        if (ruolo == Qt::DecorationRole || ruolo == Qt::EditRole) return AColore(v.AsInteger());
        if (ruolo == Qt::DisplayRole) return AColore(v.AsInteger()).name();
        return {};
    }
    if (ruolo != Qt::DisplayRole && ruolo != Qt::EditRole) return {};
    // The edit role of an integer column gives an int, which the spin box reads.
    if (c.tipo == Tipo::Intero && ruolo == Qt::EditRole) return static_cast<int>(v.AsInteger());
    return QString::fromStdString(v.AsString());
}

// A refused edit of a stored row is undone. A new row keeps the value even when refused, so the
// user can go on filling it in. The whole row is reported changed because a value may have been
// restored. The return value tells the view whether the row was written.
bool ModelloTabellaDialogo::setData(const QModelIndex& i, const QVariant& v, int ruolo) {
    if (!i.isValid()) return false;
    const std::optional<Variant> nuovo = Converti(Colonna(i.column()), v, ruolo);
    if (!nuovo) return false;  // not a value of this column: nothing reaches the table
    const Variant vecchio = tabella_.Valore(i.row(), i.column());
    tabella_.Imposta(i.row(), i.column(), *nuovo);
    const bool scritto = Scrivi(i.row());
    // A refused edit of a written record: it shows what the table holds.
    if (!scritto && !tabella_.Nuovo(i.row())) tabella_.Imposta(i.row(), i.column(), vecchio);
    emit dataChanged(index(i.row(), 0), index(i.row(), columnCount() - 1));
    return scritto;
}

// Delete clears only colour, font and optional integer columns. The empty QVariant becomes null in
// Converti, then goes through the same write and check path as any edit.
bool ModelloTabellaDialogo::Svuota(const QModelIndex& i) {
    if (!i.isValid()) return false;
    const ColonnaDialogo& c = Colonna(i.column());
    const bool svuotabile = c.tipo == Tipo::Colore || c.tipo == Tipo::Font || (c.tipo == Tipo::Intero && !c.obbligatoria);
    return svuotabile && setData(i, QVariant(), Qt::EditRole);
}

// Columns are checked in order, and the first problem stops the write. A missing required value on
// a new row fails silently until the row is complete; on a stored row it is refused with a
// message. Key values are compared without case against every other row, so "ABC" clashes with
// "abc". A failure in Registra is logged under the window's name and refused.
bool ModelloTabellaDialogo::Scrivi(int riga) {
    const bool nuovo = tabella_.Nuovo(riga);
    for (int col = 0; col < columnCount(); ++col) {
        const ColonnaDialogo& c = Colonna(col);
        const Variant& v = tabella_.Valore(riga, col);
        if (c.obbligatoria && v.IsNull()) {
            // A new record waits until it is complete.
            if (nuovo) return false;
            Rifiuta("\"" + headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().toStdString() +
                    "\" non può restare vuoto.");
            return false;
        }
        if (c.chiave && !v.IsNull())
            for (int altra = 0; altra < rowCount(); ++altra)
                if (altra != riga && Minuscolo(tabella_.Valore(altra, col).AsString()) == Minuscolo(v.AsString())) {
                    Rifiuta("\"" + headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().toStdString() +
                            "\" " + v.AsString() + " è già presente.");
                    return false;
                }
    }
    try {
        tabella_.Registra(riga);
        return true;
    } catch (const std::exception& e) {
        LogHost(finestra_ + ": riga non salvata: " + e.what());
        Rifiuta("La riga non è stata salvata: la lista non accetta questi valori.");
        return false;
    }
}

void ModelloTabellaDialogo::Rifiuta(const std::string& testo) const {
    Dialoghi().Messaggio(TitoloProdotto, testo, IconaDialogo::Errore, Pulsanti::Ok);
}

// Row headers show the record's id. Column headers show the given caption, or else the table's own
// column name.
QVariant ModelloTabellaDialogo::headerData(int sezione, Qt::Orientation o, int ruolo) const {
    if (ruolo != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return tabella_.IdRecord(sezione);
    if (sezione < columnCount() && !Colonna(sezione).titolo.isEmpty()) return Colonna(sezione).titolo;
    return QString::fromStdString(tabella_.Colonne().at(sezione));
}

// Check columns are toggled in place, so they are not given an editor; every other column is
// editable.
Qt::ItemFlags ModelloTabellaDialogo::flags(const QModelIndex& i) const {
    const Qt::ItemFlags f = QAbstractTableModel::flags(i);
    if (!i.isValid()) return f;
    switch (Colonna(i.column()).tipo) {
        case Tipo::Spunta: return f | Qt::ItemIsUserCheckable;
        case Tipo::SpuntaTreStati: return f | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate;
        default: return f | Qt::ItemIsEditable;
    }
}

// The new row goes at the end, at index Righe(), inside begin/endInsertRows so the view learns of
// it. Impagina passes true only for the languages dialog, whose table is then used as a
// TLingueDialogo.
void ModelloTabellaDialogo::AggiungiRiga(bool lingua) {
    beginInsertRows({}, tabella_.Righe(), tabella_.Righe());
    if (lingua)
        static_cast<TLingueDialogo&>(tabella_).AggiungiLingua();
    else
        tabella_.Aggiungi();
    endInsertRows();
}

// The spin box is bounded by the column's range. The colour dialog is window-modal: accepting
// commits its colour and closes it, while rejecting closes it and reverts.
QWidget* DelegatoDialogo::createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    const ColonnaDialogo& c = modello_.Colonna(i.column());
    switch (c.tipo) {
        case Tipo::Intero: {
            auto* e = new QSpinBox(parent);
            e->setRange(c.minimo, c.massimo);
            return e;
        }
        case Tipo::Font: return new QFontComboBox(parent);
        case Tipo::Colore: {
            // A window of its own: the choice is written when accepted.
            auto* e = new QColorDialog(parent);
            e->setWindowModality(Qt::WindowModal);
            auto* self = const_cast<DelegatoDialogo*>(this);
            connect(e, &QDialog::accepted, self, [self, e] {
                emit self->commitData(e);
                emit self->closeEditor(e, QAbstractItemDelegate::NoHint);
            });
            connect(e, &QDialog::rejected, self, [self, e] { emit self->closeEditor(e, QAbstractItemDelegate::RevertModelCache); });
            return e;
        }
        default: return QStyledItemDelegate::createEditor(parent, o, i);
    }
}

// A null integer starts the spin box at its minimum, and a null colour starts the dialog at black.
void DelegatoDialogo::setEditorData(QWidget* editor, const QModelIndex& i) const {
    const QVariant v = i.data(Qt::EditRole);
    if (auto* e = qobject_cast<QSpinBox*>(editor))
        e->setValue(v.isValid() ? v.toInt() : e->minimum());
    else if (auto* e = qobject_cast<QFontComboBox*>(editor))
        e->setCurrentFont(QFont(v.toString()));
    else if (auto* e = qobject_cast<QColorDialog*>(editor))
        e->setCurrentColor(v.isValid() ? v.value<QColor>() : QColor(Qt::black));
    else
        QStyledItemDelegate::setEditorData(editor, i);
}

// Each editor hands over the type that Converti expects for its column: an int, a family string or
// a QColor.
void DelegatoDialogo::setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const {
    if (auto* e = qobject_cast<QSpinBox*>(editor))
        m->setData(i, e->value());
    else if (auto* e = qobject_cast<QFontComboBox*>(editor))
        m->setData(i, e->currentFont().family());
    else if (auto* e = qobject_cast<QColorDialog*>(editor))
        m->setData(i, e->currentColor());
    else
        QStyledItemDelegate::setModelData(editor, m, i);
}

// The base filter would commit or close an editor on focus loss and on keys such as Escape. These
// would cut the colour dialog short while it is open as a window.
bool DelegatoDialogo::eventFilter(QObject* oggetto, QEvent* evento) {
    // The colour dialog ends its editing itself, when accepted or rejected.
    if (qobject_cast<QColorDialog*>(oggetto)) return false;
    return QStyledItemDelegate::eventFilter(oggetto, evento);
}

// The colour dialog keeps its own size and place instead of being fitted over the cell.
void DelegatoDialogo::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    if (!qobject_cast<QColorDialog*>(editor)) QStyledItemDelegate::updateEditorGeometry(editor, o, i);
}

namespace {

// The grid, a "+" button that appends a record, and Close.
QTableView* Impagina(QDialog& d, ModelloTabellaDialogo* modello, bool lingua) {
    auto* griglia = new QTableView(&d);
    griglia->setModel(modello);
    griglia->setItemDelegate(new DelegatoDialogo(*modello, griglia));
    griglia->verticalHeader()->setVisible(true);
    // The shortcut acts only while the grid has focus, and clears the current cell through Svuota.
    auto* svuota = new QShortcut(QKeySequence::Delete, griglia, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(svuota, &QShortcut::activated, griglia, [griglia, modello] { modello->Svuota(griglia->currentIndex()); });
    auto* aggiungi = new QPushButton("+", &d);
    auto* chiudi = new QPushButton("Chiudi", &d);
    // The "+" handler is wrapped by Protetta under the name "FormEdit".
    QObject::connect(aggiungi, &QPushButton::clicked, &d, Protetta("FormEdit", [modello, lingua] { modello->AggiungiRiga(lingua); }));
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

// Columns are looked up by name, and a name the table lacks is skipped. Codice is both required
// and key, so a record without a code or with a repeated code is not written.
TFormAttributi::TFormAttributi(TBraskConnection& db, const TLingue& lingue, QWidget* parent)
    : QDialog(parent), tabella_(db) {
    setObjectName("FormAttributi");
    setWindowTitle("Attributi");
    struct Definizione {
        const char* colonna;
        const char* titolo;
        TipoColonnaDialogo tipo;
        int minimo, massimo;
    };
    using T = TipoColonnaDialogo;
    // The first ten columns in the order shown, with their translated captions and editors.
    static const Definizione definizioni[] = {
        {"Codice", "Codice", T::Testo, 0, 0},
        {"Descrizione", "Descrizione", T::Testo, 0, 0},
        {"FontColor", "Colore Carattere", T::Colore, 0, 0}, {"FontName", "Font", T::Font, 0, 0},
        {"FontSize", "Dim", T::Intero, 5, 32767},          {"FontBold", "Grassetto", T::SpuntaTreStati, 0, 0},
        {"FontItalic", "Corsivo", T::Spunta, 0, 0},         {"FontUnderline", "Sottolineato", T::Spunta, 0, 0},
        {"FontStrike", "Barrato", T::Spunta, 0, 0},         {"BackgroundColor", "Colore Sfondo", T::Colore, 0, 0}};
    // One description per table column, filled in only for the columns found.
    std::vector<ColonnaDialogo> colonne(tabella_.Colonne().size());
    for (const Definizione& d : definizioni)
        if (const int c = tabella_.Colonna(d.colonna); c >= 0)
            colonne[c] = {d.tipo, QString::fromStdString(TraduciTesto("FormAttributi", d.titolo)), d.minimo, d.massimo};
    if (const int c = tabella_.Colonna("Codice"); c >= 0) {
        colonne[c].obbligatoria = true;
        colonne[c].chiave = true;
    }
    // Descr1..Descr10 only for the list's languages, captioned with their descriptions.
    std::vector<int> nascoste;
    // A language column is hidden when GetCodice returns an empty code for n. Otherwise its
    // caption is the description that GetCodice fills in.
    for (int n = 1; n <= MaxLingue; ++n) {
        const int c = tabella_.Colonna("Descr" + IntToAnsi(n));
        if (c < 0) continue;
        std::string des;
        if (lingue.GetCodice(n, des).empty())
            nascoste.push_back(c);
        else
            colonne[c].titolo = QString::fromStdString(des);
    }
    modello_ = new ModelloTabellaDialogo(tabella_, std::move(colonne), "Attributi", this);
    griglia_ = Impagina(*this, modello_, false);
    for (int c : nascoste) griglia_->setColumnHidden(c, true);
    // Codice, Descrizione, the display columns, then the translations; any other column after them.
    QHeaderView* testata = griglia_->horizontalHeader();
    // Columns are moved in the order of definizioni, then Descr1..Descr10, including hidden ones.
    // With all ten definitions present, Descr1 lands at visual position 10. Columns not named keep
    // their order after these.
    int posizione = 0;
    for (const Definizione& d : definizioni)
        if (const int c = tabella_.Colonna(d.colonna); c >= 0) testata->moveSection(testata->visualIndex(c), posizione++);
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

// The table goes before the dialog's widgets: they must not read it any more.
TFormAttributi::~TFormAttributi() { griglia_->setModel(nullptr); }

// The dialog is placed on the screen after Qt has shown it and given it its size.
void TFormAttributi::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    TieniNelloSchermo(*this, Centro::Schermo);
}

// As for the attributes dialog, the grid lets go of the model before the table it reads is
// destroyed.
TFormLingue::~TFormLingue() { griglia_->setModel(nullptr); }

// cod_lingua carries both flags, so it is the column checked for repeats. pos_lingua takes a whole
// number from 1 to MaxLingue, and cod_gest may stay empty.
TFormLingue::TFormLingue(TBraskConnection& db, QWidget* parent) : QDialog(parent), tabella_(db) {
    setObjectName("FormLingue");
    setWindowTitle("Lingue");
    std::vector<ColonnaDialogo> colonne(tabella_.Colonne().size());
    using T = TipoColonnaDialogo;
    static const std::pair<const char*, ColonnaDialogo> definizioni[] = {
        {"cod_lingua", {T::Testo, "Codice", 0, 0, true, true}},
        {"desc_lingua", {T::Testo, "Descrizione", 0, 0, true, false}},
        {"pos_lingua", {T::Intero, "Posizione", 1, MaxLingue, true, false}},
        {"cod_gest", {T::Testo, "Codice Gestionale", 0, 0, false, false}}};
    for (const auto& [col, definizione] : definizioni)
        if (const int c = tabella_.Colonna(col); c >= 0) colonne[c] = definizione;
    modello_ = new ModelloTabellaDialogo(tabella_, std::move(colonne), "Lingue", this);
    griglia_ = Impagina(*this, modello_, true);
    // Only these three columns get a fixed width; Posizione keeps the default.
    for (const auto& [col, larghezza] : {std::pair{"cod_lingua", 100}, {"desc_lingua", 150}, {"cod_gest", 120}})
        if (const int c = tabella_.Colonna(col); c >= 0) griglia_->setColumnWidth(c, larghezza);
    resize(520, 300);
}

// Placed on the screen once shown, like the attributes dialog.
void TFormLingue::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    TieniNelloSchermo(*this, Centro::Schermo);
}

}  // namespace sorvi
