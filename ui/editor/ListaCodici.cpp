/*
 * Keeps the editor's codes list as plain rows behind a three-column table model (code,
 * description, Extra) and draws each row from its Extra text. Rows come in whole through Riempi,
 * usually from Leggi over a query, and change in place through AggiornaRiga and
 * EvidenziaVisibilita. Looks are worked out lazily per distinct Extra text and cached in aspetti_.
 * That cache is cleared whenever the attributes change. Drags carry row numbers in a private MIME
 * format, and a drop reorders the rows through SpostaPrima rather than through Qt's insert and
 * remove calls.
 */
#include "ui/editor/ListaCodici.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

#include "foundation/UAttributi.h"
#include "foundation/UnitQrListino.h"
#include "foundation/Utility.h"
#include "ui/editor/ContainerRecente.h"
#include "ui/TestoQt.h"

namespace sorvi::editor {

namespace {

// Drag payload format: a QDataStream of the dragged row numbers as ints, readable only by this
// model's own drops.
constexpr char kMime[] = "application/x-sorvi-righe-codici";


// A colour kept as the platform does: 0x00BBGGRR.
QColor Colore(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

void TModelloCodici::Riempi(std::vector<RigaCodice> righe) {
    // A full reset rather than row inserts, so any view drops its selection and current index
    // along with the old rows.
    beginResetModel();
    righe_ = std::move(righe);
    endResetModel();
}

std::vector<RigaCodice> TModelloCodici::Leggi(TBraskQuery2& q) {
    std::vector<RigaCodice> r;
    TDataSet* ds = q.DataSet();
    if (!ds) return r;
    // Only Codice is required; a missing description or attribute column gives empty strings for
    // that column in every row.
    const TCampo* cod = ds->FindField("Codice");
    const TCampo* des = ds->FindField("DescrEstesa");
    const TCampo* att = ds->FindField("Attributo");
    // No dataset or no Codice column gives an empty list, not an error.
    if (!cod) return r;
    r.reserve(static_cast<std::size_t>(ds->RecordCount()));
    // Column indexes are looked up once, with -1 marking an absent column, so the loop reads
    // values by position.
    const int ic = cod->Index(), id = des ? des->Index() : -1, ia = att ? att->Index() : -1;
    for (int i = 0; i < ds->RecordCount(); ++i)
        r.push_back({ds->Valore(i, ic).AsString(), id >= 0 ? ds->Valore(i, id).AsString() : std::string(),
                     ia >= 0 ? ds->Valore(i, ia).AsString() : std::string()});
    return r;
}

int TModelloCodici::Trova(const std::string& codice) const {
    // Linear scan; with repeated codes the first row wins.
    for (std::size_t i = 0; i < righe_.size(); ++i)
        if (righe_[i].codice == codice) return static_cast<int>(i);
    return -1;
}

void TModelloCodici::ImpostaAttributi(const TAttributi* attributi) {
    attributi_ = attributi;
    // Cached looks were built from the previous attributes, so they must all be rebuilt on next
    // use.
    aspetti_.clear();
    // Only the look changes: the rows, and so the selection, stay.
    if (!righe_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 2));
}

void TModelloCodici::AggiornaRiga(int r, const std::string& descrizione, const std::string& extra) {
    // An out-of-range row is ignored silently.
    if (r < 0 || r >= rowCount()) return;
    righe_[static_cast<std::size_t>(r)].descrizione = descrizione;
    righe_[static_cast<std::size_t>(r)].extra = extra;
    // A new Extra text gets its own cached look on the next paint, since the cache is keyed by the
    // text itself.
    emit dataChanged(index(r, 0), index(r, 2));
}

int TModelloCodici::EvidenziaVisibilita(IContainerRecente& container) {
    int visibili = 0;
    for (RigaCodice& r : righe_) {
        // Overwrites every row's Extra, so attribute codes and the management mark are lost from
        // the rows until they are filled again.
        r.extra = container.IsVisibilePerFiltri(r.codice);
        if (r.extra.empty()) ++visibili;
    }
    if (!righe_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 2));
    return visibili;
}

std::string TestoCodiciVisibili(int visibili, int totale) {
    // The two counts are formatted into the status text with this fixed wording around them.
    return "Codici Vis: " + IntToAnsi(visibili) + " su " + IntToAnsi(totale);
}

std::vector<int> TModelloCodici::SpostaPrima(std::vector<int> righe, int destinazione) {
    // Sorting, dropping repeats and discarding out-of-range rows means callers may pass any list,
    // including one built from a raw drag payload.
    std::sort(righe.begin(), righe.end());
    righe.erase(std::unique(righe.begin(), righe.end()), righe.end());
    std::erase_if(righe, [&](int r) { return r < 0 || r >= rowCount(); });
    if (righe.empty()) return {};
    beginResetModel();
    std::vector<RigaCodice> spostate, altre;
    std::size_t k = 0;
    int nuovaDest = 0;
    for (int r = 0; r < rowCount(); ++r) {
        if (k < righe.size() && righe[k] == r) {
            spostate.push_back(std::move(righe_[static_cast<std::size_t>(r)]));
            ++k;
        } else {
            // nuovaDest counts the rows that stay and lie above the destination, which is the
            // destination's index once the moved rows are taken out.
            if (r < destinazione) ++nuovaDest;
            altre.push_back(std::move(righe_[static_cast<std::size_t>(r)]));
        }
    }
    std::vector<int> nuove;
    // Example: with five rows and {1,3} moved before 4, the rows that stay are 0,2,4, nuovaDest is
    // 2, the new order is 0,2,1,3,4 and the answer is {2,3}.
    for (std::size_t i = 0; i < spostate.size(); ++i) nuove.push_back(nuovaDest + static_cast<int>(i));
    // nuovaDest never exceeds altre.size(), so a destination at or past the end appends the rows.
    altre.insert(altre.begin() + nuovaDest, std::make_move_iterator(spostate.begin()),
                 std::make_move_iterator(spostate.end()));
    righe_ = std::move(altre);
    endResetModel();
    return nuove;
}

int TModelloCodici::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(righe_.size());
}

int TModelloCodici::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TModelloCodici::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Out-of-range sections answer an empty variant instead of indexing past titoli_.
    return section >= 0 && section < 3 ? titoli_[section] : QVariant();
}

bool TModelloCodici::setHeaderData(int section, Qt::Orientation o, const QVariant& valore, int role) {
    if (o != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 || section >= 3)
        return false;
    titoli_[section] = valore.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags TModelloCodici::flags(const QModelIndex& i) const {
    // Only the invalid root index accepts drops; items can be selected and dragged but are never
    // editable.
    if (!i.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

const TModelloCodici::Aspetto& TModelloCodici::AspettoDi(const std::string& extra) const {
    // References into an unordered_map survive later inserts, so data() may keep the returned
    // reference while other looks are added.
    if (auto it = aspetti_.find(extra); it != aspetti_.end()) return it->second;
    Aspetto a;
    // The management mark only sets a yellow background; it takes no font and ignores attributes.
    if (extra == MarcaGestionale) {
        a.sfondo = Qt::yellow;
    } else if (attributi_) {
        std::vector<std::string> codici;
        TAttributi::Spezza(extra, codici);
        // Later attributes override earlier ones; styles are only ever added.
        for (const std::string& c : codici) {
            const TAttributo* at = attributi_->ItemByCode(c);
            if (!at) continue;
            a.haFont = true;
            if (!at->m_FontName.empty()) a.font.setFamily(Q(at->m_FontName));
            // Sizes of 5 or less are treated as unset and keep the view's size, as -1 does for
            // both colours below.
            if (at->m_FontSize > 5) a.font.setPointSize(at->m_FontSize);
            if (at->m_FontColor != -1) a.colore = Colore(at->m_FontColor);
            if (at->m_FontBold) a.font.setBold(true);
            if (at->m_FontItalic) a.font.setItalic(true);
            if (at->m_FontUnderline) a.font.setUnderline(true);
            if (at->m_FontStrike) a.font.setStrikeOut(true);
            if (at->m_BackColor != -1) a.sfondo = Colore(at->m_BackColor);
        }
    }
    // Cached even when no attribute matched, so an unknown text is split and searched only once.
    return aspetti_.emplace(extra, a).first->second;
}

QVariant TModelloCodici::data(const QModelIndex& i, int role) const {
    // Rows without Extra text get no role values and never touch the cache.
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const RigaCodice& r = righe_[static_cast<std::size_t>(i.row())];
    switch (role) {
        case Qt::DisplayRole:
            // Column 1 shows the description and column 2 the Extra text.
            return i.column() == 0 ? Q(r.codice) : QMostrato(i.column() == 1 ? r.descrizione : r.extra);
        case Qt::FontRole:
            if (r.extra.empty()) return {};
            if (const Aspetto& a = AspettoDi(r.extra); a.haFont) return a.font;
            return {};
        case Qt::ForegroundRole:
            if (r.extra.empty()) return {};
            if (const Aspetto& a = AspettoDi(r.extra); a.colore.isValid()) return a.colore;
            return {};
        case Qt::BackgroundRole:
            if (r.extra.empty()) return {};
            if (const Aspetto& a = AspettoDi(r.extra); a.sfondo.isValid()) return a.sfondo;
            return {};
        default:
            return {};
    }
}

QStringList TModelloCodici::mimeTypes() const { return {QString::fromLatin1(kMime)}; }

QMimeData* TModelloCodici::mimeData(const QModelIndexList& indici) const {
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    // A selected row has an index per column; keeping only column 0 writes each row once.
    for (const QModelIndex& i : indici)
        if (i.column() == 0) out << i.row();
    // The new QMimeData goes to the caller, as Qt's drag machinery expects.
    auto* m = new QMimeData;
    m->setData(QString::fromLatin1(kMime), b);
    return m;
}

bool TModelloCodici::dropMimeData(const QMimeData* dati, Qt::DropAction azione, int row, int,
                                  const QModelIndex& parent) {
    // Only moves in this model's own format are taken, so drops from other sources are refused.
    if (azione != Qt::MoveAction || !dati || !dati->hasFormat(QString::fromLatin1(kMime))) return false;
    // A drop on an item goes just before it.
    const int destinazione = parent.isValid() ? parent.row() : row;
    // A drop on the empty area below the rows arrives with row -1 and is refused here.
    if (destinazione < 0 || (PermettiSpostamento && !PermettiSpostamento())) return false;
    QByteArray b = dati->data(QString::fromLatin1(kMime));
    QDataStream in(&b, QIODevice::ReadOnly);
    std::vector<int> righe;
    while (!in.atEnd()) {
        // A truncated stream leaves -1 in r, which SpostaPrima discards as out of range.
        int r = -1;
        in >> r;
        righe.push_back(r);
    }
    const std::vector<int> nuove = SpostaPrima(std::move(righe), destinazione);
    if (nuove.empty()) return false;
    emit righeSpostate(nuove);
    // The rows are already moved: the view must not remove the originals.
    return false;
}

}  // namespace sorvi::editor
