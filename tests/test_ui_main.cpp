/*
 * Drives the main window through its commands and checks what the clerk would notice: enabled
 * controls, title, grid, messages and the files written. A test writes its documents to a
 * temporary folder, queues the answers in ScriptedInteraction, builds a TMainForm and calls the
 * command's slot directly. Answers have to be queued before the command that asks for them. Where
 * a command opens a dialog, a lambda in ExecDialog presses the dialog's buttons and returns its
 * result. The classifiers are shared by the tests, so the one that changes them works on a copy.
 */
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "classifiers/ClassifierFiles.h"
#include "core/Backups.h"
#include "ui/BackupUnit.h"
#include "ui/ColumnOptionsUnit.h"
#include "ui/DiplomTableModel.h"
#include "ui/FormParts.h"
#include "ui/MainUnit.h"
#include "ui/SchoolLevelUnit.h"
#include "ui/SpecOptionsUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>

using namespace vedaris;
using namespace vedaris::ui;

class TestUiMain : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    // Built once in initTestCase(). Its FilesFolder lies inside the temporary folder, so settings
    // stored by the dialogs end up there.
    Classifiers C;

    QString P(const QString& name) const { return Dir.filePath(name); }

    // Looks for an action first and then for a tool button, since a command can have both a menu
    // item and a button. An unknown name stops the program: returned as false, a misspelt name
    // would pass for a disabled control.
    bool Enabled(TMainForm& w, const char* name)
    {
        if (auto* a = w.findChild<QAction*>(QString::fromLatin1(name)))
            return a->isEnabled();
        auto* b = w.findChild<QToolButton*>(QString::fromLatin1(name));
        if (!b)
            qFatal("no control %s", name);
        return b->isEnabled();
    }

    // The title as the window system shows it: Qt's mark after the name of a document with unsaved changes.
    static QString Title(const QWidget& w)
    {
        // windowTitle() gives the text with the mark still in it. The replacement takes each
        // "[*]", so a document whose own name contains the mark has to be checked through
        // windowHandle()->title() instead.
        return w.windowTitle().replace(u"[*]"_s, w.isWindowModified() ? u"*"_s : QString());
    }

    // The label must exist, as the result of the search is used without a test.
    QString Panel(TMainForm& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name))->text(); }

    // The file order is 3, 1, 2 by registration number. Sorted by it, record 1 comes to row 0,
    // record 2 to row 1 and record 0 to row 2, so a mix-up of rows and records shows in any of
    // them.
    QList<QByteArray> Sample() const
    {
        return {Line(Fields(u"3"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s)),
                Line(Fields(u"1"_s, u"10"_s, u"МГ"_s, u"2"_s, u"12"_s)),
                Line(Fields(u"2"_s, u"3"_s, u"ВГ"_s, u"3"_s, u"5"_s, u"1999"_s, u"2002"_s, u"20.06.2002"_s))};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QVERIFY(QDir(Dir.path()).mkdir(u"Files"_s));
        C = MakeClassifiers();
        C.FilesFolder = P(u"Files/"_s);
    }

    void init()
    {
        // init() runs before each test function and again before each row of a data-driven one.
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void commandStates()
    {
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        // The three lists group the controls by what they need: nothing, an open document, or a
        // document with at least one record.
        const char* noFile[] = {"NewFileButton", "NewIt", "OpenFileButton", "OpenIt",
                                "ContactFilesButton", "ContactIt", "SchoolIt", "N3", "ExitIt", "CloseButton", "AboutIt", "N2"};
        const char* onlyOpen[] = {"SaveFileButton", "SaveIt", "SaveAsIt", "CloseItButton", "CloseIt", "AddRecordButton", "AddIt"};
        const char* onlyRows[] = {"DeleteRecordButton", "DelIt", "EditButton", "EditIt", "FileStatisticButton", "StatIt",
                                  "SearchButton", "FindNextIt", "FindPrevIt", "PreViewButton", "PreviewIt", "PrintButton", "PrintIt",
                                  "PdfIt", "ExcelIt", "Export_to_XML"};
        // The hidden import item reports itself disabled whatever is set.
        for (const char* n : noFile)
            QVERIFY2(Enabled(w, n), n);
        for (const char* n : onlyOpen)
            QVERIFY2(!Enabled(w, n), n);
        for (const char* n : onlyRows)
            QVERIFY2(!Enabled(w, n), n);
        // With no document open the title is the program's name alone.
        QCOMPARE(Title(w), u"Ведарис"_s);
        QCOMPARE(w.findChild<QLineEdit*>(u"Edit1"_s)->text(), u"Диплом"_s);

        // New: an empty file; then Close makes no question and leaves 0 bytes.
        ui.TextAnswers = {u"Пустой"_s};
        w.NewFileButtonClick();
        QCOMPARE(Title(w), u"Ведарис - \"Пустой\""_s);
        // These two could be used without a document and are locked while one is open: the
        // document has to be closed first.
        QVERIFY(!Enabled(w, "NewFileButton") && !Enabled(w, "OpenIt"));
        for (const char* n : onlyOpen)
            QVERIFY2(Enabled(w, n), n);
        // An open document without records is the case between the other two: it can be saved,
        // closed and added to, but there is nothing to edit, search, print or export.
        for (const char* n : onlyRows)
            QVERIFY2(!Enabled(w, n), n);
        w.CloseItButtonClick();
        // The name prompt is recorded among the questions as well, so one entry means that closing
        // asked nothing.
        QCOMPARE(ui.Questions.size(), 1); // only the name was asked
        QCOMPARE(QFileInfo(P(u"Пустой.diplom"_s)).size(), 0);
        QVERIFY(Enabled(w, "NewFileButton"));

        // A file with rows enables everything.
        WriteAll(P(u"a.diplom"_s), Document(Sample()));
        ui.FileAnswers = {{P(u"a.diplom"_s)}};
        w.OpenFileButtonClick();
        for (const char* n : onlyRows)
            QVERIFY2(Enabled(w, n), n);
        QCOMPARE(Panel(w, "StatusPanel0"), u"Записей: 3"_s);
        QCOMPARE(Title(w), u"Ведарис - \"a\""_s);
    }

    // A name with Qt's own mark in it shows as typed, the mark of unsaved changes after it.
    void titleOfANameWithTheMark()
    {
        WriteAll(P(u"x[*].diplom"_s), Document(Sample()));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"x[*].diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        // windowHandle() is null until the native window has been made, so the window must be
        // shown before its title can be read.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenFileButtonClick();
        // This is the title after Qt has worked out the marks. The "[*]" of the name has to
        // survive, although Qt would take a single one for its own placeholder.
        QCOMPARE(w.windowHandle()->title(), u"Ведарис - \"x[*]\""_s);
        // Answers the question asked before a record is deleted. The deletion is the change that
        // brings the star.
        ui.YesNoAnswers = {true};
        w.DeleteRecordButtonClick();
        QCOMPARE(w.windowHandle()->title(), u"Ведарис - \"x[*]\"*"_s);
    }

    void gridShowsRecordsSortedByRegNum()
    {
        WriteAll(P(u"a.diplom"_s), Document(Sample()));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"a.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        DiplomTableModel* m = w.Model();
        QCOMPARE(m->rowCount(), 3);
        // CellText takes the row as shown, so row 0 is the record with number 1, the second in the
        // file.
        QCOMPARE(m->CellText(0, 0), u"1"_s);
        QCOMPARE(m->CellText(0, 2), u"Диплом магистра"_s);
        QCOMPARE(m->CellText(2, 0), u"3"_s);
        QCOMPARE(m->headerData(15, Qt::Horizontal, Qt::DisplayRole).toString(), u"Учебное заведение"_s);
        // ObjectNameRole gives each column a name that does not depend on its heading.
        QCOMPARE(m->headerData(0, Qt::Horizontal, ObjectNameRole).toString(), u"RegNo_TLColumn"_s);
        QCOMPARE(m->headerData(15, Qt::Horizontal, ObjectNameRole).toString(), u"SchoolName_TLColumn"_s);
        w.Grid()->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(m->CellText(0, 0), u"3"_s);
        // In descending order number 3 comes first, and that record is the first in the file, so
        // row 0 leads to record 0.
        QCOMPARE(m->RecordAt(0), 0);
        w.Grid()->selectRow(1);
        // The panel counts shown rows from 1, so row 1 reads as 2. The record behind that row has
        // place 2 in the file and would read as 3.
        QCOMPARE(Panel(w, "StatusPanel1"), u"Выбрана запись 2"_s);
    }

    void openSaveCloseWithQuestion()
    {
        WriteAll(P(u"b.diplom"_s), Document(Sample()));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"b.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.SaveFileButtonClick();
        QCOMPARE(ui.Messages.last(), u"Файл \""_s + QDir::toNativeSeparators(P(u"b.diplom"_s)) + u"\" сохранен"_s);
        // Saving over an existing file leaves a .temp file beside it.
        QVERIFY(QFile::exists(P(u"b.diplom.temp"_s)));
        // The record is added straight to the document, past the window's commands, so the changed
        // state is set by hand.
        w.Document().AppendRecords(LineStore::Of({Line(Fields(u"9"_s, u"3"_s, u"ГД"_s, u"9"_s, u"12"_s))}));
        w.Document().SetModified(true);
        // "Отмена" (Esc, the close box): the document and its changes stay.
        ui.CancelQuestions = 2;
        // The two cancelled questions are used here: one by the close command, one by the window's
        // own close(), which must return false for the window to stay.
        w.CloseItButtonClick();
        QVERIFY(!w.close());
        QCOMPARE(ui.Questions.last(), u"Сохранить файл \"b\" перед закрытием?"_s);
        QVERIFY(w.Document().IsOpen() && w.Document().Modified());
        QCOMPARE(w.Document().DiplomList().size(), 4);
        // A document is written with one line more than it has records, so 4 line ends are the 3
        // saved records. The fourth record is in memory only.
        QCOMPARE(ReadAll(P(u"b.diplom"_s)).count("\r\n"), 4);
        ui.YesNoAnswers = {true};
        w.CloseItButtonClick();
        QCOMPARE(ui.Questions.last(), u"Сохранить файл \"b\" перед закрытием?"_s);
        // After the "yes" the file has 5 line ends for 4 records.
        QCOMPARE(ReadAll(P(u"b.diplom"_s)).count("\r\n"), 5);
        // Once closed, the window is back in its first state: plain title, empty record panel, no
        // rows.
        QCOMPARE(Title(w), u"Ведарис"_s);
        QCOMPARE(Panel(w, "StatusPanel0"), QString());
        QCOMPARE(w.Model()->rowCount(), 0);
    }

    // The backup chosen in the list opens in place of the document, unsaved;
    // saving it writes that version back.
    void restoreOpensTheChosenVersionUnsaved()
    {
        // Copies left from an earlier run under the same path would spoil the count of one checked
        // below.
        QDir(BackupFolderOf(P(u"k.diplom"_s))).removeRecursively();
        const QByteArray first = Document(Sample());
        WriteAll(P(u"k.diplom"_s), first);
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"k.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        // The document goes from 3 records to 2. Saving it keeps the file as it was read, with 3
        // records, as the only backup.
        w.Document().Remove(0);
        w.SaveFileButtonClick();
        QCOMPARE(w.Model()->rowCount(), 2);
        // Stays -1 if the dialog never opens, so the later comparison with 1 fails in that case
        // too.
        int listed = -1;
        QString records;
        w.ExecDialog = [&](QDialog& d) {
            // The cast to a reference throws when some other dialog comes, so the lambda never
            // works on the wrong form.
            auto& form = dynamic_cast<TBackupForm&>(d);
            listed = form.List()->rowCount();
            // An empty list has no item to read, so the text is taken only when there is a row.
            records = listed > 0 ? form.List()->item(0, 1)->text() : QString();
            form.findChild<QPushButton*>(u"OpenButton"_s)->click();
            return d.result();
        };
        w.RestoreBackupClick();
        QCOMPARE(listed, 1);
        QCOMPARE(records, u"3"_s);
        QCOMPARE(w.Model()->rowCount(), 3);
        // The copy differs from the file on disk, which still has 2 records, so it counts as
        // unsaved from the start.
        QVERIFY(w.Document().Modified());
        // Only the beginning is compared, as the words after it tell which copy it is.
        QVERIFY(Title(w).startsWith(u"Ведарис - \"k (копия от "_s));
        // The steps of the document closed are gone; undoing the copy's own steps leaves it unsaved.
        QCOMPARE(w.UndoStack()->count(), 0);
        w.Grid()->selectRow(0);
        ui.YesNoAnswers = {true};
        w.DeleteRecordButtonClick();
        w.UndoItClick();
        QCOMPARE(w.Model()->rowCount(), 3);
        // Undo brings the stack back to its start, which would normally mean unchanged. The
        // restored copy has never been saved, so it must stay modified.
        QVERIFY(w.Document().Modified());
        QVERIFY(Title(w).endsWith(u")\"*"_s));
        w.SaveFileButtonClick();
        // This save makes a backup of its own, of the file with 2 records. The last entry of the
        // list is the oldest, so it is still the copy that was opened.
        QCOMPARE(ReadAll(P(u"k.diplom"_s)), ReadBackup(ListBackups(P(u"k.diplom"_s)).last().Path));
        QCOMPARE(Title(w), u"Ведарис - \"k\""_s);
    }

    // The close question's "Да" saves first, and that save's backup pushes the
    // oldest copy out of the kept ones: the copy chosen is still what opens.
    void restoreOfTheOldestCopyAfterSavingOnClose()
    {
        const QString path = P(u"old.diplom"_s);
        QDir(BackupFolderOf(path)).removeRecursively();
        // The number of copies kept is a setting shared by the whole program. The guard puts it
        // back on leaving the function, also when a check fails half way.
        SetBackupCount(2);
        const auto reset = qScopeGuard([] { SetBackupCount(DefaultBackupCount); });
        const QByteArray first = Document(Sample());
        WriteAll(path, first);
        ScriptedInteraction ui;
        ui.FileAnswers = {{path}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        // The two saves take the file from 3 records to 2 and then to 1, so the copies hold 3 and
        // 2 records and both places are taken.
        for (int saves = 0; saves < 2; ++saves) {
            w.Document().Remove(0);
            w.SaveFileButtonClick();
        }
        QCOMPARE(ListBackups(path).size(), 2);
        w.Document().Remove(0); // unsaved: the close question comes
        w.ExecDialog = [&](QDialog& d) {
            auto& form = dynamic_cast<TBackupForm&>(d);
            form.List()->setCurrentCell(form.List()->rowCount() - 1, 0); // the oldest: the file as first read
            form.findChild<QPushButton*>(u"OpenButton"_s)->click();
            return d.result();
        };
        // Saving on close adds a copy of the file with 1 record and pushes out the one with 3,
        // which is just the copy chosen. It can open only if it was read before that save.
        ui.YesNoAnswers = {true};
        w.RestoreBackupClick();
        QCOMPARE(ui.Questions.last(), u"Сохранить файл \"old\" перед закрытием?"_s);
        // One line end means no records: the removal of the last one had reached the file.
        QCOMPARE(ReadAll(path).count("\r\n"), 1); // the save of the close question was made
        // Prints the messages on failure, since an error while opening the copy would be told
        // there.
        QVERIFY2(w.Document().IsOpen(), qPrintable(ui.Messages.join(u'\n')));
        QCOMPARE(w.Model()->rowCount(), 3);
        QVERIFY(w.Document().Modified());
        w.SaveFileButtonClick();
        // The bytes equal those first written, so nothing was lost on the way through backup,
        // restore and save.
        QCOMPARE(ReadAll(path), first);

        // A copy that cannot be read closes nothing: no question, the changes stay.
        WriteAll(ListBackups(path).first().Path, "not a copy");
        w.Document().Remove(0);
        // The count is taken before the command, so that the questions asked earlier in the test
        // do not matter.
        const qsizetype asked = ui.Questions.size();
        w.ExecDialog = [&](QDialog& d) {
            auto& form = dynamic_cast<TBackupForm&>(d);
            // Row 0 is the newest copy, the one just overwritten with text that is no document.
            form.List()->setCurrentCell(0, 0);
            form.findChild<QPushButton*>(u"OpenButton"_s)->click();
            return d.result();
        };
        w.RestoreBackupClick();
        QVERIFY(ui.Messages.last().contains(QDir::toNativeSeparators(ListBackups(path).first().Path)));
        QCOMPARE(ui.Questions.size(), asked);
        QCOMPARE(w.Document().CurrentFileName(), path);
        // The restored document had 3 records and lost one by the unsaved removal. The 2 rows show
        // that it was neither closed nor replaced.
        QCOMPARE(w.Model()->rowCount(), 2);
        QVERIFY(w.Document().Modified());
    }

    void failedSaveKeepsWindowOpen()
    {
        WriteAll(P(u"c.xml"_s), "<x/>");
        QVERIFY(QDir(Dir.path()).mkdir(u"c.diplom"_s)); // the save target cannot be written
        ScriptedInteraction ui;
        auto* w = new TMainForm(C, AllColumnsVisible(), ui, Dir.path());
        w->show();
        // Builds an open document without any file question: the lists are made first, then the
        // name is set and the records are added.
        w->Document().CreateLists();
        // The document bears an .xml name while the folder blocks c.diplom, so the failure also
        // shows that saving goes to the .diplom name.
        w->Document().SetFileName(P(u"c.xml"_s));
        w->Document().AppendRecords(LineStore::Of(Sample()));
        w->Document().SetModified(true);
        ui.YesNoAnswers = {true};
        // The answer is to save, the save fails, and close() has to return false: otherwise the
        // records would be lost with the window.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(w->Document().IsOpen());
        QCOMPARE(w->Document().DiplomList().size(), 3);
        QVERIFY(!ui.Messages.isEmpty());
        // With the folder gone a save could succeed. The answer is now "no", so the window closes
        // without one.
        QDir(Dir.path()).rmdir(u"c.diplom"_s);
        ui.YesNoAnswers = {false};
        QVERIFY(w->close());
        delete w;
    }

    void columnDialogStoresChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("flags");
        // One digit for each of the 16 columns in their order, 1 for shown and 0 for hidden.
        QTest::newRow("select all") << u"SelectAllButton"_s << QByteArray("1111111111111111");
        QTest::newRow("deselect") << u"DeselectButton"_s << QByteArray("0000000000000000");
    }
    void columnDialogStoresChoice()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, flags);
        ScriptedInteraction ui;
        ColumnVisibility some = AllColumnsVisible();
        // Column 3 starts hidden. The check boxes are counted from 1, so it is CheckBox4 that must
        // be unticked.
        some[3] = false;
        TMainForm w(C, some, ui, Dir.path());
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TColumnOptionsForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            if (form->findChild<QCheckBox*>(u"CheckBox4"_s)->isChecked())
                return int(QDialog::Rejected); // must show the hidden column unticked
            // The first button only sets the boxes, the second accepts the dialog. Nothing is
            // stored before the second click.
            form->findChild<QPushButton*>(button)->click();
            form->findChild<QPushButton*>(u"Button1"_s)->click();
            return form->result();
        };
        w.ColumnViewOptionsClick();
        // The file is a heading line and one line of digits. The loop then compares the same
        // digits with the grid, so file and window must agree.
        QCOMPARE(ReadAll(C.PathOf(u"Columns.xml"_s)), W(u"[Видимость столбцов]\r\n"_s) + flags + "\r\n");
        for (int i = 0; i < 16; ++i)
            QCOMPARE(w.Grid()->isColumnHidden(i), flags[i] == '0');
    }

    // The window stores what the settings dialogs accept. A file that cannot
    // be written is told, and the dialog stays open with the user's edit, so
    // "OK" once the folder is put right stores it.
    void settingsDialogsStoreThroughTheWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("okButton");
        // Words the message must contain besides the path. Left empty, only the path is checked.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("attributes") << u"Attrib.xml"_s << u"SpeedButton1"_s << QString();
        QTest::newRow("specialties") << u"spec.xml"_s << u"Button2"_s << u"не сохранён"_s;
        QTest::newRow("columns") << u"Columns.xml"_s << u"Button1"_s << QString();
    }
    void settingsDialogsStoreThroughTheWindow()
    {
        QFETCH(QString, file);
        QFETCH(QString, okButton);
        QFETCH(QString, refusal);
        // The window works on a copy, so the year set here and whatever the dialogs store do not
        // reach the other tests.
        Classifiers c = C;
        c.CurrentYear = 2006;
        const QString path = c.PathOf(file);
        // Only the specialty file is kept: it is put back at the end and serves as the expected
        // content. For the other two nothing is restored.
        const QByteArray before = file == u"spec.xml"_s ? ReadAll(path) : QByteArray();
        QFile::remove(path);
        QVERIFY(QDir().mkdir(path)); // a folder in the file's place: the write is refused
        // Either a folder or a file may be at the path when the test ends, depending on where it
        // stopped, so both are removed before the old content is written back.
        const auto cleanUp = qScopeGuard([&] {
            QDir().rmdir(path);
            QFile::remove(path);
            if (!before.isEmpty())
                WriteAll(path, before);
        });
        ScriptedInteraction ui;
        TMainForm w(c, AllColumnsVisible(), ui, Dir.path());
        bool stayedOpen = false;
        QString told;
        w.ExecDialog = [&](QDialog& d) {
            auto* ok = d.findChild<QPushButton*>(okButton);
            if (!ok)
                return int(QDialog::Rejected);
            // Unticking the box is the user's edit that has to outlive the failed save. Dialogs
            // without this box skip the step.
            if (auto* box = d.findChild<QCheckBox*>(u"CheckBox2"_s))
                box->setChecked(false);
            const qsizetype atOpen = ui.Messages.size(); // the specialty list tells what it could not read
            ok->click();
            // Three things must hold after the refused write: the dialog is not accepted, exactly
            // one message was added, and the box, if there is one, is still unticked.
            stayedOpen = d.result() != QDialog::Accepted && ui.Messages.size() == atOpen + 1
                && (d.findChild<QCheckBox*>(u"CheckBox2"_s) == nullptr || !d.findChild<QCheckBox*>(u"CheckBox2"_s)->isChecked());
            // value() gives an empty string when no message came, so the check of the path fails
            // instead of reading past the end of the list.
            told = ui.Messages.value(atOpen);
            // Removing the folder clears the way, and the second click has to store the edit in
            // the same dialog without being told anything more.
            QDir().rmdir(path);
            ok->click();
            if (ui.Messages.size() != atOpen + 1)
                stayedOpen = false;
            return d.result();
        };
        // Each settings file has its own command in the window, so the row's file name picks the
        // one that opens the right dialog.
        if (file == u"Attrib.xml"_s)
            w.SchoolItClick();
        else if (file == u"spec.xml"_s)
            w.N3Click();
        else
            w.ColumnViewOptionsClick();
        QVERIFY(stayedOpen);
        QVERIFY2(told.contains(QDir::toNativeSeparators(path)), qPrintable(told));
        if (!refusal.isEmpty())
            QVERIFY2(told.contains(refusal), qPrintable(told));
        // The path was a folder before, so its mere existence would prove nothing.
        QVERIFY(QFileInfo(path).isFile());
        if (file == u"Attrib.xml"_s) {
            const SchoolAttributes stored = ReadAttribFile(path);
            QCOMPARE(stored.SchoolCode, c.CurrentSchoolCode);
            QCOMPARE(stored.Year, 2006);
            QCOMPARE(c.CurrentYear, 2006);
        } else if (file == u"spec.xml"_s) {
            // No specialty was edited, so the new file must have the same bytes as the one removed
            // at the start.
            QCOMPARE(ReadAll(path), before);
        } else {
            // The second digit is 0 for CheckBox2, and the grid hides column 1, its index counted
            // from 0.
            QCOMPARE(ReadAll(path), W(u"[Видимость столбцов]\r\n"_s) + "1011111111111111\r\n");
            QVERIFY(w.Grid()->isColumnHidden(1));
        }
    }

    void columnDialogCloseBoxDiscards()
    {
        // A file stored by another test would make the check for its absence fail.
        QFile::remove(C.PathOf(u"Columns.xml"_s));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.ExecDialog = [&](QDialog& d) {
            // All the boxes are unticked before the dialog is rejected, so a choice applied too
            // early would show as a hidden column.
            d.findChild<QPushButton*>(u"DeselectButton"_s)->click();
            d.reject();
            return d.result();
        };
        w.ColumnViewOptionsClick();
        QVERIFY(!QFile::exists(C.PathOf(u"Columns.xml"_s)));
        QVERIFY(!w.Grid()->isColumnHidden(0));
    }

    void searchWrapsAndSkipsHiddenColumns()
    {
        QList<QByteArray> records;
        for (const QString& name : {u"Иванов"_s, u"Петров"_s, u"Иванова"_s}) {
            // The record's values come from the number of those already in the list, giving
            // registration numbers 1, 2 and 3.
            QStringList f = Fields(QString::number(records.size() + 1), u"3"_s, u"АБ"_s, QString::number(records.size()), u"12"_s);
            f[F] = name;
            f[I] = u"Олег"_s;
            f[O] = u"Олегович"_s;
            records.append(Line(f));
        }
        WriteAll(P(u"s.diplom"_s), Document(records));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"s.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        auto* edit = w.findChild<QLineEdit*>(u"Edit1"_s);
        const auto selected = [&] { return w.Grid()->selectionModel()->currentIndex().row(); };
        // Small letters and part of the name: the search must find "Иванов" and "Иванова" in rows
        // 0 and 2 and pass over "Петров".
        edit->setText(u"иван"_s);
        w.SearchButtonClick();
        QCOMPARE(selected(), 0);
        w.SearchButtonClick();
        QCOMPARE(selected(), 2);
        QCOMPARE(Panel(w, "StatusPanel1"), u"Выбрана запись 3"_s);
        w.SearchButtonClick(); // wraps around to the first
        QCOMPARE(selected(), 0);
        // SearchStartRow is the row after the last match. The match in row 0 leaves 1.
        QCOMPARE(w.SearchStartRow, 1);

        edit->setText(u"петров"_s);
        w.SearchButtonClick();
        QCOMPARE(selected(), 1);
        // The search goes on from the row after the match, finds nothing up to the end and comes
        // round to row 1 again.
        w.SearchButtonClick(); // the only match is found again
        QCOMPARE(selected(), 1);

        // Column 3 holds the surnames, the only place where the text occurs. Hidden, it is not
        // searched.
        w.Grid()->setColumnHidden(3, true);
        w.SearchButtonClick();
        QCOMPARE(selected(), 1); // nothing found: the selection stays
        // A search that finds nothing sets the start back to the first row.
        QCOMPARE(w.SearchStartRow, 0);
    }

    // Many records are searched on every core; the rows found are those of
    // one pass in row order, from the start and around.
    void searchOfManyRecordsLandsInRowOrder()
    {
        QList<QByteArray> records;
        // The matches are spread from near the beginning to near the end, so they do not all fall
        // into one stretch of a divided search.
        const QList<int> sought{5, 20000, 45000, 69990};
        for (int i = 0; i < 70000; ++i) {
            QStringList f = Fields(QString::number(i + 1), u"3"_s, u"АБ"_s, QString::number(100000 + i), u"12"_s);
            f[F] = sought.contains(i) ? u"Искомов"_s : u"Петров"_s;
            records.append(Line(f));
        }
        WriteAll(P(u"many.diplom"_s), Document(records));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"many.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        // Column 10 holds the document numbers, 100000 to 169999. All have six digits, so
        // descending order turns the file round: record r stands in row 69999 - r.
        w.Grid()->horizontalHeader()->setSortIndicator(10, Qt::DescendingOrder); // rows no longer in file order
        QList<int> rows;
        for (int record : sought)
            rows.append(w.Model()->RowOfRecord(record));
        std::sort(rows.begin(), rows.end());
        // Checks that the sorting took effect: record 69990 must be in row 70000 - 1 - 69990 = 9.
        // In file order the first match would be row 5.
        QCOMPARE(rows.first(), w.Model()->rowCount() - 1 - sought.last());
        w.findChild<QLineEdit*>(u"Edit1"_s)->setText(u"искомов"_s);
        const auto selected = [&] { return w.Grid()->selectionModel()->currentIndex().row(); };
        // The rows expected are 9, 24999, 49999 and 69994. The second round begins with the step
        // from the last match round to the first.
        for (int round = 0; round < 2; ++round)
            for (int row : rows) {
                w.SearchButtonClick();
                QCOMPARE(selected(), row);
            }
    }

    void exportAndStatisticsCommands()
    {
        WriteAll(P(u"e.diplom"_s), Document(Sample()));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"e.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.Export_to_XMLClick();
        // The export is named after the document and put beside it, with the path shown in the
        // system's own separators.
        QCOMPARE(ui.Messages.last(), u"Сформирован файл \""_s + QDir::toNativeSeparators(P(u"Export_e.xml"_s)) + u'"');
        QVERIFY(ReadAll(P(u"Export_e.xml"_s)).startsWith("<?xml"));
        w.FileStatisticButtonClick();
        // The statistics go to a text file that is handed over to be opened. Its name keeps the
        // document's extension: "_", "e.diplom", ".txt".
        QCOMPARE(ui.Opened.last(), P(u"_e.diplom.txt"_s));
        QVERIFY(ui.WaitTexts.contains(u"Сбор информации о документах"_s));
        // The wait text was shown and taken away again, and the controls work once more after the
        // long command.
        QVERIFY(!ui.WaitShown);
        QVERIFY(Enabled(w, "SaveFileButton"));
    }

    void mergeLeavesTheOpenDocumentAlone()
    {
        WriteAll(P(u"m.diplom"_s), Document(Sample()));
        WriteAll(P(u"x.diplom"_s), Document({Line(Fields(u"7"_s, u"3"_s, u"ЖЗ"_s, u"77777"_s, u"12"_s))}));
        ScriptedInteraction ui;
        // The first answer opens the document, the second picks two files at once for the merge,
        // the open one among them.
        ui.FileAnswers = {{P(u"m.diplom"_s)}, {P(u"m.diplom"_s), P(u"x.diplom"_s)}};
        ui.TextAnswers = {u"Итог"_s};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        // The open document has 2 records now while its file has 3. The merge reports 4 records, 3
        // and 1, so it reads the file and not the unsaved state.
        w.Document().Remove(w.Document().DiplomList().size() - 1);
        w.Document().SetModified(true);
        // A copy of the records to compare with afterwards. The merge must change neither them,
        // nor the modified state, nor the name.
        const QList<QByteArray> before = w.Document().DiplomList().ToList();
        w.ContactFilesButtonClick();
        QCOMPARE(ReadAll(P(u"Итог.diplom"_s)).count("\r\n"), 4);
        QCOMPARE(ui.Messages.last(), u"Файлы объединены: в файл \""_s + QDir::toNativeSeparators(P(u"Итог.diplom"_s))
                                         + u"\" записано записей: 4."_s);
        QCOMPARE(w.Document().DiplomList().ToList(), before);
        QVERIFY(w.Document().Modified());
        QCOMPARE(w.Document().CurrentFileName(), P(u"m.diplom"_s));
        QCOMPARE(Title(w), u"Ведарис - \"m\"*"_s);
        // Merged again under that name, the earlier result is kept and said.
        ui.FileAnswers = {{P(u"m.diplom"_s), P(u"x.diplom"_s)}};
        ui.TextAnswers = {u"Итог"_s};
        w.ContactFilesButtonClick();
        QCOMPARE(ui.Messages.last(), u"Файлы объединены: в файл \""_s + QDir::toNativeSeparators(P(u"Итог.diplom"_s))
                                         + u"\" записано записей: 4. Прежний файл \""_s
                                         + QDir::toNativeSeparators(P(u"Итог.diplom"_s)) + u"\" сохранен как \""_s
                                         + QDir::toNativeSeparators(P(u"Итог.diplom.temp"_s)) + u"\"."_s);
        // Both merges had the same sources, so the earlier result kept as .temp equals the new
        // one.
        QCOMPARE(ReadAll(P(u"Итог.diplom.temp"_s)), ReadAll(P(u"Итог.diplom"_s)));
    }

    // Two windows on one file: the second opens it read-only, its Save refuses
    // and "Сохранить как..." gives it a file of its own; the first, finding the
    // file changed behind it, asks before writing.
    void twoWindowsOnOneFile()
    {
        WriteAll(P(u"s.diplom"_s), Document(Sample()));
        // Each window has its own interaction, so the answers and messages of the two do not mix.
        ScriptedInteraction firstUi;
        firstUi.FileAnswers = {{P(u"s.diplom"_s)}};
        TMainForm first(C, AllColumnsVisible(), firstUi, Dir.path());
        first.OpenFileButtonClick();
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"s.diplom"_s)}};
        ui.YesNoAnswers = {true};
        TMainForm second(C, AllColumnsVisible(), ui, Dir.path());
        second.OpenFileButtonClick();
        QVERIFY(ui.Questions.last().endsWith(u". Открыть его только для чтения?"_s));
        QCOMPARE(Title(second), u"Ведарис - \"s\" (только чтение)"_s);
        QCOMPARE(second.Model()->rowCount(), 3);
        // Save stays enabled in a read-only document: it answers with a message that points to the
        // way out.
        QVERIFY(Enabled(second, "SaveIt") && Enabled(second, "SaveAsIt"));
        QCOMPARE(second.findChild<QAction*>(u"SaveAsIt"_s)->text(), u"Сохранить &как..."_s);

        // A read-only document can still be changed in memory. The refused save must leave that
        // change in place and the file as it was.
        second.Document().Remove(0);
        second.SaveFileButtonClick();
        QVERIFY(ui.Messages.last().contains(u"«Сохранить как...»"_s));
        QVERIFY(second.Document().Modified());
        QCOMPARE(ReadAll(P(u"s.diplom"_s)), Document(Sample()));
        ui.SaveAnswers = {P(u"t.diplom"_s)};
        second.SaveAsItClick();
        QCOMPARE(Title(second), u"Ведарис - \"t\""_s);
        QVERIFY(!second.Document().Modified());
        // Three line ends are the 2 records left after the removal. With a file of its own the
        // document is also no longer marked read-only.
        QCOMPARE(ReadAll(P(u"t.diplom"_s)).count("\r\n"), 3);

        // The file is written past both windows, with one record more, as another program would do
        // it.
        const QByteArray theirs = Document(Sample()) + Line(Fields(u"8"_s, u"3"_s, u"ЕЖ"_s, u"8"_s, u"12"_s)) + "\r\n";
        WriteAll(P(u"s.diplom"_s), theirs);
        first.Document().Remove(0);
        // Choice 2 gives up the save: the other program's content stays and the document remains
        // modified.
        firstUi.ChoiceAnswers = {2};
        first.SaveFileButtonClick();
        QVERIFY(firstUi.Questions.last().startsWith(u"Файл «s.diplom» изменен другой программой после открытия."_s));
        QCOMPARE(ReadAll(P(u"s.diplom"_s)), theirs);
        QVERIFY(first.Document().Modified());
        // Choice 1 asks for another name. The document goes on under that name and the changed
        // file is again left alone.
        firstUi.ChoiceAnswers = {1};
        firstUi.SaveAnswers = {P(u"u.diplom"_s)};
        first.SaveFileButtonClick();
        QCOMPARE(Title(first), u"Ведарис - \"u\""_s);
        QCOMPARE(ReadAll(P(u"s.diplom"_s)), theirs);
    }

    void failedCommandShowsErrorAndStaysUsable()
    {
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"missing.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        // One message, not more, and it names the file, so the clerk can tell which one could not
        // be opened.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"missing.diplom"_s));
        QVERIFY(!w.Document().IsOpen());
        // A command that ends in an error has to give the controls and the grid back, or the
        // window could not be used further.
        QVERIFY(Enabled(w, "OpenFileButton"));
        QVERIFY(w.findChild<QTableView*>(u"TreeList1"_s)->isEnabled());
    }
};

// Makes main() with the application object that the widgets need, and runs the private slots. The
// moc file follows because the Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(TestUiMain)
#include "test_ui_main.moc"

using namespace Qt::StringLiterals;
