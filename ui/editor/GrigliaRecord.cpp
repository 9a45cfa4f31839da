#include "ui/editor/GrigliaRecord.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <cmath>
#include <optional>

#include "foundation/Host.h"
#include "foundation/ImageDB.h"
#include "foundation/UAttributi.h"
#include "foundation/Utility.h"
#include "ui/ImageDBWidget.h"
#include "ui/TestoQt.h"
#include "ui/editor/EditCmpModello.h"

namespace sorvi::editor {

namespace {


// 1899-12-30 plus days: the platform's date-time.
QDateTime DaDataOra(DataOra d) {
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addMSecs(static_cast<qint64>(std::llround(d.giorni * 86400000.0)));
}

bool Decimale(TFieldType t) { return t == ftFloat || t == ftCurrency; }
bool Numerico(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftLargeint || Decimale(t); }
// A row whose cell editor holds a number as text: a spin, or any over a number column.
bool RigaNumerica(EditorRiga e, TFieldType t) { return e == EditorRiga::Spin || Numerico(t); }

// A number as the grid shows and edits it: every digit it holds, with the
// process's decimal separator; empty for Null.
QString TestoNumero(const Variant& v) {
    if (v.IsNull()) return {};
    std::string t = v.AsString();
    if (v.tipo() == Variant::Tipo::Reale)
        for (char& c : t)
            if (c == '.') c = SeparatoreDecimale();
    return Q(t);
}

// The number typed for a column of type tipo: Null when emptied, nothing when
// the text is no number of that kind.
std::optional<Variant> NumeroDaTesto(const QString& testo, TFieldType tipo) {
    const std::string t = Trim(S(testo));
    if (t.empty()) return Variant();
    if (Decimale(tipo)) {
        if (const std::optional<double> d = DecimaleControllato(t)) return Variant(*d);
        return std::nullopt;
    }
    if (const std::optional<std::int64_t> n = InteroControllato<std::int64_t>(t)) return Variant(*n);
    return std::nullopt;
}

// What may be typed into a number of type tipo: every start of one, so that
// it can be typed key by key (a text that is still no number is told when
// the editor is left).
QRegularExpression SchemaNumero(TFieldType tipo) {
    return QRegularExpression(QRegularExpression::anchoredPattern(
        Decimale(tipo) ? QStringLiteral(R"(\s*[+-]?\d*([.,]\d*)?([eE][+-]?\d*)?\s*)") : QStringLiteral(R"(\s*[+-]?\d*\s*)")));
}

// A spin box over the text of a number: empty for Null, every digit typed
// kept, "," or "." read as the decimal separator; a step adds or takes one.
class SpinNumero : public QAbstractSpinBox {
public:
    SpinNumero(QWidget* parent, TFieldType tipo) : QAbstractSpinBox(parent), tipo_(tipo), schema_(SchemaNumero(tipo)) {}

    QString Testo() const { return lineEdit()->text(); }
    // Shows testo, as filling the editor: no change of the user's.
    void ImpostaTesto(const QString& testo) { lineEdit()->setText(testo); }
    // Called when the user changes the text, by typing or by a step.
    void AlCambio(std::function<void()> f) {
        cambio_ = std::move(f);
        QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] { cambio_(); });
    }

    QValidator::State validate(QString& t, int&) const override {
        return schema_.match(t).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
    }
    void stepBy(int passi) override {
        const std::optional<Variant> v = NumeroDaTesto(Testo(), tipo_);
        if (!v) return;  // no number to step from
        Variant nuovo;
        if (Decimale(tipo_)) {
            nuovo = Variant((v->IsNull() ? 0.0 : v->AsFloat()) + passi);
        } else {
            std::int64_t n = v->IsNull() ? 0 : v->AsInteger();
            if (__builtin_add_overflow(n, static_cast<std::int64_t>(passi), &n)) return;
            nuovo = Variant(n);
        }
        lineEdit()->setText(TestoNumero(nuovo));
        if (cambio_) cambio_();
    }

protected:
    StepEnabled stepEnabled() const override { return isReadOnly() ? StepNone : StepUpEnabled | StepDownEnabled; }

private:
    TFieldType tipo_;
    QRegularExpression schema_;
    std::function<void()> cambio_;
};

}  // namespace

// ---- Model ---------------------------------------------------------------------------------

class TModelloRecord : public QAbstractItemModel {
public:
    struct Nodo {
        RigaRecord riga;
        bool categoria = false;
        int padre = -1;  // index of the category node, -1 at the top
        std::vector<std::pair<std::string, std::string>> voci;
    };

    std::vector<Nodo> nodi;
    TTabellaRecord* tabella = nullptr;
    mutable Blob miniaturaDi_;
    mutable QPixmap miniatura_;
    int memoAltezza = 400, memoLarghezza = 400;

    int Trova(const std::string& id) const {
        for (std::size_t i = 0; i < nodi.size(); ++i)
            if (nodi[i].riga.id == id) return static_cast<int>(i);
        return -1;
    }
    // The children of node p (-1: top), in order.
    std::vector<int> Figli(int p) const {
        std::vector<int> f;
        for (std::size_t i = 0; i < nodi.size(); ++i)
            if (nodi[i].padre == p) f.push_back(static_cast<int>(i));
        return f;
    }
    int Posizione(int n) const {
        const std::vector<int> f = Figli(nodi[static_cast<std::size_t>(n)].padre);
        for (std::size_t i = 0; i < f.size(); ++i)
            if (f[i] == n) return static_cast<int>(i);
        return -1;
    }
    QModelIndex IndiceNodo(int n, int colonna) const {
        return n < 0 ? QModelIndex() : createIndex(Posizione(n), colonna, static_cast<quintptr>(n));
    }
    int Nodo_(const QModelIndex& i) const { return i.isValid() ? static_cast<int>(i.internalId()) : -1; }
    const Nodo* NodoDi(const QModelIndex& i) const {
        const int n = Nodo_(i);
        return n >= 0 ? &nodi[static_cast<std::size_t>(n)] : nullptr;
    }
    int ColonnaTabella(const Nodo& n) const {
        return tabella && !n.categoria ? tabella->Indice(n.riga.colonna) : -1;
    }
    TFieldType TipoColonna(const Nodo& n) const {
        const int c = ColonnaTabella(n);
        return c < 0 ? ftUnknown : tabella->ColonnaN(c).tipo;
    }
    // The user started changing a value: the record is being edited.
    void IniziaModifica() {
        if (tabella) tabella->Edit();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        const std::vector<int> f = Figli(Nodo_(parent));
        if (row < 0 || row >= static_cast<int>(f.size())) return {};
        return createIndex(row, column, static_cast<quintptr>(f[static_cast<std::size_t>(row)]));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        const Nodo* n = NodoDi(child);
        return n ? IndiceNodo(n->padre, 0) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override {
        if (parent.column() > 0) return 0;
        const Nodo* n = NodoDi(parent);
        if (n && !n->categoria) return 0;
        return static_cast<int>(Figli(Nodo_(parent)).size());
    }
    int columnCount(const QModelIndex&) const override { return 2; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringLiteral("Campo") : QStringLiteral("Valore");
    }

    Qt::ItemFlags flags(const QModelIndex& i) const override {
        const Nodo* n = NodoDi(i);
        if (!n) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (i.column() != 1 || n->categoria || ColonnaTabella(*n) < 0) return f;
        switch (n->riga.editor) {
            case EditorRiga::Data:
            case EditorRiga::SolaLettura:
            case EditorRiga::Immagine:
                return f;
            case EditorRiga::Check:
                return f | Qt::ItemIsUserCheckable;
            default:
                return f | Qt::ItemIsEditable;
        }
    }

    QVariant data(const QModelIndex& i, int role) const override {
        const Nodo* n = NodoDi(i);
        if (!n) return {};
        if (i.column() == 0) {
            if (role == Qt::DisplayRole) return Q(n->riga.didascalia.empty() ? n->riga.colonna : n->riga.didascalia);
            if (role == Qt::FontRole && n->categoria) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        }
        const int c = ColonnaTabella(*n);
        if (c < 0) return {};
        const Variant& v = tabella->Valore(c);
        if (n->riga.editor == EditorRiga::Check) {
            if (role == Qt::CheckStateRole) return v.AsInteger() != 0 ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (n->riga.editor == EditorRiga::Immagine) return DatiImmagine(v, role);
        if (role == Qt::DisplayRole) return Mostra(*n, v);
        if (role == Qt::EditRole) return Modifica(*n, v, tabella->ColonnaN(c).tipo);
        return {};
    }

    // A picture row: its thumbnail, and room for it; nothing for a value that is no picture.
    QVariant DatiImmagine(const Variant& v, int role) const {
        if (role != Qt::DecorationRole && role != Qt::SizeHintRole) return {};
        const QPixmap& p = Miniatura(v);
        if (p.isNull()) return {};
        if (role == Qt::SizeHintRole) return QSize(p.width() + 8, p.height() + 4);
        return p;
    }
    // The thumbnail of the picture v, decoded once per picture.
    const QPixmap& Miniatura(const Variant& v) const {
        static const Blob nessuno;
        const Blob& dati = v.tipo() == Variant::Tipo::Blob ? v.Bytes() : nessuno;
        if (dati != miniaturaDi_) {
            miniaturaDi_ = dati;
            miniatura_ = QPixmap();
            const TTypeImageDB tipo =
                dati.empty() ? imdbNone : TipoImmagineDaIntestazione(TestoIntestazione(dati.data(), dati.size()));
            if (tipo != imdbNone) {
                try {
                    TPicture immagine;
                    immagine.Carica(tipo, dati);
                    miniatura_ = QPixmap::fromImage(InQImage(immagine.Pixel()))
                                     .scaledToHeight(AltezzaMiniaturaRiga, Qt::SmoothTransformation);
                } catch (const std::exception&) {
                    miniatura_ = QPixmap();  // not a picture we can draw: no thumbnail
                }
            }
        }
        return miniatura_;
    }

    QVariant Mostra(const Nodo& n, const Variant& v) const {
        if (v.IsNull()) return {};
        if (v.tipo() == Variant::Tipo::DataOra) return DaDataOra(v.Data()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (v.tipo() == Variant::Tipo::Reale) return TestoNumero(v);
        if (n.riga.editor == EditorRiga::Memo) return Q(v.AsString()).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (v.tipo() == Variant::Tipo::Blob) return QStringLiteral("(%1 byte)").arg(v.Bytes().size());
        if (n.riga.editor == EditorRiga::ListaCheck) {
            QStringList l;
            for (const std::string& c : TGrigliaRecord::LeggiAttributi(v.AsString())) l << Q(c);
            return l.join(QStringLiteral(", "));
        }
        return Q(v.AsString());
    }

    // The value a cell editor starts from.
    static QVariant Modifica(const Nodo& n, const Variant& v, TFieldType tipo) {
        if (n.riga.editor == EditorRiga::Memo) return Q(TEditCmpModello::PerFinestra(v.AsString()));
        if (RigaNumerica(n.riga.editor, tipo)) return TestoNumero(v);
        return Q(v.AsString());
    }

    // The variant to store for an edited value, by the row's editor, the
    // column's type and the value it replaces (Null for an emptied cell);
    // nothing when it is no value of the column (a text that is no number).
    static std::optional<Variant> DaQt(const QVariant& q, EditorRiga editor, TFieldType tipo, const Variant& prima) {
        if (q.isNull()) return Variant();
        if (q.typeId() == QMetaType::QString && RigaNumerica(editor, tipo)) return NumeroDaTesto(q.toString(), tipo);
        if (tipo == ftBoolean) return Variant(q.toBool());
        if (Decimale(tipo)) return Variant(q.toDouble());
        if (Numerico(tipo)) return Variant(static_cast<std::int64_t>(q.toLongLong()));
        std::string t = S(q.toString());
        // A text emptied is Null, as a number emptied is.
        if (t.empty()) return Variant();
        if (editor == EditorRiga::Memo) t = TEditCmpModello::DaFinestra(t, prima.AsString());
        if (prima.tipo() == Variant::Tipo::Blob || tipo == ftBlob || tipo == ftGraphic)
            return Variant(Blob(t.begin(), t.end()));
        return Variant(std::move(t));
    }

    bool setData(const QModelIndex& i, const QVariant& valore, int role) override {
        const Nodo* n = NodoDi(i);
        if (!n || i.column() != 1) return false;
        const int c = ColonnaTabella(*n);
        if (c < 0) return false;
        std::optional<Variant> v;
        if (n->riga.editor == EditorRiga::Check) {
            if (role != Qt::CheckStateRole) return false;
            v = Variant(valore.toInt() == Qt::Checked ? 1 : 0);
        } else {
            if (role != Qt::EditRole) return false;
            v = DaQt(valore, n->riga.editor, tabella->ColonnaN(c).tipo, tabella->Valore(c));
        }
        if (!v) return false;
        if (*v == tabella->Valore(c)) return true;
        tabella->Imposta(c, *v);
        if (n->riga.postaSubito) tabella->Post();
        emit dataChanged(i, i);
        return true;
    }

    // Every value may have changed; the rows stay (a reset would lose the view's hidden rows).
    void Ricarica() {
        auto aggiorna = [&](int padre) {
            const int n = static_cast<int>(Figli(padre).size());
            if (n == 0) return;
            const QModelIndex p = IndiceNodo(padre, 0);
            emit dataChanged(index(0, 0, p), index(n - 1, 1, p));
        };
        aggiorna(-1);
        for (std::size_t i = 0; i < nodi.size(); ++i)
            if (nodi[i].categoria) aggiorna(static_cast<int>(i));
    }
    // Appends a node after its siblings.
    void Inserisci(Nodo n) {
        const int pos = static_cast<int>(Figli(n.padre).size());
        beginInsertRows(IndiceNodo(n.padre, 0), pos, pos);
        nodi.push_back(std::move(n));
        endInsertRows();
    }
};

// ---- Delegate -------------------------------------------------------------------------------

namespace {

// The codes of the items ticked in an attributes list, in its order.
std::vector<std::string> Scelti(const QListWidget& l) {
    std::vector<std::string> scelti;
    for (int r = 0; r < l.count(); ++r)
        if (l.item(r)->checkState() == Qt::Checked) scelti.push_back(S(l.item(r)->data(Qt::UserRole).toString()));
    return scelti;
}

// What a cell editor holds, to tell whether the user changed it.
QVariant ValoreEditor(const QWidget* editor) {
    if (const auto* s = dynamic_cast<const SpinNumero*>(editor)) return s->Testo();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(editor)) return e->toPlainText();
    if (const auto* l = qobject_cast<const QListWidget*>(editor)) return Q(TGrigliaRecord::ComponiAttributi(Scelti(*l)));
    const QMetaProperty p = editor->metaObject()->userProperty();
    return p.isValid() ? p.read(editor) : QVariant();
}

// Calls f when the user changes what editor holds.
void AlCambio(QWidget* editor, QObject* contesto, const std::function<void()>& f) {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) QObject::connect(e, &QLineEdit::textEdited, contesto, f);
    if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) QObject::connect(e, &QPlainTextEdit::textChanged, contesto, f);
    if (auto* s = dynamic_cast<SpinNumero*>(editor)) s->AlCambio(f);
    if (auto* e = qobject_cast<QListWidget*>(editor)) QObject::connect(e, &QListWidget::itemChanged, contesto, f);
}

constexpr char kIniziale[] = "sorviValoreIniziale";
// On the editor of a number: the type of its column.
constexpr char kTipoNumero[] = "sorviTipoNumero";

// False when editor edits a number and holds a text that is no number of its
// column (a part of one: "1e", ",", "-"); empty is Null, a number.
bool NumeroValido(const QWidget* editor) {
    const QVariant tipo = editor->property(kTipoNumero);
    if (!tipo.isValid()) return true;
    QString testo;
    if (const auto* s = dynamic_cast<const SpinNumero*>(editor))
        testo = s->Testo();
    else if (const auto* e = qobject_cast<const QLineEdit*>(editor))
        testo = e->text();
    return NumeroDaTesto(testo, static_cast<TFieldType>(tipo.toInt())).has_value();
}

// True while the user is told that a value is no number: the focus the
// message takes from the editor leaves the editor as it is.
bool avvisando = false;

void AvvisaNonNumero() {
    if (avvisando) return;
    const QScopedValueRollback<bool> avviso(avvisando, true);
    Messaggio("Il valore non è un numero");
}

// The keys that leave a cell editor, taking in what it holds.
bool TastoDiUscita(int tasto) {
    return tasto == Qt::Key_Return || tasto == Qt::Key_Enter || tasto == Qt::Key_Tab || tasto == Qt::Key_Backtab;
}

// Whether what editor holds may be taken in; a text that is no number is told.
bool Accettabile(const QWidget* editor) {
    if (NumeroValido(editor)) return true;
    AvvisaNonNumero();
    return false;
}

class DelegatoRecord : public QStyledItemDelegate {
public:
    DelegatoRecord(TModelloRecord& m, QObject* parent) : QStyledItemDelegate(parent), m_(m) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& i) const override {
        QWidget* e = Crea(parent, opt, i);
        if (!e) return e;
        AlCambio(e, e, [this] { m_.IniziaModifica(); });
        const TModelloRecord::Nodo* n = m_.NodoDi(i);
        const TFieldType tipo = m_.TipoColonna(*n);
        if (RigaNumerica(n->riga.editor, tipo)) e->setProperty(kTipoNumero, static_cast<int>(tipo));
        return e;
    }

    // An editor holding no number where a number goes keeps it: Enter and
    // Tab tell the user and leave it open, and so does the focus taken by
    // that message or by another application. Otherwise as any editor.
    bool eventFilter(QObject* o, QEvent* ev) override {
        const bool tasto = ev->type() == QEvent::KeyPress && TastoDiUscita(static_cast<QKeyEvent*>(ev)->key());
        const bool fuoco = ev->type() == QEvent::FocusOut &&
                           (avvisando || static_cast<QFocusEvent*>(ev)->reason() == Qt::ActiveWindowFocusReason);
        // What the editor holds is read only for these events, not for every paint or move.
        auto* editor = tasto || fuoco ? qobject_cast<QWidget*>(o) : nullptr;
        if (!editor || NumeroValido(editor)) return QStyledItemDelegate::eventFilter(o, ev);
        if (tasto) AvvisaNonNumero();
        return tasto;
    }

    void setEditorData(QWidget* editor, const QModelIndex& i) const override {
        const TModelloRecord::Nodo* n = m_.NodoDi(i);
        // Filling the editor is no change of the user's.
        const QSignalBlocker blocco(editor);
        if (auto* s = dynamic_cast<SpinNumero*>(editor)) {
            s->ImpostaTesto(i.data(Qt::EditRole).toString());
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
            e->setPlainText(i.data(Qt::EditRole).toString());
        } else if (auto* l = qobject_cast<QListWidget*>(editor); l && n) {
            const std::vector<std::string> scelti = TGrigliaRecord::LeggiAttributi(S(i.data(Qt::EditRole).toString()));
            for (int r = 0; r < l->count(); ++r) {
                const std::string cod = S(l->item(r)->data(Qt::UserRole).toString());
                l->item(r)->setCheckState(std::find(scelti.begin(), scelti.end(), cod) != scelti.end() ? Qt::Checked
                                                                                                  : Qt::Unchecked);
            }
        } else {
            QStyledItemDelegate::setEditorData(editor, i);
        }
        editor->setProperty(kIniziale, ValoreEditor(editor));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
        // An editor left as it was filled changes nothing.
        if (ValoreEditor(editor) == editor->property(kIniziale)) return;
        // Leaving a text that is no number stores nothing, and says so.
        if (!Accettabile(editor)) return;
        if (auto* s = dynamic_cast<SpinNumero*>(editor)) {
            model->setData(i, s->Testo(), Qt::EditRole);
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
            model->setData(i, e->toPlainText(), Qt::EditRole);
        } else if (auto* l = qobject_cast<QListWidget*>(editor)) {
            model->setData(i, Q(TGrigliaRecord::ComponiAttributi(Scelti(*l))), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, i);
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex& i) const override {
        const TModelloRecord::Nodo* n = m_.NodoDi(i);
        QRect r = opt.rect;
        if (n && n->riga.editor == EditorRiga::Memo) {
            r.setHeight(std::max(r.height(), m_.memoAltezza));
            r.setWidth(std::max(r.width(), m_.memoLarghezza));
        } else if (n && n->riga.editor == EditorRiga::ListaCheck) {
            r.setHeight(std::max(r.height(), 160));
        }
        editor->setGeometry(r);
    }

private:
    QWidget* Crea(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& i) const {
        const TModelloRecord::Nodo* n = m_.NodoDi(i);
        if (!n) return nullptr;
        const TFieldType tipo = m_.TipoColonna(*n);
        switch (n->riga.editor) {
            case EditorRiga::Memo: {
                auto* e = new QPlainTextEdit(parent);
                e->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                e->setLineWrapMode(QPlainTextEdit::NoWrap);
                return e;
            }
            case EditorRiga::Spin:
                return new SpinNumero(parent, tipo);
            case EditorRiga::ListaCheck: {
                auto* e = new QListWidget(parent);
                for (const auto& [codice, testo] : n->voci) {
                    auto* it = new QListWidgetItem(Q(testo), e);
                    it->setData(Qt::UserRole, Q(codice));
                    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
                    it->setCheckState(Qt::Unchecked);
                }
                return e;
            }
            case EditorRiga::Testo:
                return new QLineEdit(parent);
            case EditorRiga::Predefinito:
                if (Numerico(tipo)) {
                    // Numbers as text: every digit shown, both separators read.
                    auto* e = new QLineEdit(parent);
                    e->setValidator(new QRegularExpressionValidator(SchemaNumero(tipo), e));
                    return e;
                }
                return QStyledItemDelegate::createEditor(parent, opt, i);
            default:
                return QStyledItemDelegate::createEditor(parent, opt, i);
        }
    }

    TModelloRecord& m_;
};

}  // namespace

// ---- View ------------------------------------------------------------------------------------

TGrigliaRecord::TGrigliaRecord(QWidget* parent) : QTreeView(parent), modello_(std::make_unique<TModelloRecord>()) {
    setModel(modello_.get());
    setItemDelegate(new DelegatoRecord(*modello_, this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(true);
    // A picture row is taller than the others.
    setUniformRowHeights(false);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 150);
}

TGrigliaRecord::~TGrigliaRecord() { setModel(nullptr); }

void TGrigliaRecord::AggiungiCategoria(const std::string& id, const std::string& didascalia, bool collassata) {
    modello_->Inserisci({{id, {}, didascalia, EditorRiga::SolaLettura}, true, -1, {}});
    const QModelIndex i = modello_->IndiceNodo(static_cast<int>(modello_->nodi.size()) - 1, 0);
    setFirstColumnSpanned(i.row(), QModelIndex(), true);
    // Only the categories that start open are expanded; expanding survives resets through the view.
    if (!collassata) expand(i);
}

void TGrigliaRecord::AggiungiRiga(RigaRecord riga, const std::string& categoria) {
    if (riga.id.empty()) riga.id = riga.colonna;
    const int padre = categoria.empty() ? -1 : modello_->Trova(categoria);
    modello_->Inserisci({std::move(riga), false, padre, {}});
}

void TGrigliaRecord::Lega(TTabellaRecord* tabella) {
    modello_->tabella = tabella;
    modello_->Ricarica();
}

TTabellaRecord* TGrigliaRecord::Tabella() const { return modello_->tabella; }

void TGrigliaRecord::NascondiRiga(const std::string& id, bool nascosta) {
    const int n = modello_->Trova(id);
    if (n < 0) return;
    const QModelIndex i = modello_->IndiceNodo(n, 0);
    setRowHidden(i.row(), i.parent(), nascosta);
}

bool TGrigliaRecord::RigaNascosta(const std::string& id) const {
    const int n = modello_->Trova(id);
    if (n < 0) return true;
    const QModelIndex i = modello_->IndiceNodo(n, 0);
    return isRowHidden(i.row(), i.parent());
}

void TGrigliaRecord::ImpostaDidascalia(const std::string& id, const std::string& didascalia) {
    const int n = modello_->Trova(id);
    if (n < 0) return;
    modello_->nodi[static_cast<std::size_t>(n)].riga.didascalia = didascalia;
    const QModelIndex i = modello_->IndiceNodo(n, 0);
    emit modello_->dataChanged(i, i);
}

void TGrigliaRecord::TraduciDidascalie(const std::function<QString(const QString&)>& tr) {
    for (TModelloRecord::Nodo& n : modello_->nodi)
        n.riga.didascalia = S(tr(Q(n.riga.didascalia.empty() ? n.riga.colonna : n.riga.didascalia)));
    viewport()->update();
}

void TGrigliaRecord::ImpostaEditor(const std::string& id, EditorRiga editor) {
    const int n = modello_->Trova(id);
    if (n >= 0) modello_->nodi[static_cast<std::size_t>(n)].riga.editor = editor;
}

void TGrigliaRecord::ImpostaVoci(const std::string& id, std::vector<std::pair<std::string, std::string>> voci) {
    const int n = modello_->Trova(id);
    if (n >= 0) modello_->nodi[static_cast<std::size_t>(n)].voci = std::move(voci);
}

void TGrigliaRecord::ImpostaDimensioneMemo(int altezza, int larghezza) {
    modello_->memoAltezza = altezza;
    modello_->memoLarghezza = larghezza;
}

bool TGrigliaRecord::ImpostaValore(const std::string& id, const Variant& valore) {
    const int n = modello_->Trova(id);
    if (n < 0 || !modello_->tabella) return false;
    const int c = modello_->ColonnaTabella(modello_->nodi[static_cast<std::size_t>(n)]);
    if (c < 0) return false;
    modello_->tabella->Imposta(c, valore);
    modello_->tabella->Post();
    return true;
}

QModelIndex TGrigliaRecord::IndiceValore(const std::string& id) const {
    const int n = modello_->Trova(id);
    return n < 0 ? QModelIndex() : modello_->IndiceNodo(n, 1);
}

std::string TGrigliaRecord::RigaIn(const QPoint& punto) const {
    const TModelloRecord::Nodo* n = modello_->NodoDi(indexAt(punto));
    return n ? n->riga.id : std::string();
}

bool TGrigliaRecord::ChiudiEditor(bool registra) {
    QWidget* e = state() == EditingState ? indexWidget(currentIndex()) : nullptr;
    if (!e) return true;
    if (registra) {
        if (!Accettabile(e)) return false;
        commitData(e);
    }
    closeEditor(e, QAbstractItemDelegate::NoHint);
    return true;
}

void TGrigliaRecord::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        const std::string id = RigaIn(e->position().toPoint());
        if (!id.empty()) emit clicDestro(Q(id), e->globalPosition().toPoint());
    }
    QTreeView::mouseReleaseEvent(e);
}

std::string TGrigliaRecord::ComponiAttributi(const std::vector<std::string>& codici) {
    if (codici.empty()) return {};
    std::string s = ";";
    for (const std::string& c : codici) s += std::to_string(QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size())).toUcs4().size()) + ":" + c;
    return s;
}

std::vector<std::string> TGrigliaRecord::LeggiAttributi(const std::string& campo) {
    std::vector<std::string> l;
    TAttributi::Spezza(campo, l);
    return l;
}

}  // namespace sorvi::editor
