#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "ui/ColumnOptionsUnit.h"
#include "ui/DiplomTableModel.h"
#include "ui/FormParts.h"
#include "ui/MainUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vedaris;
using namespace vedaris::ui;

class TestUiMain : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C;

    QString P(const QString& name) const { return Dir.filePath(name); }

    bool Enabled(TMainForm& w, const char* name)
    {
        if (auto* a = w.findChild<QAction*>(QString::fromLatin1(name)))
            return a->isEnabled();
        auto* b = w.findChild<QToolButton*>(QString::fromLatin1(name));
        if (!b)
            qFatal("no control %s", name);
        return b->isEnabled();
    }

    QString Panel(TMainForm& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name))->text(); }

    QList<QByteArray> Sample() const
    {
        return {Line(Fields(u"3"_qs, u"3"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs)),
                Line(Fields(u"1"_qs, u"10"_qs, u"МГ"_qs, u"2"_qs, u"12"_qs)),
                Line(Fields(u"2"_qs, u"3"_qs, u"ВГ"_qs, u"3"_qs, u"5"_qs, u"1999"_qs, u"2002"_qs, u"20.06.2002"_qs))};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        QVERIFY(QDir(Dir.path()).mkdir(u"Files"_qs));
        C = MakeClassifiers();
        C.FilesFolder = P(u"Files/"_qs);
    }

    void init()
    {
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void commandStates()
    {
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        const char* noFile[] = {"NewFileButton", "NewIt", "OpenFileButton", "OpenIt",
                                "ContactFilesButton", "ContactIt", "SchoolIt", "N3", "ExitIt", "CloseButton", "AboutIt", "N2"};
        const char* onlyOpen[] = {"SaveFileButton", "SaveIt", "CloseItButton", "CloseIt", "AddRecordButton", "AddIt"};
        const char* onlyRows[] = {"DeleteRecordButton", "DelIt", "EditButton", "EditIt", "FileStatisticButton", "StatIt",
                                  "SearchButton", "PreViewButton", "PrintButton", "Export_to_XML"};
        // Hidden menu items (import, preview, print) report themselves disabled whatever is set.
        for (const char* n : noFile)
            QVERIFY2(Enabled(w, n), n);
        for (const char* n : onlyOpen)
            QVERIFY2(!Enabled(w, n), n);
        for (const char* n : onlyRows)
            QVERIFY2(!Enabled(w, n), n);
        QCOMPARE(w.windowTitle(), u"Ведарис"_qs);
        QCOMPARE(w.findChild<QLineEdit*>(u"Edit1"_qs)->text(), u"Диплом"_qs);

        // New: an empty file; then Close makes no question and leaves 0 bytes.
        ui.TextAnswers = {u"Пустой"_qs};
        w.NewFileButtonClick();
        QCOMPARE(w.windowTitle(), u"Ведарис - \"Пустой\""_qs);
        QVERIFY(!Enabled(w, "NewFileButton") && !Enabled(w, "OpenIt"));
        for (const char* n : onlyOpen)
            QVERIFY2(Enabled(w, n), n);
        for (const char* n : onlyRows)
            QVERIFY2(!Enabled(w, n), n);
        w.CloseItButtonClick();
        QCOMPARE(ui.Questions.size(), 1); // only the name was asked
        QCOMPARE(QFileInfo(P(u"Пустой.diplom"_qs)).size(), 0);
        QVERIFY(Enabled(w, "NewFileButton"));

        // A file with rows enables everything.
        WriteAll(P(u"a.diplom"_qs), Document(Sample()));
        ui.FileAnswers = {{P(u"a.diplom"_qs)}};
        w.OpenFileButtonClick();
        for (const char* n : onlyRows)
            QVERIFY2(Enabled(w, n), n);
        QCOMPARE(Panel(w, "StatusPanel0"), u"Записей: 3"_qs);
        QCOMPARE(w.windowTitle(), u"Ведарис - \"a\""_qs);
    }

    void gridShowsRecordsSortedByRegNum()
    {
        WriteAll(P(u"a.diplom"_qs), Document(Sample()));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"a.diplom"_qs)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        DiplomTableModel* m = w.Model();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->CellText(0, 0), u"1"_qs);
        QCOMPARE(m->CellText(0, 2), u"Диплом магистра"_qs);
        QCOMPARE(m->CellText(2, 0), u"3"_qs);
        QCOMPARE(m->headerData(15, Qt::Horizontal, Qt::DisplayRole).toString(), u"Учебное заведение"_qs);
        QCOMPARE(m->headerData(0, Qt::Horizontal, ObjectNameRole).toString(), u"RegNo_TLColumn"_qs);
        QCOMPARE(m->headerData(15, Qt::Horizontal, ObjectNameRole).toString(), u"SchoolName_TLColumn"_qs);
        w.Grid()->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(m->CellText(0, 0), u"3"_qs);
        QCOMPARE(m->RecordAt(0), 0);
        w.Grid()->selectRow(1);
        QCOMPARE(Panel(w, "StatusPanel1"), u"Выбрана запись 2"_qs);
    }

    void openSaveCloseWithQuestion()
    {
        WriteAll(P(u"b.diplom"_qs), Document(Sample()));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"b.diplom"_qs)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.SaveFileButtonClick();
        QCOMPARE(ui.Messages.last(), u"Файл \""_qs + QDir::toNativeSeparators(P(u"b.diplom"_qs)) + u"\" сохранен"_qs);
        QVERIFY(QFile::exists(P(u"b.diplom.temp"_qs)));
        w.Document().DiplomList.append(Line(Fields(u"9"_qs, u"3"_qs, u"ГД"_qs, u"9"_qs, u"12"_qs)));
        w.Document().Modified = true;
        // "Отмена" (Esc, the close box): the document and its changes stay.
        ui.CancelQuestions = 2;
        w.CloseItButtonClick();
        QVERIFY(!w.close());
        QCOMPARE(ui.Questions.last(), u"Сохранить файл \"b\" перед закрытием?"_qs);
        QVERIFY(w.Document().IsOpen() && w.Document().Modified);
        QCOMPARE(w.Document().DiplomList.size(), 4);
        QCOMPARE(ReadAll(P(u"b.diplom"_qs)).count("\r\n"), 4);
        ui.YesNoAnswers = {true};
        w.CloseItButtonClick();
        QCOMPARE(ui.Questions.last(), u"Сохранить файл \"b\" перед закрытием?"_qs);
        QCOMPARE(ReadAll(P(u"b.diplom"_qs)).count("\r\n"), 5);
        QCOMPARE(w.windowTitle(), u"Ведарис"_qs);
        QCOMPARE(Panel(w, "StatusPanel0"), QString());
        QCOMPARE(w.Model()->rowCount(), 0);
    }

    void failedSaveKeepsWindowOpen()
    {
        WriteAll(P(u"c.xml"_qs), "<x/>");
        QVERIFY(QDir(Dir.path()).mkdir(u"c.diplom"_qs)); // the save target cannot be written
        ScriptedInteraction ui;
        auto* w = new TMainForm(C, AllColumnsVisible(), ui, Dir.path());
        w->show();
        w->Document().CreateLists();
        w->Document().CurrentFileName = P(u"c.xml"_qs);
        w->Document().DiplomList = Sample();
        w->Document().Modified = true;
        ui.YesNoAnswers = {true};
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(w->Document().IsOpen());
        QCOMPARE(w->Document().DiplomList.size(), 3);
        QVERIFY(!ui.Messages.isEmpty());
        QDir(Dir.path()).rmdir(u"c.diplom"_qs);
        ui.YesNoAnswers = {false};
        QVERIFY(w->close());
        delete w;
    }

    void columnDialogStoresChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("flags");
        QTest::newRow("select all") << u"SelectAllButton"_qs << QByteArray("1111111111111111");
        QTest::newRow("deselect") << u"DeselectButton"_qs << QByteArray("0000000000000000");
    }
    void columnDialogStoresChoice()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, flags);
        ScriptedInteraction ui;
        ColumnVisibility some = AllColumnsVisible();
        some[3] = false;
        TMainForm w(C, some, ui, Dir.path());
        w.ExecDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TColumnOptionsForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            if (form->findChild<QCheckBox*>(u"CheckBox4"_qs)->isChecked())
                return int(QDialog::Rejected); // must show the hidden column unticked
            form->findChild<QPushButton*>(button)->click();
            form->findChild<QPushButton*>(u"Button1"_qs)->click();
            return form->result();
        };
        w.ColumnViewOptionsClick();
        QCOMPARE(ReadAll(C.PathOf(u"Columns.xml"_qs)), W(u"[Видимость столбцов]\r\n"_qs) + flags + "\r\n");
        for (int i = 0; i < 16; ++i)
            QCOMPARE(w.Grid()->isColumnHidden(i), flags[i] == '0');
    }

    void columnDialogCloseBoxDiscards()
    {
        QFile::remove(C.PathOf(u"Columns.xml"_qs));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.ExecDialog = [&](QDialog& d) {
            d.findChild<QPushButton*>(u"DeselectButton"_qs)->click();
            d.reject();
            return d.result();
        };
        w.ColumnViewOptionsClick();
        QVERIFY(!QFile::exists(C.PathOf(u"Columns.xml"_qs)));
        QVERIFY(!w.Grid()->isColumnHidden(0));
    }

    void searchWrapsAndSkipsHiddenColumns()
    {
        QList<QByteArray> records;
        for (const QString& name : {u"Иванов"_qs, u"Петров"_qs, u"Иванова"_qs}) {
            QStringList f = Fields(QString::number(records.size() + 1), u"3"_qs, u"АБ"_qs, QString::number(records.size()), u"12"_qs);
            f[F] = name;
            f[I] = u"Олег"_qs;
            f[O] = u"Олегович"_qs;
            records.append(Line(f));
        }
        WriteAll(P(u"s.diplom"_qs), Document(records));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"s.diplom"_qs)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        auto* edit = w.findChild<QLineEdit*>(u"Edit1"_qs);
        const auto selected = [&] { return w.Grid()->selectionModel()->currentIndex().row(); };
        edit->setText(u"иван"_qs);
        w.SearchButtonClick();
        QCOMPARE(selected(), 0);
        w.SearchButtonClick();
        QCOMPARE(selected(), 2);
        QCOMPARE(Panel(w, "StatusPanel1"), u"Выбрана запись 3"_qs);
        w.SearchButtonClick(); // wraps around to the first
        QCOMPARE(selected(), 0);
        QCOMPARE(w.SearchStartRow, 1);

        edit->setText(u"петров"_qs);
        w.SearchButtonClick();
        QCOMPARE(selected(), 1);
        w.SearchButtonClick(); // the only match is found again
        QCOMPARE(selected(), 1);

        w.Grid()->setColumnHidden(3, true);
        w.SearchButtonClick();
        QCOMPARE(selected(), 1); // nothing found: the selection stays
        QCOMPARE(w.SearchStartRow, 0);
    }

    void exportAndStatisticsCommands()
    {
        WriteAll(P(u"e.diplom"_qs), Document(Sample()));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"e.diplom"_qs)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.Export_to_XMLClick();
        QCOMPARE(ui.Messages.last(), u"Сформирован файл \""_qs + QDir::toNativeSeparators(P(u"Export_e.xml"_qs)) + u'"');
        QVERIFY(ReadAll(P(u"Export_e.xml"_qs)).startsWith("<?xml"));
        w.FileStatisticButtonClick();
        QCOMPARE(ui.Opened.last(), P(u"_e.diplom.txt"_qs));
        QVERIFY(ui.WaitTexts.contains(u"Сбор информации о документах"_qs));
        QVERIFY(!ui.WaitShown);
        QVERIFY(Enabled(w, "SaveFileButton"));
    }

    void mergeLeavesTheOpenDocumentAlone()
    {
        WriteAll(P(u"m.diplom"_qs), Document(Sample()));
        WriteAll(P(u"x.diplom"_qs), Document({Line(Fields(u"7"_qs, u"3"_qs, u"ЖЗ"_qs, u"77777"_qs, u"12"_qs))}));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"m.diplom"_qs)}, {P(u"m.diplom"_qs), P(u"x.diplom"_qs)}};
        ui.TextAnswers = {u"Итог"_qs};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.Document().DiplomList.removeLast();
        w.Document().Modified = true;
        const QList<QByteArray> before = w.Document().DiplomList;
        w.ContactFilesButtonClick();
        QCOMPARE(ReadAll(P(u"Итог.diplom"_qs)).count("\r\n"), 4);
        QCOMPARE(ui.Messages.last(), u"Файлы объединены: в файл \""_qs + QDir::toNativeSeparators(P(u"Итог.diplom"_qs))
                                         + u"\" записано записей: 4."_qs);
        QCOMPARE(w.Document().DiplomList, before);
        QVERIFY(w.Document().Modified);
        QCOMPARE(w.Document().CurrentFileName, P(u"m.diplom"_qs));
        QCOMPARE(w.windowTitle(), u"Ведарис - \"m\""_qs);
    }

    void failedCommandShowsErrorAndStaysUsable()
    {
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"missing.diplom"_qs)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"missing.diplom"_qs));
        QVERIFY(!w.Document().IsOpen());
        QVERIFY(Enabled(w, "OpenFileButton"));
        QVERIFY(w.findChild<QTableView*>(u"TreeList1"_qs)->isEnabled());
    }
};

QTEST_MAIN(TestUiMain)
#include "test_ui_main.moc"
