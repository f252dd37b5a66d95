#pragma once

#include "base/LineStore.h"
#include "core/RecordEntry.h"

#include <QDockWidget>
#include <QList>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vedaris {
struct FillReport;
class OpenDocument;
struct RecordProblem;
} // namespace vedaris

namespace vedaris::ui {

// "Проблемы": what the last save, error check or check of the records found,
// one row a record. Enter or a double-click on a row asks the grid to show
// that record; a row of the check of the records asks for the record editor
// on the field the check refused.
class TProblemsPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit TProblemsPanel(QWidget* parent = nullptr);

    void Show(const vedaris::FillReport& report, const vedaris::OpenDocument& doc);
    void ShowCheck(const QList<vedaris::RecordProblem>& problems, const vedaris::OpenDocument& doc);
    void Clear();
    QTreeWidget* List() const { return Tree; }

public slots:
    // The records behind a removed or inserted one moved; a removed one is
    // marked gone, and comes back when its line is put back where it stood
    // (an undo or a redo).
    void RecordRemoved(qsizetype record, const QByteArray& line);
    void RecordInserted(qsizetype record, const QByteArray& line);

public:
    // The same for many records at the end of the list at once (an import
    // undone or redone): the records from `from` on went, `before` holding
    // their lines; or records were appended from `from` on, as in `now`.
    void RecordsCut(qsizetype from, const vedaris::LineStore& before);
    void RecordsAppended(qsizetype from, const vedaris::LineStore& now);

signals:
    void RecordChosen(qsizetype record);
    void RecordToEdit(qsizetype record, vedaris::EntryField field);
    void Left(); // Esc: back to the grid

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose();
    void MarkGone(QTreeWidgetItem* item, qsizetype record, const QByteArray& line);
    void BringBack(QTreeWidgetItem* item, qsizetype record);

    QLabel* Summary = nullptr;
    QTreeWidget* Tree = nullptr;
};

} // namespace vedaris::ui
