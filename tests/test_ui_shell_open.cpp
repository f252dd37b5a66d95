// Files and programs handed to the desktop: started detached, without a
// shell reading the names, and told when there is nothing to start.
#include "ui/ShellOpen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class ShellOpenTest : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;
    QByteArray OldPath;

    // A stand-in program that writes each argument it got on a line of `log`.
    QString Recorder(const QString& name, const QString& log)
    {
        const QString path = Dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(u"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n"_s.arg(log).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static QStringList WaitForLog(const QString& log)
    {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(log) && t.elapsed() < 10000)
            QTest::qWait(20);
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir.isValid());
        OldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(Dir.path()) + ':' + OldPath);
    }
    void cleanupTestCase() { qputenv("PATH", OldPath); }

    void opensFileWithTheDesktopOpener()
    {
        const QString log = Dir.filePath(u"opened.log"_s);
        Recorder(u"xdg-open"_s, log);
        // A name a shell would expand or split stays one argument, as it is.
        const QString file = Dir.filePath(u"Отчёт $(touch x) 'a' b.txt"_s);
        QVERIFY(vedaris::ShellOpen(file));
        QCOMPARE(WaitForLog(log), QStringList{file});
        QVERIFY(!QFile::exists(Dir.filePath(u"x"_s)));
    }

    void startsProgramWithItsParameters()
    {
        const QString log = Dir.filePath(u"started.log"_s);
        const QString program = Recorder(u"helper"_s, log);
        QVERIFY(vedaris::ShellOpen(program, u"--открыть \"два слова\""_s));
        QCOMPARE(WaitForLog(log), QStringList{u"--открыть \"два слова\""_s});
    }

    void missingProgramIsTold()
    {
        QVERIFY(!vedaris::ShellOpen(Dir.filePath(u"нет-такой-программы"_s), u"x"_s));
        QVERIFY(!vedaris::ShellOpen(u"нет-такой-программы-в-пути"_s, u"x"_s));
    }
};

QTEST_MAIN(ShellOpenTest)
#include "test_ui_shell_open.moc"
