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
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(H(u"config"_qs)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(H(u"data"_qs)));
        SetProgramName();
        C = MakeClassifiers();
        QVERIFY(QDir().mkpath(H(u"Files"_qs)));
        C.FilesFolder = H(u"Files/"_qs);
    }

    void init() { UserSettings()->clear(); }

    // The first start copies the shipped folder; later starts keep the
    // user's changes and add only what is new in the shipped one.
    void shippedFilesAreCopiedToTheUser()
    {
        QTemporaryDir dir;
        const QString shipped = dir.filePath(u"share/vedaris/Files"_qs);
        QVERIFY(QDir().mkpath(shipped + u"/img"_qs));
        WriteAll(shipped + u"/MEKOlevels.xml"_qs, "shipped levels");
        WriteAll(shipped + u"/img/logo.png"_qs, "png");
        QFile(shipped + u"/MEKOlevels.xml"_qs).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        FilesFolderChoice choice;
        choice.BesideProgram = dir.filePath(u"bin/Files"_qs); // an installed program has none
        choice.Shipped = shipped;
        choice.UserData = dir.filePath(u"home/vedaris/Files"_qs);

        QCOMPARE(ChooseFilesFolder(choice), choice.UserData + u'/');
        QCOMPARE(ReadAll(choice.UserData + u"/MEKOlevels.xml"_qs), QByteArray("shipped levels"));
        QCOMPARE(ReadAll(choice.UserData + u"/img/logo.png"_qs), QByteArray("png"));
        QVERIFY(QFileInfo(choice.UserData + u"/MEKOlevels.xml"_qs).isWritable()); // the settings dialogs write it

        WriteAll(choice.UserData + u"/MEKOlevels.xml"_qs, "the user's levels");
        WriteAll(shipped + u"/MEKOtypes.xml"_qs, "new in this version");
        QCOMPARE(ChooseFilesFolder(choice), choice.UserData + u'/');
        QCOMPARE(ReadAll(choice.UserData + u"/MEKOlevels.xml"_qs), QByteArray("the user's levels"));
        QCOMPARE(ReadAll(choice.UserData + u"/MEKOtypes.xml"_qs), QByteArray("new in this version"));

        // The option, then the setting, then a writable folder beside the program win.
        QVERIFY(QDir().mkpath(choice.BesideProgram));
        QCOMPARE(ChooseFilesFolder(choice), choice.BesideProgram + u'/');
        choice.Setting = dir.filePath(u"set"_qs);
        QCOMPARE(ChooseFilesFolder(choice), choice.Setting + u'/');
        choice.Option = dir.filePath(u"opt"_qs);
        QCOMPARE(ChooseFilesFolder(choice), choice.Option + u'/');
    }

    void copyThatFailsIsOneMessage()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"Files"_qs)));
        WriteAll(dir.filePath(u"Files/MEKOlevels.xml"_qs), "levels");
        WriteAll(dir.filePath(u"blocked"_qs), "a file where the folder should be");
        FilesFolderChoice choice;
        choice.Shipped = dir.filePath(u"Files"_qs);
        choice.UserData = dir.filePath(u"blocked/Files"_qs);
        QVERIFY_THROWS_EXCEPTION(VedarisError, ChooseFilesFolder(choice));
    }

    void recentFilesKeepTheLastEight()
    {
        auto settings = UserSettings();
        for (int i = 0; i < 10; ++i)
            RememberRecentFile(*settings, H(QStringLiteral("d%1.diplom").arg(i)));
        RememberRecentFile(*settings, H(u"d5.diplom"_qs));
        const QStringList files = RecentFiles(*settings);
        QCOMPARE(files.size(), RecentFileLimit);
        QCOMPARE(files.first(), H(u"d5.diplom"_qs));
        QCOMPARE(files.count(H(u"d5.diplom"_qs)), 1);
        QCOMPARE(files[1], H(u"d9.diplom"_qs));
        QVERIFY(!files.contains(H(u"d1.diplom"_qs)));
        ForgetRecentFile(*settings, H(u"d9.diplom"_qs));
        QCOMPARE(RecentFiles(*settings).size(), RecentFileLimit - 1);
    }

    // Opened files go first in "Последние файлы"; a missing one is removed with a message.
    void recentFilesMenu()
    {
        WriteAll(H(u"a.diplom"_qs), Document({Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs))}));
        WriteAll(H(u"b.diplom"_qs), Document({Line(Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"2"_qs, u"12"_qs))}));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Home.path());
        auto* menu = w.findChild<QAction*>(u"RecentIt"_qs)->menu();
        emit menu->aboutToShow();
        QCOMPARE(ActionTexts(menu), QStringList{u"(список пуст)"_qs});

        w.OpenGivenFile(H(u"a.diplom"_qs));
        QCOMPARE(w.Document().CurrentFileName, H(u"a.diplom"_qs));
        QVERIFY(!w.findChild<QAction*>(u"RecentIt"_qs)->isEnabled()); // as "Открыть", while a document is open
        w.CloseItButtonClick();
        w.OpenGivenFile(H(u"b.diplom"_qs));
        w.CloseItButtonClick();
        emit menu->aboutToShow();
        QCOMPARE(ActionTexts(menu), (QStringList{u"&1 "_qs + QDir::toNativeSeparators(H(u"b.diplom"_qs)),
                                                 u"&2 "_qs + QDir::toNativeSeparators(H(u"a.diplom"_qs))}));

        QVERIFY(QFile::remove(H(u"b.diplom"_qs)));
        menu->actions().first()->trigger();
        QVERIFY(!w.Document().IsOpen());
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(u"не найден и убран из списка"_qs), qPrintable(ui.Messages[0]));
        QCOMPARE(RecentFiles(*UserSettings()), QStringList{H(u"a.diplom"_qs)});
        emit menu->aboutToShow();
        menu->actions().first()->trigger();
        QCOMPARE(w.Document().CurrentFileName, H(u"a.diplom"_qs));
    }

    // A file given while a changed document is open: the close question first,
    // and "Отмена" keeps the open one.
    void givenFileAsksTheCloseQuestion()
    {
        WriteAll(H(u"a.diplom"_qs), Document({Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs))}));
        WriteAll(H(u"b.diplom"_qs), Document({Line(Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"2"_qs, u"12"_qs))}));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Home.path());
        w.OpenGivenFile(H(u"a.diplom"_qs));
        w.Document().Modified = true;
        ui.CancelQuestions = 1;
        w.OpenGivenFile(H(u"b.diplom"_qs));
        QCOMPARE(ui.Questions, QStringList{u"Сохранить файл \"a\" перед закрытием?"_qs});
        QCOMPARE(w.Document().CurrentFileName, H(u"a.diplom"_qs));
        QVERIFY(w.Document().Modified);

        ui.YesNoAnswers = {false};
        w.OpenGivenFile(H(u"b.diplom"_qs));
        QCOMPARE(ui.Questions.size(), 2);
        QCOMPARE(w.Document().CurrentFileName, H(u"b.diplom"_qs));
        QCOMPARE(ReadAll(H(u"a.diplom"_qs)), Document({Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs))}));
    }

    // A second start hands its file to the running program, which says it took it.
    void secondStartHandsItsFileOver()
    {
        const QString socket = H(u"handover"_qs);
        bool taken = true;
        std::thread nobody([&] { taken = HandOverToRunning(H(u"x.diplom"_qs), socket); });
        nobody.join();
        QVERIFY(!taken);

        HandOverServer server;
        QVERIFY(server.Listen(socket));
        QSignalSpy given(&server, &HandOverServer::FileGiven);
        std::thread second([&] { taken = HandOverToRunning(H(u"дипломы/x.diplom"_qs), socket); });
        QTRY_COMPARE(given.size(), 1);
        second.join();
        QVERIFY(taken);
        QCOMPARE(given[0][0].toString(), H(u"дипломы/x.diplom"_qs));

        // A second running program does not take the socket of the first.
        HandOverServer other;
        QVERIFY(!other.Listen(socket));
    }
};

QTEST_MAIN(TestUiStartup)
#include "test_ui_startup.moc"
