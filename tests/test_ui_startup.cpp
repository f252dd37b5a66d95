// Start-up: where the reference folder comes from, the recent files, and a
// document handed over by a second start of the program.
#include "Fixtures.h"
#include "EditorFixtures.h"
#include "ScriptedInteraction.h"

#include "base/ProgramData.h"
#include "base/VedarisError.h"
#include "ui/EditDiplomUnit.h"
#include "ui/HandOver.h"
#include "ui/MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QLocalServer>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace vedaris;
using namespace vedaris::ui;

class TestUiStartup : public QObject {
    Q_OBJECT

    QTemporaryDir Home;
    Classifiers C;
    QString H(const QString& name) const { return Home.filePath(name); }

    // A second start handing `path` over, in a thread of its own while this one answers.
    static HandOverOutcome Hand(const QByteArray& path, const QString& socket, int replyWaitMs = HandOverReplyWaitMs)
    {
        HandOverOutcome outcome;
        std::atomic<bool> done = false;
        std::thread second([&] {
            outcome = HandOverToRunning(path, socket, replyWaitMs);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        second.join();
        return outcome;
    }

    static void Type(TEditDiplomForm& e) { FillValidRecord(e); }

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

    // The program hands over from its first moment: a second start while the
    // About box still holds the first is taken (the file waits for the window),
    // and a file of a kind the program does not open is refused, not lost.
    void secondStartDuringTheAboutBoxIsTaken()
    {
        const QString runtime = H(u"runtime"_s);
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        WriteAll(H(u"a.diplom"_s), Document({}));
        WriteAll(H(u"b.diplom"_s), Document({}));
        WriteAll(H(u"b.txt"_s), "text");
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(VEDARIS_GUI), {u"--files"_s, QStringLiteral(VEDARIS_SOURCE_DIR "/Files"), H(u"a.diplom"_s)});
        QVERIFY(first.waitForStarted());
        const QString socket = runtime + u"/vedaris-documents"_s;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
        const HandOverOutcome taken = Hand(QFile::encodeName(H(u"b.diplom"_s)), socket);
        const HandOverOutcome refused = Hand(QFile::encodeName(H(u"b.txt"_s)), socket);
        first.kill();
        first.waitForFinished();
        QCOMPARE(taken.Result, HandOverResult::Taken);
        QCOMPARE(refused.Result, HandOverResult::Refused);
        QVERIFY2(refused.Reason.contains(u"не принят"_s), qPrintable(refused.Reason));
    }

    // A second start whose file the running program decides on: it is told
    // only once the file is in line, and why not otherwise.
    void secondStartIsToldTheDecision()
    {
        const QString socket = H(u"handover"_s);
        QCOMPARE(Hand(QFile::encodeName(H(u"x.diplom"_s)), socket).Result, HandOverResult::NoProgram);

        const QByteArray home = QFile::encodeName(Home.path());
        // Beside each given name the one it would become trimmed, cut or read as text.
        for (const char* name : {"/b.diplom", "/b.diplom ", "/x.diplom", "/x.diplom\n.diplom", "/\xef\xbf\xbdt.diplom"})
            WriteAll(QFile::decodeName(home + name), "file");
        QVERIFY(QDir().mkpath(H(u"папка.diplom"_s)));
        const QByteArray notText = home + "/\xe9t.diplom";
        const int made = ::creat(notText.constData(), 0600);
        QVERIFY(made >= 0);
        ::close(made);

        HandOverServer server;
        QVERIFY(server.Listen(socket));
        QStringList taken;
        QString refusal;
        server.Take = [&](const QString& path) {
            taken.append(path);
            return refusal;
        };
        struct Case {
            QByteArray Path;
            HandOverResult Result;
            QString Reason; // a part of it
        };
        const QList<Case> cases = {
            {home + "/b.diplom ", HandOverResult::Taken, {}},
            {home + "/x.diplom\n.diplom", HandOverResult::Taken, {}},
            {(Home.path() + u"/Дипломы 2024/в а.diplom"_s).toUtf8(), HandOverResult::Refused, u"не найден"_s},
            {home + "/папка.diplom"_ba, HandOverResult::Refused, u"это папка"_s},
            {notText, HandOverResult::Refused, u"не читаются как текст UTF-8"_s},
        };
        for (const Case& c : cases) {
            const HandOverOutcome outcome = Hand(c.Path, socket);
            QCOMPARE(outcome.Result, c.Result);
            QVERIFY2(outcome.Reason.contains(c.Reason), qPrintable(outcome.Reason));
        }
        // Exactly the files named, nothing trimmed or cut at the line break.
        QCOMPARE(taken, (QStringList{H(u"b.diplom "_s), H(u"x.diplom\n.diplom"_s)}));

        refusal = u"Программа Ведарис закрывается."_s;
        const HandOverOutcome closing = Hand(home + "/b.diplom", socket);
        QCOMPARE(closing.Result, HandOverResult::Refused);
        QCOMPARE(closing.Reason, refusal);

        // A second running program does not take the socket of the first.
        HandOverServer other;
        QVERIFY(!other.Listen(socket));
        ::unlink(notText.constData()); // QDir cannot name it to remove it
    }

    // A program that listens and never answers has not taken the file.
    void silenceIsNoTaking()
    {
        const QString socket = H(u"silent"_s);
        QLocalServer silent;
        QVERIFY(silent.listen(socket));
        const HandOverOutcome outcome = Hand(QFile::encodeName(H(u"b.diplom"_s)), socket, 300);
        QCOMPARE(outcome.Result, HandOverResult::Refused);
        QVERIFY2(outcome.Reason.contains(u"не ответила"_s), qPrintable(outcome.Reason));
    }

    // The record editor open on a, b handed over meanwhile: the record goes
    // to a, and b opens after the editor closes, with the close question.
    void handOverWaitsForTheEditor_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("add") << true;
        QTest::newRow("edit") << false;
    }

    void handOverWaitsForTheEditor()
    {
        QFETCH(bool, add);
        const QString a = H(u"editor-a.diplom"_s);
        const QString b = H(u"editor-b.diplom"_s);
        WriteAll(a, Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
        const QByteArray bBytes = Document({Line(Fields(u"2"_s, u"3"_s, u"ВГ"_s, u"2"_s, u"12"_s))});
        WriteAll(b, bBytes);
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Home.path());
        w.show();
        HandOverServer server;
        QVERIFY(server.Listen(H(u"editor-socket"_s)));
        server.Take = [&w](const QString& path) { return w.TakeGivenFile(path); };
        w.OpenGivenFile(a);
        QCOMPARE(w.Document().CurrentFileName(), a);

        int shown = 0;
        w.ExecDialog = [&](QDialog& d) {
            if (++shown > 1)
                return int(QDialog::Rejected); // the next record of the add is not typed
            // Modal as the real one, without its loop.
            d.setWindowModality(Qt::ApplicationModal);
            d.show();
            [&] {
                QCOMPARE(QApplication::activeModalWidget(), &d);
                QCOMPARE(Hand(QFile::encodeName(b), H(u"editor-socket"_s)).Result, HandOverResult::Taken);
                QTest::qWait(300); // the queue is looked at meanwhile
                QCOMPARE(w.Document().CurrentFileName(), a);
            }();
            TEditDiplomForm& e = *w.Editor();
            if (add)
                Type(e);
            else
                Controls(e).DNum_Edit->setText(u"77777"_s);
            e.AddDiplomButtonClick();
            d.hide();
            return d.result();
        };
        ui.YesNoAnswers = {true}; // save a before closing it
        if (add)
            w.AddRecordButtonClick();
        else
            w.EditButtonClick();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join(u"|")));
        QCOMPARE(w.Document().CurrentFileName(), a); // not inside the command
        QTRY_COMPARE(w.Document().CurrentFileName(), b);
        QCOMPARE(ui.Questions, QStringList{u"Сохранить файл \"editor-a\" перед закрытием?"_s});
        const QByteArray saved = ReadAll(a);
        if (add) {
            QCOMPARE(saved.count("\r\n"), 3);
            QVERIFY(saved.contains(W(u"Петрова"_s)));
        } else {
            QCOMPARE(saved.count("\r\n"), 2);
            QVERIFY2(saved.contains(W(u"\x0F" "77777\x0F"_s)), saved.constData());
        }
        QCOMPARE(ReadAll(b), bBytes);
        QCOMPARE(w.Document().DiplomList().size(), 1);
    }

    // Files handed over during a long command (an open from the file dialog)
    // wait for it, then open in the order they came.
    void handOversWaitForALongCommandInOrder()
    {
        for (const QString& name : {u"long-a"_s, u"long-b"_s, u"long-c"_s})
            WriteAll(H(name + u".diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
        ScriptedInteraction ui;
        TMainForm w(C, AllColumnsVisible(), ui, Home.path());
        QStringList answers;
        QStringList seen; // the open file at each step, once per run of steps
        ui.OnProgress = [&] {
            if (answers.isEmpty())
                for (const QString& name : {u"long-b"_s, u"long-c"_s})
                    answers.append(w.TakeGivenFile(H(name + u".diplom"_s)));
            QCoreApplication::processEvents(); // as the wait window lets the window system run
            if (seen.isEmpty() || seen.last() != w.Document().CurrentFileName())
                seen.append(w.Document().CurrentFileName());
        };
        ui.FileAnswers = {{H(u"long-a.diplom"_s)}};
        w.OpenFileButtonClick();
        QCOMPARE(answers, (QStringList{QString(), QString()}));
        // A kind of file the program does not open is not taken (the name keeps its blank).
        QVERIFY(w.TakeGivenFile(H(u"long-c.diplom "_s)).contains(u"не принят"_s));
        QTRY_COMPARE(w.Document().CurrentFileName(), H(u"long-c.diplom"_s));
        QCOMPARE(seen, (QStringList{H(u"long-a.diplom"_s), H(u"long-b.diplom"_s), H(u"long-c.diplom"_s)}));
        QCOMPARE(w.Document().DiplomList().size(), 1);
        QCOMPARE(RecentFiles(*UserSettings()).mid(0, 3),
                 (QStringList{H(u"long-c.diplom"_s), H(u"long-b.diplom"_s), H(u"long-a.diplom"_s)}));
    }

    // A file handed over while the window closes is refused with the reason;
    // one that waited before the closing opens instead of being lost.
    void closingWindowLosesNoFile()
    {
        WriteAll(H(u"close-a.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
        WriteAll(H(u"close-b.diplom"_s), Document({Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"2"_s, u"12"_s))}));
        struct Asking : ScriptedInteraction {
            std::function<void()> OnQuestion;
            Answer AskYesNoCancel(const QString& text) override
            {
                if (OnQuestion)
                    OnQuestion();
                return ScriptedInteraction::AskYesNoCancel(text);
            }
        } ui;
        auto* w = new TMainForm(C, AllColumnsVisible(), ui, Home.path());
        w->show();
        w->OpenGivenFile(H(u"close-a.diplom"_s));
        w->Document().SetModified(true);
        QString reason;
        ui.OnQuestion = [&] { reason = w->TakeGivenFile(H(u"close-b.diplom"_s)); };
        ui.CancelQuestions = 1;
        QVERIFY(!w->close());
        QVERIFY2(reason.contains(u"закрывается"_s) && reason.contains(H(u"close-b.diplom"_s)), qPrintable(reason));
        QTest::qWait(150);
        QCOMPARE(w->Document().CurrentFileName(), H(u"close-a.diplom"_s));

        // Waiting behind a dialog when the window is asked to close.
        ui.OnQuestion = nullptr;
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QCOMPARE(w->TakeGivenFile(H(u"close-b.diplom"_s)), QString());
        QVERIFY(!w->close());
        dialog.hide();
        ui.YesNoAnswers = {false};
        QTRY_COMPARE(w->Document().CurrentFileName(), H(u"close-b.diplom"_s));
        QVERIFY(w->close());
        delete w;
    }
};

QTEST_MAIN(TestUiStartup)
#include "test_ui_startup.moc"

using namespace Qt::StringLiterals;
