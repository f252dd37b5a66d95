// The main window's grid as a clerk uses it all day: where the focus is, what
// the status panel says, how columns sort, which keys reach which control.
#include "Fixtures.h"
#include "EditorFixtures.h"
#include "ScriptedInteraction.h"

#include "base/Cp1251.h"
#include "base/VedarisError.h"
#include "ui/DiplomTableModel.h"
#include "ui/EditDiplomUnit.h"
#include "ui/MainUnit.h"
#include "ui/ProblemsUnit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QUndoStack>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QCollator>
#include <numeric>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

using namespace vedaris;
using namespace vedaris::ui;

class TestUiGrid : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C;

    QString P(const QString& name) const { return Dir.filePath(name); }
    static QString Panel(TMainForm& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name))->text(); }

    // Four records whose registration numbers, dates and years sort differently as text and as values.
    QList<QByteArray> Records() const
    {
        return {Line(Fields(u"4"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s, u"1999"_s, u"2004"_s, u"05.01.2004"_s)),
                Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"22222"_s, u"12"_s, u"998"_s, u"2003"_s, u"20.06.2003"_s)),
                Line(Fields(u"3"_s, u"3"_s, u"АБ"_s, u"33333"_s, u"12"_s, u"нет"_s, u"2004"_s, u"вчера"_s)),
                Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"44444"_s, u"12"_s, u"2000"_s, u"2004"_s, u"01.12.2004"_s))};
    }

    // A shown main window with the records open.
    std::unique_ptr<TMainForm> Open(ScriptedInteraction& ui, const QList<QByteArray>& records)
    {
        WriteAll(P(u"g.diplom"_s), Document(records));
        ui.FileAnswers.append({P(u"g.diplom"_s)});
        auto w = std::make_unique<TMainForm>(C, AllColumnsVisible(), ui, Dir.path());
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("window not shown");
        w->OpenFileButtonClick();
        return w;
    }

    // An open window that has the keyboard, so that its shortcuts work.
    std::unique_ptr<TMainForm> OpenActive(ScriptedInteraction& ui, const QList<QByteArray>& records)
    {
        auto w = Open(ui, records);
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("window not active");
        w->Grid()->setFocus();
        return w;
    }

    // Types text key by key; QTest's own key clicks know only ASCII.
    static void TypeKeys(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::KeyAction::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::KeyAction::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    static QStringList Column(TMainForm& w, int column)
    {
        QStringList out;
        for (int r = 0; r < w.Model()->rowCount(); ++r)
            out.append(w.Model()->CellText(r, column));
        return out;
    }

    // Fills the editor with a record that passes every check and accepts it.
    static void Accept(TEditDiplomForm& e, const QString& regNum, const QString& number)
    {
        FillValidRecord(e, regNum, u"Петрова"_s, number, u"МГ"_s);
        e.AddDiplomButtonClick();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QVERIFY(ClassifiersIn(Dir.path(), C));
    }

    void init() { QVERIFY(FreshFolder(Dir)); }

    void datesAndYearsSortByValue()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        w->Grid()->sortByColumn(Create, Qt::AscendingOrder);
        QCOMPARE(Column(*w, Create), (QStringList{u"20.06.2003"_s, u"05.01.2004"_s, u"01.12.2004"_s, u"вчера"_s}));
        w->Grid()->sortByColumn(Start, Qt::AscendingOrder);
        QCOMPARE(Column(*w, Start), (QStringList{u"998"_s, u"1999"_s, u"2000"_s, u"нет"_s}));
        w->Grid()->sortByColumn(Start, Qt::DescendingOrder);
        QCOMPARE(Column(*w, Start), (QStringList{u"нет"_s, u"2000"_s, u"1999"_s, u"998"_s}));
        // Equal years keep the file order.
        w->Grid()->sortByColumn(Stop, Qt::AscendingOrder);
        QCOMPARE(Column(*w, RegNum), (QStringList{u"1"_s, u"4"_s, u"3"_s, u"2"_s}));
    }

    // The panel names the focused row's position in the current order after every change.
    void panelFollowsTheFocusedRow()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 1"_s); // a refill focuses the first row
        QCOMPARE(w->Model()->CellText(w->Grid()->currentIndex().row(), RegNum), u"1"_s);
        w->Grid()->selectRow(3); // registration number 4, the first record of the file
        QCOMPARE(w->Model()->RecordAt(3), 0);
        w->Grid()->sortByColumn(Create, Qt::AscendingOrder);
        QCOMPARE(w->Model()->RecordAt(w->Grid()->currentIndex().row()), 0);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 2"_s);

        // Saving refills the grid: the same record keeps the focus.
        w->SaveFileButtonClick();
        QCOMPARE(w->Model()->RecordAt(w->Grid()->currentIndex().row()), 0);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 2"_s);
        QCOMPARE(QApplication::focusWidget(), w->Grid()); // the keys go to the grid again

        // Delete the row above the focused one: its position moves up.
        w->Grid()->selectRow(0);
        ui.YesNoAnswers = {true};
        w->DeleteRecordButtonClick();
        QCOMPARE(Panel(*w, "StatusPanel0"), u"Записей: 3"_s);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 1"_s);
        QCOMPARE(QApplication::focusWidget(), w->Grid());

        // An added row stands at the end, out of the date order: the sort mark goes.
        TEditDiplomForm& e = *w->Editor();
        int shown = 0;
        w->ExecDialog = [&](QDialog& d) {
            if (++shown > 1)
                return int(QDialog::Rejected);
            Accept(e, u"9"_s, u"0055555"_s);
            return d.result();
        };
        w->Grid()->selectRow(2);
        w->AddRecordButtonClick();
        QCOMPARE(w->Model()->rowCount(), 4);
        QCOMPARE(Panel(*w, "StatusPanel0"), u"Записей: 4"_s);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 3"_s);
        QVERIFY(!w->Grid()->horizontalHeader()->isSortIndicatorShown());
        w->Grid()->sortByColumn(RegNum, Qt::AscendingOrder);
        QVERIFY(w->Grid()->horizontalHeader()->isSortIndicatorShown());

        // An edit that keeps the row in its place keeps the mark.
        w->Grid()->selectRow(0);
        w->ExecDialog = [&](QDialog& d) {
            Controls(e).F_Edit->setText(u"Смирнова"_s);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w->EditButtonClick();
        QVERIFY(w->Grid()->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 1"_s);

        // Closed: no row, no position.
        ui.YesNoAnswers = {false};
        w->CloseItButtonClick();
        QCOMPARE(Panel(*w, "StatusPanel1"), QString());
    }

    // Every step walks back and forth: the document line for line, the row,
    // the focus and the panels as they were; back at the saved state there is
    // nothing to save.
    void undoAndRedoRestoreEveryStep()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* undo = w->findChild<QAction*>(u"UndoIt"_s);
        auto* redo = w->findChild<QAction*>(u"RedoIt"_s);
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        QCOMPARE(undo->text(), u"&Отменить"_s);
        TEditDiplomForm& e = *w->Editor();
        struct State {
            QList<QByteArray> Lines;
            int FocusedRecord;
            QString Count, Selected;
            bool operator==(const State&) const = default;
        };
        const auto state = [&] {
            return State{w->Document().DiplomList().ToList(), w->Model()->RecordAt(w->Grid()->currentIndex().row()),
                         Panel(*w, "StatusPanel0"), Panel(*w, "StatusPanel1")};
        };
        // Undo, then redo, of the step just made: each lands on the state it left.
        const auto walk = [&](const State& before, const QString& text) {
            const State after = state();
            QCOMPARE(undo->text(), u"&Отменить: "_s + text);
            w->UndoItClick();
            QCOMPARE(state(), before);
            QCOMPARE(redo->text(), u"&Повторить: "_s + text);
            QCOMPARE(QApplication::focusWidget(), w->Grid());
            w->RedoItClick();
            QCOMPARE(state(), after);
        };

        w->Grid()->selectRow(1); // registration number 2, the last record of the file
        State before = state();
        ui.YesNoAnswers = {true};
        w->DeleteRecordButtonClick();
        QVERIFY(w->Document().Modified());
        walk(before, u"удаление записи Иванов Иван Иванович"_s);
        // Back at the saved state the document is not modified; a new step is.
        w->UndoItClick();
        QVERIFY(!w->Document().Modified());
        QCOMPARE(w->Model()->RecordAt(1), 3);
        w->RedoItClick();
        QVERIFY(w->Document().Modified());

        before = state();
        int shown = 0;
        w->ExecDialog = [&](QDialog& d) {
            if (++shown > 1)
                return int(QDialog::Rejected);
            Accept(e, u"9"_s, u"0055555"_s);
            return d.result();
        };
        w->AddRecordButtonClick();
        w->Grid()->selectRow(0);
        before = state(); // undo of the add leaves the focus where the grid moves it
        w->Grid()->selectRow(3);
        w->UndoItClick();
        w->RedoItClick();
        QCOMPARE(w->Document().DiplomList().size(), 4);
        QCOMPARE(undo->text(), u"&Отменить: добавление записи Петрова Анна Сергеевна"_s);

        w->Grid()->selectRow(0);
        before = state();
        w->ExecDialog = [&](QDialog& d) {
            Controls(e).F_Edit->setText(u"Смирнова"_s);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w->EditButtonClick();
        walk(before, u"исправление записи Смирнова Иван Иванович"_s);

        // The save keeps the steps; its cleaning is one step of its own, and
        // undoing a step behind the save leaves the document modified.
        w->Grid()->selectRow(0);
        w->ExecDialog = [&](QDialog& d) {
            Controls(e).F_Edit->setText(u"  смирнова"_s);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w->EditButtonClick();
        before = state();
        w->SaveFileButtonClick();
        QVERIFY(!w->Document().Modified());
        QCOMPARE(SplitRecord(w->Document().DiplomList()[w->Model()->RecordAt(0)])[F], cp1251::Encode(u"смирнова", QString()));
        walk(before, u"исправление ошибок при сохранении"_s);
        QVERIFY(!w->Document().Modified());
        w->UndoItClick();
        QVERIFY(w->Document().Modified());
        QCOMPARE(SplitRecord(w->Document().DiplomList()[w->Model()->RecordAt(0)])[F], cp1251::Encode(u"  смирнова", QString()));
        w->UndoItClick();
        QCOMPARE(SplitRecord(w->Document().DiplomList()[w->Model()->RecordAt(0)])[F], cp1251::Encode(u"Смирнова", QString()));
        QVERIFY(redo->isEnabled());

        // Closing ends the steps: the next document starts with none.
        ui.YesNoAnswers = {false};
        w->CloseItButtonClick();
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        QCOMPARE(w->UndoStack()->count(), 0);
        ui.FileAnswers.append({P(u"g.diplom"_s)});
        w->OpenFileButtonClick();
        QVERIFY(!undo->isEnabled());
    }

    // The save lists what it found; each row of the list leads to its record,
    // and a record deleted later is marked, not jumped to.
    void problemsListLeadsToEachRecord()
    {
        QList<QByteArray> records{Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s)),
                                  Line(Fields(u"2"_s, u"3"_s, u"ВГ"_s, u"22222"_s, u"12"_s)),
                                  Line(Fields(u"3"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s)),
                                  Line(Fields(u"4"_s, u"3"_s, u"ДЕ"_s, u"33333"_s, u"12"_s)),
                                  Line(Fields(u"5"_s, u"3"_s, u"ВГ"_s, u"22222"_s, u"12"_s))};
        ScriptedInteraction ui;
        auto w = Open(ui, records);
        w->Grid()->sortByColumn(RegNum, Qt::DescendingOrder);
        w->SaveFileButtonClick();
        TProblemsPanel* panel = w->ProblemsPanel();
        QVERIFY(panel->isVisible());
        QTreeWidget* list = panel->List();
        QCOMPARE(list->topLevelItemCount(), 4);
        QStringList regNums;
        for (int i = 0; i < 4; ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            regNums.append(item->text(0));
            QVERIFY(item->text(2).startsWith(u"Одинаковые серия и номер (записей: 2)"_s));
            list->setCurrentItem(item);
            QTest::keyClick(list, Qt::Key_Return);
            QCOMPARE(w->Model()->CellText(w->Grid()->currentIndex().row(), RegNum), item->text(0));
            QCOMPARE(QApplication::focusWidget(), w->Grid());
        }
        QCOMPARE(regNums, (QStringList{u"1"_s, u"3"_s, u"2"_s, u"5"_s}));
        QCOMPARE(ReadAll(P(u"Error.txt"_s)).count('\n'), 3); // the report is written as before

        // Record 2 goes: its row is marked; record 5 behind it is still found.
        const QString text = list->topLevelItem(2)->text(2);
        w->Grid()->selectRow(w->Model()->RowOfRecord(1));
        ui.YesNoAnswers = {true};
        w->DeleteRecordButtonClick();
        QVERIFY(list->topLevelItem(2)->isDisabled());
        list->setCurrentItem(list->topLevelItem(3));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w->Model()->CellText(w->Grid()->currentIndex().row(), RegNum), u"5"_s);
        QCOMPARE(list->topLevelItem(2)->text(2), u"(запись удалена) "_s + text);

        // Undone, the deletion is gone from the list too: the row leads to the record again.
        w->UndoItClick();
        QVERIFY(!list->topLevelItem(2)->isDisabled());
        QCOMPARE(list->topLevelItem(2)->text(2), text);
        for (const auto& [item, regNum] : {std::pair{2, u"2"_s}, {3, u"5"_s}}) {
            list->setCurrentItem(list->topLevelItem(item));
            QTest::keyClick(list, Qt::Key_Return);
            QCOMPARE(w->Model()->CellText(w->Grid()->currentIndex().row(), RegNum), regNum);
        }
        // Redone, it is marked again; another record put where it stood is not the one listed.
        w->RedoItClick();
        QVERIFY(list->topLevelItem(2)->isDisabled());
        w->Grid()->selectRow(w->Model()->RowOfRecord(0));
        ui.YesNoAnswers = {true};
        w->DeleteRecordButtonClick(); // record 1 goes: the gone record 2 would now come back at 0
        w->UndoItClick();
        QVERIFY(list->topLevelItem(2)->isDisabled());
        QVERIFY(!list->topLevelItem(0)->isDisabled());
        w->UndoItClick();
        QVERIFY(!list->topLevelItem(2)->isDisabled());
        list->setCurrentItem(list->topLevelItem(2));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w->Model()->CellText(w->Grid()->currentIndex().row(), RegNum), u"2"_s);
    }

    // The problems panel opening under the grid after a save makes the grid
    // lower: the row the clerk was on (near its foot) stays in sight; a row
    // scrolled out of sight before is not pulled back into it.
    void theFocusedRowStaysInSightWhenTheProblemsPanelOpens()
    {
        QList<QByteArray> records;
        for (int i = 0; i < 300; ++i)
            records.append(Line(Fields(QString::number(i + 1), u"3"_s, u"АБ"_s, QString::number(10000 + i % 299), u"12"_s)));
        ScriptedInteraction ui;
        auto w = Open(ui, records);
        w->resize(1000, 700);
        QApplication::processEvents();
        QTableView* grid = w->Grid();
        const auto inSight = [grid](int row) {
            const QRect r = grid->visualRect(grid->model()->index(row, 0));
            return r.top() >= 0 && r.bottom() < grid->viewport()->height();
        };
        const auto lastInSight = [grid] { return grid->rowAt(grid->viewport()->height() - 1) - 1; };

        const int row = lastInSight();
        QVERIFY(row > 5);
        grid->selectRow(row);
        const int record = w->Model()->RecordAt(row);
        w->SaveFileButtonClick();
        QApplication::processEvents();
        QVERIFY(w->ProblemsPanel()->isVisible()); // the one repeated number
        QCOMPARE(w->Model()->RecordAt(grid->currentIndex().row()), record);
        QVERIFY(inSight(grid->currentIndex().row()));

        // Out of sight before the grid grows lower: left where it was.
        w->ProblemsPanel()->hide();
        QApplication::processEvents();
        grid->selectRow(0);
        grid->scrollTo(w->Model()->index(200, 0));
        QApplication::processEvents();
        QVERIFY(!inSight(0));
        const int top = grid->rowAt(0);
        w->ProblemsPanel()->show();
        QApplication::processEvents();
        QCOMPARE(grid->rowAt(0), top);
    }

    // While a command changes the document the grid shows no row that is not
    // there: a repaint in between asks only for records that exist, and the
    // model's contract holds throughout.
    void gridNeverShowsRecordsThatAreGone()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        int looked = 0;
        ui.OnProgress = [&] {
            const DiplomTableModel* m = w->Model();
            QVERIFY(m->rowCount() == 0 || m->rowCount() == w->Document().DiplomList().size());
            for (int r = 0; r < m->rowCount(); ++r) {
                QVERIFY(m->RecordAt(r) < w->Document().DiplomList().size());
                m->CellText(r, F);
            }
            ++looked;
        };
        w->ErrorCheckClick();
        w->SaveFileButtonClick();
        ui.YesNoAnswers = {false};
        w->CloseItButtonClick();
        ui.FileAnswers.append({P(u"g.diplom"_s)});
        w->OpenFileButtonClick();
        QVERIFY(looked > 0);
        QCOMPARE(w->Model()->rowCount(), 4);
    }

    // Many records of a few hundred surnames in no order: a sort by a text
    // column is the collation order of the cells, equal cells in file order
    // either way round.
    void aSortOfManyRecordsIsTheCollationOrder()
    {
        QRandomGenerator rng(11);
        const QStringList stems{u"Иванов"_s, u"ёлкин"_s, u"Елкин"_s, u"Петров"_s, u"Ювченко"_s, u"Аксу"_s, u"Zorin"_s, u"Аба"_s};
        QList<QByteArray> many;
        for (int i = 0; i < 30000; ++i) {
            QStringList f = Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(100000 + i), u"12"_s);
            f[F] = stems[int(rng.bounded(int(stems.size())))] + QString::number(rng.bounded(40));
            many.append(Line(f));
        }
        ScriptedInteraction ui;
        auto w = Open(ui, many);
        const DiplomTableModel& model = *w->Model();
        const QCollator collator{QLocale(QLocale::Russian)};
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            w->Grid()->sortByColumn(F, order);
            QList<int> expected(model.rowCount());
            std::iota(expected.begin(), expected.end(), 0);
            QStringList text;
            for (QByteArrayView line : w->Document().DiplomList())
                text.append(SplitRecordTexts(line)[F]);
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const int c = collator.compare(text[a], text[b]);
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            for (int row = 0; row < model.rowCount(); ++row)
                QCOMPARE(model.RecordAt(row), expected[row]);
        }
    }

    // Rows edited, added and removed after a sort take the places a whole
    // sort would give them: ties of one text in file order, either way round,
    // and many changes at once as well as a few.
    void changedRowsTakeTheirPlacesAsAWholeSortWould()
    {
        QRandomGenerator rng(5);
        const QStringList stems{u"Иванов"_s, u"ёлкин"_s, u"Елкин"_s, u"Петров"_s, u"Аба"_s};
        const auto record = [&](int i) {
            QStringList f = Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(100000 + i), u"12"_s);
            f[F] = stems[int(rng.bounded(int(stems.size())))] + QString::number(rng.bounded(8));
            return Line(f);
        };
        QList<QByteArray> many;
        for (int i = 0; i < 3000; ++i)
            many.append(record(i));
        ScriptedInteraction ui;
        auto w = Open(ui, many);
        DiplomTableModel& model = *w->Model();
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            for (const int changes : {1, 5, 200}) {
                QVERIFY(model.SortBy(F, order));
                for (int k = 0; k < changes; ++k) {
                    const int at = int(rng.bounded(int(w->Document().DiplomList().size())));
                    switch (k % 4) {
                    case 0: // the text of another record: a tie
                        w->Document().Replace(at, w->Document().DiplomList()[qsizetype(rng.bounded(3000))]);
                        break;
                    case 1:
                        w->Document().Replace(at, record(at));
                        break;
                    case 2:
                        w->Document().Insert(at, record(at));
                        break;
                    default:
                        w->Document().Remove(at);
                    }
                }
                QVERIFY(model.SortAgain());
                QVERIFY(model.InOrder());
                std::vector<int> placed;
                for (int row = 0; row < model.rowCount(); ++row)
                    placed.push_back(model.RecordAt(row));
                QVERIFY(model.SortBy(F, order));
                for (int row = 0; row < model.rowCount(); ++row)
                    QCOMPARE(placed[size_t(row)], model.RecordAt(row));
            }
        }
    }

    void aLargeSortShowsTheWaitWindow()
    {
        QList<QByteArray> many;
        for (int i = 0; i < 50000; ++i)
            many.append(Line(Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(100000 + i), u"12"_s)));
        ScriptedInteraction ui;
        auto w = Open(ui, many);
        ui.WaitTexts.clear();
        w->Grid()->sortByColumn(Num, Qt::DescendingOrder);
        QCOMPARE(ui.WaitTexts, QStringList{u"Сортировка..."_s});
        QVERIFY(!ui.WaitShown);
        QCOMPARE(w->Model()->CellText(0, Num), u"149999"_s);
    }

    // A grid with no room to sort its rows (memory ran out) shows them in
    // file order and says so; a sort by a header that runs out leaves the
    // rows and the sort column as they were.
    void aGridWithoutRoomToSortSaysSo()
    {
        ScriptedInteraction ui;
        WriteAll(P(u"g.diplom"_s), Document(Records()));
        ui.FileAnswers.append({P(u"g.diplom"_s)});
        auto w = std::make_unique<TMainForm>(C, AllColumnsVisible(), ui, Dir.path());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        bool noRoom = true;
        w->Model()->Progress = [&](int) {
            if (noRoom)
                throw std::bad_alloc();
        };
        w->OpenFileButtonClick();
        QVERIFY(w->Document().IsOpen());
        QCOMPARE(Column(*w, RegNum), (QStringList{u"4"_s, u"1"_s, u"3"_s, u"2"_s}));
        QVERIFY(ui.Messages.contains(u"Недостаточно памяти для сортировки: строки таблицы показаны в порядке файла."_s));
        QVERIFY(!w->Grid()->horizontalHeader()->isSortIndicatorShown());
        ui.Messages.clear();
        w->Grid()->sortByColumn(Num, Qt::DescendingOrder);
        QCOMPARE(ui.Messages, QStringList{OutOfMemoryText()});
        QCOMPARE(Column(*w, RegNum), (QStringList{u"4"_s, u"1"_s, u"3"_s, u"2"_s}));
        QCOMPARE(w->Model()->SortedColumn(), int(RegNum));
        noRoom = false;
        ui.Messages.clear();
        w->Grid()->sortByColumn(Num, Qt::DescendingOrder);
        QVERIFY(ui.Messages.isEmpty());
        QCOMPARE(Column(*w, RegNum), (QStringList{u"2"_s, u"3"_s, u"1"_s, u"4"_s}));
    }

    void keysOfTheGridStayOutOfTheSearchBox()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        QStringList shown;
        w->ExecDialog = [&](QDialog& d) {
            shown.append(d.objectName());
            return int(QDialog::Rejected);
        };
        auto* search = w->findChild<QLineEdit*>(u"Edit1"_s);
        search->setFocus();
        search->setText(u"Иванов"_s);
        search->setCursorPosition(0);
        for (Qt::Key key : {Qt::Key_Insert, Qt::Key_F2, Qt::Key_Delete})
            QTest::keyClick(search, key);
        QVERIFY(shown.isEmpty());
        QCOMPARE(search->text(), u"ванов"_s); // Del was the text's own key
        QCOMPARE(w->Model()->rowCount(), 4);

        w->Grid()->setFocus();
        QTest::keyClick(w->Grid(), Qt::Key_Insert);
        QTest::keyClick(w->Grid(), Qt::Key_F2);
        QTest::keyClick(w->Grid(), Qt::Key_Return); // Enter on a row corrects it too
        QCOMPARE(shown, (QStringList{u"EditDiplomForm"_s, u"EditDiplomForm"_s, u"EditDiplomForm"_s}));
        ui.YesNoAnswers = {false};
        ui.Questions.clear();
        QTest::keyClick(w->Grid(), Qt::Key_Delete);
        QCOMPARE(ui.Questions.size(), 1);
        QVERIFY(ui.Questions[0].startsWith(u"Удалить запись «"_s));
    }

    // Ctrl+F, a surname, Enter, Enter, F3, Shift+F3, Esc: the search by
    // keyboard alone, and Enter in the box never opens the editor.
    void searchWithoutTheMouse()
    {
        QList<QByteArray> records;
        for (const QString& name : {u"Иванов"_s, u"Петров"_s, u"Иванова"_s, u"Сидоров"_s}) {
            const qsizetype n = records.size();
            QStringList f = Fields(QString::number(n + 1), u"3"_s, u"АБ"_s, QString::number(11111 + n), u"12"_s);
            f[F] = name;
            f[I] = u"Олег"_s;
            f[O] = u"Олегович"_s;
            records.append(Line(f));
        }
        ScriptedInteraction ui;
        auto w = OpenActive(ui, records);
        QStringList shown;
        w->ExecDialog = [&](QDialog& d) {
            shown.append(d.objectName());
            return int(QDialog::Rejected);
        };
        auto* box = w->findChild<QLineEdit*>(u"Edit1"_s);
        QTableView* grid = w->Grid();
        const auto row = [&] { return grid->currentIndex().row(); };
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->selectedText(), u"Диплом"_s);
        TypeKeys(box, u"иван"_s);
        QCOMPARE(box->text(), u"иван"_s);
        const struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            int Row;
        } steps[] = {{Qt::Key_Return, {}, 0},
                     {Qt::Key_Return, {}, 2},
                     {Qt::Key_F3, {}, 0}, // around to the top
                     {Qt::Key_F3, Qt::ShiftModifier, 2}, // up, around from the top
                     {Qt::Key_F3, Qt::ShiftModifier, 0},
                     {Qt::Key_Enter, {}, 2}};
        for (const auto& step : steps) {
            QTest::keyClick(box, step.Key, step.Modifiers);
            QCOMPARE(row(), step.Row);
            QCOMPARE(QApplication::focusWidget(), box);
            QVERIFY(grid->selectionModel()->isRowSelected(step.Row));
        }
        QVERIFY(shown.isEmpty());
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(row(), 2);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 3"_s);
        // From the grid F3 and Shift+F3 search too, and the focus stays there.
        QTest::keyClick(grid, Qt::Key_F3);
        QCOMPARE(row(), 0);
        QTest::keyClick(grid, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(row(), 2);
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Return); // Enter on the grid corrects the row found
        QCOMPARE(shown, QStringList{u"EditDiplomForm"_s});
    }

    // Shift+F10 or the context-menu key on the grid opens the column menu,
    // whose sort items sort by the focused cell's column.
    void columnMenuSortsFromTheKeyboard()
    {
        ScriptedInteraction ui;
        auto w = OpenActive(ui, Records());
        QTableView* grid = w->Grid();
        const int focused = w->Model()->RecordAt(grid->currentIndex().row());
        for (int i = 0; i < Create; ++i)
            QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().column(), int(Create));
        auto* menu = w->findChild<QMenu*>(u"PopupMenu1"_s);
        const QStringList ascending{u"20.06.2003"_s, u"05.01.2004"_s, u"01.12.2004"_s, u"вчера"_s};
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        const struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            int Downs;
            Qt::SortOrder Order;
            QStringList Dates;
        } ways[] = {{Qt::Key_F10, Qt::ShiftModifier, 1, Qt::DescendingOrder, descending},
                    {Qt::Key_Menu, {}, 0, Qt::AscendingOrder, ascending}};
        for (const auto& way : ways) {
            QTest::keyClick(grid, way.Key, way.Modifiers);
            QVERIFY(menu->isVisible());
            QCOMPARE(w->findChild<QAction*>(u"SortColumnTitle"_s)->text(), u"Столбец «Дата вруч.»"_s);
            QCOMPARE(menu->activeAction()->objectName(), u"SortAscendingIt"_s);
            for (int i = 0; i < way.Downs; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            QVERIFY(!menu->isVisible());
            QCOMPARE(Column(*w, Create), way.Dates);
            QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), int(Create));
            QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), way.Order);
            QCOMPARE(w->Model()->RecordAt(grid->currentIndex().row()), focused); // the focus stays on its record
            QCOMPARE(QApplication::focusWidget(), grid);
        }
        // The window system's menu request of the key (the X server's comes at
        // the mouse pointer) is the focused cell's too, and leaves an open menu as it is.
        const auto request = [&] {
            QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(grid, &e);
        };
        QTest::keyClick(grid, Qt::Key_Menu);
        const QPoint at = menu->pos();
        request();
        QCOMPARE(menu->pos(), at);
        QCOMPARE(menu->activeAction()->objectName(), u"SortAscendingIt"_s);
        menu->hide();
        request();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), at);
        QCOMPARE(w->findChild<QAction*>(u"SortColumnTitle"_s)->text(), u"Столбец «Дата вруч.»"_s);
        menu->hide();

        // Sorting in the order the grid has already puts an added row in its place.
        w->ExecDialog = [&, shown = 0](QDialog&) mutable {
            if (++shown > 1)
                return int(QDialog::Rejected);
            Accept(*w->Editor(), u"9"_s, u"55555"_s);
            return w->Editor()->result();
        };
        w->AddRecordButtonClick();
        QCOMPARE(Column(*w, Create).last(), u"30.06.2007"_s);
        QTest::keyClick(grid, Qt::Key_Menu);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(Column(*w, Create), (QStringList{ascending.mid(0, 3)} << u"30.06.2007"_s << u"вчера"_s));
    }

    // The title marks unsaved changes, as the close question sees them: an
    // edit sets the mark, undoing it to the saved state clears it. The delete
    // question names the record and says Ctrl+Z brings it back, as it does.
    void titleMarksUnsavedChangesAndDeleteIsUndone()
    {
        ScriptedInteraction ui;
        auto w = OpenActive(ui, Records());
        QTableView* grid = w->Grid();
        const auto title = [&] { return w->windowHandle()->title(); };
        QVERIFY(!w->isWindowModified());
        QCOMPARE(title(), u"Ведарис - \"g\""_s);
        w->ExecDialog = [&](QDialog&) {
            Controls(*w->Editor()).F_Edit->setText(u"Петрова"_s);
            w->Editor()->AddDiplomButtonClick();
            return w->Editor()->result();
        };
        QTest::keyClick(grid, Qt::Key_F2);
        QCOMPARE(w->Model()->CellText(0, F), u"Петрова"_s);
        QVERIFY(w->isWindowModified());
        QCOMPARE(title(), u"Ведарис - \"g\"*"_s);
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->Model()->CellText(0, F), u"Иванов"_s);
        QVERIFY(!w->Document().Modified());
        QVERIFY(!w->isWindowModified());
        QCOMPARE(title(), u"Ведарис - \"g\""_s);

        ui.YesNoAnswers = {true};
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(ui.Questions.last(),
                 u"Удалить запись «1, Иванов Иван Иванович»? Отменить удаление можно командой «Отменить» (Ctrl+Z)."_s);
        QCOMPARE(w->Model()->rowCount(), 3);
        QVERIFY(w->isWindowModified());
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->Model()->rowCount(), 4);
        QCOMPARE(w->Document().DiplomList().ToList(), Records());
        QVERIFY(!w->isWindowModified());
    }

    void searchMissIsToldInTheStatusBar()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        w->findChild<QLineEdit*>(u"Edit1"_s)->setText(u"Кузнецов"_s);
        w->SearchButtonClick();
        QCOMPARE(Panel(*w, "StatusMessage"), u"Текст \"Кузнецов\" не найден"_s);
        w->findChild<QLineEdit*>(u"Edit1"_s)->setText(u"Иванов"_s);
        w->SearchButtonClick();
        QCOMPARE(Panel(*w, "StatusMessage"), QString());

        // The miss is told of the records searched: once they change, it is no longer said.
        w->findChild<QLineEdit*>(u"Edit1"_s)->setText(u"Петрова"_s);
        w->SearchButtonClick();
        QCOMPARE(Panel(*w, "StatusMessage"), u"Текст \"Петрова\" не найден"_s);
        int shown = 0;
        w->ExecDialog = [&](QDialog& d) {
            if (++shown > 1)
                return int(QDialog::Rejected);
            Accept(*w->Editor(), u"9"_s, u"0055555"_s);
            return d.result();
        };
        w->AddRecordButtonClick();
        QCOMPARE(Panel(*w, "StatusMessage"), QString());
        w->SearchButtonClick();
        QCOMPARE(w->Model()->CellText(w->Grid()->currentIndex().row(), F), u"Петрова"_s);
        w->UndoItClick();
        w->SearchButtonClick();
        QCOMPARE(Panel(*w, "StatusMessage"), u"Текст \"Петрова\" не найден"_s);
        w->RedoItClick();
        QCOMPARE(Panel(*w, "StatusMessage"), QString());
        w->findChild<QLineEdit*>(u"Edit1"_s)->setText(u"Сидоров"_s);
        w->SearchButtonClick();
        QVERIFY(!Panel(*w, "StatusMessage").isEmpty());
        ui.YesNoAnswers = {false};
        w->CloseItButtonClick();
        QCOMPARE(Panel(*w, "StatusMessage"), QString());
    }

    void everyMenuCommandHasItsLetter()
    {
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        const auto letter = [](const QString& text) {
            const qsizetype amp = text.indexOf(u'&');
            return amp < 0 || amp + 1 >= text.size() ? QChar() : text[amp + 1].toLower();
        };
        QSet<QChar> menus;
        for (QAction* top : w.menuBar()->actions()) {
            QVERIFY2(!letter(top->text()).isNull(), qPrintable(top->text()));
            QVERIFY2(!menus.contains(letter(top->text())), qPrintable(top->text()));
            menus.insert(letter(top->text()));
            QSet<QChar> items;
            for (QAction* a : top->menu()->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                QVERIFY2(!letter(a->text()).isNull() && !items.contains(letter(a->text())), qPrintable(a->text()));
                items.insert(letter(a->text()));
            }
        }
    }

    void headersShowWholeAndItsMenuOpensTheColumns()
    {
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QHeaderView* header = w.Grid()->horizontalHeader();
        const QFontMetrics fm(header->font());
        for (int i = 0; i < 16; ++i) {
            const QString caption = w.Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            QVERIFY2(header->sectionSize(i) >= fm.horizontalAdvance(caption) + 20, qPrintable(caption));
        }
        // The user's width survives a refill.
        header->resizeSection(3, 333);
        w.Document().CreateLists(); // the grid resets
        QCOMPARE(header->sectionSize(3), 333);
        emit header->customContextMenuRequested(QPoint(10, 5));
        auto* popup = w.findChild<QMenu*>(u"PopupMenu1"_s);
        QVERIFY(popup->isVisible());
        popup->hide();
    }

    void newCreatesItsFileInTheDocumentsFolder()
    {
        QTemporaryDir docs;
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, docs.path());
        ui.TextAnswers = {u"Реестр"_s};
        w.NewFileButtonClick();
        QVERIFY(QFile::exists(docs.filePath(u"Реестр.diplom"_s)));
        QCOMPARE(w.Document().CurrentFileName(), docs.filePath(u"Реестр.diplom"_s));
    }
};

QTEST_MAIN(TestUiGrid)
#include "test_ui_grid.moc"

using namespace Qt::StringLiterals;
