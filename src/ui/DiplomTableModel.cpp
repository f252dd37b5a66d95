#include "ui/DiplomTableModel.h"

#include "core/Record.h"
#include "base/Cp1251.h"
#include "base/Hashing.h"
#include "base/InOrderRuns.h"
#include "core/Search.h"
#include "ui/FormParts.h"
#include "base/UserInteraction.h"
#include "core/GridCells.h"
#include "base/Parse.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

namespace vedaris::ui {

using namespace vedaris;

namespace {

// The issue date sorts as a date, the years of entry and completion as
// numbers; a text that is no date or number comes after those that are.
std::optional<qint64> SortValue(int column, const QString& text)
{
    switch (column) {
    case Create:
        if (const QDate d = ParseDate(text.toLatin1()); d.isValid())
            return d.toJulianDay();
        return std::nullopt;
    case Start:
    case Stop:
        if (const auto y = ParseInt(QStringView(text)))
            return *y;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QCollator RussianCollator()
{
    return QCollator(QLocale(QLocale::Russian));
}

// <0, 0 or >0 as a cell sorts before, with or after another: by value where
// both have one, values before texts, texts by collation.
template <typename CollationCompare>
int CompareCells(const std::optional<qint64>& va, const std::optional<qint64>& vb, CollationCompare collate)
{
    if (va && vb && *va != *vb)
        return *va < *vb ? -1 : 1;
    if (va.has_value() != vb.has_value())
        return va ? -1 : 1;
    return collate();
}

} // namespace

DiplomTableModel::DiplomTableModel(OpenDocument& doc, const Classifiers& classifiers, QObject* parent)
    : QAbstractTableModel(parent), Doc(doc), Cells(std::make_unique<GridCells>(classifiers))
{
    Doc.SetObserver(this);
}

int DiplomTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Order.size());
}

int DiplomTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 16;
}

QString DiplomTableModel::CellText(int row, int column) const
{
    return Cells->Text(SplitRecord(Doc.DiplomList()[RecordAt(row)]), column);
}

std::optional<int> DiplomTableModel::FindRow(const CellSearch& search, int& searchStartRow, SearchDirection direction,
                                             const std::function<void(qsizetype)>& progress) const
{
    return vedaris::FindRow(Doc.DiplomList(), Order, search, searchStartRow, direction, progress);
}

CellSearch DiplomTableModel::Search(const ColumnVisibility& shown, const QString& text) const
{
    return CellSearch(*Cells, shown, text);
}

QVariant DiplomTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= Order.size())
        return {};
    return CellText(index.row(), index.column());
}

QVariant DiplomTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 16)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf16(GridColumns[section].Caption);
    if (role == ObjectNameRole)
        return QString::fromLatin1(GridColumns[section].ObjectName);
    return {};
}

int DiplomTableModel::RowOfRecord(int record) const
{
    const auto it = std::find(Order.begin(), Order.end(), record);
    return it == Order.end() ? -1 : int(it - Order.begin());
}

namespace {

// Distinct field bytes, numbered as first met, through an open table on
// their hashes that doubles when half full. Each is copied into one small
// block: a million comparisons read that block, not the fields' first places
// all over the document.
class DistinctFields {
public:
    int Number(size_t hash, QByteArrayView raw)
    {
        size_t i = SlotOf(hash, raw);
        if (Table[i] >= 0)
            return Table[i];
        if (2 * (At.size() + 1) > Table.size()) {
            Table.assign(Table.size() * 2, -1);
            for (size_t r = 0; r < At.size(); ++r)
                Table[SlotOf(Hashes[r], Raw(int(r)))] = int(r);
            i = SlotOf(hash, raw);
        }
        Table[i] = int(At.size());
        At.emplace_back(Bytes.size(), raw.size());
        Bytes.append(raw);
        Hashes.push_back(hash);
        return Table[i];
    }
    int Count() const { return int(At.size()); }
    size_t Hash(int r) const { return Hashes[size_t(r)]; }
    QByteArrayView Raw(int r) const { return {Bytes.constData() + At[size_t(r)].first, At[size_t(r)].second}; }

private:
    size_t SlotOf(size_t hash, QByteArrayView raw) const
    {
        const size_t mask = Table.size() - 1;
        size_t i = hash & mask;
        while (Table[i] >= 0 && !(Hashes[size_t(Table[i])] == hash && Raw(Table[i]) == raw))
            i = (i + 1) & mask;
        return i;
    }

    QByteArray Bytes;
    std::vector<std::pair<qsizetype, qsizetype>> At; // offset and size in Bytes
    std::vector<size_t> Hashes;
    std::vector<int> Table = std::vector<int>(size_t(1) << 10, -1);
};

} // namespace

void DiplomTableModel::SortRows()
{
    // Most columns repeat few texts (levels, types, institutions, years, names):
    // each distinct text is collated once and the rows are sorted by its rank,
    // so no comparison decodes a cell or calls the collator.
    // The cell's field bytes are told apart first, without decoding; each
    // distinct field is decoded once, and fields that read as the same text
    // (codes of one name) share its rank.
    const size_t n = Order.size();
    const Field field = GridCells::FieldOf(SortColumn);
    // The distinct fields in order of first appearance. Every core numbers
    // those of a run of records as it splits them; the runs' fields are then
    // numbered in run order, which is the order of first appearance in the
    // whole file.
    const LineStore& lines = Doc.DiplomList();
    constexpr qsizetype Run = 16384;
    const size_t runCount = (n + size_t(Run) - 1) / size_t(Run);
    std::vector<int> rawOfRecord(n); // first its number in the run
    std::vector<DistinctFields> ofRun(runCount);
    InOrderRuns(
        qsizetype(n), Run,
        [&](int, qsizetype from, qsizetype to) {
            DistinctFields& run = ofRun[size_t(from / Run)];
            for (qsizetype record = from; record < to; ++record) {
                const QByteArrayView raw = SplitRecord(lines[record])[field];
                rawOfRecord[size_t(record)] = run.Number(qHash(raw), raw);
            }
        },
        [&](int, qsizetype, qsizetype to) {
            if (Progress)
                Progress(ProgressPosition(to, qsizetype(n)));
        });
    DistinctFields all;
    std::vector<std::vector<int>> numberOf(runCount); // a run's number of a field -> the file's
    for (size_t r = 0; r < runCount; ++r)
        for (int f = 0; f < ofRun[r].Count(); ++f)
            numberOf[r].push_back(all.Number(ofRun[r].Hash(f), ofRun[r].Raw(f)));
    InOrderRuns(qsizetype(n), Run, [&](int, qsizetype from, qsizetype to) {
        const std::vector<int>& number = numberOf[size_t(from / Run)];
        for (qsizetype record = from; record < to; ++record)
            rawOfRecord[size_t(record)] = number[size_t(rawOfRecord[size_t(record)])];
    });
    ofRun.clear();
    std::vector<QByteArrayView> raws(size_t(all.Count()));
    for (int r = 0; r < all.Count(); ++r)
        raws[size_t(r)] = all.Raw(r);
    // The text of each distinct field, on every core.
    QStringList distinct(qsizetype(raws.size()));
    QString* const rawText = distinct.data(); // taken here, once: the cores only write their own slots
    InOrderRuns(
        qsizetype(raws.size()), 4096,
        [&](int, qsizetype from, qsizetype to) {
            for (qsizetype r = from; r < to; ++r) {
                RecordFields fields{};
                fields[field] = raws[size_t(r)];
                rawText[r] = Cells->Text(fields, SortColumn);
            }
        });
    std::vector<int> textOfRaw(raws.size());
    if (GridCells::ShowsField(SortColumn) && cp1251::DecodesOneToOne()) {
        std::iota(textOfRaw.begin(), textOfRaw.end(), 0); // distinct bytes, distinct texts
    } else {
        // Codes of one name read as one text and share its rank.
        GrowingMap<QString, int> distinctOf;
        QStringList texts;
        for (size_t r = 0; r < raws.size(); ++r) {
            const auto [it, added] = distinctOf.emplace(distinct.at(qsizetype(r)), int(texts.size()));
            if (added)
                texts.append(distinct.at(qsizetype(r)));
            textOfRaw[r] = it->second;
        }
        distinct = std::move(texts);
    }
    // The collation keys of the distinct texts, on every core (a collator of
    // each core's own: one is not to be shared while it works).
    std::vector<std::optional<QCollatorSortKey>> keys(size_t(distinct.size()));
    std::vector<std::optional<qint64>> values(size_t(distinct.size()));
    InOrderRuns(
        distinct.size(), 2048,
        [&](int, qsizetype from, qsizetype to) {
            const QCollator collator = RussianCollator();
            for (qsizetype d = from; d < to; ++d) {
                keys[size_t(d)].emplace(collator.sortKey(distinct.at(d)));
                values[size_t(d)] = SortValue(SortColumn, distinct.at(d));
            }
        });
    std::vector<int> byKey(size_t(distinct.size()));
    std::iota(byKey.begin(), byKey.end(), 0);
    ParallelSort(byKey.begin(), byKey.end(), [&](int a, int b) {
        return CompareCells(values[size_t(a)], values[size_t(b)],
                            [&] { return keys[size_t(a)]->compare(*keys[size_t(b)]); }) < 0;
    });
    const size_t ranks = byKey.size();
    std::vector<int> rank(ranks);
    for (size_t r = 0; r < ranks; ++r)
        rank[size_t(byKey[r])] = int(SortOrder == Qt::AscendingOrder ? r : ranks - 1 - r);
    std::vector<int> rankOfRaw(raws.size());
    for (size_t r = 0; r < raws.size(); ++r)
        rankOfRaw[r] = rank[size_t(textOfRaw[r])];
    // The records counted out by rank in file order: equal cells keep the
    // file order, either way round, with no comparison at all.
    std::vector<int> start(ranks + 1, 0);
    for (size_t record = 0; record < n; ++record)
        ++start[size_t(rankOfRaw[size_t(rawOfRecord[record])]) + 1];
    for (size_t r = 0; r < ranks; ++r)
        start[r + 1] += start[r];
    for (size_t record = 0; record < n; ++record)
        Order[size_t(start[size_t(rankOfRaw[size_t(rawOfRecord[record])])]++)] = int(record);
    Ordered = true;
    Displaced.clear();
    TooManyDisplaced = false;
}

int DiplomTableModel::Before(const QCollator& collator, int a, int b) const
{
    if (a == b)
        return 0;
    const RecordFields fa = SplitRecord(Doc.DiplomList()[a]);
    const RecordFields fb = SplitRecord(Doc.DiplomList()[b]);
    const QString ta = Cells->Text(fa, SortColumn);
    const QString tb = Cells->Text(fb, SortColumn);
    int c = CompareCells(SortValue(SortColumn, ta), SortValue(SortColumn, tb), [&] { return collator.compare(ta, tb); });
    if (SortOrder == Qt::DescendingOrder)
        c = -c;
    if (c != 0)
        return c;
    if (ta != tb)
        return 0; // texts that collate alike: a whole sort ranks them as it finds them
    return a < b ? -1 : 1;
}

bool DiplomTableModel::InPlace(int row) const
{
    const QCollator collator = RussianCollator();
    // Rows of equal cells stand in file order, whichever way the column sorts.
    const auto before = [&](int a, int b) { return Before(collator, RecordAt(a), RecordAt(b)) < 0; };
    return (row == 0 || before(row - 1, row)) && (row + 1 >= rowCount() || before(row, row + 1));
}

void DiplomTableModel::Displace(int row)
{
    // Once one row is out of order its neighbours say nothing of the others.
    if (Ordered)
        Ordered = InPlace(row);
    if (!Ordered)
        NoteDisplaced(RecordAt(row));
}

void DiplomTableModel::NoteDisplaced(int record)
{
    if (TooManyDisplaced)
        return;
    if (std::find(Displaced.begin(), Displaced.end(), record) != Displaced.end())
        return;
    if (Displaced.size() >= PlacedOneByOne) {
        TooManyDisplaced = true;
        Displaced.clear();
        return;
    }
    Displaced.push_back(record);
}

bool DiplomTableModel::PlaceDisplaced()
{
    const QCollator collator = RussianCollator();
    std::vector<int> moving = Displaced;
    std::sort(moving.begin(), moving.end());
    std::vector<int> order;
    order.reserve(Order.size());
    for (int record : Order)
        if (!std::binary_search(moving.begin(), moving.end(), record))
            order.push_back(record);
    // Each record goes before the first row it stands before; a tie of
    // different texts leaves the choice to the whole sort.
    for (int record : moving) {
        bool tie = false;
        const auto at = std::partition_point(order.begin(), order.end(), [&](int other) {
            const int c = Before(collator, other, record);
            tie = tie || c == 0;
            return c < 0;
        });
        if (tie)
            return false;
        order.insert(at, record);
    }
    Order = std::move(order);
    Ordered = true;
    Displaced.clear();
    return true;
}

void DiplomTableModel::sort(int column, Qt::SortOrder order)
{
    // Called by the views too, where nothing may be thrown.
    (void)SortBy(column, order);
}

bool DiplomTableModel::Reorder(const std::function<bool()>& reorder)
{
    // Everything the new order needs is taken before the rows move: a sort
    // that runs out of memory leaves the rows as they were.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> records;
    records.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        records.push_back(RecordAt(i.row()));
    std::vector<int> rowOf(Order.size());
    QModelIndexList after;
    after.reserve(before.size());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    bool moved = false;
    try {
        moved = reorder(); // Order is written only at its end, when nothing can fail
    } catch (const std::bad_alloc&) {
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        throw;
    }
    if (!moved) {
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return false;
    }
    for (size_t row = 0; row < Order.size(); ++row)
        rowOf[size_t(Order[row])] = int(row);
    for (qsizetype k = 0; k < before.size(); ++k)
        after.append(index(rowOf[size_t(records[size_t(k)])], before[k].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

bool DiplomTableModel::SortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= 16)
        return true;
    const int oldColumn = std::exchange(SortColumn, column);
    const Qt::SortOrder oldOrder = std::exchange(SortOrder, order);
    try {
        Reorder([this] {
            SortRows();
            return true;
        });
    } catch (const std::bad_alloc&) {
        SortColumn = oldColumn;
        SortOrder = oldOrder;
        return false;
    }
    if (Shortfall == RefillShortfall::Unsorted)
        Shortfall = RefillShortfall::None; // sorted after all
    return true;
}

bool DiplomTableModel::SortAgain()
{
    // A few rows edited or added since the sort find their places among
    // the others, which stand in order: no whole sort of a million rows.
    if (!Ordered && !TooManyDisplaced && !Displaced.empty()) {
        try {
            if (Reorder([this] { return PlaceDisplaced(); }))
                return true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (SortBy(SortColumn, SortOrder))
        return true;
    Shortfall = std::max(Shortfall, RefillShortfall::Unsorted);
    return false;
}

DiplomTableModel::~DiplomTableModel()
{
    Doc.SetObserver(nullptr);
}

void DiplomTableModel::BeginReset()
{
    // No row is shown while the records change under it.
    beginResetModel();
    Order.clear();
    Displaced.clear();
    TooManyDisplaced = false;
}

void DiplomTableModel::EndReset()
{
    // Told at the end of a refill, also on the way out of a failed command,
    // from a destructor: running out of memory here is never thrown. The
    // rows then stand in file order or, without room even for that, none
    // is shown; the window says so (TakeShortfall).
    const size_t n = size_t(Doc.DiplomList().size());
    try {
        const auto refill = [&] {
            Order.assign(n, 0);
            SortRows();
        };
        if (AroundRefill)
            AroundRefill(refill);
        else
            refill();
    } catch (const std::bad_alloc&) {
        try {
            Order.resize(n); // the room is there once the sort's own is given back
            std::iota(Order.begin(), Order.end(), 0);
            Shortfall = RefillShortfall::Unsorted;
        } catch (const std::bad_alloc&) {
            Order.clear();
            Shortfall = RefillShortfall::NoRows;
        }
        Ordered = false;
        TooManyDisplaced = true;
    }
    endResetModel();
}

void DiplomTableModel::BeginInsert(qsizetype)
{
    const int rows = int(Order.size());
    InsertRow = NextInsertRow >= 0 && NextInsertRow < rows ? NextInsertRow : rows;
    NextInsertRow = -1;
    beginInsertRows({}, InsertRow, InsertRow);
}

void DiplomTableModel::EndInsert(qsizetype record)
{
    // The records from the inserted one on moved down by one in DiplomList.
    for (int& r : Order)
        if (r >= record)
            ++r;
    for (int& r : Displaced)
        if (r >= record)
            ++r;
    Order.insert(Order.begin() + InsertRow, int(record));
    endInsertRows();
    Displace(InsertRow);
    emit RecordInserted(record, Doc.DiplomList()[record].toByteArray());
}

void DiplomTableModel::RecordChanged(qsizetype record)
{
    const int row = RowOfRecord(int(record));
    if (row < 0)
        return;
    emit dataChanged(index(row, 0), index(row, 15));
    Displace(row);
}

void DiplomTableModel::BeginRemove(qsizetype record)
{
    const int row = RowOfRecord(int(record));
    RemovedLine = Doc.DiplomList()[record].toByteArray();
    beginRemoveRows({}, row, row);
}

void DiplomTableModel::EndRemove(qsizetype record)
{
    // The rows still point at the records as they were: the row is found as before.
    Order.erase(Order.begin() + RowOfRecord(int(record)));
    // The records behind the removed one moved up by one in DiplomList.
    for (int& r : Order)
        if (r > record)
            --r;
    Displaced.erase(std::remove(Displaced.begin(), Displaced.end(), int(record)), Displaced.end());
    for (int& r : Displaced)
        if (r > record)
            --r;
    endRemoveRows();
    emit RecordRemoved(record, std::exchange(RemovedLine, {}));
}

} // namespace vedaris::ui
