// "Импорт списка выпускников...": the dialog driven as the clerk would, the
// records added as one undo step.
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "classifiers/TableFile.h"
#include "ui/DiplomTableModel.h"
#include "ui/ImportListUnit.h"
#include "ui/MainUnit.h"
#include "ui/ProblemsUnit.h"
#include "core/GridFill.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

using namespace vedaris;
using namespace vedaris::ui;

// The window tests drive a real TMainForm. ScriptedInteraction hands out prepared answers for
// files and questions, and a lambda in ExecDialog stands where the dialog would run, works on the
// form and returns its result code.
class TestUiImport : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    // Filled once in initTestCase() and handed to the window of each test. Expected years are
    // computed from C.CurrentYear, so no year is fixed in the checks.
    Classifiers C;

    QString P(const QString& name) const { return Dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase() makes Qt Test run none of the tests, so they can rely
        // on the folder and on C.
        QVERIFY(Dir.isValid());
        QVERIFY(ClassifiersIn(Dir.path(), C));
    }

    void recordWordForms_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // The word form follows the last digits: 21 ends in 1 and takes "запись", 102 ends in 2
        // and takes "записи", but 11 and 12 take "записей" like 5 and 0.
        for (const auto& [n, text] : std::initializer_list<std::pair<int, const char16_t*>>{
                 {0, u"0 записей"}, {1, u"1 запись"}, {3, u"3 записи"}, {5, u"5 записей"}, {11, u"11 записей"},
                 {12, u"12 записей"}, {21, u"21 запись"}, {245, u"245 записей"}, {102, u"102 записи"}})
            QTest::newRow(qPrintable(QString::number(n))) << n << QString::fromUtf16(text);
    }
    void recordWordForms()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(RecordsCount(n), text);
    }

    // The clerk picks a list, looks at the verdicts, changes a column and a
    // value, saves the refused rows, imports; the import is one undo step.
    void importWalk()
    {
        QVERIFY(FreshFolder(Dir));
        // One record is in the document beforehand, so the imported ones must land at places 1 and
        // 2 and undo must leave exactly this one.
        const QList<QByteArray> sample{Line(Fields(u"1"_s, u"3"_s, u"ДП"_s, u"55555"_s, u"12"_s))};
        WriteAll(P(u"a.diplom"_s), Document(sample));
        // The first row has names and a series in small letters and a number with leading zeros,
        // the second has a number of one digit, the third needs no change. Two rows are therefore
        // accepted and one is refused.
        WriteAll(P(u"выпуск.csv"_s),
                 u"Рег.номер;Фамилия;Имя;Отчество;Серия;Номер;Специальность;Специализация;Квалификация\r\n"
                 "10;иванов;петр;петрович;аб;0012345;Экономика;Финансы;3\r\n"
                 "11;Сидоров;Олег;Олегович;АБ;1;Экономика;Финансы;3\r\n"
                 "12;Смирнова;Анна;Сергеевна;ВВ;54321;Экономика;Финансы;3\r\n"_s.toUtf8());
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        auto* item = w.findChild<QAction*>(u"ImportListIt"_s);
        QVERIFY(item && !item->isEnabled());
        // Each inner list answers one file question, and the answers are used in order.
        ui.FileAnswers = {{P(u"a.diplom"_s)}};
        w.OpenFileButtonClick();
        QVERIFY(item->isEnabled());
        QCOMPARE(item->text(), u"Импорт списка в&ыпускников..."_s);

        // Set only inside the import form's branch. Without the check after the command, a dialog
        // that never opened would skip all the checks in the lambda unnoticed.
        bool shown = false;
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TImportListForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            shown = true;
            auto* preview = form->PreviewGrid;
            // QCOMPARE and QVERIFY leave the function with a plain return, which does not compile
            // in a lambda that returns int. The inner lambda returns nothing, so a failed check
            // ends only it and the dialog still gets its click and result.
            [&] {
                QCOMPARE(preview->rowCount(), 3);
                QCOMPARE(preview->item(0, 3)->text(), u"принята"_s);
                QCOMPARE(preview->item(0, 2)->text(), u"Иванов Петр Петрович"_s);
                QCOMPARE(preview->item(1, 0)->text(), u"3"_s);
                QCOMPARE(preview->item(1, 3)->text(),
                         u"Номер документа об образовании: Номер документа слишком короткий!"_s);
                QCOMPARE(preview->item(1, 3)->toolTip(), preview->item(1, 3)->text()); // read whole when cut short
                QCOMPARE(form->ImportButton->text(), u"Импортировать 2 записи"_s);
                // The fields without a column take the editor's values now: type, level, years, date.
                QVERIFY(!form->Fixed[Ser]->isEnabled());
                // The list has a column for the series but none for the years, so the series box
                // is locked while the start year can be chosen.
                QVERIFY(form->Fixed[Start]->isEnabled());
                QCOMPARE(form->Fixed[Stop]->currentText(), QString::number(C.CurrentYear));

                // Another field for a column: the column that gave it before gives none.
                form->ColumnBox(1)->setCurrentIndex(form->ColumnBox(1)->findData(int(I)));
                // -1 is the data of the entry that stands for no field. Column 1 took the first
                // name from column 2, so the surname now has no source, and a missing field blocks
                // the whole import.
                QCOMPARE(form->ColumnBox(2)->currentData().toInt(), -1);
                QVERIFY(form->SummaryLabel->text().contains(u"Нет значений для полей: Фамилия"_s));
                QVERIFY(!form->ImportButton->isEnabled());
                // Column 1 goes back to the surname first, which frees the first name for column
                // 2. Both choices look the entry up by its field, not by its place in the box.
                form->ColumnBox(1)->setCurrentIndex(form->ColumnBox(1)->findData(int(F)));
                form->ColumnBox(2)->setCurrentIndex(form->ColumnBox(2)->findData(int(I)));

                // The series for the whole list instead of the column.
                form->ColumnBox(4)->setCurrentIndex(0);
                // Column 4, counted from 0, is the series. With no column giving it, the field's
                // own box opens for one value that goes into all the rows.
                QVERIFY(form->Fixed[Ser]->isEnabled());
                // Typed in small letters on purpose: the imported record is later expected to hold
                // "ДП".
                form->Fixed[Ser]->setCurrentText(u"дп"_s);
                // QTRY_COMPARE keeps the event loop running until the text matches or the time is
                // up, so a verdict that comes a little after the typing is accepted too.
                QTRY_COMPARE(preview->item(0, 3)->text(), u"принята"_s);
                QCOMPARE(form->ImportButton->text(), u"Импортировать 2 записи"_s);

                // Never over the list itself or the open document.
                const QByteArray listBefore = ReadAll(P(u"выпуск.csv"_s));
                // Both targets must be turned down with the same message. The bytes are compared
                // after the loop, since a message alone would not show that nothing was written.
                for (const QString& target : {P(u"выпуск.csv"_s), P(u"a.diplom"_s)}) {
                    ui.SaveAnswers = {target};
                    QTest::mouseClick(form->SaveRefusedButton, Qt::LeftButton);
                    QVERIFY(ui.Messages.last().contains(u"выберите другое имя для файла отклоненных строк."_s));
                }
                QCOMPARE(ReadAll(P(u"выпуск.csv"_s)), listBefore);
                QCOMPARE(ReadAll(P(u"a.diplom"_s)), Document(sample));

                ui.SaveAnswers = {P(u"отказ.csv"_s)};
                QTest::mouseClick(form->SaveRefusedButton, Qt::LeftButton);
                const TableRows refused = ReadTableFile(P(u"отказ.csv"_s));
                // Two rows are the heading and the one refused record. The message counts the
                // record alone, hence (1).
                QCOMPARE(refused.size(), 2);
                QCOMPARE(refused[1].value(0), u"11"_s);
                QVERIFY(ui.Messages.last().startsWith(u"Отклоненные строки (1) сохранены"_s));
            }();
            // Stands outside the inner lambda so that it runs even after a failed check. The click
            // sets the dialog's result directly, with no event loop of the dialog running.
            QTest::mouseClick(form->ImportButton, Qt::LeftButton);
            return d.result();
        };
        ui.FileAnswers = {{P(u"выпуск.csv"_s)}};
        w.ImportListClick();
        QVERIFY(shown);
        const OpenDocument& doc = w.Document();
        // One record from the file and two accepted rows; the refused one leaves no gap, so
        // Смирнова stands at place 2.
        QCOMPARE(doc.DiplomList().size(), 3);
        QVERIFY(doc.Modified());
        const QStringList added = SplitRecordTexts(doc.DiplomList()[1]);
        // Names are given capitals, the number keeps its leading zeros, and the series is the
        // typed one instead of the column's "аб". The years come from the value boxes: the end is
        // the current year and the start five years before it.
        QCOMPARE(added, QStringList({u"10"_s, u"0"_s, u"0"_s, u"Иванов"_s, u"Петр"_s, u"Петрович"_s,
                                     QString::number(C.CurrentYear - 5), QString::number(C.CurrentYear),
                                     u"01.03.%1"_s.arg(C.CurrentYear), u"ДП"_s, u"0012345"_s, u"-"_s,
                                     u"Экономика"_s, u"Финансы"_s, u"3"_s, u"12"_s}));
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[2]).value(3), u"Смирнова"_s);
        QCOMPARE(w.Model()->rowCount(), 3);
        auto* undo = w.findChild<QAction*>(u"UndoIt"_s);
        QCOMPARE(undo->text(), u"&Отменить: импорт 2 записи"_s);

        w.UndoItClick();
        // A single undo must take back both records and leave the first one byte for byte as it
        // was.
        QCOMPARE(doc.DiplomList().size(), 1);
        QCOMPARE(w.Model()->rowCount(), 1);
        QCOMPARE(doc.DiplomList()[0], QByteArrayView(sample[0]));
        w.RedoItClick();
        QCOMPARE(doc.DiplomList().size(), 3);
        QCOMPARE(w.Model()->rowCount(), 3);
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[1]), added);
        // RecordAt turns the grid's row into the record's place in the document, so the check
        // holds whatever the sort order.
        QCOMPARE(w.Model()->RecordAt(w.Grid()->currentIndex().row()), 1); // the first record brought back

        // Cancel adds nothing.
        w.ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
        // The file is asked for before the dialog opens, so even a cancelled import uses up one
        // answer.
        ui.FileAnswers = {{P(u"выпуск.csv"_s)}};
        w.ImportListClick();
        QCOMPARE(doc.DiplomList().size(), 3);
        // The count is still 1: the cancelled dialog pushed no step, and undo and redo only moved
        // along the stack.
        QCOMPARE(w.UndoStack()->count(), 1);
    }

    // The problems listed for imported records follow the import's undo and
    // redo: gone with it, the rows are marked and lead nowhere, not to the
    // records that take those places later.
    void problemsFollowAnUndoneImport()
    {
        QVERIFY(FreshFolder(Dir));
        WriteAll(P(u"p.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"ДП"_s, u"55555"_s, u"12"_s))}));
        WriteAll(P(u"p.csv"_s), u"Рег.номер;Фамилия;Имя;Отчество;Серия;Номер;Специальность;Специализация;Квалификация\r\n"
                                "10;Петров;Петр;Петрович;АБ;12345;Экономика;Финансы;3\r\n"
                                "12;Смирнова;Анна;Сергеевна;ВВ;54321;Экономика;Финансы;3\r\n"_s.toUtf8());
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        // The first answer goes to the open command, the second to the import.
        ui.FileAnswers = {{P(u"p.diplom"_s)}, {P(u"p.csv"_s)}};
        w.OpenFileButtonClick();
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TImportListForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            QTest::mouseClick(form->ImportButton, Qt::LeftButton);
            return d.result();
        };
        w.ImportListClick();
        QCOMPARE(w.Document().DiplomList().size(), 3);
        FillReport report;
        // One problem for each record, so the item's index, the record's place and the number in
        // the text are the same. The report is made by hand because the imported rows themselves
        // have nothing wrong.
        for (qsizetype record : {0, 1, 2})
            report.Problems.append({Problem::NoName, record, u"Проблема %1"_s.arg(record)});
        report.ProblemCount = 3;
        w.ProblemsPanel()->Show(report, w.Document());
        QTreeWidget* list = w.ProblemsPanel()->List();
        QCOMPARE(list->topLevelItem(2)->text(1), u"Смирнова Анна Сергеевна"_s);

        w.UndoItClick();
        QCOMPARE(w.Document().DiplomList().size(), 1);
        // Record 0 came from the file and not from the import, so its problem must stay usable
        // after the undo.
        QVERIFY(!list->topLevelItem(0)->isDisabled());
        for (int item : {1, 2}) {
            QVERIFY(list->topLevelItem(item)->isDisabled());
            QCOMPARE(list->topLevelItem(item)->text(2), u"(запись удалена) Проблема %1"_s.arg(item));
        }
        w.RedoItClick();
        for (int item : {0, 1, 2}) {
            // Redo has to take away both marks, the disabled state and the words put before the
            // text.
            QVERIFY(!list->topLevelItem(item)->isDisabled());
            QCOMPARE(list->topLevelItem(item)->text(2), u"Проблема %1"_s.arg(item));
        }
        // Enter on the last item must again lead to its record. The registration number is
        // compared instead of the row, which depends on the sorting.
        list->setCurrentItem(list->topLevelItem(2));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w.Model()->CellText(w.Grid()->currentIndex().row(), RegNum), u"12"_s);
    }

    // A long list is judged anew when the typing pauses; the import takes the
    // verdicts of the fields as they read when it is clicked.
    void longListJudgedWhenTypingPauses()
    {
        QVERIFY(FreshFolder(Dir));
        // An empty file opens as a document without records, so the final count is that of the
        // import alone.
        WriteAll(P(u"c.diplom"_s), QByteArray());
        // There is no series column, so no row can be accepted until the series box has a value.
        QByteArray list = u"Рег.номер;Фамилия;Имя;Отчество;Номер;Специальность;Специализация;Квалификация\r\n"_s.toUtf8();
        // Numbers run from 100000 to 102099, so no two rows share one. With 2100 rows the verdicts
        // wait for a pause in typing, which the checks below depend on.
        for (int i = 0; i < 2100; ++i)
            list += u"%1;Иванов;Иван;Иванович;%2;Экономика;Финансы;3\r\n"_s.arg(i).arg(100000 + i).toUtf8();
        WriteAll(P(u"long.csv"_s), list);
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        ui.FileAnswers = {{P(u"c.diplom"_s)}, {P(u"long.csv"_s)}};
        w.OpenFileButtonClick();
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TImportListForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            [&] {
                QVERIFY(!form->ImportButton->isEnabled()); // no series yet
                form->Fixed[Ser]->setCurrentText(u"АБ"_s);
                // No events are handled between the typing and this line, so a delayed judging
                // cannot have run yet. The next check lets the loop turn until it has.
                QCOMPARE(form->ImportButton->isEnabled(), false); // not judged at the key
                QTRY_VERIFY(form->ImportButton->isEnabled());
                // The button is still enabled by the verdicts for "АБ" when it is clicked right
                // after this change. "ВГ" in the imported record shows that the click judged the
                // list again with the new value.
                form->Fixed[Ser]->setCurrentText(u"ВГ"_s);
            }();
            QTest::mouseClick(form->ImportButton, Qt::LeftButton);
            return d.result();
        };
        w.ImportListClick();
        QCOMPARE(w.Document().DiplomList().size(), 2100);
        QCOMPARE(SplitRecordTexts(w.Document().DiplomList()[0]).value(Ser), u"ВГ"_s);
    }

    // Enter in a value box goes on to the next box, as in the record editor,
    // and keeps what was typed; only Enter on the import button imports.
    void valueBoxesKeepWhatIsTypedAndEnterGoesOn()
    {
        QVERIFY(FreshFolder(Dir));
        WriteAll(P(u"e.diplom"_s), QByteArray());
        WriteAll(P(u"e.csv"_s), u"Рег.номер;Фамилия;Имя;Отчество;Номер\r\n"
                                "1;Иванов;Иван;Иванович;100001\r\n"_s.toUtf8());
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        ui.FileAnswers = {{P(u"e.diplom"_s)}, {P(u"e.csv"_s)}};
        w.OpenFileButtonClick();
        // Counts the boxes passed with Enter. It is checked at the end, so a dialog that was
        // turned away early or a loop that never ran fails the test.
        int enters = 0;
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TImportListForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            // Keyboard focus needs an active window, so here the form is really shown. If it does
            // not become active, the dialog is rejected and the counts at the end fail.
            form->show();
            form->activateWindow();
            if (!QTest::qWaitForWindowActive(form))
                return int(QDialog::Rejected);
            [&] {
                // A typed beginning of a listed specialty stays as typed.
                QComboBox* spec = form->Fixed[Spec];
                spec->addItem(u"Экономика и организация производства"_s); // as the editor's list offers it
                spec->setFocus();
                // With the old text selected, the first typed letter replaces it.
                spec->lineEdit()->selectAll();
                // Letters are sent one at a time with their text, as completion would act after
                // each key. If it did, "Эко" would grow into the long specialty added above.
                for (QChar c : u"Эко"_s) {
                    QTest::sendKeyEvent(QTest::KeyAction::Press, spec, Qt::Key_unknown, QString(c), Qt::NoModifier);
                    QTest::sendKeyEvent(QTest::KeyAction::Release, spec, Qt::Key_unknown, QString(c), Qt::NoModifier);
                }
                QCOMPARE(spec->currentText(), u"Эко"_s);
                // These three fields have no column in the list either and need values before the
                // row can be imported.
                spec->setCurrentText(u"Экономика"_s);
                form->Fixed[Spz]->setCurrentText(u"Финансы"_s);
                form->Fixed[Kw]->setCurrentText(u"3"_s);

                form->Fixed[Ser]->setFocus();
                form->Fixed[Ser]->setCurrentText(u"АБ"_s);
                // Enter would normally press a dialog's default button. The form staying visible
                // and the focus leaving the series box show that the key only moves on.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QVERIFY(form->isVisible());
                QCOMPARE(form->Fixed[Ser]->currentText(), u"АБ"_s);
                QVERIFY(QApplication::focusWidget() != form->Fixed[Ser]);
                // On through the boxes that follow; the given ones are passed over.
                while (QApplication::focusWidget() != form->ImportButton && enters < FieldCount) {
                    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
                    QVERIFY(box && box->isEnabled());
                    QVERIFY(!box->visibleRegion().isEmpty()); // scrolled into the panel's view
                    QTest::keyClick(box, Qt::Key_Return);
                    // The loop also stops at FieldCount, so focus that goes round without reaching
                    // the import button ends in the comparison below instead of an endless loop.
                    ++enters;
                    QVERIFY(form->isVisible());
                }
                QCOMPARE(QApplication::focusWidget(), form->ImportButton);
                QCOMPARE(w.Document().DiplomList().size(), 0);
            }();
            // The same key that only moved the focus in the boxes must import when it reaches the
            // button.
            QTest::keyClick(form->ImportButton, Qt::Key_Return);
            return d.result();
        };
        w.ImportListClick();
        QVERIFY(enters > 0);
        QCOMPARE(w.Document().DiplomList().size(), 1);
        QCOMPARE(SplitRecordTexts(w.Document().DiplomList()[0]).value(Ser), u"АБ"_s);
    }

    // A list that cannot be read is told, and the document stays.
    void unreadableList()
    {
        QVERIFY(FreshFolder(Dir));
        WriteAll(P(u"b.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"ДП"_s, u"55555"_s, u"12"_s))}));
        // The name promises a workbook but the content is plain text, so reading has to fail.
        WriteAll(P(u"broken.xlsx"_s), "not a workbook");
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        // Accepts whatever dialog opens, so that a list wrongly taken as read would not be hidden
        // by a cancel.
        w.ExecDialog = [](QDialog&) { return int(QDialog::Accepted); };
        ui.FileAnswers = {{P(u"b.diplom"_s)}, {P(u"broken.xlsx"_s)}};
        w.OpenFileButtonClick();
        w.ImportListClick();
        QCOMPARE(w.Document().DiplomList().size(), 1);
        // The failure must not mark the document as changed, or closing it would ask about saving
        // for nothing.
        QVERIFY(!w.Document().Modified());
        QVERIFY(!ui.Messages.isEmpty());
    }
};

// Makes main() with the application object and runs the private slots as tests. The moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestUiImport)
#include "test_ui_import.moc"
