/*
 * Tests the choice of a replacement for a school name, first as a plain lookup and then through
 * the dialog that offers it. One small school table is built before the tests and feeds both: the
 * lookup filters it by date and text, and the dialog lists what is valid on the date given to
 * InitSchoolsList. Each dialog test makes its own forms, drives them by clicks or keys, and reads
 * result() and NewSchoolCode afterwards. A result of 0 means that the question is still open.
 */
#include "Fixtures.h"

#include "classifiers/SchoolNames.h"
#include "ui/ChangeSchoolNameUnit.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vedaris;
using vedaris::ui::TChangeSchoolForm;

class TestUiChangeSchool : public QObject {
    Q_OBJECT

    Classifiers C;

    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        return items;
    }

private slots:
    void initTestCase()
    {
        C = MakeClassifiers();
        // Entries 5 and 9 share the second number, 2, and so are successive names of one school.
        // Entries 20 and 21 carry the same name for two different schools, which tests what
        // happens when a name is ambiguous.
        C.SchoolList = SchoolTable({
            {5, 2, QDate(1995, 9, 1), u"Политехнический техникум"_s},
            {9, 2, QDate(2003, 1, 1), u"Политехнический колледж"_s},
            {12, 3, QDate(1990, 1, 1), u"Гимназия № 1"_s},
            {20, 4, QDate(2005, 1, 1), u"Новый лицей"_s},
            {21, 5, QDate(1990, 1, 1), u"Новый лицей"_s},
        });
    }

    void namesInForce_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        // On 01.01.2003 entry 9 begins and entry 5 still counts, so the day of change belongs to
        // both names. "Новый лицей" comes once, because entry 20 starts only in 2005.
        QTest::newRow("day of the renaming: both names")
            << QDate(2003, 1, 1) << QString()
            << QStringList{u"Политехнический техникум"_s, u"Политехнический колледж"_s, u"Гимназия № 1"_s, u"Новый лицей"_s};
        // One day before entry 5 begins, on 01.09.1995, neither name of that school is given.
        QTest::newRow("before a first name: none of it")
            << QDate(1995, 8, 31) << QString() << QStringList{u"Гимназия № 1"_s, u"Новый лицей"_s};
        QTest::newRow("filter") << QDate(2010, 1, 1) << u"Поли"_s << QStringList{u"Политехнический колледж"_s};
        QTest::newRow("filter is case-sensitive") << QDate(2010, 1, 1) << u"поли"_s << QStringList{};
        // An invalid date switches the date check off but not the text filter.
        QTest::newRow("no date: every name") << QDate() << u"Политех"_s
                                             << QStringList{u"Политехнический техникум"_s, u"Политехнический колледж"_s};
    }
    void namesInForce()
    {
        QFETCH(QDate, date);
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        QCOMPARE(SchoolNamesInForce(C.SchoolList, date, filter), names);
    }

    void formPicksAndBreaksOff()
    {
        TChangeSchoolForm form(C);
        QCOMPARE(form.windowTitle(), u"Некорректное название учебного заведения..."_s);
        QCOMPARE(form.DocIssueDate, QDate(1991, 1, 1));
        form.InitSchoolsList(QDate(2010, 6, 1));
        // The dialog shows the names sorted, while the lookup keeps the table's order. Equal names
        // are not merged: by 2010 both 20 and 21 are in force.
        QCOMPARE(Items(form.SchoolCB), (QStringList{u"Гимназия № 1"_s, u"Новый лицей"_s, u"Новый лицей"_s, u"Политехнический колледж"_s}));
        // Nothing picked: "Заменить" keeps the dialog open.
        form.findChild<QPushButton*>(u"ChangeSchoolNameButton"_s)->click();
        QCOMPARE(form.result(), 0);
        // The text equals a list entry letter for letter, but setEditText does not select a row,
        // and the button goes by the selection.
        form.SchoolCB->setEditText(u"Гимназия № 1"_s); // typed, not picked
        form.findChild<QPushButton*>(u"ChangeSchoolNameButton"_s)->click();
        QCOMPARE(form.result(), 0);
        // The filter matches inside a name, not just at its start: "лицей" is the second word of
        // both hits.
        form.FilterEdit->setText(u"лицей"_s);
        form.findChild<QPushButton*>(u"Button1"_s)->click();
        QCOMPARE(Items(form.SchoolCB), (QStringList{u"Новый лицей"_s, u"Новый лицей"_s}));
        // Picks the first of two equal names; the code still comes out as 21, so it does not
        // depend on which of the two rows was chosen.
        form.SchoolCB->setCurrentIndex(0);
        form.findChild<QPushButton*>(u"ChangeSchoolNameButton"_s)->click();
        QCOMPARE(form.result(), int(TChangeSchoolForm::Yes));
        QCOMPARE(form.NewSchoolCode, 21); // the last entry of the name wins

        // Esc throws nothing away: only the two buttons end the question.
        TChangeSchoolForm esc(C);
        esc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&esc));
        QTest::keyClick(&esc, Qt::Key_Escape);
        // A rejected QDialog also has the result 0, so it is the visible window that proves Esc
        // was ignored.
        QVERIFY(esc.isVisible());
        QCOMPARE(esc.result(), 0);

        TChangeSchoolForm other(C);
        other.findChild<QPushButton*>(u"BreakOperationButton"_s)->click();
        QCOMPARE(other.result(), int(TChangeSchoolForm::Abort));
        // InitSchoolsList was not called for this form, so the label still shows its placeholder
        // date.
        QCOMPARE(other.findChild<QLabel*>(u"YearLabel"_s)->text(), u"00.00.0000"_s);
    }
    // The question opens in the list, not on "Прервать": a Space or Enter
    // typed on arrival must not break off the whole reading, as Esc does not.
    // The keyboard picks a name and reaches "Заменить" by Tab; Enter presses it.
    void keyboardPicksFromTheList()
    {
        TChangeSchoolForm form(C);
        form.InitSchoolsList(QDate(2010, 6, 1));
        form.show();
        // Focus and key events depend on an active window, so the test activates the form and
        // waits before asking for the focus widget.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.SchoolCB);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        QTest::keyClick(form.SchoolCB, Qt::Key_Down, Qt::AltModifier); // F4 and Alt+Down open the list
        // The list may open with a delay, so the check is repeated until it is visible; the next
        // keys go to its view.
        QTRY_VERIFY(form.SchoolCB->view()->isVisible());
        QTest::keyClick(form.SchoolCB->view(), Qt::Key_Down);
        // Rows 1 and 2 both read "Новый лицей", so the check below holds whether the first Down
        // highlights row 0 or moves on from it.
        QTest::keyClick(form.SchoolCB->view(), Qt::Key_Down);
        QTest::keyClick(form.SchoolCB->view(), Qt::Key_Return);
        QCOMPARE(form.SchoolCB->currentText(), u"Новый лицей"_s);
        // The focus widget is asked for anew at each step because Tab moves it. A control added
        // between the list and the button changes the count of three.
        for (int tab = 0; tab < 3; ++tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"ChangeSchoolNameButton"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // as Space does
        QCOMPARE(form.result(), int(TChangeSchoolForm::Yes));
        QCOMPARE(form.NewSchoolCode, 21); // the last entry of the name, as a click gives
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestUiChangeSchool)
#include "test_ui_change_school.moc"

using namespace Qt::StringLiterals;
