#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "core/Search.h"

#include <QAbstractTableModel>
#include <QCollator>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vedaris {
class GridCells;
} // namespace vedaris

namespace vedaris::ui {

// The document grid's model: one row per record of DiplomList, cells computed
// when the view asks. Rows are kept in the user's sort order through an index
// (row -> record), sorted on precomputed collation keys. It observes the open
// document and tells the views each change itself.
class DiplomTableModel : public QAbstractTableModel, private vedaris::DocumentObserver {
    Q_OBJECT
public:
    DiplomTableModel(vedaris::OpenDocument& doc, const vedaris::Classifiers& classifiers, QObject* parent = nullptr);
    ~DiplomTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Runs a sort of all rows after a reset; the window puts its wait window around it.
    std::function<void(const std::function<void()>&)> AroundRefill;
    // The position in DiplomList of the record shown in a row.
    int RecordAt(int row) const { return Order[size_t(row)]; }
    int RowOfRecord(int record) const;
    QString CellText(int row, int column) const;
    // The search for `text` in the shown cells, letter case aside, made once for every row.
    vedaris::CellSearch Search(const vedaris::ColumnVisibility& shown, const QString& text) const;
    // The grid search in the rows' order, down or up (vedaris::FindRow).
    std::optional<int> FindRow(const vedaris::CellSearch& search, int& searchStartRow, vedaris::SearchDirection direction,
                               const std::function<void(qsizetype done)>& progress) const;
    // Told the share of a sort done (0 to 28) while the keys are computed.
    std::function<void(int)> Progress;

    int SortedColumn() const { return SortColumn; }
    Qt::SortOrder SortedOrder() const { return SortOrder; }
    // Whether the rows still stand in the sort order: an added or edited row
    // may not, until the next sort or refill.
    bool InOrder() const { return Ordered; }
    // What the last refill had no room for, reset by asking: the sort (the
    // rows stand in file order) or the rows themselves (none is shown).
    enum class RefillShortfall { None, Unsorted, NoRows };
    RefillShortfall TakeShortfall() { return std::exchange(Shortfall, RefillShortfall::None); }
    // The rows sorted by `column`; without room for it (memory ran out)
    // they and the sort column stay as they were: false. sort() is this
    // for the views, where nothing may be thrown.
    bool SortBy(int column, Qt::SortOrder order);
    // The rows sorted again by the sort column; without room for it they
    // stay as they were, and the shortfall says so. False then.
    bool SortAgain();
    // The row the next inserted record takes (undoing a removal puts it back
    // where it stood); -1, or a row past the end, puts it at the end.
    void PlaceNextInsertAt(int row) { NextInsertRow = row; }

signals:
    // A record went or came one at a time: those behind it moved in DiplomList.
    // `line` is the record's, so that a record coming back is known.
    void RecordRemoved(qsizetype record, const QByteArray& line);
    void RecordInserted(qsizetype record, const QByteArray& line);

private:
    // What the document tells: a new record's row goes to the end, unless
    // the row it is to take was named first.
    void BeginReset() override;
    void EndReset() override;
    void BeginInsert(qsizetype record) override;
    void EndInsert(qsizetype record) override;
    void RecordChanged(qsizetype record) override;
    void BeginRemove(qsizetype record) override;
    void EndRemove(qsizetype record) override;

    void SortRows();
    // Whether row `row` stands in order with its neighbours.
    bool InPlace(int row) const;
    // -1, 0 or 1 as record `a` stands before, level with or after `b` in
    // the sort, ties by file order; 0 only when their cells read alike.
    int Before(const QCollator& collator, int a, int b) const;
    // Row `row` changed or came: out of order, it is noted as displaced.
    void Displace(int row);
    // A record that may stand out of order; the other rows stand in order
    // among themselves.
    void NoteDisplaced(int record);
    // The displaced records put back in their places one by one, as a whole
    // sort would place them; false (nothing moved) when that cannot be told
    // apart from a whole sort's choice.
    bool PlaceDisplaced();
    // The rows rearranged by `reorder` (which writes Order or throws), the
    // views' persistent indexes following their records.
    bool Reorder(const std::function<bool()>& reorder);

    vedaris::OpenDocument& Doc;
    QByteArray RemovedLine; // the line of the record being removed, for RecordRemoved
    std::unique_ptr<vedaris::GridCells> Cells;
    std::vector<int> Order;
    int SortColumn = 0;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    bool Ordered = true;
    // The records that left their places since the rows were last in order,
    // while few: those are put back one by one.
    std::vector<int> Displaced;
    bool TooManyDisplaced = false;
    static constexpr size_t PlacedOneByOne = 64;
    RefillShortfall Shortfall = RefillShortfall::None;
    int NextInsertRow = -1;
    int InsertRow = -1;
};

} // namespace vedaris::ui
