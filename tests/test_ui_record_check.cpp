// "Сервис" → "Проверка записей" as the clerk uses it: the list of failing
// records, and Enter on one opening the editor where the editor would refuse.
#include "EditorFixtures.h"
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "ui/DiplomTableModel.h"
#include "ui/EditDiplomUnit.h"
#include "ui/MainUnit.h"
#include "ui/ProblemsUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace vedaris;
using namespace vedaris::ui;

// Drives the main window through the record check on files written to a temporary directory, and
// compares what the problems panel and the editor show with the expected texts. initTestCase
// prepares the classifiers that both tests share, and QtTest runs neither test if it fails. Each
// test writes its own document, queues the path as the answer to the file prompt, opens it and
// triggers the menu action. The first then goes from listed problems into the editor; the second
// covers a document with nothing to report.
class TestUiRecordCheck : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C;

    QString P(const QString& name) const { return Dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QVERIFY(ClassifiersIn(Dir.path(), C));
    }

    void menuListsAndEnterOpensTheField()
    {
        // One fault per record, except that 1 and 4 collide with each other: 11111 and 011111
        // count as the same number for the same type and series, so a leading zero does not tell
        // them apart. Record 2 has a number of three digits, record 3 a day that February lacks,
        // record 5 a type code that is not in the classifier.
        const QList<QByteArray> records{
            Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s)),
            Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"123"_s, u"12"_s)),
            Line(Fields(u"3"_s, u"3"_s, u"ВГ"_s, u"22222"_s, u"12"_s, u"1999"_s, u"2004"_s, u"31.02.2004"_s)),
            Line(Fields(u"4"_s, u"3"_s, u"АБ"_s, u"011111"_s, u"12"_s)),
            Line(Fields(u"5"_s, u"99"_s, u"ДЕ"_s, u"33333"_s, u"12"_s)),
        };
        WriteAll(P(u"g.diplom"_s), Document(records));
        const QByteArray onDisk = ReadAll(P(u"g.diplom"_s));
        ScriptedInteraction ui;
        ui.FileAnswers.append({P(u"g.diplom"_s)});
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenFileButtonClick();
        // Drops whatever opening the file may have reported, so that the isEmpty test further down
        // speaks for the check alone.
        ui.Messages.clear();
        w.Grid()->sortByColumn(RegNum, Qt::DescendingOrder); // rows in another order than the records

        auto* item = w.findChild<QAction*>(u"RecordCheckIt"_s);
        QVERIFY(item && item->isEnabled());
        QCOMPARE(item->text(), u"Проверка &записей"_s);
        item->trigger();
        TProblemsPanel* panel = w.ProblemsPanel();
        QVERIFY(panel->isVisible());
        QTreeWidget* list = panel->List();
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(panel->findChild<QLabel*>(u"ProblemSummary"_s)->text().contains(u"записей с ошибками — 5"_s));
        const QString duplicate = u"Документ такого типа с таким номером и серией уже присутствует в списке"_s;
        const QStringList want{
            u"1|Номер документа об образовании|"_s + duplicate,
            u"2|Номер документа об образовании|Номер документа слишком короткий!"_s,
            u"3|Дата выдачи документа|Дата выдачи документа \"31.02.2004\" указана неверно. Введите день, месяц и год "
            "полностью, например 15.07.2025 или 15072025."_s,
            u"4|Номер документа об образовании|"_s + duplicate,
            u"5|Тип документа об образовании|Типа документа с кодом \"99\" нет в классификаторе."_s,
        };
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            // Columns are joined as number, field, reason to match the expected strings. The list
            // must follow record order, 1 to 5, although the grid is now sorted from 5 down to 1.
            shown.append(row->text(0) + u'|' + row->text(3) + u'|' + row->text(2));
            QCOMPARE(row->text(1), u"Иванов Иван Иванович"_s);
        }
        QCOMPARE(shown, want);
        QVERIFY(ui.Messages.isEmpty());
        QVERIFY(!w.Document().Modified());

        // Enter on a row: that record in the editor, the focus on the field.
        TEditDiplomForm& e = *w.Editor();
        const EditorControls c(e);
        // Pairs a list index with the control that must get the focus. Going back to index 0 at
        // the end shows that an earlier row can be opened after later ones.
        const std::pair<int, QWidget*> rows[] = {{1, c.DNum_Edit}, {2, c.IssDate_C}, {4, c.DType_CB}, {0, c.DNum_Edit}};
        for (const auto& [index, field] : rows) {
            QWidget* focused = nullptr;
            QString regNum, selected;
            // Stands in for running the dialog: it must read focus and texts before hide(), and
            // returns Rejected so that no edit is accepted. If the window never becomes active,
            // focused stays null and the comparison below fails.
            w.ExecDialog = [&](QDialog& d) {
                d.show();
                QApplication::setActiveWindow(&d);
                if (QTest::qWaitForWindowActive(&d))
                    focused = QApplication::focusWidget();
                regNum = Controls(e).RegNo_Edit->text();
                selected = Controls(e).IssDate_C->selectedText();
                d.hide();
                return int(QDialog::Rejected);
            };
            list->setFocus();
            list->setCurrentItem(list->topLevelItem(index));
            QTest::keyClick(list, Qt::Key_Return);
            QCOMPARE(regNum, list->topLevelItem(index)->text(0));
            QCOMPARE(focused, field);
            if (field == c.IssDate_C)
                QCOMPARE(selected, u"31.02.2004"_s); // typing replaces the wrong date
            // The grid must move to the same record, not the same row number: index 1 in the list
            // is record 2, while row 1 of the descending grid holds record 4.
            QCOMPARE(w.Model()->CellText(w.Grid()->currentIndex().row(), RegNum), regNum);
        }
        // The edit command that follows starts on the registration number again.
        w.Grid()->setFocus();
        QWidget* focused = nullptr;
        // Replaces the loop's handler, whose references to that iteration's locals are no longer
        // valid.
        w.ExecDialog = [&](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            if (QTest::qWaitForWindowActive(&d))
                focused = QApplication::focusWidget();
            d.hide();
            return int(QDialog::Rejected);
        };
        w.EditButtonClick();
        // The last row opened from the list put the focus on the document number, so this fails if
        // that target outlives its use.
        QCOMPARE(focused, Controls(e).RegNo_Edit);
        QCOMPARE(ReadAll(P(u"g.diplom"_s)), onDisk); // the check wrote nothing
    }

    void cleanDocumentSaysSo()
    {
        // The same values as record 1 above, which failed there only because of record 4; alone it
        // has no duplicate.
        WriteAll(P(u"h.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s))}));
        ScriptedInteraction ui;
        ui.FileAnswers.append({P(u"h.diplom"_s)});
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenFileButtonClick();
        w.findChild<QAction*>(u"RecordCheckIt"_s)->trigger();
        QVERIFY(w.ProblemsPanel()->isVisible());
        QCOMPARE(w.ProblemsPanel()->List()->topLevelItemCount(), 0);
        QCOMPARE(w.ProblemsPanel()->findChild<QLabel*>(u"ProblemSummary"_s)->text(),
                 u"Проверка записей: ошибок не найдено."_s);
    }
};

QTEST_MAIN(TestUiRecordCheck)
#include "test_ui_record_check.moc"
