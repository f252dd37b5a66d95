// The main window's grid as a clerk uses it all day: where the focus is, what
// the status panel says, how columns sort, which keys reach which control.
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "ui/DiplomTableModel.h"
#include "ui/EditDiplomUnit.h"
#include "ui/MainUnit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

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
        return {Line(Fields(u"4"_qs, u"3"_qs, u"АБ"_qs, u"11111"_qs, u"12"_qs, u"1999"_qs, u"2004"_qs, u"05.01.2004"_qs)),
                Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"22222"_qs, u"12"_qs, u"998"_qs, u"2003"_qs, u"20.06.2003"_qs)),
                Line(Fields(u"3"_qs, u"3"_qs, u"АБ"_qs, u"33333"_qs, u"12"_qs, u"нет"_qs, u"2004"_qs, u"вчера"_qs)),
                Line(Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"44444"_qs, u"12"_qs, u"2000"_qs, u"2004"_qs, u"01.12.2004"_qs))};
    }

    // A shown main window with the records open.
    std::unique_ptr<TMainForm> Open(ScriptedInteraction& ui, const QList<QByteArray>& records)
    {
        WriteAll(P(u"g.diplom"_qs), Document(records));
        ui.FileAnswers.append({P(u"g.diplom"_qs)});
        auto w = std::make_unique<TMainForm>(C, AllColumnsVisible(), ui, Dir.path());
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("window not shown");
        w->OpenFileButtonClick();
        return w;
    }

    static QStringList Column(TMainForm& w, int column)
    {
        QStringList out;
        for (int r = 0; r < w.Model()->rowCount(); ++r)
            out.append(w.Model()->CellText(r, column));
        return out;
    }

    // Fills the editor with a record that passes every check.
    static void Accept(TEditDiplomForm& e, const QString& regNum, const QString& number)
    {
        e.DType_CB->setCurrentIndex(3);
        e.RegNo_Edit->setText(regNum);
        e.F_Edit->setText(u"Петрова"_qs);
        e.I_Edit->setText(u"Анна"_qs);
        e.O_Edit->setText(u"Сергеевна"_qs);
        e.DSeria_Edit->setText(u"МГ"_qs);
        e.DNum_Edit->setText(number);
        e.YearBegin_CB->setEditText(u"2002"_qs);
        e.YearEnd_CB->setEditText(u"2007"_qs);
        e.IssDate_C->setDate(QDate(2007, 6, 30));
        e.SName_CB->setEditText(u"Экономика"_qs);
        e.Specialization_CB->setEditText(u"Финансы"_qs);
        e.Kw_CB->setEditText(u"3"_qs);
        e.AddDiplomButtonClick();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QVERIFY(QDir(Dir.path()).mkdir(u"Files"_qs));
        C = MakeClassifiers();
        C.FilesFolder = P(u"Files/"_qs);
        C.CurrentSchoolCode = 12;
    }

    void init() { QVERIFY(FreshFolder(Dir)); }

    void datesAndYearsSortByValue()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        w->Grid()->sortByColumn(Create, Qt::AscendingOrder);
        QCOMPARE(Column(*w, Create), (QStringList{u"20.06.2003"_qs, u"05.01.2004"_qs, u"01.12.2004"_qs, u"вчера"_qs}));
        w->Grid()->sortByColumn(Start, Qt::AscendingOrder);
        QCOMPARE(Column(*w, Start), (QStringList{u"998"_qs, u"1999"_qs, u"2000"_qs, u"нет"_qs}));
        w->Grid()->sortByColumn(Start, Qt::DescendingOrder);
        QCOMPARE(Column(*w, Start), (QStringList{u"нет"_qs, u"2000"_qs, u"1999"_qs, u"998"_qs}));
        // Equal years keep the file order.
        w->Grid()->sortByColumn(Stop, Qt::AscendingOrder);
        QCOMPARE(Column(*w, RegNum), (QStringList{u"1"_qs, u"4"_qs, u"3"_qs, u"2"_qs}));
    }

    // The panel names the focused row's position in the current order after every change.
    void panelFollowsTheFocusedRow()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 1"_qs); // a refill focuses the first row
        QCOMPARE(w->Model()->CellText(w->Grid()->currentIndex().row(), RegNum), u"1"_qs);
        w->Grid()->selectRow(3); // registration number 4, the first record of the file
        QCOMPARE(w->Model()->RecordAt(3), 0);
        w->Grid()->sortByColumn(Create, Qt::AscendingOrder);
        QCOMPARE(w->Model()->RecordAt(w->Grid()->currentIndex().row()), 0);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 2"_qs);

        // Saving refills the grid: the same record keeps the focus.
        w->SaveFileButtonClick();
        QCOMPARE(w->Model()->RecordAt(w->Grid()->currentIndex().row()), 0);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 2"_qs);
        QCOMPARE(QApplication::focusWidget(), w->Grid()); // the keys go to the grid again

        // Delete the row above the focused one: its position moves up.
        w->Grid()->selectRow(0);
        ui.YesNoAnswers = {true};
        w->DeleteRecordButtonClick();
        QCOMPARE(Panel(*w, "StatusPanel0"), u"Записей: 3"_qs);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 1"_qs);
        QCOMPARE(QApplication::focusWidget(), w->Grid());

        // An added row stands at the end, out of the date order: the sort mark goes.
        TEditDiplomForm& e = *w->Editor();
        int shown = 0;
        w->ExecDialog = [&](QDialog& d) {
            if (++shown > 1)
                return int(QDialog::Rejected);
            Accept(e, u"9"_qs, u"0055555"_qs);
            return d.result();
        };
        w->Grid()->selectRow(2);
        w->AddRecordButtonClick();
        QCOMPARE(w->Model()->rowCount(), 4);
        QCOMPARE(Panel(*w, "StatusPanel0"), u"Записей: 4"_qs);
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 3"_qs);
        QVERIFY(!w->Grid()->horizontalHeader()->isSortIndicatorShown());
        w->Grid()->sortByColumn(RegNum, Qt::AscendingOrder);
        QVERIFY(w->Grid()->horizontalHeader()->isSortIndicatorShown());

        // An edit that keeps the row in its place keeps the mark.
        w->Grid()->selectRow(0);
        w->ExecDialog = [&](QDialog& d) {
            e.F_Edit->setText(u"Смирнова"_qs);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w->EditButtonClick();
        QVERIFY(w->Grid()->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(Panel(*w, "StatusPanel1"), u"Выбрана запись 1"_qs);

        // Closed: no row, no position.
        ui.YesNoAnswers = {false};
        w->CloseItButtonClick();
        QCOMPARE(Panel(*w, "StatusPanel1"), QString());
    }

    void aLargeSortShowsTheWaitWindow()
    {
        QList<QByteArray> many;
        for (int i = 0; i < 50000; ++i)
            many.append(Line(Fields(QString::number(i), u"3"_qs, u"АБ"_qs, QString::number(100000 + i), u"12"_qs)));
        ScriptedInteraction ui;
        auto w = Open(ui, many);
        ui.WaitTexts.clear();
        w->Grid()->sortByColumn(Num, Qt::DescendingOrder);
        QCOMPARE(ui.WaitTexts, QStringList{u"Сортировка..."_qs});
        QVERIFY(!ui.WaitShown);
        QCOMPARE(w->Model()->CellText(0, Num), u"149999"_qs);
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
        auto* search = w->findChild<QLineEdit*>(u"Edit1"_qs);
        search->setFocus();
        search->setText(u"Иванов"_qs);
        search->setCursorPosition(0);
        for (Qt::Key key : {Qt::Key_Insert, Qt::Key_F2, Qt::Key_Delete})
            QTest::keyClick(search, key);
        QVERIFY(shown.isEmpty());
        QCOMPARE(search->text(), u"ванов"_qs); // Del was the text's own key
        QCOMPARE(w->Model()->rowCount(), 4);

        w->Grid()->setFocus();
        QTest::keyClick(w->Grid(), Qt::Key_Insert);
        QTest::keyClick(w->Grid(), Qt::Key_F2);
        QTest::keyClick(w->Grid(), Qt::Key_Return); // Enter on a row corrects it too
        QCOMPARE(shown, (QStringList{u"EditDiplomForm"_qs, u"EditDiplomForm"_qs, u"EditDiplomForm"_qs}));
        ui.YesNoAnswers = {false};
        ui.Questions.clear();
        QTest::keyClick(w->Grid(), Qt::Key_Delete);
        QCOMPARE(ui.Questions.size(), 1);
        QVERIFY(ui.Questions[0].startsWith(u"Удаленная запись"_qs));
    }

    void searchMissIsToldInTheStatusBar()
    {
        ScriptedInteraction ui;
        auto w = Open(ui, Records());
        w->findChild<QLineEdit*>(u"Edit1"_qs)->setText(u"Кузнецов"_qs);
        w->SearchButtonClick();
        QCOMPARE(Panel(*w, "StatusMessage"), u"Текст \"Кузнецов\" не найден"_qs);
        w->findChild<QLineEdit*>(u"Edit1"_qs)->setText(u"Иванов"_qs);
        w->SearchButtonClick();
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
        w.DrawDiplomsList_dotDiplot();
        QCOMPARE(header->sectionSize(3), 333);
        emit header->customContextMenuRequested(QPoint(10, 5));
        auto* popup = w.findChild<QMenu*>(u"PopupMenu1"_qs);
        QVERIFY(popup->isVisible());
        popup->hide();
    }

    void newCreatesItsFileInTheDocumentsFolder()
    {
        QTemporaryDir docs;
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, docs.path());
        ui.TextAnswers = {u"Реестр"_qs};
        w.NewFileButtonClick();
        QVERIFY(QFile::exists(docs.filePath(u"Реестр.diplom"_qs)));
        QCOMPARE(w.Document().CurrentFileName, docs.filePath(u"Реестр.diplom"_qs));
    }
};

QTEST_MAIN(TestUiGrid)
#include "test_ui_grid.moc"
