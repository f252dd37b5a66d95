// Two programs on one document file, and a file changed behind the program's back.
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "core/DocumentFile.h"
#include "core/DocumentLock.h"
#include "core/GridFill.h"
#include "exchange/DocumentFormats.h"
#include "exchange/Merge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vedaris;

class TestDocumentLock : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C = MakeClassifiers();

    QString P(const QString& name) const { return Dir.filePath(name); }

    static QList<QByteArray> Sample()
    {
        return {Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s)), Line(Fields(u"2"_s, u"0"_s, u"АБ"_s, u"2"_s, u"12"_s))};
    }

    // A program's document: it holds the lock of its file while open.
    static std::unique_ptr<OpenDocument> Program()
    {
        auto doc = std::make_unique<OpenDocument>();
        doc->SetLocking(true);
        return doc;
    }

    // What the second program is told of the lock file at `lock`.
    static QString HeldBy(const QString& document, const QString& lock)
    {
        const QFileInfo info(lock);
        return u"Документ «%1» открыт пользователем %2 на компьютере %3 с %4"_s.arg(
            document, info.owner(), QSysInfo::machineHostName(), info.lastModified().toString(u"dd.MM.yyyy HH:mm"_s));
    }

    static void SetTime(const QString& path, const QDateTime& time)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

private slots:
    void init()
    {
        QVERIFY(FreshFolder(Dir));
        for (const QString& f : QDir(Dir.path()).entryList({u".*.lock"_s}, QDir::Files | QDir::Hidden))
            QFile::remove(Dir.filePath(f));
    }

    // The first program holds the file; the second is told who and since when,
    // and either leaves it closed or opens it read-only, which Save refuses and
    // "Сохранить как" writes under a name of its own. Closing lets the lock go.
    void secondProgramOpensReadOnly()
    {
        const QByteArray original = Document(Sample());
        WriteAll(P(u"f.diplom"_s), original);
        const QString lock = P(u".f.diplom.lock"_s);
        ScriptedInteraction firstUi;
        auto first = Program();
        QVERIFY(OpenDocumentFile(*first, C, firstUi, P(u"f.diplom"_s)));
        QVERIFY(first->HoldsLock() && QFile::exists(lock));
        QVERIFY(firstUi.Questions.isEmpty());

        const QString question = HeldBy(u"f.diplom"_s, lock) + u". Открыть его только для чтения?"_s;
        ScriptedInteraction ui;
        auto second = Program();
        ui.YesNoAnswers = {false};
        QVERIFY(!OpenDocumentFile(*second, C, ui, P(u"f.diplom"_s)));
        QCOMPARE(ui.Questions, QStringList{question});
        QVERIFY(!second->IsOpen());
        QVERIFY(ui.WaitTexts.isEmpty()); // nothing was read

        ui.YesNoAnswers = {true};
        QVERIFY(OpenDocumentFile(*second, C, ui, P(u"f.diplom"_s)));
        QVERIFY(second->ReadOnly() && !second->HoldsLock());
        QCOMPARE(second->DiplomList().size(), 2);
        QCOMPARE(WindowCaption(*second), u"Ведарис - \"f\" (только чтение)"_s);

        second->Append(Line(Fields(u"3"_s, u"0"_s, u"АБ"_s, u"3"_s, u"12"_s)));
        QVERIFY(!SaveDocument(*second, C, ui));
        QVERIFY(ui.Messages.last().contains(u"только для чтения"_s));
        QVERIFY(ui.Messages.last().contains(u"«Сохранить как...»"_s));
        // Close with "Да": the save is refused, so the changes stay open.
        ui.YesNoAnswers = {true};
        QVERIFY(!CloseDocument(*second, C, ui));
        QVERIFY(second->IsOpen() && second->Modified());
        QCOMPARE(ReadAll(P(u"f.diplom"_s)), original);
        QVERIFY(!QFile::exists(P(u"f.diplom.temp"_s)));

        // Save as onto the held file is refused naming the holder; another name is written and locked.
        QVERIFY(QFile::link(u"f.diplom"_s, P(u"link.diplom"_s)));
        ui.SaveAnswers = {P(u"f.diplom"_s), P(u"link.diplom"_s), P(u"g"_s)};
        QVERIFY(!SaveDocumentAs(*second, C, ui));
        QCOMPARE(ui.Questions.last(), u"Сохранить как|"_s + P(u"f (копия).diplom"_s));
        QCOMPARE(ui.Messages.last(),
                 HeldBy(u"f.diplom"_s, lock) + u": сохранить документ под этим именем нельзя. Выберите другое имя."_s);
        // A symbolic link to the held file leads to the same document.
        QVERIFY(!SaveDocumentAs(*second, C, ui));
        QCOMPARE(ui.Messages.last(),
                 HeldBy(u"f.diplom"_s, lock) + u": сохранить документ под этим именем нельзя. Выберите другое имя."_s);
        QVERIFY(!QFile::exists(P(u".link.diplom.lock"_s)));
        QVERIFY(SaveDocumentAs(*second, C, ui));
        QCOMPARE(second->CurrentFileName(), P(u"g.diplom"_s));
        QVERIFY(!second->ReadOnly() && second->HoldsLock() && !second->Modified());
        QVERIFY(QFile::exists(P(u".g.diplom.lock"_s)));
        QCOMPARE(WindowCaption(*second), u"Ведарис - \"g\""_s);
        QCOMPARE(ReadAll(P(u"g.diplom"_s)).count("\r\n"), 4);
        QCOMPARE(ReadAll(P(u"f.diplom"_s)), original);

        QVERIFY(CloseDocument(*first, C, firstUi));
        QVERIFY(!QFile::exists(lock));
        ScriptedInteraction thirdUi;
        auto third = Program();
        QVERIFY(OpenDocumentFile(*third, C, thirdUi, P(u"f.diplom"_s)));
        QVERIFY(thirdUi.Questions.isEmpty() && !third->ReadOnly() && third->HoldsLock());
        third.reset();
        second.reset();
        QVERIFY(!QFile::exists(lock) && !QFile::exists(P(u".g.diplom.lock"_s)));
    }

    // "Сохранить как" onto a symbolic link to its own file is a save of that
    // file: not refused as held by another program, the document's lock kept.
    void saveAsThroughALinkToItsOwnFile()
    {
        WriteAll(P(u"f.diplom"_s), Document(Sample()));
        QVERIFY(QFile::link(u"f.diplom"_s, P(u"self.diplom"_s)));
        ScriptedInteraction ui;
        auto doc = Program();
        QVERIFY(OpenDocumentFile(*doc, C, ui, P(u"f.diplom"_s)));
        doc->Append(Line(Fields(u"3"_s, u"0"_s, u"АБ"_s, u"3"_s, u"12"_s)));
        ui.SaveAnswers = {P(u"self.diplom"_s)};
        QVERIFY(SaveDocumentAs(*doc, C, ui));
        QCOMPARE(ReadAll(P(u"f.diplom"_s)).count("\r\n"), 4);
        QVERIFY(doc->HoldsLock() && QFile::exists(P(u".f.diplom.lock"_s)));
        QVERIFY(QFileInfo(P(u"self.diplom"_s)).isSymLink());
    }

    // New makes no file whose name another program's document saves to; an
    // exchange file locks the ".diplom" it is saved as.
    void newAndExchangeLockTheFileTheySaveTo()
    {
        WriteAll(P(u"x.xml"_s), "<?xml version=\"1.0\" encoding=\"windows-1251\"?><diploms></diploms>");
        ScriptedInteraction firstUi;
        auto first = Program();
        QVERIFY(OpenDocumentFile(*first, C, firstUi, P(u"x.xml"_s)));
        QVERIFY(QFile::exists(P(u".x.diplom.lock"_s)));
        ScriptedInteraction ui;
        ui.TextAnswers = {u"x"_s};
        auto second = Program();
        QVERIFY(!NewDocument(*second, C, ui, Dir.path()));
        QVERIFY(ui.Messages.last().endsWith(u": файл с таким именем создать нельзя."_s));
        QVERIFY(!QFile::exists(P(u"x.diplom"_s)) && !second->IsOpen());
        ui.TextAnswers = {u"y"_s};
        QVERIFY(NewDocument(*second, C, ui, Dir.path()));
        QVERIFY(second->HoldsLock() && QFile::exists(P(u".y.diplom.lock"_s)));
    }

    // A lock whose program is gone is taken over without a word; one held by a
    // live program is never stale, however old, nor one of another computer.
    void staleLockIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a lock this test holds
        QTest::addColumn<int>("hoursOld");
        QTest::addColumn<bool>("takenOver");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("program gone") << QByteArray("2147480000\nvedaris\n" + host + "\n") << 0 << true;
        QTest::newRow("names nobody, not new") << QByteArray("") << 1 << true;
        QTest::newRow("live program, held for hours") << QByteArray() << 5 << false;
        QTest::newRow("another computer") << QByteArray("4242\nvedaris\nother-pc\n") << 5 << false;
    }

    void staleLockIsTakenOver()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, hoursOld);
        QFETCH(bool, takenOver);
        WriteAll(P(u"s.diplom"_s), Document(Sample()));
        const QString lock = P(u".s.diplom.lock"_s);
        QLockFile held(lock);
        if (content.isNull()) {
            QVERIFY(held.tryLock(0));
        } else {
            WriteAll(lock, content);
        }
        SetTime(lock, QDateTime::currentDateTime().addSecs(-3600 * hoursOld));
        ScriptedInteraction ui;
        ui.YesNoAnswers = {true};
        auto doc = Program();
        QVERIFY(OpenDocumentFile(*doc, C, ui, P(u"s.diplom"_s)));
        QCOMPARE(doc->HoldsLock(), takenOver);
        QCOMPARE(doc->ReadOnly(), !takenOver);
        QCOMPARE(ui.Questions.size(), takenOver ? 0 : 1);
        if (takenOver)
            QCOMPARE(ReadAll(lock).split('\n').first(), QByteArray::number(QCoreApplication::applicationPid()));
        else if (content.contains("other-pc"))
            QVERIFY(ui.Questions.first().contains(u" на компьютере other-pc с "_s));
        if (!content.isNull() && !takenOver) {
            doc.reset();
            QCOMPARE(ReadAll(lock), content); // the other computer's lock is left alone
        }
    }

    // What was read is size, time and the bytes: any of them changed by
    // another program makes the save ask, and the answer is kept to.
    void fileChangedBehindTheProgram_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer"); // 0 overwrite, 1 save as, 2 cancel
        QTest::newRow("unchanged") << u"none"_s << -1;
        QTest::newRow("same size, time put back, cancel") << u"bytes"_s << 2;
        QTest::newRow("same size, overwrite") << u"bytes now"_s << 0;
        QTest::newRow("longer, save as") << u"longer"_s << 1;
        QTest::newRow("removed, overwrite") << u"removed"_s << 0;
    }

    void fileChangedBehindTheProgram()
    {
        QFETCH(QString, change);
        QFETCH(int, answer);
        const QByteArray original = Document(Sample());
        WriteAll(P(u"c.diplom"_s), original);
        const QDateTime written = QFileInfo(P(u"c.diplom"_s)).lastModified();
        ScriptedInteraction ui;
        auto doc = Program();
        QVERIFY(OpenDocumentFile(*doc, C, ui, P(u"c.diplom"_s)));
        doc->Append(Line(Fields(u"3"_s, u"0"_s, u"АБ"_s, u"3"_s, u"12"_s)));

        QByteArray theirs = original;
        if (change == u"bytes" || change == u"bytes now") {
            theirs[theirs.size() - 5] = '7'; // a number in the last record
            WriteAll(P(u"c.diplom"_s), theirs);
            if (change == u"bytes")
                SetTime(P(u"c.diplom"_s), written);
            QCOMPARE(QFileInfo(P(u"c.diplom"_s)).size(), original.size());
        } else if (change == u"longer") {
            theirs += Line(Fields(u"9"_s, u"0"_s, u"АБ"_s, u"9"_s, u"12"_s)) + "\r\n";
            WriteAll(P(u"c.diplom"_s), theirs);
        } else if (change == u"removed") {
            QVERIFY(QFile::remove(P(u"c.diplom"_s)));
        }
        ui.ChoiceAnswers = {answer};
        ui.SaveAnswers = {P(u"другой"_s)};
        const bool saved = SaveDocument(*doc, C, ui).has_value();
        const QString asked = ui.Questions.join(u'\n');
        if (change == u"none") {
            QVERIFY(saved);
            QCOMPARE(asked, QString());
            return;
        }
        const QString what = change == u"removed"
                                 ? u"Файл «c.diplom» удален или переименован другой программой после открытия. Записать его заново?"_s
                                 : u"Файл «c.diplom» изменен другой программой после открытия. Перезаписать его?"_s;
        QVERIFY2(asked.startsWith(what + u"|Перезаписать|Сохранить как...|Отмена"_s), qPrintable(asked));
        QCOMPARE(saved, answer != 2);
        const QByteArray onDisk = ReadAll(P(u"c.diplom"_s));
        if (answer == 0) {
            QCOMPARE(onDisk.count("\r\n"), 4);
            // After its own save the program knows the file again: no question.
            ui.Questions.clear();
            doc->Append(Line(Fields(u"4"_s, u"0"_s, u"АБ"_s, u"4"_s, u"12"_s)));
            QVERIFY(SaveDocument(*doc, C, ui));
            QVERIFY(ui.Questions.isEmpty());
        } else {
            QCOMPARE(onDisk, theirs); // the other program's work stays
            QCOMPARE(doc->Modified(), answer == 2);
        }
        if (answer == 1) {
            QCOMPARE(doc->CurrentFileName(), P(u"другой.diplom"_s));
            QCOMPARE(ReadAll(P(u"другой.diplom"_s)).count("\r\n"), 4);
        }
    }

    // The command line holds the lock for a save too: a document the test
    // holds open is not saved (nor a legacy file imported over it), and
    // reading it goes on as before.
    void commandLineSaveRespectsTheLock()
    {
        QDir dir(Dir.path());
        QVERIFY(QFile::copy(QStringLiteral(VEDARIS_SOURCE_DIR "/samples/Пример.diplom"), P(u"p.diplom"_s)));
        QVERIFY(QFile::copy(QStringLiteral(VEDARIS_TEST_DATA "/cli/legacy.kmFL"), P(u"legacy.kmFL"_s)));
        WriteAll(P(u"legacy.diplom"_s), Document(Sample()));
        const QByteArray sample = ReadAll(P(u"p.diplom"_s));
        const auto cli = [&](const QStringList& args, QByteArray* err = nullptr) {
            QProcess p;
            p.setWorkingDirectory(Dir.path());
            p.start(QStringLiteral(VEDARIS_CLI),
                    QStringList{u"--files"_s, QStringLiteral(VEDARIS_SOURCE_DIR "/Files"), u"--map"_s,
                                u"Политехнический колледж № 7=9"_s}
                        + args);
            if (!p.waitForFinished(60000))
                return -1;
            if (err)
                *err = p.readAllStandardError();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        ScriptedInteraction ui;
        auto held = Program();
        auto legacy = Program();
        QVERIFY(OpenDocumentFile(*held, C, ui, P(u"p.diplom"_s)));
        QVERIFY(OpenDocumentFile(*legacy, C, ui, P(u"legacy.diplom"_s)));
        QByteArray err;
        QCOMPARE(cli({u"save"_s, u"p.diplom"_s}, &err), 1);
        QCOMPARE(QString::fromUtf8(err).trimmed(),
                 u"Команда не выполнена: "_s + HeldBy(u"p.diplom"_s, P(u".p.diplom.lock"_s)) + u'.');
        QCOMPARE(cli({u"save"_s, u"legacy.kmFL"_s}, &err), 1);
        QVERIFY(QString::fromUtf8(err).contains(u"Документ «legacy.diplom» открыт пользователем"_s));
        QVERIFY(QFile::exists(P(u"legacy.kmFL"_s)));
        QCOMPARE(cli({u"show"_s, u"p.diplom"_s}), 0);
        QCOMPARE(ReadAll(P(u"p.diplom"_s)), sample);
        QVERIFY(!QFile::exists(P(u"p.diplom.temp"_s)));

        held.reset();
        QCOMPARE(cli({u"save"_s, u"p.diplom"_s}), 0);
        QVERIFY(QFile::exists(P(u"p.diplom.temp"_s)));
        QVERIFY(!QFile::exists(P(u".p.diplom.lock"_s))); // let go when the command ends
    }

    // A merge result named as a document another program holds open would be
    // lost or brought back by that program's next save: refused, nothing written.
    void mergeRefusesAHeldResult()
    {
        WriteAll(P(u"a.diplom"_s), Document({Sample()[0]}));
        WriteAll(P(u"b.diplom"_s), Document({Sample()[1]}));
        const QByteArray held = Document(Sample());
        WriteAll(P(u"R.diplom"_s), held);
        ScriptedInteraction holderUi;
        auto holder = Program();
        QVERIFY(OpenDocumentFile(*holder, C, holderUi, P(u"R.diplom"_s)));

        ScriptedInteraction ui;
        QVERIFY(!MergeFiles(C, ui, {P(u"a.diplom"_s), P(u"b.diplom"_s)}, u"R"_s).Written);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].startsWith(HeldBy(u"R.diplom"_s, P(u".R.diplom.lock"_s)) + u'.'));
        QCOMPARE(ReadAll(P(u"R.diplom"_s)), held);
        QVERIFY(!QFile::exists(P(u"Error.txt"_s)));

        // Through a symbolic link to it the document is the same: its lock is the one beside the file.
        QVERIFY(QFile::link(u"R.diplom"_s, P(u"L.diplom"_s)));
        QCOMPARE(TakeDocumentLock(P(u"L.diplom"_s)).HeldBy, HeldBy(u"R.diplom"_s, P(u".R.diplom.lock"_s)));
        QVERIFY(!QFile::exists(P(u".L.diplom.lock"_s)));

        holder.reset();
        ScriptedInteraction again;
        QVERIFY(MergeFiles(C, again, {P(u"a.diplom"_s), P(u"b.diplom"_s)}, u"R"_s).Written);
        QVERIFY(!QFile::exists(P(u".R.diplom.lock"_s)));
    }
};

QTEST_GUILESS_MAIN(TestDocumentLock)
#include "test_document_lock.moc"
