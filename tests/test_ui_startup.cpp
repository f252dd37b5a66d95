// Start-up: where the reference folder comes from, the recent files, and a
// document handed over by a second start of the program.
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "base/ProgramData.h"
#include "base/VedarisError.h"
#include "ui/HandOver.h"
#include "ui/MainUnit.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace vedaris;
using namespace vedaris::ui;

class TestUiStartup : public QObject {
    Q_OBJECT

    QTemporaryDir Home;
    Classifiers C;
    QString H(const QString& name) const { return Home.filePath(name); }

    QStringList ActionTexts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts.append(a->text());
        return texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Home.isValid());
        // The user's folders of this test, never the machine's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(H(u"config"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(H(u"data"_s)));
        SetProgramName();
        C = MakeClassifiers();
        QVERIFY(QDir().mkpath(H(u"Files"_s)));
        C.FilesFolder = H(u"Files/"_s);
    }

    void init() { UserSettings()->clear(); }

    // The first start copies the shipped folder; later starts keep the
    // user's changes and add only what is new in the shipped one.
    void shippedFilesAreCopiedToTheUser()
    {
        QTemporaryDir dir;
        const QString shipped = dir.filePath(u"share/vedaris/Files"_s);
        QVERIFY(QDir().mkpath(shipped + u"/img"_s));
        WriteAll(shipped + u"/MEKOlevels.xml"_s, "shipped levels");
        WriteAll(shipped + u"/img/logo.png"_s, "png");
        QFile(shipped + u"/MEKOlevels.xml"_s).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        FilesFolderChoice choice;
        choice.BesideProgram = dir.filePath(u"bin/Files"_s); // an installed program has none
        choice.Shipped = shipped;
        choice.UserData = dir.filePath(u"home/vedaris/Files"_s);

        QCOMPARE(ChooseFilesFolder(choice), choice.UserData + u'/');
        QCOMPARE(ReadAll(choice.UserData + u"/MEKOlevels.xml"_s), QByteArray("shipped levels"));
        QCOMPARE(ReadAll(choice.UserData + u"/img/logo.png"_s), QByteArray("png"));
        QVERIFY(QFileInfo(choice.UserData + u"/MEKOlevels.xml"_s).isWritable()); // the settings dialogs write it

        WriteAll(choice.UserData + u"/MEKOlevels.xml"_s, "the user's levels");
        WriteAll(shipped + u"/MEKOtypes.xml"_s, "new in this version");
        QCOMPARE(ChooseFilesFolder(choice), choice.UserData + u'/');
        QCOMPARE(ReadAll(choice.UserData + u"/MEKOlevels.xml"_s), QByteArray("the user's levels"));
        QCOMPARE(ReadAll(choice.UserData + u"/MEKOtypes.xml"_s), QByteArray("new in this version"));

        // The option, then the setting, then a writable folder beside the program win.
        QVERIFY(QDir().mkpath(choice.BesideProgram));
        QCOMPARE(ChooseFilesFolder(choice), choice.BesideProgram + u'/');
        choice.Setting = dir.filePath(u"set"_s);
        QCOMPARE(ChooseFilesFolder(choice), choice.Setting + u'/');
        choice.Option = dir.filePath(u"opt"_s);
        QCOMPARE(ChooseFilesFolder(choice), choice.Option + u'/');
    }

    void copyThatFailsIsOneMessage()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"Files"_s)));
        WriteAll(dir.filePath(u"Files/MEKOlevels.xml"_s), "levels");
        WriteAll(dir.filePath(u"blocked"_s), "a file where the folder should be");
        FilesFolderChoice choice;
        choice.Shipped = dir.filePath(u"Files"_s);
        choice.UserData = dir.filePath(u"blocked/Files"_s);
        QVERIFY_THROWS_EXCEPTION(VedarisError, ChooseFilesFolder(choice));
    }

    void recentFilesKeepTheLastEight()
    {
        auto settings = UserSettings();
        for (int i = 0; i < 10; ++i)
            RememberRecentFile(*settings, H(u"d%1.diplom"_s.arg(i)));
        RememberRecentFile(*settings, H(u"d5.diplom"_s));
        const QStringList files = RecentFiles(*settings);
        QCOMPARE(files.size(), RecentFileLimit);
        QCOMPARE(files.first(), H(u"d5.diplom"_s));
        QCOMPARE(files.count(H(u"d5.diplom"_s)), 1);
        QCOMPARE(files[1], H(u"d9.diplom"_s));
        QVERIFY(!files.contains(H(u"d1.diplom"_s)));
        ForgetRecentFile(*settings, H(u"d9.diplom"_s));
        QCOMPARE(RecentFiles(*settings).size(), RecentFileLimit - 1);
    }

    // Opened files go first in "Последние файлы"; a missing one is removed with a message.
    void recentFilesMenu()
    {
        WriteAll(H(u"a.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
        WriteAll(H(u"b.diplom"_s), Document({Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"2"_s, u"12"_s))}));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Home.path());
        auto* menu = w.findChild<QAction*>(u"RecentIt"_s)->menu();
        emit menu->aboutToShow();
        QCOMPARE(ActionTexts(menu), QStringList{u"(список пуст)"_s});

        w.OpenGivenFile(H(u"a.diplom"_s));
        QCOMPARE(w.Document().CurrentFileName(), H(u"a.diplom"_s));
        QVERIFY(!w.findChild<QAction*>(u"RecentIt"_s)->isEnabled()); // as "Открыть", while a document is open
        w.CloseItButtonClick();
        w.OpenGivenFile(H(u"b.diplom"_s));
        w.CloseItButtonClick();
        emit menu->aboutToShow();
        QCOMPARE(ActionTexts(menu), (QStringList{u"&1 "_s + QDir::toNativeSeparators(H(u"b.diplom"_s)),
                                                 u"&2 "_s + QDir::toNativeSeparators(H(u"a.diplom"_s))}));

        QVERIFY(QFile::remove(H(u"b.diplom"_s)));
        menu->actions().first()->trigger();
        QVERIFY(!w.Document().IsOpen());
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(u"не найден и убран из списка"_s), qPrintable(ui.Messages[0]));
        QCOMPARE(RecentFiles(*UserSettings()), QStringList{H(u"a.diplom"_s)});
        emit menu->aboutToShow();
        menu->actions().first()->trigger();
        QCOMPARE(w.Document().CurrentFileName(), H(u"a.diplom"_s));
    }

    // A file given while a changed document is open: the close question first,
    // and "Отмена" keeps the open one.
    void givenFileAsksTheCloseQuestion()
    {
        WriteAll(H(u"a.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
        WriteAll(H(u"b.diplom"_s), Document({Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"2"_s, u"12"_s))}));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Home.path());
        w.OpenGivenFile(H(u"a.diplom"_s));
        w.Document().SetModified(true);
        ui.CancelQuestions = 1;
        w.OpenGivenFile(H(u"b.diplom"_s));
        QCOMPARE(ui.Questions, QStringList{u"Сохранить файл \"a\" перед закрытием?"_s});
        QCOMPARE(w.Document().CurrentFileName(), H(u"a.diplom"_s));
        QVERIFY(w.Document().Modified());

        ui.YesNoAnswers = {false};
        w.OpenGivenFile(H(u"b.diplom"_s));
        QCOMPARE(ui.Questions.size(), 2);
        QCOMPARE(w.Document().CurrentFileName(), H(u"b.diplom"_s));
        QCOMPARE(ReadAll(H(u"a.diplom"_s)), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
    }

    // A second start hands its file to the running program, which says it took it.
    void secondStartHandsItsFileOver()
    {
        const QString socket = H(u"handover"_s);
        bool taken = true;
        std::thread nobody([&] { taken = HandOverToRunning(H(u"x.diplom"_s), socket); });
        nobody.join();
        QVERIFY(!taken);

        HandOverServer server;
        QVERIFY(server.Listen(socket));
        QSignalSpy given(&server, &HandOverServer::FileGiven);
        std::thread second([&] { taken = HandOverToRunning(H(u"дипломы/x.diplom"_s), socket); });
        QTRY_COMPARE(given.size(), 1);
        second.join();
        QVERIFY(taken);
        QCOMPARE(given[0][0].toString(), H(u"дипломы/x.diplom"_s));

        // A second running program does not take the socket of the first.
        HandOverServer other;
        QVERIFY(!other.Listen(socket));
    }
};

QTEST_MAIN(TestUiStartup)
#include "test_ui_startup.moc"

using namespace Qt::StringLiterals;
