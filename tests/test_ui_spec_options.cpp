/*
 * Drives the specialty editor dialog the way a user does, with clicks, key presses and list picks,
 * then checks the grid, the messages and the bytes left in spec.xml. Before a test runs, init()
 * rebuilds a folder holding the list and the reference spreadsheet; the form reads both while it
 * is constructed, so a test that needs other files changes them before creating the form.
 * ScriptedInteraction supplies queued answers to prompts and records what was asked or told. Tests
 * that store call StoreAsTheWindowDoes() before pressing "ОК", and tests that depend on keyboard
 * focus call Show() first.
 */
#include "ui/SpecOptionsUnit.h"

#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using vedaris::ui::TSpecOptionsForm;
using vedaris::SpecList;

namespace {

// Four fields per line, split by "~": code, specialty, qualifications, grade. The tests lean on
// details here: 2-36 01 01 is also in the spreadsheet while the K1- codes are not, and K1-005 is
// the highest K1- number, so the next added row gets K1-006.
const QByteArray StoredList = W(u"K1-003~Швея~Швея; Закройщик~2-4\r\n"
                                u"2-36 01 01~Технология обработки материалов на станках~Техник-технолог~4-2\r\n"
                                u"K1-005~Повар~Повар~5\r\n"_s);

// Finds a control by object name and widget type. A missing one ends the whole run through qFatal,
// so callers use the result without a null check.
template <class T>
T* Child(QWidget& form, const char* name)
{
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

QTableView* Grid(QWidget& form) { return Child<QTableView>(form, "dxTreeList1"); }

// Reads the display text from the model, so it works on a form that was never shown. Column 0 is
// the mark; the text columns are 1 to 4.
QString Cell(QWidget& form, int row, int column)
{
    return Grid(form)->model()->index(row, column).data().toString();
}

QStringList Row(QWidget& form, int row)
{
    QStringList out;
    // Starts past the mark column, so indexes in the result are one lower than grid columns:
    // Row(form, 1)[2] is grid column 3.
    for (int c = 1; c < 5; ++c)
        out.append(Cell(form, row, c));
    return out;
}

int Rows(QWidget& form) { return Grid(form)->model()->rowCount(); }

// The mark is a check state and not a text, hence the separate role.
bool Marked(QWidget& form, int row)
{
    return Grid(form)->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QStringList Items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// The store step the window gives the dialog. `stored` counts the stores that worked.
void StoreAsTheWindowDoes(TSpecOptionsForm& form, const Classifiers& c, ScriptedInteraction& ui, int& stored)
{
    // The callback holds references to the folder, the interaction and the counter, so they have
    // to be alive whenever "ОК" can be pressed.
    form.SetStore([&c, &ui, &stored](const SpecList& list) {
        // StoredOrTold turns a failed write into a message carrying the reason and a false result.
        // Passing that result back is what lets the form stay open after a failure.
        const bool done = vedaris::ui::StoredOrTold(
            [&] { list.WriteSpecFile(c.PathOf(u"spec.xml"_s)); },
            [&](const QString& reason) { ui.ShowMessage(vedaris::ui::SpecListNotStoredText(reason)); });
        stored += done ? 1 : 0;
        return done;
    });
}

// What the box shows: its item, or the placeholder when nothing is chosen.
QString Shown(QComboBox* box)
{
    // With no current item currentText() would be empty, so the placeholder is read instead; this
    // lets tests compare with "Выбор..." directly.
    return box->currentIndex() < 0 ? box->placeholderText() : box->currentText();
}

// A pick in a choice list, as the user makes it.
void Choose(QComboBox* box, int index)
{
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on.
    QVERIFY(index >= 0 && index < box->count());
    box->setCurrentIndex(index);
    // setCurrentIndex() alone never emits activated(), which Qt keeps for picks by the user. The
    // form adds rows on such picks, so without this line nothing would happen.
    emit box->activated(index);
}

// Takes the first item that begins with `start`. Specialty items begin with the code, so "3-50 01
// 51" is enough to find one without its name.
void ChooseText(QComboBox* box, const QString& start)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(start))
            return Choose(box, i);
    QFAIL(qPrintable(u"no item "_s + start));
}

void ClickCell(QWidget& form, int row, int column)
{
    QTableView* grid = Grid(form);
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the view itself.
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Key presses with a text, sent where the focus is, as typing does (QTest's
// own key clicks know only ASCII).
void Type(const QString& text)
{
    for (QChar c : text) {
        // The focus is looked up again for each character, because the first one may open a cell
        // editor or a popup that takes over the rest. Typing "5-6" on a closed cell sends "5" to
        // the grid and "-6" to the editor.
        QWidget* target = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// The cell editor commits on Return through a queued call.
void Press(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
    QCoreApplication::processEvents();
}

// A focused line edit is taken as the open cell editor. Null means that no cell is being edited,
// which the tests use to prove that a key was refused.
QLineEdit* CellEditor()
{
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

void Click(QWidget& form, const char* button)
{
    QTest::mouseClick(Child<QPushButton>(form, button), Qt::LeftButton);
}

} // namespace

class TestUiSpecOptions : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    // FilesFolder is filled in once by initTestCase(); Folder() and the tests then build their
    // paths through PathOf().
    Classifiers C;

    // A classifier folder with the stored list and the reference spreadsheet.
    void Folder(bool list = true, bool sheet = true)
    {
        QDir folder(C.FilesFolder);
        // Clearing everything first matters twice: QFile::copy() refuses to replace an existing
        // file, and one test leaves a directory named spec.xml behind.
        folder.removeRecursively();
        QVERIFY(folder.mkpath(u"."_s));
        if (list)
            WriteAll(C.PathOf(u"spec.xml"_s), StoredList);
        if (sheet)
            QVERIFY(QFile::copy(QStringLiteral(VEDARIS_TEST_DATA "/spec/reference.xls"), C.PathOf(u"spec.xls"_s)));
    }

    // Waits for the window to become active, since QApplication::focusWidget() is null without an
    // active window and Type() and Press() send their keys there.
    static void Show(TSpecOptionsForm& form)
    {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        // Has to come before the first form, whose constructor already reads the spreadsheet.
        SetSpreadsheetReader({QStringLiteral(VEDARIS_XLS_READER), 30000});
        // A subfolder and not the temporary directory itself, because Folder() deletes it whole
        // and creates it again.
        C.FilesFolder = Dir.filePath(u"Files/"_s);
    }

    void init() { Folder(); }

    // The form is never shown here, so what is checked is the work of the constructor alone:
    // captions, column rights, the loaded list and the reference table.
    void controlsCaptionsAndTheLoadedList()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        QCOMPARE(ui.Messages, QStringList());
        QCOMPARE(form.windowTitle(), u"Настройка специальностей, квалификаций..."_s);

        const QList<std::pair<const char*, QString>> texts = {
            {"Label1", u"Специальность"_s},
            {"Label2", u"Специализация"_s},
        };
        for (const auto& [name, text] : texts)
            QCOMPARE(Child<QLabel>(form, name)->text(), text);
        const QList<std::pair<const char*, QString>> buttons = {
            {"SpeedButton1", u"Добавить специальность"_s}, {"SpeedButton2", u"Удалить специальность"_s},
            {"SpeedButton3", u"Объединить специальности"_s}, {"Button3", u"Отмена"_s}, {"Button2", u"ОК"_s},
        };
        for (const auto& [name, text] : buttons)
            QCOMPARE(Child<QPushButton>(form, name)->text(), text);
        // The results are dropped on purpose: Child() ends the run if a panel is missing, and that
        // is the check.
        for (const char* panel : {"Panel1", "Panel2"})
            Child<QWidget>(form, panel);

        QAbstractItemModel* model = Grid(form)->model();
        QStringList headers;
        for (int c = 0; c < model->columnCount(); ++c)
            headers.append(model->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList{u"Х"_s, u"Код"_s, u"Название специальности"_s,
                                       u"Название квалификации (профессия)"_s, u"Разряд (A-Z или N)"_s}));
        QList<bool> editable;
        for (int c = 0; c < 5; ++c)
            editable.append(model->flags(model->index(0, c)) & Qt::ItemIsEditable);
        // The mark is toggled by clicks or the space bar and not through an editor, and the code
        // is fixed; only the name, qualification and grade can be typed.
        QCOMPARE(editable, (QList<bool>{false, false, true, true, true}));

        QCOMPARE(Rows(form), 3);
        QCOMPARE(Row(form, 0), (QStringList{u"K1-003"_s, u"Швея"_s, u"Швея; Закройщик"_s, u"2-4"_s}));
        QVERIFY(!Marked(form, 0));

        QComboBox* specialties = Child<QComboBox>(form, "ComboBox1");
        QComboBox* qualifications = Child<QComboBox>(form, "ComboBox2");
        // Seven reference specialties are loaded, yet none is preselected, so the placeholder is
        // expected further down.
        QCOMPARE(specialties->count(), 7);
        QCOMPARE(specialties->itemText(1), u"2-36 01 01      | Технология обработки материалов на станках"_s);
        QCOMPARE(Shown(specialties), u"Выбор..."_s);
        QCOMPARE(Shown(qualifications), u"Выбор..."_s);
    }

    void pickingSpecialtiesAndQualifications()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        Show(form);
        QComboBox* specialties = Child<QComboBox>(form, "ComboBox1");
        QComboBox* qualifications = Child<QComboBox>(form, "ComboBox2");

        // Several qualifications: the row waits for one to be picked.
        ChooseText(specialties, u"3-50 01 51"_s);
        QCOMPARE(Rows(form), 4);
        // The name keeps the leading space it has in the spreadsheet; storing drops it, as
        // okChecksGradesThenStores() expects. The grade starts empty, which "ОК" will refuse.
        QCOMPARE(Row(form, 3), (QStringList{u"3-50 01 51"_s, u" Швейное производство"_s, QString(), QString()}));
        QCOMPARE(Items(qualifications), (QStringList{u"Швея"_s, u"Закройщик"_s, u"Портной"_s}));
        QCOMPARE(Shown(qualifications), u"Выбор..."_s);
        // The new row becomes current and the grid takes the focus, so the user can go straight on
        // to typing in it.
        QCOMPARE(Grid(form)->currentIndex().row(), 3);
        QCOMPARE(QApplication::focusWidget(), Grid(form));
        QCOMPARE(Shown(specialties), specialties->itemText(2));

        // Picks are joined with "; ": an empty cell becomes "Швея", then "Швея; Закройщик".
        ChooseText(qualifications, u"Швея"_s);
        ChooseText(qualifications, u"Закройщик"_s);
        QCOMPARE(Cell(form, 3, 3), u"Швея; Закройщик"_s);

        // None: the dash is set and offered, and picking it changes nothing.
        ChooseText(specialties, u"1-25 01 75"_s);
        QCOMPARE(Cell(form, 4, 3), u"-"_s);
        QCOMPARE(Items(qualifications), QStringList{u"-"_s});
        QCOMPARE(qualifications->currentIndex(), 0);
        // The dash must not be joined like a real qualification, which would give "-; -".
        Choose(qualifications, 0);
        QCOMPARE(Cell(form, 4, 3), u"-"_s);

        // One: it is set. The same specialty again is another row.
        ChooseText(specialties, u"360101"_s);
        ChooseText(specialties, u"360101"_s);
        // Three stored rows and four picks so far: 3-50 01 51, 1-25 01 75, and 360101 twice.
        // Duplicates are neither merged nor refused.
        QCOMPARE(Rows(form), 7);
        QCOMPARE(Cell(form, 6, 3), u"4.5"_s);
        QCOMPARE(Shown(qualifications), u"4.5"_s);

        // Another current row shows its specialty and offers its qualifications.
        ClickCell(form, 1, 2);
        QCOMPARE(Shown(specialties), specialties->itemText(1));
        QCOMPARE(Items(qualifications), (QStringList{u"Техник-технолог"_s, u"Техник-механик"_s}));
        // The row already holds one of the two offered qualifications, but the box still waits for
        // a pick: it is a way to add, not a display of the cell.
        QCOMPARE(Shown(qualifications), u"Выбор..."_s);
        QCOMPARE(Row(form, 1)[2], u"Техник-технолог"_s); // the row itself is not changed
        ClickCell(form, 0, 2);
        // K1-003 is not in the spreadsheet, so no specialty is selected and only the dash is
        // offered.
        QCOMPARE(Shown(specialties), u"Выбор..."_s);
        QCOMPARE(Items(qualifications), QStringList{u"-"_s});
    }

    void typingInCells()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        Show(form);

        // The grade takes digits and "-" only; a letter does not even open the cell.
        ClickCell(form, 0, 4);
        Type(u"a"_s);
        // The key that would open the cell goes through the same filter as the text inside it.
        QVERIFY(!CellEditor());
        Type(u"5x-б6"_s);
        QVERIFY(CellEditor());
        // Traced: "5" opens the editor, "x" is dropped, "-" stays, "б" is dropped, "6" stays.
        QCOMPARE(CellEditor()->text(), u"5-6"_s);
        // insert() brings text in without key presses, as pasting does. Of " 7a" only the digit
        // survives, giving "5-67"; Backspace then brings back "5-6".
        CellEditor()->insert(u" 7a"_s);
        QCOMPARE(CellEditor()->text(), u"5-67"_s);
        Press(Qt::Key_Backspace);
        Press(Qt::Key_Return);
        QCOMPARE(Cell(form, 0, 4), u"5-6"_s);

        // Names lose what the file cannot hold, typed or pasted.
        ClickCell(form, 2, 2);
        Type(u"~"_s);
        QVERIFY(!CellEditor());
        QCOMPARE(Cell(form, 2, 2), u"Повар"_s);
        Press(Qt::Key_F2);
        QVERIFY(CellEditor());
        // Moves the cursor to the end and drops any selection, so the typed text is added to
        // "Повар" and does not replace it.
        CellEditor()->end(false);
        Type(u"~-кондитер"_s);
        // The line break, "~", the control character and "Ә", which the file cannot hold, all go;
        // "Ё" stays. The cell therefore ends as "Повар-кондитерЁ".
        CellEditor()->insert(u"\r\n~ӘЁ\x0F"_s);
        Press(Qt::Key_Return);
        QCOMPARE(Cell(form, 2, 2), u"Повар-кондитерЁ"_s);

        // The code stays as it is.
        ClickCell(form, 2, 1);
        Type(u"9"_s);
        Press(Qt::Key_F2);
        QCOMPARE(Cell(form, 2, 1), u"K1-005"_s);
    }

    void markingMergingAddingAndDeleting()
    {
        ScriptedInteraction ui;
        // One answer for each of the three presses of the add button below: cancelled, empty, and
        // a name with a forbidden character.
        ui.TextAnswers = {std::nullopt, QString(), u"Сварщик~"_s};
        TSpecOptionsForm form(C, ui);
        Show(form);

        // A click in the mark cell toggles it; so does the space bar there.
        ClickCell(form, 0, 0);
        ClickCell(form, 2, 0);
        ClickCell(form, 1, 0);
        // The third click marked row 1 and left its mark cell current, so the space bar clears
        // that mark again. Rows 0 and 2 stay marked for the merge.
        QTest::keyClick(Grid(form), Qt::Key_Space);
        QCOMPARE((QList<bool>{Marked(form, 0), Marked(form, 1), Marked(form, 2)}), (QList<bool>{true, false, true}));
        ClickCell(form, 1, 2); // not in the mark column
        QVERIFY(!Marked(form, 1));

        Click(form, "SpeedButton3");
        QCOMPARE(Rows(form), 2);
        QCOMPARE(Row(form, 0)[0], u"2-36 01 01"_s);
        // The two marked rows are replaced by one at the end, with names and qualifications
        // joined. Its code is K1-001 because K1-003 and K1-005 are gone by then. The grades 2-4
        // and 5 become 1-6, not the span 2-5.
        QCOMPARE(Row(form, 1), (QStringList{u"K1-001"_s, u"Швея; Повар"_s, u"Швея; Закройщик; Повар"_s, u"1-6"_s}));
        QCOMPARE(Grid(form)->currentIndex().row(), 1);

        // Cancelled prompt: the pre-filled name; an empty answer: nothing; "~" is dropped.
        Click(form, "SpeedButton1");
        Click(form, "SpeedButton1");
        Click(form, "SpeedButton1");
        QCOMPARE(ui.Questions, QStringList(3, u"Добавить...|Укажите название специальности"_s));
        // Two rows after the merge and two added: the cancelled prompt adds one under the default
        // name, the empty answer adds none, and the third adds "Сварщик".
        QCOMPARE(Rows(form), 4);
        QCOMPARE(Row(form, 2), (QStringList{u"K1-002"_s, u"Новая специальность"_s, u"-"_s, u"-"_s}));
        QCOMPARE(Row(form, 3), (QStringList{u"K1-003"_s, u"Сварщик"_s, u"-"_s, u"-"_s}));
        QCOMPARE(Grid(form)->currentIndex().row(), 3);
        QCOMPARE(Items(Child<QComboBox>(form, "ComboBox2")), QStringList{u"-"_s});

        // Delete takes the current row at once, without a question.
        ClickCell(form, 0, 2);
        Click(form, "SpeedButton2");
        QCOMPARE(Rows(form), 3);
        QCOMPARE(Row(form, 0)[0], u"K1-001"_s);
        // Still the three name prompts, so deleting asked nothing.
        QCOMPARE(ui.Questions.size(), 3);
        // No cell is clicked between presses: after each deletion another row has to become
        // current, or the grid would not empty. One more press on the empty grid is then harmless.
        for (int i = 0; i < 3; ++i)
            Click(form, "SpeedButton2");
        QCOMPARE(Rows(form), 0);
        Click(form, "SpeedButton2");
        QCOMPARE(Rows(form), 0);
        QCOMPARE(ui.Messages, QStringList());
    }

    void okChecksGradesThenStores()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        int stored = 0;
        // Must precede the click on "ОК"; the counter shows whether a press led to a finished
        // write or was refused earlier.
        StoreAsTheWindowDoes(form, C, ui, stored);
        Show(form);

        ChooseText(Child<QComboBox>(form, "ComboBox1"), u"3-50 01 51"_s);
        Click(form, "Button2");
        QCOMPARE(ui.Messages, QStringList{EmptyGradeMessage});
        QVERIFY(form.isVisible());
        // The refused check moves to the offending cell, the grade of the new row. That is why the
        // next text is typed without clicking there first.
        QCOMPARE(Grid(form)->currentIndex(), Grid(form)->model()->index(3, 4));
        QCOMPARE(ReadAll(C.PathOf(u"spec.xml"_s)), StoredList);

        // The input filter accepts "120", as it is all digits; the 0 to 99 range is checked only
        // on "ОК".
        Type(u"120"_s);
        Press(Qt::Key_Return);
        Click(form, "Button2");
        QCOMPARE(ui.Messages.size(), 2);
        QVERIFY2(ui.Messages[1].contains(u"0 до 99"_s), qPrintable(ui.Messages[1]));
        QVERIFY(form.isVisible());

        ClickCell(form, 3, 4);
        Type(u"2-4"_s);
        Press(Qt::Key_Return);
        Click(form, "Button2");
        QCOMPARE(ui.Messages.size(), 2);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(stored, 1);
        // The file differs from the grid in three ways: a qualification after "; " starts in lower
        // case, the leading space of the name is gone, and the qualification never picked stays
        // empty and is not a dash.
        QCOMPARE(ReadAll(C.PathOf(u"spec.xml"_s)),
                 W(u"K1-003~Швея~Швея; закройщик~2-4\r\n"
                   u"2-36 01 01~Технология обработки материалов на станках~Техник-технолог~4-2\r\n"
                   u"K1-005~Повар~Повар~5\r\n"
                   u"3-50 01 51~Швейное производство~~2-4\r\n"_s));
        // The reference table goes when the dialog closes.
        QCOMPARE(Child<QComboBox>(form, "ComboBox1")->count(), 0);
    }

    void okWithNoRowsWritesAnEmptyFile()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        int stored = 0;
        StoreAsTheWindowDoes(form, C, ui, stored);
        Show(form);
        // Makes a row current so that the deletions have something to act on.
        ClickCell(form, 0, 1);
        for (int i = 0; i < 3; ++i)
            Click(form, "SpeedButton2");
        QCOMPARE(Rows(form), 0);
        Click(form, "Button2");
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Checked apart from the content: clearing the list must leave an empty file in place, not
        // remove it.
        QVERIFY(QFile::exists(C.PathOf(u"spec.xml"_s)));
        QCOMPARE(ReadAll(C.PathOf(u"spec.xml"_s)), QByteArray());
    }

    void cancelStoresNothing()
    {
        ScriptedInteraction ui;
        ui.TextAnswers = {u"Сварщик"_s};
        TSpecOptionsForm form(C, ui);
        int stored = 0;
        StoreAsTheWindowDoes(form, C, ui, stored);
        Show(form);
        Click(form, "SpeedButton1");
        Click(form, "Button3");
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(stored, 0);
        // The added row lived only in the grid, so the file has to match the stored bytes exactly.
        QCOMPARE(ReadAll(C.PathOf(u"spec.xml"_s)), StoredList);
    }

    // Esc never throws away work without a word; Esc in a cell ends only that edit.
    void escapeAsksWhenThereAreChanges()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm unchanged(C, ui);
        Show(unchanged);
        // Sent to the grid, where the focus normally is, so this also shows that the grid passes
        // Esc on to the dialog when no cell is being edited.
        QTest::keyClick(Grid(unchanged), Qt::Key_Escape);
        QVERIFY(!unchanged.isVisible()); // nothing to lose: it closes as before
        QVERIFY(ui.Questions.isEmpty());

        TSpecOptionsForm form(C, ui);
        Show(form);
        ClickCell(form, 0, vedaris::ui::TreeList1Column2);
        Press(Qt::Key_F2);
        QVERIFY(CellEditor());
        Type(u"Новое"_s);
        Press(Qt::Key_Escape);
        QVERIFY(form.isVisible()); // the cell edit ended, the dialog stays
        QVERIFY(ui.Questions.isEmpty());
        ui.TextAnswers = {u"Сварщик"_s};
        // Adding a row gives the form a change to lose; the abandoned cell edit above must not
        // count as the reason for the question.
        Click(form, "SpeedButton1");
        ui.YesNoAnswers = {false};
        Press(Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(ui.Questions.last(), u"Отменить все изменения?"_s);
        // "No" is the preselected answer, so a hasty Enter keeps the work.
        QCOMPARE(ui.DefaultYes.last(), false);
        ui.YesNoAnswers = {true};
        Press(Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(ReadAll(C.PathOf(u"spec.xml"_s)), StoredList);
    }

    // A code typed on the closed reference list opens it and finds the
    // specialty from its first key on; Enter on it adds the row.
    void typedCodeFindsTheSpecialty()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        Show(form);
        auto* box = Child<QComboBox>(form, "ComboBox1");
        const int rows = Grid(form)->model()->rowCount();
        box->setFocus();
        // The first character already opens the list, and the others reach it because Type()
        // follows the focus. Row 2 is the specialty 3-50 01 51.
        Type(u"3-50"_s);
        QVERIFY(box->view()->isVisible());
        QCOMPARE(box->view()->currentIndex().row(), 2);
        Press(Qt::Key_Return);
        QCOMPARE(Grid(form)->model()->rowCount(), rows + 1);
        QCOMPARE(Cell(form, rows, vedaris::ui::TreeList1Column1), u"3-50 01 51"_s);
        QApplication::setActiveWindow(&form); // the closed list leaves no active window offscreen
        QCOMPARE(QApplication::focusWidget(), Grid(form));
        // Enter on a focused button presses it, as Space does; Enter on the grid presses none.
        int stored = 0;
        StoreAsTheWindowDoes(form, C, ui, stored);
        ClickCell(form, rows, vedaris::ui::dxTreeList1Column4);
        // A valid grade is needed twice: it lets the final "ОК" succeed, and it means that a
        // wrongly triggered "ОК" below would close the form and not merely complain.
        Type(u"2-4"_s);
        Press(Qt::Key_Return);
        // The first Return committed the cell; this one arrives at the grid itself and must not
        // press a default button.
        Press(Qt::Key_Return);
        QVERIFY(form.isVisible());
        // Tab leaves the grid for its buttons (the arrows walk the cells; Tab
        // in a cell being edited still goes on to the next cell).
        ClickCell(form, rows, vedaris::ui::TreeList1Column2);
        Press(Qt::Key_F2);
        QVERIFY(CellEditor());
        Press(Qt::Key_Tab);
        QCOMPARE(Grid(form)->currentIndex().column(), int(vedaris::ui::dxTreeList1Column3));
        QVERIFY(CellEditor());
        Press(Qt::Key_Escape);
        // Esc closed the editor and returned the focus to the grid, so the next Tab starts from
        // there and leaves for the buttons.
        QCOMPARE(QApplication::focusWidget(), Grid(form));
        Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(form, "SpeedButton1"));
        QVERIFY(!Child<QPushButton>(form, "SpeedButton1")->isFlat()); // the focus on it is seen
        QVERIFY(Child<QPushButton>(form, "SpeedButton2")->isFlat());
        // The order of names is the tab order being checked; it ends on "ОК", where Return is
        // pressed next.
        for (const char* next : {"SpeedButton2", "SpeedButton3", "Button3", "Button2"}) {
            Press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(form, next));
        }
        Press(Qt::Key_Return);
        // Exactly one store also proves that the earlier Return presses wrote nothing.
        QCOMPARE(stored, 1);
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void onlyAnExplicitPickAddsARow()
    {
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        Show(form);
        auto* box = Child<QComboBox>(form, "ComboBox1");
        const int rows = Grid(form)->model()->rowCount();
        // One wheel notch downwards (-120 in Qt's units), sent three times. It may move the
        // selection of the closed list, but must not count as a pick; otherwise scrolling past the
        // box would add rows.
        QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        for (int notch = 0; notch < 3; ++notch)
            QApplication::sendEvent(box, &wheel);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        // Closes the list in case the arrow key opened it, so that the explicit pick below starts
        // from a closed box.
        box->hidePopup();
        QCOMPARE(Grid(form)->model()->rowCount(), rows);
        Choose(box, 0);
        QCOMPARE(Grid(form)->model()->rowCount(), rows + 1);
    }

    // An unreadable list is told and leaves the grid empty, a missing one says
    // nothing; either way the spreadsheet is read. A failed write keeps the
    // dialog open.
    void listThatCannotBeReadOrWritten()
    {
        Folder(false);
        {
            ScriptedInteraction ui;
            TSpecOptionsForm form(C, ui);
            QCOMPARE(ui.Messages, QStringList());
            QCOMPARE(Rows(form), 0);
            QCOMPARE(Child<QComboBox>(form, "ComboBox1")->count(), 7);
        }

        // A directory under the file's name can be neither read nor replaced as a file, which
        // makes both failures certain whatever the user's rights.
        QVERIFY(QDir().mkdir(C.PathOf(u"spec.xml"_s)));
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        int stored = 0;
        StoreAsTheWindowDoes(form, C, ui, stored);
        Show(form);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(C.PathOf(u"spec.xml"_s))), qPrintable(ui.Messages[0]));
        QCOMPARE(Rows(form), 0);
        QCOMPARE(Child<QComboBox>(form, "ComboBox1")->count(), 7);

        Click(form, "Button2");
        // The first message came from loading, the second from the failed write.
        QCOMPARE(ui.Messages.size(), 2);
        QVERIFY2(ui.Messages[1].contains(u"не сохранён"_s), qPrintable(ui.Messages[1]));
        QVERIFY(form.isVisible());
        QCOMPARE(stored, 0);
    }

    // Another copy of the program (or the clerk's text editor) changed the list
    // while this dialog was open: "ОК" asks before it replaces that work, and
    // "Нет" keeps the dialog open and the other list on disk.
    void listChangedMeanwhileIsNotReplacedUnasked_data()
    {
        QTest::addColumn<QByteArray>("other"); // empty: the file was removed
        QTest::newRow("changed") << W(u"K1-007~Сварщик~Сварщик~3-5\r\n"_s);
        // Both words have five letters, so the size stays the same and a comparison of sizes alone
        // would miss the change. The replacement works on a copy, since it edits in place and
        // StoredList is shared by the tests.
        QTest::newRow("same size") << QByteArray(StoredList).replace(W(u"Повар"_s), W(u"Пекар"_s));
        QTest::newRow("removed") << QByteArray();
    }
    void listChangedMeanwhileIsNotReplacedUnasked()
    {
        QFETCH(QByteArray, other);
        const QString path = C.PathOf(u"spec.xml"_s);
        for (const bool overwrite : {false, true}) {
            // The confirmed overwrite changes the file, so each round needs a fresh folder,
            // created before the form reads it.
            Folder();
            ScriptedInteraction ui;
            ui.TextAnswers = {u"Кондитер"_s};
            TSpecOptionsForm form(C, ui);
            int stored = 0;
            StoreAsTheWindowDoes(form, C, ui, stored);
            Show(form);
            Click(form, "SpeedButton1");
            // Done after the form has loaded the list and before "ОК", which is the window in
            // which another program's change could be lost.
            if (other.isEmpty())
                QVERIFY(QFile::remove(path));
            else
                WriteAll(path, other);
            ui.YesNoAnswers = {overwrite};
            Click(form, "Button2");
            QCOMPARE(ui.Questions.size(), 2); // the name prompt, then the question
            QVERIFY2(ui.Questions[1].contains(QDir::toNativeSeparators(path)) &&
                         ui.Questions[1].contains(u"другой программой"_s),
                     qPrintable(ui.Questions[1]));
            QCOMPARE(ui.DefaultYes.last(), false);
            if (!overwrite) {
                QVERIFY(form.isVisible());
                QCOMPARE(stored, 0);
                QCOMPARE(QFile::exists(path), !other.isEmpty());
                if (!other.isEmpty())
                    QCOMPARE(ReadAll(path), other);
                // Closes the form directly, without going through the Esc question about unsaved
                // changes.
                form.reject();
            } else {
                QCOMPARE(form.result(), int(QDialog::Accepted));
                QCOMPARE(stored, 1);
                // K1-006 follows K1-005, the highest number in the loaded list. The "-" grade of a
                // newly added row passes the check that refuses an empty one.
                QVERIFY(ReadAll(path).contains(W(u"K1-006~Кондитер~-~-"_s)));
            }
        }

        // Unchanged on disk: no question.
        Folder();
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        int stored = 0;
        StoreAsTheWindowDoes(form, C, ui, stored);
        Show(form);
        Click(form, "Button2");
        QCOMPARE(ui.Questions, QStringList());
        // "ОК" writes even when nothing was edited.
        QCOMPARE(stored, 1);
    }

    // A list that could not be read (saved as UTF-8 by a text editor, say)
    // is not replaced by the empty grid on a reflex "ОК": it asks first.
    void unreadListIsNotReplacedUnasked()
    {
        const QString path = C.PathOf(u"spec.xml"_s);
        const QByteArray utf8 = u"K1-003~Швея~Швея~2-4\r\n"_s.toUtf8();
        for (const bool overwrite : {false, true}) {
            // Written again in each round, because the confirmed overwrite leaves the file empty.
            WriteAll(path, utf8);
            ScriptedInteraction ui;
            TSpecOptionsForm form(C, ui);
            int stored = 0;
            StoreAsTheWindowDoes(form, C, ui, stored);
            Show(form);
            QCOMPARE(ui.Messages.size(), 1);
            QVERIFY2(ui.Messages[0].contains(u"UTF-8"_s), qPrintable(ui.Messages[0]));
            QCOMPARE(Rows(form), 0);
            ui.YesNoAnswers = {overwrite};
            Click(form, "Button2");
            QCOMPARE(ui.Questions.size(), 1);
            QVERIFY2(ui.Questions[0].contains(QDir::toNativeSeparators(path)), qPrintable(ui.Questions[0]));
            QCOMPARE(ui.DefaultYes.last(), false);
            QCOMPARE(stored, overwrite ? 1 : 0);
            // Agreeing really does store the empty grid, so the user's text is gone; declining
            // leaves its bytes untouched.
            QCOMPARE(ReadAll(path), overwrite ? QByteArray() : utf8);
            QCOMPARE(form.isVisible(), !overwrite);
        }
    }

    void missingSpreadsheetIsOneMessage()
    {
        Folder(true, false);
        ScriptedInteraction ui;
        ui.TextAnswers = {u"Сварщик"_s};
        TSpecOptionsForm form(C, ui);
        int stored = 0;
        StoreAsTheWindowDoes(form, C, ui, stored);
        Show(form);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(C.PathOf(u"spec.xls"_s))), qPrintable(ui.Messages[0]));
        QCOMPARE(Child<QComboBox>(form, "ComboBox1")->count(), 0);
        QCOMPARE(Rows(form), 3);

        ClickCell(form, 1, 2);
        // Without the spreadsheet even 2-36 01 01 has no qualifications to offer, so the box falls
        // back to the dash.
        QCOMPARE(Items(Child<QComboBox>(form, "ComboBox2")), QStringList{u"-"_s});
        Click(form, "SpeedButton1");
        Click(form, "Button2");
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Three stored lines and the added one: the list can still be edited and saved without the
        // reference table.
        QCOMPARE(ReadAll(C.PathOf(u"spec.xml"_s)).count('\n'), 4);
    }

    // A damaged "MEKOspec.xls" that crashes the spreadsheet library: the
    // editor opens with the stored list and says the sheet cannot be read.
    void crashingSpreadsheetIsOneMessage()
    {
        // The folder is made without a spreadsheet because QFile::copy() would fail if one were
        // already there.
        Folder(true, false);
        QVERIFY(QFile::copy(QStringLiteral(VEDARIS_TEST_DATA "/hostile/xls-freexl-segv.xls"), C.PathOf(u"spec.xls"_s)));
        ScriptedInteraction ui;
        TSpecOptionsForm form(C, ui);
        Show(form);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(u"аварийно"_s), qPrintable(ui.Messages[0]));
        QCOMPARE(Child<QComboBox>(form, "ComboBox1")->count(), 0);
        // The stored list loads in full; only the reference table is lost.
        QCOMPARE(Rows(form), 3);
    }
};

QTEST_MAIN(TestUiSpecOptions)
#include "test_ui_spec_options.moc"

using namespace Qt::StringLiterals;
