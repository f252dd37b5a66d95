/*
 * Fills a dock with the findings of a save, an error check or a check of the records, and keeps
 * its rows pointing at the right records while the list changes. Each row carries its record's
 * position in the document list as item data, and choosing a row turns that position into a
 * signal. Positions are only numbers, so every removal or insertion has to be reported here in the
 * order it happened, or the rows drift to other records. A row whose record went stays in the
 * list, disabled, with the old position and line kept for recognising the record later.
 */
#include "ui/ProblemsUnit.h"

#include "base/Cp1251.h"
#include "core/Record.h"
#include "ui/UndoCommands.h"
#include "core/GridFill.h"
#include "core/RecordCheck.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

using namespace vedaris;

namespace {
// The roles are stored on column 0 whichever column shows the text, so every reader and writer has
// to use column 0 too.
constexpr int RecordRole = Qt::UserRole;
constexpr int FieldRole = Qt::UserRole + 1; // the field to edit, on the rows of the check of the records
}

TProblemsPanel::TProblemsPanel(QWidget* parent) : QDockWidget(u"Проблемы"_s, parent)
{
    setObjectName(u"ProblemsDock"_s);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    Summary = new QLabel(body);
    Summary->setObjectName(u"ProblemSummary"_s);
    layout->addWidget(Summary);
    Tree = new QTreeWidget(body);
    Tree->setObjectName(u"ProblemList"_s);
    Tree->setRootIsDecorated(false);
    Tree->setUniformRowHeights(true);
    Tree->setAlternatingRowColors(true);
    Tree->setHeaderLabels({u"Рег.номер"_s, u"Фамилия, имя, отчество"_s, u"Проблема"_s, u"Поле"_s});
    Tree->header()->resizeSection(0, 90);
    Tree->header()->resizeSection(1, 240);
    // The field stands before the problem, which takes the room that is left.
    Tree->header()->setStretchLastSection(false);
    // Moves only the place on screen. Column numbers in items stay logical, so the problem text is
    // still column 2 and the field column 3 in the calls below and in the row code.
    Tree->header()->moveSection(3, 2);
    Tree->header()->resizeSection(3, 230);
    Tree->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(Tree);
    setWidget(body);
    connect(Tree, &QTreeWidget::itemActivated, this, &TProblemsPanel::Choose);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, &TProblemsPanel::Choose);
    // The key presses go to the tree, not to the dock, so Esc has to be caught through a filter.
    Tree->installEventFilter(this);
    // Needs both Summary and Tree, so it comes after they are made.
    Clear();
}

void TProblemsPanel::Clear()
{
    Tree->clear();
    Summary->setText(u"Проблемы появятся здесь после сохранения файла."_s);
}

// Rows filled here get no FieldRole, which is how Choose knows to show the record instead of
// opening the editor. Refilling also drops the rows marked gone.
void TProblemsPanel::Show(const FillReport& report, const OpenDocument& doc)
{
    Tree->clear();
    const QLocale russian(QLocale::Russian);
    // The count may be larger than the list of problems kept: with 7 counted and 5 kept, the text
    // names 7 and says the first 5 are shown.
    if (report.ProblemCount == 0)
        Summary->setText(u"При последней проверке проблем не найдено."_s);
    else if (report.ProblemCount > report.Problems.size())
        Summary->setText(u"При последней проверке найдено проблем: %1; показаны первые %2."_s.arg(
            russian.toString(report.ProblemCount), russian.toString(report.Problems.size())));
    else
        Summary->setText(u"При последней проверке найдено проблем: %1."_s.arg(russian.toString(report.ProblemCount)));
    QList<QTreeWidgetItem*> items;
    items.reserve(report.Problems.size());
    for (const Problem& p : report.Problems) {
        // A position outside the list gives an empty line instead of an index out of range; the
        // row still shows its problem text.
        const QByteArrayView line =
            p.Record >= 0 && p.Record < doc.DiplomList().size() ? doc.DiplomList()[p.Record] : QByteArrayView();
        auto* item = new QTreeWidgetItem({cp1251::Decode(SplitRecord(line)[RegNum]), PersonOf(line), p.Text});
        item->setData(0, RecordRole, QVariant::fromValue(p.Record));
        item->setToolTip(2, p.Text);
        items.append(item);
    }
    Tree->addTopLevelItems(items);
    if (!items.isEmpty())
        Tree->setCurrentItem(items.first());
}

void TProblemsPanel::ShowCheck(const QList<RecordProblem>& problems, const OpenDocument& doc)
{
    Tree->clear();
    const QLocale russian(QLocale::Russian);
    // Here the whole list of problems arrives, so the limit on rows is applied by the panel; the
    // summary still gives the full number.
    const qsizetype shown = std::min(problems.size(), FillReport::ProblemLimit);
    if (problems.isEmpty())
        Summary->setText(u"Проверка записей: ошибок не найдено."_s);
    else if (shown < problems.size())
        Summary->setText(u"Проверка записей: записей с ошибками — %1; показаны первые %2. "
                         "Enter открывает запись в редакторе."_s.arg(russian.toString(problems.size()),
                                                                    russian.toString(shown)));
    else
        Summary->setText(u"Проверка записей: записей с ошибками — %1. Enter открывает запись в редакторе."_s.arg(
            russian.toString(problems.size())));
    QList<QTreeWidgetItem*> items;
    items.reserve(shown);
    for (qsizetype k = 0; k < shown; ++k) {
        const RecordProblem& p = problems[k];
        const QByteArrayView line =
            p.Record >= 0 && p.Record < doc.DiplomList().size() ? doc.DiplomList()[p.Record] : QByteArrayView();
        auto* item = new QTreeWidgetItem(
            {cp1251::Decode(SplitRecord(line)[RegNum]), PersonOf(line), p.Verdict.Message, p.Verdict.FieldName});
        item->setData(0, RecordRole, QVariant::fromValue(p.Record));
        // The presence of this value, whatever it is, makes the row open the editor.
        item->setData(0, FieldRole, int(p.Verdict.Focus));
        item->setToolTip(2, p.Verdict.Message);
        items.append(item);
    }
    Tree->addTopLevelItems(items);
    if (!items.isEmpty())
        Tree->setCurrentItem(items.first());
}

// A gone row holds position -1, so neither signal is sent for it.
void TProblemsPanel::Choose()
{
    if (const QTreeWidgetItem* item = Tree->currentItem()) {
        const qsizetype record = item->data(0, RecordRole).value<qsizetype>();
        const QVariant field = item->data(0, FieldRole);
        if (record >= 0 && field.isValid())
            emit RecordToEdit(record, EntryField(field.toInt()));
        else if (record >= 0)
            emit RecordChosen(record);
    }
}

namespace {
constexpr int GoneAtRole = Qt::UserRole + 2;   // where a gone record stood (moved as the records before it come and go)
constexpr int GoneLineRole = Qt::UserRole + 3; // its line, to know it when it comes back
// BringBack strips exactly this prefix, so MarkGone and BringBack must share the one text.
const QString GoneMark = u"(запись удалена) "_s;

qsizetype RecordOf(const QTreeWidgetItem* item)
{
    return item->data(0, RecordRole).value<qsizetype>();
}

// Where the row's record stood, -1 when the row is of a record not gone.
qsizetype GoneAt(const QTreeWidgetItem* item)
{
    const QVariant at = item->data(0, GoneAtRole);
    return at.isValid() ? at.value<qsizetype>() : -1;
}
} // namespace

// The live position becomes -1, which takes the row out of the comparisons made for existing
// records; from then on the old position lives in GoneAtRole.
void TProblemsPanel::MarkGone(QTreeWidgetItem* item, qsizetype record, const QByteArray& line)
{
    item->setData(0, RecordRole, QVariant::fromValue(qsizetype(-1)));
    item->setData(0, GoneAtRole, QVariant::fromValue(record));
    item->setData(0, GoneLineRole, line);
    item->setText(2, GoneMark + item->text(2));
    item->setDisabled(true);
}

void TProblemsPanel::BringBack(QTreeWidgetItem* item, qsizetype record)
{
    item->setData(0, RecordRole, QVariant::fromValue(record));
    // An empty QVariant makes GoneAt return -1 again, so the row counts as live.
    item->setData(0, GoneAtRole, QVariant());
    item->setData(0, GoneLineRole, QVariant());
    if (item->text(2).startsWith(GoneMark))
        item->setText(2, item->text(2).mid(GoneMark.size()));
    item->setDisabled(false);
}

// With record 3 removed, a row at 3 is marked gone, a row at 4 moves to 3 and a row at 2 stays. A
// row already gone from 5 now waits at 4, since the place it would return to has moved as well.
void TProblemsPanel::RecordRemoved(qsizetype record, const QByteArray& line)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Tree->topLevelItem(i);
        const qsizetype at = RecordOf(item);
        if (at == record)
            MarkGone(item, record, line);
        else if (at > record)
            item->setData(0, RecordRole, QVariant::fromValue(at - 1));
        else if (const qsizetype gone = GoneAt(item); gone > record)
            item->setData(0, GoneAtRole, QVariant::fromValue(gone - 1));
    }
}

// The position alone does not prove that the same record returned, as a new one may be added at
// that place; the line must match as well.
void TProblemsPanel::RecordInserted(qsizetype record, const QByteArray& line)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Tree->topLevelItem(i);
        const qsizetype at = RecordOf(item);
        const qsizetype gone = GoneAt(item);
        // Insertion at 3 pushes the record that was at 3 to 4, hence >= here where the removal
        // uses >. Gone rows have -1 and fall through to the tests below.
        if (at >= record)
            item->setData(0, RecordRole, QVariant::fromValue(at + 1));
        else if (gone == record && item->data(0, GoneLineRole).toByteArray() == line)
            BringBack(item, record);
        else if (gone >= record)
            item->setData(0, GoneAtRole, QVariant::fromValue(gone + 1));
    }
}

// The cut reaches to the end of the list, so no surviving record changes its position and nothing
// is shifted. The lines must come from the list as it was before the cut.
void TProblemsPanel::RecordsCut(qsizetype from, const LineStore& before)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Tree->topLevelItem(i);
        // Rows already gone hold -1 and are passed over, so they are not marked twice.
        if (const qsizetype at = RecordOf(item); at >= from && at < before.size())
            MarkGone(item, at, before[at].toByteArray());
    }
}

void TProblemsPanel::RecordsAppended(qsizetype from, const LineStore& now)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Tree->topLevelItem(i);
        // The size test guards the index into `now`: with 10 lines there, a row gone from 12 stays
        // gone.
        if (const qsizetype gone = GoneAt(item);
            gone >= from && gone < now.size() && item->data(0, GoneLineRole).toByteArray() == now[gone])
            BringBack(item, gone);
    }
}

bool TProblemsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Tree && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit Left();
        // True ends the handling of Esc here, so the tree does not get the key as well.
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

} // namespace vedaris::ui
