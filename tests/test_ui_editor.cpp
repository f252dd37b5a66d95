/*
 * Plays a clerk at the record editor and the main window, with key and mouse events or direct
 * calls to handlers, then compares fields, focus, messages and stored record lines. Some tests
 * build TEditDiplomForm by itself; others open a document in TMainForm and replace its ExecDialog
 * with a lambda that fills in the dialog and returns its result. ScriptedInteraction stands in for
 * message boxes: answers are queued before the action, and the messages and questions are read
 * back after it. The tests share one temporary folder and one set of classifiers, both prepared by
 * initTestCase, so a test that needs other data works on a copy or puts the file back.
 */
#include "Fixtures.h"
#include "EditorFixtures.h"
#include "ScriptedInteraction.h"

#include "core/RecordEntry.h"
#include "ui/DiplomTableModel.h"
#include "ui/EditDiplomUnit.h"
#include "ui/MainUnit.h"
#include "ui/SpecOptionsUnit.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTest>

using namespace vedaris;
using namespace vedaris::ui;
using vedaris::ui::TEditDiplomForm;

class TestUiEditor : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    // Filled once in initTestCase and then shared. Tests that need other classifiers change a
    // copy; a change made here would reach the tests that run later.
    Classifiers C;
    // Path of a test document in the shared folder. The tests write under different names there,
    // so one test's document does not overwrite another's.
    QString P(const QString& name) const { return Dir.filePath(name); }

    // Fills the form through the fixture and not through TypeKeys or Press. Tests that care about
    // key filtering or selection must send the keys themselves.
    static void Type(TEditDiplomForm& e, const QString& regNum, const QString& surname, const QString& number)
    {
        FillValidRecord(e, regNum, surname, number);
    }

    // Types text key by key; QTest's own key clicks know only ASCII.
    static void TypeKeys(QWidget* w, const QString& text)
    {
        // The events carry the character as text and Qt::Key_unknown as the key, so a handler that
        // looks at the key code does not recognise it. A blank sent this way is not Key_Space,
        // which is why the tests of Space use QTest::keyClick. sendEvent delivers at once, so the
        // field can be compared right after the call.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    // Presses keys as QTest does; besides the characters, ⌫ is Backspace,
    // ⌦ Delete, ← and → the arrows, ⇱ Home and ⇲ End.
    static void Press(QWidget* w, const QString& keys)
    {
        // One sign per key lets a data row hold a whole editing session in a single string:
        // "16⌫⌫5072025" is two digits, two Backspaces and seven digits.
        static const QHash<QChar, Qt::Key> named{{u'⌫', Qt::Key_Backspace}, {u'⌦', Qt::Key_Delete},
                                                 {u'←', Qt::Key_Left},      {u'→', Qt::Key_Right},
                                                 {u'⇱', Qt::Key_Home},      {u'⇲', Qt::Key_End}};
        for (QChar c : keys) {
            // Characters outside the table pass through toLatin1, which gives 0 for what Latin-1
            // lacks. Cyrillic text therefore has to go through TypeKeys.
            if (named.contains(c))
                QTest::keyClick(w, named[c]);
            else
                QTest::keyClick(w, char(c.toLatin1()));
        }
    }

    // The full refusal text expected for a date that cannot be read, with the typed text quoted in
    // it. The tests compare whole messages, so a change of wording in the form has to be repeated
    // here.
    static QString DateMessage(const QString& typed)
    {
        return u"Дата выдачи документа \"%1\" указана неверно. Введите день, месяц и год полностью, "
               "например 15.07.2025 или 15072025."_s.arg(typed);
    }

private slots:
    // Qt Test runs this slot once before the others, and a failed check here keeps them from
    // running.
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QVERIFY(ClassifiersIn(Dir.path(), C));
        // A fixed year keeps the defaults independent of the clock: the years of study start as
        // 2002 and 2007 and the issue date as 1 March 2007.
        C.CurrentYear = 2007;
        // Four lines, but three different names, because "Швея" stands on two of them. The last
        // column covers the kinds of grade: "2-4" is a plain range of three, "5" a single grade,
        // "3-x" has an unreadable upper bound, and "1-500" goes beyond the limit and causes the
        // one message that later tests count or clear.
        WriteAll(C.PathOf(u"spec.xml"_s), W(u"K1-001~Швея~Швея; закройщик~2-4\r\nK1-002~Швея~Портной~5\r\n"
                                              u"K1-003~Повар~Повар~3-x\r\nK1-004~Сварщик~Сварщик~1-500\r\n"_s));
        QVERIFY(QDir::setCurrent(Dir.path()));
    }

    void defaultsFollowTheAttributes()
    {
        ScriptedInteraction ui;
        // The date passed in takes the place of today. It sets the end of the year list, 2026,
        // while the years chosen at the start come from CurrentYear, 2007.
        TEditDiplomForm e(C, ui, nullptr, QDate(2026, 5, 1));
        const EditorControls ctl(e);
        QCOMPARE(e.windowTitle(), u"Поля документа"_s);
        // There is one item per code, empty places included, so the index of an item is also the
        // code of its type.
        QCOMPARE(ctl.DType_CB->count(), C.DocTypeNames.size());
        QCOMPARE(ctl.DType_CB->currentIndex(), 0);
        QCOMPARE(ctl.YearEnd_CB->currentText(), u"2007"_s);
        QCOMPARE(ctl.YearBegin_CB->currentText(), u"2002"_s);
        QCOMPARE(ctl.YearBegin_CB->itemText(0), u"1991"_s);
        QCOMPARE(ctl.YearEnd_CB->itemText(ctl.YearEnd_CB->count() - 1), u"2026"_s);
        QCOMPARE(ctl.IssDate_C->date(), QDate(2007, 3, 1));
        QCOMPARE(ctl.SchoolNameLabel->text(), u"Гимназия № 1"_s);
        QVERIFY(ctl.SchoolNameLabel->font().bold() && ctl.SchoolNameLabel->wordWrap());
        QCOMPARE(ctl.SName_CB->count(), 3);
        // The range outside 0 to 99 offers nothing and is told once.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"1-500"_s));
        // A second run fills the form again but must not repeat the message about the grade range;
        // the count stays at 1.
        e.InitVariables();
        QCOMPARE(ui.Messages.size(), 1);
    }

    // The type list takes typed letters, the blank among them, as a search
    // for the first item beginning with them; Space never opens it. The
    // empty places of codes the classifier lacks are not offered, and the
    // code stored is still the place of the type chosen.
    void typeListTakesTypedLettersAndSkipsEmptyPlaces()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui, nullptr, QDate(2026, 5, 1));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QComboBox* box = Controls(e).DType_CB;
        box->setFocus();
        auto* list = qobject_cast<QListView*>(box->view());
        QVERIFY(list);
        for (int i = 0; i < box->count(); ++i) {
            // A row without a name is both hidden and disabled. Hiding takes it out of the
            // drop-down view; disabling makes the Up and Down keys of the closed box pass over it.
            // Either one alone would leave a way to choose a code the classifier lacks.
            const bool empty = C.DocTypeNames[i].isEmpty();
            QCOMPARE(list->isRowHidden(i), empty);
            QCOMPARE(bool(box->model()->index(i, 0).flags() & Qt::ItemIsEnabled), !empty);
        }
        // Reads the type from the record line the form would produce, so that the stored code is
        // checked apart from the index of the box.
        const auto storedType = [&] { return SplitRecordTexts(e.RecordLine("12"))[DocType]; };
        // Letters typed within keyboardInputInterval belong to one search. Waiting 100 ms longer
        // ends it; without the wait "ду" would run on from "Диплом м" and find nothing.
        const auto pause = [] { QTest::qWait(QApplication::keyboardInputInterval() + 100); };
        box->setCurrentIndex(1);
        QTest::keyClick(box, Qt::Key_Down); // over the empty place of code 2
        QCOMPARE(box->currentIndex(), 3);
        QTest::keyClick(box, Qt::Key_Down); // over codes 4 to 9
        QCOMPARE(box->currentIndex(), 10);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->currentIndex(), 3);

        // "Диплом м" has to get past the first item and reach "Диплом магистра" at 10, while
        // "Диплом" in either case of its first letter stops at 0, the first match. The searches
        // jump between 10, 1 and 0, so several of the expected choices differ from the one before.
        const struct {
            QString Typed;
            int Chosen;
        } searches[] = {{u"Диплом м"_s, 10}, {u"ду"_s, 1}, {u"Диплом о"_s, 0}, {u"диплом"_s, 0},
                        {u"Дипломх"_s, 0}, // the letter no item goes on with is dropped
                        {u"Ди"_s, 0}};
        for (const auto& search : searches) {
            pause();
            TypeKeys(box, search.Typed);
            QCOMPARE(box->currentIndex(), search.Chosen);
            QVERIFY(!list->isVisible());
        }
        // Letters typed one after another go on, the blank among them; Backspace takes the last one back.
        pause();
        TypeKeys(box, u"Диплом"_s);
        // A real Key_Space, which opens the list of a plain QComboBox. Here it must count as the
        // blank of the search, so that the "м" after it makes "Диплом м" and chooses 10.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!list->isVisible());
        TypeKeys(box, u"м"_s);
        QCOMPARE(box->currentIndex(), 10);
        QCOMPARE(storedType(), u"10"_s);
        // The search text is "Диплом м". The first Backspace takes off the "м", the second the
        // blank, and the choice goes back to the first item that begins with "Диплом".
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentIndex(), 0); // "Диплом" again
        // Typed with no pause, so it goes on from the "Диплом" left by the Backspaces and searches
        // for "Диплом о в".
        TypeKeys(box, u" о в"_s);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(storedType(), u"0"_s);
        pause();
        QTest::keyClick(box, Qt::Key_Space); // alone it chooses nothing and opens nothing
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(!list->isVisible());

        // A stored record of a code after the empty places keeps its code.
        QVERIFY(e.ShowRecord(Line(Fields(u"1"_s, u"10"_s, u"МГ"_s, u"12345"_s, u"12"_s))));
        QCOMPARE(box->currentText(), u"Диплом магистра"_s);
        QCOMPARE(storedType(), u"10"_s);
        // The first type offered is the default when the first code is missing.
        Classifiers gap = C;
        // With code 0 empty, the first named type is at index 1. The default is therefore the
        // first place with a name and not simply index 0.
        gap.DocTypeNames[0].clear();
        TEditDiplomForm g(gap, ui, nullptr, QDate(2026, 5, 1));
        QCOMPARE(Controls(g).DType_CB->currentIndex(), 1);
    }

    // A picked name limits the specializations, and a picked specialization limits the grades.
    // Text already in the next list is replaced when a single choice is left and kept when there
    // are several.
    void pickingNarrowsTheLists()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        const EditorControls ctl(e);
        ctl.Specialization_CB->setEditText(u"typed before"_s);
        ctl.SName_CB->setCurrentIndex(ctl.SName_CB->findText(u"Швея"_s));
        // QComboBox emits activated for a user's pick but not for setCurrentIndex, so the handler
        // is called by hand. It has to come after the index is set.
        e.SName_CBSelect();
        QCOMPARE(ctl.Specialization_CB->count(), 2);
        QCOMPARE(ctl.Specialization_CB->currentText(), u"typed before"_s); // several: the text stays
        ctl.Specialization_CB->setCurrentIndex(ctl.Specialization_CB->findText(u"Швея; закройщик"_s));
        e.Specialization_CBSelect();
        // The line "Швея; закройщик" has the range "2-4", which gives 2, 3 and 4.
        QCOMPARE(ctl.Kw_CB->count(), 3);
        ctl.SName_CB->setCurrentIndex(ctl.SName_CB->findText(u"Повар"_s));
        e.SName_CBSelect();
        QCOMPARE(ctl.Specialization_CB->currentText(), u"Повар"_s); // the only one is selected
        // Selecting the only specialization also fills the grades, with no second call. "3-x"
        // gives four, as many as 0 to 3.
        QCOMPARE(ctl.Kw_CB->count(), 4);
    }

    void keysAndEnterOrder()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        const EditorControls ctl(e);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        ctl.F_Edit->setFocus();
        // The digit and the underscore are dropped, while the apostrophe, the hyphen and "Ў" stay.
        // The case is left as typed until the field loses the focus; then the first letter becomes
        // a capital and the rest small.
        TypeKeys(ctl.F_Edit, u"иВА1Н_ОВ'-Ў"_s);
        QCOMPARE(ctl.F_Edit->text(), u"иВАНОВ'-Ў"_s);
        QTest::keyClick(ctl.F_Edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), ctl.I_Edit);
        QCOMPARE(ctl.F_Edit->text(), u"Иванов'-ў"_s); // capitalised on leaving
        ctl.DSeria_Edit->setFocus();
        TypeKeys(ctl.DSeria_Edit, u"абвгдеж"_s);
        QCOMPARE(ctl.DSeria_Edit->text(), u"абвгде"_s);
        ctl.DNum_Edit->setFocus();
        // Two refusals in one string: the letter is dropped, and of the eight digits the last does
        // not fit into the seven places. The result is 1234567.
        TypeKeys(ctl.DNum_Edit, u"12a345678"_s);
        QCOMPARE(ctl.DNum_Edit->text(), u"1234567"_s);
        // Backspace must still work in a full field; a filter that refused every key at seven
        // digits would block it.
        QTest::keyClick(ctl.DNum_Edit, Qt::Key_Backspace);
        QCOMPARE(ctl.DNum_Edit->text(), u"123456"_s);
        // Enter walks every field in order, then OK.
        const QList<QWidget*> order{ctl.DType_CB, ctl.EduLevel_CB, ctl.RegNo_Edit, ctl.F_Edit, ctl.I_Edit, ctl.O_Edit, ctl.DSeria_Edit,
                                    ctl.DNum_Edit, ctl.IssDate_C, ctl.YearBegin_CB, ctl.YearEnd_CB, ctl.PasportEdit, ctl.SName_CB,
                                    ctl.Specialization_CB, ctl.Kw_CB, ctl.AddDiplomButton};
        // The loop stops one short of the end, so the OK button is reached but Enter is not
        // pressed on it. With 16 controls that makes 15 steps.
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            order[i]->setFocus();
            // An editable list may have the focus in its inner line edit. The key therefore goes
            // to whatever widget has the focus, and the check accepts the expected control or a
            // child of it.
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target, Qt::Key_Return);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now == order[i + 1] || now->parentWidget() == order[i + 1], qPrintable(order[i]->objectName()));
        }
        QVERIFY(e.isVisible()); // Enter never closed the dialog
    }

    // A clerk walks the whole form with Enter over the values of the previous
    // record and types each field anew: every field holds exactly what was typed.
    void enterWalkOverPrefilledFieldsReplacesThem()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        const EditorControls ctl(e);
        Type(e, u"10"_s, u"Петрова"_s, u"0358519"_s);
        ctl.PasportEdit->setText(u"Не установлен"_s);
        ctl.SName_CB->setCurrentIndex(ctl.SName_CB->findText(u"Швея"_s));
        e.SName_CBSelect(); // pre-fills the specialization
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The walk starts one field early, so the journal number is reached by Enter like the
        // fields after it. Arriving that way is what lets the typed text replace the old value;
        // setting the focus on the field itself would skip the thing under test.
        ctl.EduLevel_CB->setFocus();
        QTest::keyClick(ctl.EduLevel_CB, Qt::Key_Return);
        // The date step types nothing and passes over the date already there; typed dates have
        // their own test. The other steps type over a value left by the previous record or by the
        // choice of "Швея".
        const struct { QWidget* field; QString typed; } walk[] = {
            {ctl.RegNo_Edit, u"11"_s}, {ctl.F_Edit, u"Сидоров"_s}, {ctl.I_Edit, u"Олег"_s}, {ctl.O_Edit, u"Олегович"_s},
            {ctl.DSeria_Edit, u"МГ"_s}, {ctl.DNum_Edit, u"0842633"_s}, {ctl.IssDate_C, QString()},
            {ctl.YearBegin_CB, u"2015"_s}, {ctl.YearEnd_CB, u"2019"_s}, {ctl.PasportEdit, u"3105200A001PB5"_s},
            {ctl.SName_CB, u"Повар"_s}, {ctl.Specialization_CB, u"Кондитер"_s}, {ctl.Kw_CB, u"201"_s},
        };
        for (const auto& step : walk) {
            // The focus is checked before typing, so a wrong order stops at the field where it
            // happens and not later as text in the wrong place.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == step.field || focus->parentWidget() == step.field, qPrintable(step.field->objectName()));
            TypeKeys(focus, step.typed);
            QTest::keyClick(focus, Qt::Key_Return);
        }
        QCOMPARE(QApplication::focusWidget(), ctl.AddDiplomButton);
        // Values outside the lists must survive as typed: "Кондитер" and the grade "201" are in
        // none of the lines written by initTestCase. The leading zero of "0842633" must stay too,
        // so the number is compared as text.
        const RecordEntry typed = e.Entry();
        QCOMPARE((QStringList{typed.RegNum, typed.F, typed.I, typed.O, typed.Ser, typed.Num, typed.Start, typed.Stop,
                              typed.Pasp, typed.Spec, typed.Spz, typed.Kw}),
                 (QStringList{u"11"_s, u"Сидоров"_s, u"Олег"_s, u"Олегович"_s, u"МГ"_s, u"0842633"_s, u"2015"_s,
                              u"2019"_s, u"3105200A001PB5"_s, u"Повар"_s, u"Кондитер"_s, u"201"_s}));
    }

    void typingOverASelectionAndNoCompletion()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        const EditorControls ctl(e);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // A full number, selected, gives way to a new one of seven digits.
        ctl.DNum_Edit->setText(u"1234567"_s);
        ctl.DNum_Edit->setFocus();
        // The limit of seven has to count what is left after the selection is replaced. Counting
        // the old text, the field would refuse the very first digit.
        ctl.DNum_Edit->selectAll();
        TypeKeys(ctl.DNum_Edit, u"7654321"_s);
        QCOMPARE(ctl.DNum_Edit->text(), u"7654321"_s);
        TypeKeys(ctl.DNum_Edit, u"9"_s);
        QCOMPARE(ctl.DNum_Edit->text(), u"7654321"_s); // an eighth digit is still refused
        ctl.DSeria_Edit->setText(u"АБВГДЕ"_s);
        ctl.DSeria_Edit->setFocus();
        // Selects "ДЕ". Four letters stay and two come in, so the six places are just enough for
        // "АБВГЖЗ".
        ctl.DSeria_Edit->setSelection(4, 2);
        TypeKeys(ctl.DSeria_Edit, u"ЖЗ"_s);
        QCOMPARE(ctl.DSeria_Edit->text(), u"АБВГЖЗ"_s);
        // The lists drop down but complete nothing.
        for (QComboBox* box : {ctl.YearBegin_CB, ctl.YearEnd_CB, ctl.SName_CB, ctl.Specialization_CB, ctl.Kw_CB}) {
            // An editable QComboBox comes with a completer by default, which would turn "Шв" into
            // "Швея". The typed text has to stay as it is, so the completer must be absent.
            QVERIFY2(!box->completer(), qPrintable(box->objectName()));
            // Focus given by Tab selects the text of a line edit, so the keys that follow replace
            // the old value.
            box->setFocus(Qt::TabFocusReason);
            TypeKeys(box->lineEdit(), box == ctl.SName_CB ? u"Шв"_s : u"201"_s);
            QCOMPARE(box->currentText(), box == ctl.SName_CB ? u"Шв"_s : u"201"_s);
        }
    }

    // The clerk arrives at the date by Enter, over the date the form holds (a
    // new record: the one carried over; F2: the stored one), types keys and
    // clicks OK. The record holds exactly the date typed, or OK refuses with
    // the typed text selected and nothing changes.
    void typedDateIsStored_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");  // the field once the keys are typed
        QTest::addColumn<QString>("stored"); // the record's date; empty: refused
        // Passes the values on in the order of the addColumn calls above; QTest::newRow matches
        // them to the columns by position and type.
        const auto row = [](const char* name, bool edit, const QString& keys, const QString& shown, const QString& stored) {
            QTest::newRow(name) << edit << keys << shown << stored;
        };
        row("new: points", false, u"15.07.2025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: the last day of June", false, u"30.06.2025"_s, u"30.06.2025"_s, u"30.06.2025"_s);
        row("new: digits only", false, u"15072025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        // The field keeps the short form while it is edited; the zeros are added in the stored
        // date, 01.07.2025.
        row("new: one-digit day and month", false, u"1.7.2025"_s, u"1.7.2025"_s, u"01.07.2025"_s);
        row("new: points typed twice", false, u"15..07..2025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: keypad comma", false, u"15,07,2025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: letters and blanks ignored", false, u"15a07 2025x"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        // The leading point is ignored and leaves the old date selected, so the "1" after it still
        // replaces the whole text.
        row("new: point first keeps the old date selected", false, u".15.07.2025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        // After "16" the field puts in a point by itself. The first Backspace removes that point,
        // the second the 6, and "5072025" completes 15.07.2025.
        row("new: backspace over the put-in point", false, u"16⌫⌫5072025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: backspaces in the year", false, u"15.07.2024⌫⌫25"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: a fifth year digit refused", false, u"15.07.20251"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        // Home and one step right put the cursor after the 2 of "25". Backspace removes the 2 and
        // the "1" takes its place, so a full date can be corrected in the middle.
        row("new: back into the day", false, u"25.07.2025⇱→⌫1"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: a digit into a full day refused", false, u"15.07.2025⇱9"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        // The cursor stands after "15", just before a point. The typed point moves over it and
        // adds none, so the two Deletes take the "08" and "07" goes in its place.
        row("new: point over a point steps over it", false, u"15.08.2025⇱→→.⌦⌦07"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: a deleted point typed again", false, u"15.07.2025⇱→→⌦."_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("new: two-digit year refused", false, u"15.07.25"_s, u"15.07.25"_s, QString());
        row("new: year incomplete", false, u"15.07.20"_s, u"15.07.20"_s, QString());
        row("new: digits short of the year", false, u"1507202"_s, u"15.07.202"_s, QString());
        row("new: 31 February", false, u"31.02.2025"_s, u"31.02.2025"_s, QString());
        row("new: month 13", false, u"15.13.2025"_s, u"15.13.2025"_s, QString());
        row("new: day 00", false, u"00.07.2025"_s, u"00.07.2025"_s, QString());
        // Backspace on the selected date empties the field. OK still refuses, but this refusal
        // adds nothing to the messages.
        row("new: emptied", false, u"⌫"_s, QString(), QString());
        row("F2: points", true, u"15.07.2025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("F2: digits only", true, u"15072025"_s, u"15.07.2025"_s, u"15.07.2025"_s);
        row("F2: untouched", true, QString(), u"15.06.2004"_s, u"15.06.2004"_s);
        row("F2: a new year at the end", true, u"⇲⌫⌫⌫⌫2025"_s, u"15.06.2025"_s, u"15.06.2025"_s);
        row("F2: year incomplete", true, u"15.07.20"_s, u"15.07.20"_s, QString());
        // The same day is refused for 2025 and stored for 2024 in the next row, so the check must
        // go by the calendar and not by a fixed length of February.
        row("F2: 29 February of a common year", true, u"29022025"_s, u"29.02.2025"_s, QString());
        row("F2: 29 February of a leap year", true, u"29022024"_s, u"29.02.2024"_s, u"29.02.2024"_s);
    }
    void typedDateIsStored()
    {
        QFETCH(bool, edit);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        const QByteArray old = Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s, u"1999"_s, u"2004"_s,
                                           u"15.06.2004"_s));
        // The file is written anew for each row, so a record added or changed by one row is not
        // found by the next.
        WriteAll(P(u"t.diplom"_s), Document({old}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"t.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TEditDiplomForm& e = *w.Editor();
        const EditorControls ctl(e);
        // Drops what was told while the window and the editor were set up, such as the bad grade
        // range. What is compared at the end then comes from the entry alone.
        ui.Messages.clear();
        int shows = 0;
        QString typed;
        bool refusedAsTyped = false; // the field keeps what was typed, selected, with the focus
        // Takes the place of the modal loop. After an accepted new record the main window shows
        // the dialog again for the next one, so the second showing has to be rejected or the
        // series would go on. QVERIFY expands to a plain return and cannot be used in a lambda
        // with a result; a failed step here returns Rejected and is found by the checks after the
        // dialog.
        w.ExecDialog = [&](QDialog& d) {
            if (++shows > 1)
                return int(QDialog::Rejected); // the next new record
            // A new record gets its years of study up to 2025, so that the dates of 2025 in the
            // rows do not come before completion. The edited record ends in 2004 and needs no such
            // change.
            if (!edit) {
                Type(e, u"10"_s, u"Петрова"_s, u"0358519"_s);
                ctl.YearBegin_CB->setEditText(u"2020"_s);
                ctl.YearEnd_CB->setEditText(u"2025"_s);
                ctl.IssDate_C->setText(u"01.03.2025"_s); // carried over from the record before
            }
            d.show();
            QApplication::setActiveWindow(&d);
            // focusWidget gives the focus of the active window, so the checks below mean nothing
            // until the dialog is active.
            if (!QTest::qWaitForWindowActive(&d))
                return int(QDialog::Rejected);
            auto* date = d.findChild<QLineEdit*>(u"IssDate_C"_s);
            ctl.DNum_Edit->setFocus();
            QTest::keyClick(ctl.DNum_Edit, Qt::Key_Return);
            // Enter must arrive at the date with its whole text selected. If it does not, no key
            // is pressed and both `typed` and refusedAsTyped keep their starting values. The
            // second matters for the emptied date, where an empty `typed` would look right.
            if (QApplication::focusWidget() != date || date->selectedText() != date->text())
                return int(QDialog::Rejected); // caught below: nothing stored
            Press(date, keys);
            typed = date->text();
            // Clears the result of an earlier showing; otherwise a refused OK could be taken for
            // an accepted one.
            d.setResult(0);
            QTest::mouseClick(d.findChild<QPushButton*>(u"AddDiplomButton"_s), Qt::LeftButton);
            refusedAsTyped = d.result() != QDialog::Accepted && QApplication::focusWidget() == date &&
                             date->text() == typed && date->selectedText() == typed;
            d.hide();
            return d.result();
        };
        // F2 works on the current row, so the grid needs the focus and a current index first. A
        // new record starts from the button's handler; both ways lead into the same ExecDialog.
        if (edit) {
            w.Grid()->setFocus();
            w.Grid()->setCurrentIndex(w.Model()->index(0, 0));
            QTest::keyClick(w.Grid(), Qt::Key_F2);
        } else {
            w.AddRecordButtonClick();
        }
        QVERIFY(shows > 0);
        QCOMPARE(typed, shown);
        // Copies the views into byte arrays, so that the whole list can be compared with the line
        // written to the file.
        const QList<QByteArray> lines = [&] {
            QList<QByteArray> l;
            for (QByteArrayView v : w.Document().DiplomList())
                l.append(v.toByteArray());
            return l;
        }();
        // A refusal has to leave the document byte for byte as it was, besides keeping the typed
        // text selected.
        if (stored.isEmpty()) {
            QVERIFY(refusedAsTyped);
            QCOMPARE(lines, QList<QByteArray>{old});
            QCOMPARE(ui.Messages, shown.isEmpty() ? QStringList() : QStringList{DateMessage(shown)});
        } else {
            // An edit replaces the one record, an addition makes a second. In both cases the
            // record concerned is the last in the list.
            QCOMPARE(lines.size(), edit ? 1 : 2);
            QCOMPARE(SplitRecordTexts(lines.last())[Create], stored);
            QCOMPARE(ctl.IssDate_C->text(), stored); // shown as it is stored
            QVERIFY(ui.Messages.isEmpty());
        }
    }

    // A refused field gets the cursor with its text selected, as the date does:
    // the clerk pressed Enter on OK, and what he types next replaces the
    // refused value instead of running on after it.
    void refusedFieldIsSelectedForRetyping_data()
    {
        QTest::addColumn<QString>("field");  // the field set to `value` over a good record
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("retyped"); // typed after the refusal
        QTest::newRow("number too short") << u"DNum_Edit"_s << u"1234"_s << u"12345"_s;
        QTest::newRow("number that is no number") << u"DNum_Edit"_s << u"12 34"_s << u"1234567"_s;
        QTest::newRow("completion before entry") << u"YearBegin_CB"_s << u"2008"_s << u"2007"_s;
        QTest::newRow("issue before completion") << u"IssDate_C"_s << u"30.06.2006"_s << u"2006"_s;
    }
    void refusedFieldIsSelectedForRetyping()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, retyped);
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        const EditorControls ctl(e);
        FillValidRecord(e);
        ctl.PasportEdit->setText(u"Не установлен"_s);
        // The rows name the control by its object name. It has to be a combo box or a line edit,
        // because what is not the first is cast to the second without a check.
        QWidget* set = e.findChild<QWidget*>(field);
        if (auto* box = qobject_cast<QComboBox*>(set))
            box->setEditText(value);
        else
            static_cast<QLineEdit*>(set)->setText(value);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QApplication::setActiveWindow(&e);
        QVERIFY(QTest::qWaitForWindowActive(&e));
        ctl.AddDiplomButton->setFocus();
        QTest::keyClick(ctl.AddDiplomButton, Qt::Key_Return);
        QCOMPARE(ui.Messages.size(), 2); // the bad grade range at start-up, then the refusal
        QVERIFY(e.isVisible());
        // The refused field is found by the focus and not by its name in the row, since a check
        // that compares two fields may send the clerk to either. A list is reduced to its line
        // edit, where the selection is.
        QWidget* focus = QApplication::focusWidget();
        auto* box = qobject_cast<QComboBox*>(focus);
        auto* refused = box ? box->lineEdit() : qobject_cast<QLineEdit*>(focus);
        QVERIFY(refused);
        QCOMPARE(refused->selectedText(), refused->text());
        // Compares text only; OK is not pressed again. If the old value were not selected, the new
        // one would be added to it or refused for length.
        TypeKeys(refused, retyped);
        QCOMPARE(refused->text(), retyped);

        // The check of the records opens a stored record on its refused field the same way.
        e.StartField = EntryField::Num;
        // StartField has to be set before ShowRecord, which acts on it. The record is shown
        // although its number is shorter than the 1234 refused above, because the stored value
        // must be seen to be corrected.
        e.ShowRecord(Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"123"_s, u"12"_s)));
        QCOMPARE(QApplication::focusWidget(), ctl.DNum_Edit);
        QCOMPARE(ctl.DNum_Edit->selectedText(), u"123"_s);
        e.ShowRecord(Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s)));
        QCOMPARE(QApplication::focusWidget(), ctl.RegNo_Edit); // once only: the next one starts at the journal number
    }

    // Esc ends the entry at once when nothing was typed since the window
    // opened; a record typed in part is not thrown away by one key without
    // a word. (The "Отмена" button still closes at once.)
    void escapeAsksOnlyWhenSomethingWasTyped()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        const EditorControls ctl(e);
        // Empties the form for a new record and makes that state the one Esc compares with, so the
        // values carried over do not count as typed.
        e.PrepareForAdd();
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTest::keyClick(ctl.RegNo_Edit, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QVERIFY(ui.Questions.isEmpty());

        e.PrepareForAdd();
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        TypeKeys(ctl.RegNo_Edit, u"16"_s);
        QTest::keyClick(ctl.RegNo_Edit, Qt::Key_Return);
        TypeKeys(ctl.F_Edit, u"сидоров"_s);
        // The answer must be queued before the key, because the question is asked and answered
        // inside the key press.
        ui.YesNoAnswers = {false};
        QTest::keyClick(ctl.F_Edit, Qt::Key_Escape);
        QVERIFY(e.isVisible());
        QCOMPARE(ui.Questions, QStringList{u"Закрыть окно? Набранная запись не будет сохранена."_s});
        // "No" is the default button, so a hasty Enter on the question keeps the typed record.
        QCOMPARE(ui.DefaultYes.last(), false);
        QCOMPARE(ctl.F_Edit->text(), u"сидоров"_s);
        QCOMPARE(QApplication::focusWidget(), ctl.F_Edit);
        ui.YesNoAnswers = {true};
        QTest::keyClick(ctl.F_Edit, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QCOMPARE(e.result(), int(QDialog::Rejected));

        // Esc in an editable list asks as well.
        e.PrepareForAdd();
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        ctl.SName_CB->setFocus(Qt::TabFocusReason);
        TypeKeys(ctl.SName_CB->lineEdit(), u"Повар"_s);
        // Drops the questions asked earlier, so that the count below covers this Esc alone.
        ui.Questions.clear();
        ui.YesNoAnswers = {true};
        QTest::keyClick(ctl.SName_CB, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QCOMPARE(ui.Questions.size(), 1);

        // Enter on a focused "Отмена" presses it, as Space does: it closes at once.
        e.PrepareForAdd();
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        TypeKeys(ctl.RegNo_Edit, u"17"_s);
        ctl.CancelButton->setFocus();
        ui.Questions.clear();
        QTest::keyClick(ctl.CancelButton, Qt::Key_Return);
        QVERIFY(!e.isVisible());
        QVERIFY(ui.Questions.isEmpty());

        // A stored record shown for correction and left as it was closes at once too.
        e.ShowRecord(Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s)));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTest::keyClick(ctl.RegNo_Edit, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QVERIFY(ui.Questions.isEmpty());
        // Shown again without ShowRecord: the same record is still in the form, and one digit is
        // enough to make Esc ask. The question now speaks of changes to the record, not of a newly
        // typed one.
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        ctl.DNum_Edit->setFocus();
        TypeKeys(ctl.DNum_Edit, u"6"_s);
        ui.YesNoAnswers = {true};
        QTest::keyClick(ctl.DNum_Edit, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QCOMPARE(ui.Questions, QStringList{u"Закрыть окно? Изменения записи не будут сохранены."_s});
    }

    void calendarPicksADate()
    {
        ScriptedInteraction ui;
        TEditDiplomForm e(C, ui);
        const EditorControls ctl(e);
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // A year of two digits makes no full date, so the calendar has nothing to start from and
        // opens at today. Closing it with Esc must leave these unfinished characters alone.
        ctl.IssDate_C->setText(u"15.07.20"_s);
        ctl.IssDate_C->setFocus();
        QTest::keyClick(ctl.IssDate_C, Qt::Key_Down, Qt::AltModifier);
        QCalendarWidget* calendar = ctl.IssDate_C->Calendar();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate::currentDate()); // no date typed yet
        QTest::keyClick(calendar, Qt::Key_Escape);
        QVERIFY(!calendar->isVisible());
        QCOMPARE(ctl.IssDate_C->text(), u"15.07.20"_s);
        // Eight digits without points are read as a date as well, so F4 opens the calendar at 15
        // July 2025.
        ctl.IssDate_C->setText(u"15072025"_s);
        QTest::keyClick(ctl.IssDate_C, Qt::Key_F4);
        QCOMPARE(calendar->selectedDate(), QDate(2025, 7, 15));
        // QCalendarWidget sends this signal when a day is double-clicked or confirmed with Enter.
        // Emitting it takes the place of that choice, and the date goes into the field with
        // points.
        emit calendar->activated(QDate(2025, 7, 16));
        QVERIFY(!calendar->isVisible());
        QCOMPARE(ctl.IssDate_C->text(), u"16.07.2025"_s);
    }

    void gradeWithAMissingBoundIsExpanded()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"Files"_s));
        // A copy with its own folder: the specialties written below do not touch the spec.xml the
        // other tests read.
        Classifiers c = C;
        c.FilesFolder = dir.filePath(u"Files/"_s);
        WriteAll(c.PathOf(u"spec.xml"_s), W(u"K1-001~Повар~Повар~3-\r\nK1-002~Швея~Швея~-2\r\nK1-003~Токарь\r\n"_s));
        ScriptedInteraction ui;
        TEditDiplomForm e(c, ui);
        const EditorControls ctl(e);
        ctl.SName_CB->setCurrentIndex(ctl.SName_CB->findText(u"Повар"_s));
        e.SName_CBSelect();
        // "3-" has no upper bound. The number given is taken as the top and the range starts at 0,
        // which makes 0, 1, 2 and 3.
        QCOMPARE(ctl.Kw_CB->count(), 4); // 0 to 3, sorted as text
        QCOMPARE(ctl.Kw_CB->itemText(3), u"3"_s);
        // A line short of separators keeps its text in the grade, which is told.
        QCOMPARE(ctl.SName_CB->findText(u"Токарь"_s), -1);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"Токарь"_s));
    }

    void withoutTheSpecialtyFileTheListsAreEmpty()
    {
        QTemporaryDir dir;
        // The folder exists but holds no spec.xml. The lists stay empty and no message appears,
        // unlike a file whose grade cannot be read.
        QVERIFY(QDir(dir.path()).mkdir(u"Files"_s));
        Classifiers c = C;
        c.FilesFolder = dir.filePath(u"Files/"_s);
        ScriptedInteraction ui;
        TEditDiplomForm e(c, ui);
        const EditorControls ctl(e);
        QCOMPARE(ctl.SName_CB->count(), 0);
        QCOMPARE(ctl.Specialization_CB->count(), 0);
        QCOMPARE(ctl.Kw_CB->count(), 0);
        QVERIFY(ui.Messages.isEmpty());
    }

    void addSeriesThenEditAndDelete()
    {
        // The second record belongs to institution 5, while new records get 12. The edit further
        // down relies on this difference.
        WriteAll(P(u"a.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s)),
                                              Line(Fields(u"2"_s, u"10"_s, u"МГ"_s, u"77777"_s, u"5"_s, u"1985"_s))}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"a.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        TEditDiplomForm& e = *w.Editor();
        const EditorControls ctl(e);

        // Three records in one go; the fourth showing is cancelled.
        int shown = 0;
        QStringList seenOnShow;
        // Notes what the form holds before the lambda changes it, which shows what was emptied and
        // what was carried over from the record before.
        w.ExecDialog = [&](QDialog& d) {
            seenOnShow.append(ctl.F_Edit->text() + u'|' + ctl.PasportEdit->text() + u'|' + ctl.SName_CB->currentText());
            if (++shown == 1) {
                // The first showing is refused as a duplicate and put right without closing, so it
                // counts as one showing with two presses of OK.
                Type(e, u"10"_s, u"Петрова"_s, u"54321"_s); // the number of a record read from file
                e.AddDiplomButtonClick();
                if (d.result() == QDialog::Accepted)
                    return int(QDialog::Accepted);
                ctl.DNum_Edit->setText(u"0011111"_s);
            } else if (shown <= 3) {
                // The second and third showings get journal numbers 12 and 13 and document numbers
                // 22222 and 22223, so neither meets a number in use. The fields not set here keep
                // what was carried over.
                ctl.RegNo_Edit->setText(QString::number(10 + shown));
                ctl.F_Edit->setText(u"Сидоров"_s);
                ctl.I_Edit->setText(u"Олег"_s);
                ctl.O_Edit->setText(u"Олегович"_s);
                ctl.DSeria_Edit->setText(u"аб"_s);
                ctl.DNum_Edit->setText(QString::number(22220 + shown));
            } else {
                return int(QDialog::Rejected);
            }
            // The result may still hold the value of the previous showing, so it is cleared before
            // OK decides again.
            d.setResult(0);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w.AddRecordButtonClick();
        QCOMPARE(ui.Messages.size(), 2); // the bad grade range at start-up, then the refusal
        QCOMPARE(ui.Messages.last(), u"Документ такого типа с таким номером и серией уже присутствует в списке"_s);
        QCOMPARE(shown, 4);
        // Two records from the file and three added. The refused attempt left nothing behind.
        QCOMPARE(w.Document().DiplomList().size(), 5);
        QCOMPARE(w.Model()->rowCount(), 5);
        QVERIFY(w.Document().Modified());
        QCOMPARE(seenOnShow[1], u"|Не установлен|Экономика"_s); // emptied per record, the rest carried over
        // Index 2 is the first added record, since new ones go after the two from the file.
        const QStringList added = SplitRecordTexts(w.Document().DiplomList()[2]);
        QCOMPARE(added[Num], u"0011111"_s); // kept as typed
        QCOMPARE(added[Ser], u"АБ"_s);
        // The record stores "-" where the form and the table show "Не установлен".
        QCOMPARE(added[Pasp], u"-"_s);
        QCOMPARE(added[School], u"12"_s);
        QCOMPARE(w.Model()->CellText(4, 11), u"Не установлен"_s);

        // Edit the record of another institution through its row; its number becomes free.
        const int row = w.Model()->RowOfRecord(1);
        w.Grid()->setCurrentIndex(w.Model()->index(row, 0));
        w.ExecDialog = [&](QDialog& d) {
            if (ctl.DNum_Edit->text() != u"77777")
                return int(QDialog::Rejected);
            ctl.DNum_Edit->setText(u"88888"_s);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w.Document().SetModified(false);
        w.EditButtonClick();
        const QStringList edited = SplitRecordTexts(w.Document().DiplomList()[1]);
        QCOMPARE(edited[Num], u"88888"_s);
        // An edit keeps the institution of the record, 5, and does not replace it with the 12
        // given to new ones.
        QCOMPARE(edited[School], u"5"_s);
        QCOMPARE(edited[DocType], u"10"_s);
        QCOMPARE(w.Model()->CellText(row, 10), u"88888"_s);
        // The search for duplicates has to follow the edit. If the old number stayed known, a
        // document with it could not be entered again.
        QVERIFY(!DocumentExists(w.Document(), 10, W(u"МГ"_s), "77777"));

        // Cancelled edit still marks the file modified.
        w.Document().SetModified(false);
        w.ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
        w.EditButtonClick();
        QVERIFY(w.Document().Modified());

        // Delete asks, and removes the record behind the focused row.
        ui.YesNoAnswers = {false, true};
        w.DeleteRecordButtonClick();
        QCOMPARE(w.Document().DiplomList().size(), 5);
        w.DeleteRecordButtonClick();
        QCOMPARE(ui.Questions.last(),
                 u"Удалить запись «2, Иванов Иван Иванович»? Отменить удаление можно командой «Отменить» (Ctrl+Z)."_s);
        QCOMPARE(w.Document().DiplomList().size(), 4);
        QCOMPARE(w.Model()->rowCount(), 4);
        // Deleting must free the number too, in the search for duplicates as well as in the table
        // below.
        QVERIFY(!DocumentExists(w.Document(), 10, W(u"МГ"_s), "88888"));
        for (int r = 0; r < 4; ++r)
            QVERIFY(w.Model()->CellText(r, 10) != u"88888"_s);
    }

    void editorFollowsStoredLists()
    {
        // Keeps the shared file's bytes, to be written back at the end of the test.
        const QByteArray before = ReadAll(C.PathOf(u"spec.xml"_s));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        // N3Click opens the window for the specialties through the same ExecDialog. The cast picks
        // out that form; another dialog would be rejected and leave the lists unchanged, which the
        // count below would show.
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TSpecOptionsForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            WriteAll(C.PathOf(u"spec.xml"_s), W(u"K1-009~Кондитер~Кондитер~4\r\n"_s));
            // Reads the file just written into the form, and Button2 then stores it. The main
            // window must pass the new list on to its editor, which is checked without opening it:
            // one name is left of the earlier three.
            form->LoadTempData();
            form->findChild<QPushButton*>(u"Button2"_s)->click(); // stores the list again
            return form->result();
        };
        w.N3Click();
        QCOMPARE(Controls(*w.Editor()).SName_CB->count(), 1);
        QCOMPARE(Controls(*w.Editor()).SName_CB->itemText(0), u"Кондитер"_s);
        WriteAll(C.PathOf(u"spec.xml"_s), before);
    }

    void recordWithoutADateCanBeEdited()
    {
        WriteAll(P(u"d.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s, u"1999"_s,
                                                          u"2004"_s, u"вчера"_s))}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"d.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        // Clears the start-up messages, so that the two compared at the end are those of this
        // edit.
        ui.Messages.clear();
        w.Grid()->setCurrentIndex(w.Model()->index(0, 0));
        TEditDiplomForm& e = *w.Editor();
        const EditorControls ctl(e);
        QString shown;
        w.ExecDialog = [&](QDialog& d) {
            shown = ctl.IssDate_C->text();
            // OK is pressed with "вчера" still in the field. It must be refused, as today or
            // another date put in silently would give the record a false one.
            e.AddDiplomButtonClick(); // no date put in its place
            if (d.result() == QDialog::Accepted)
                return d.result();
            ctl.IssDate_C->setText(u"30062004"_s);
            e.AddDiplomButtonClick();
            return d.result();
        };
        w.EditButtonClick();
        QCOMPARE(shown, u"вчера"_s); // the stored text, to be put right
        // The first message comes when the record is opened, the second when OK refuses it. Both
        // quote the stored text.
        QCOMPARE(ui.Messages, (QStringList{u"Дата выдачи документа \"вчера\" не является датой. Укажите верную дату."_s,
                                           DateMessage(u"вчера"_s)}));
        QCOMPARE(SplitRecordTexts(w.Document().DiplomList()[0])[Create], u"30.06.2004"_s);
    }

    // Deletes the only record, after which the focused row no longer exists. The table and the
    // count in the status panel must both come down to 0.
    void deleteTheLastRecord()
    {
        WriteAll(P(u"b.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s))}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"b.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.Grid()->setCurrentIndex(w.Model()->index(0, 0));
        ui.YesNoAnswers = {true};
        w.DeleteRecordButtonClick();
        QCOMPARE(w.findChild<QLabel*>(u"StatusPanel0"_s)->text(), u"Записей: 0"_s);
        QCOMPARE(w.Model()->rowCount(), 0);
    }
};

// Creates the QApplication that widgets need and runs the slots. The class with Q_OBJECT is
// declared in a .cpp file, so the generated .moc has to be included after it.
QTEST_MAIN(TestUiEditor)
#include "test_ui_editor.moc"

using namespace Qt::StringLiterals;
