#pragma once

// Small documents and classifiers shared by the test programs.

#include "base/VedarisError.h"
#include "core/Classifiers.h"
#include "base/Cp1251.h"
#include "core/DocumentFile.h"
#include "core/Record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace vedaris;

inline namespace fixtures {

inline QByteArray W(const QString& s) { return cp1251::Encode(s, QString()); }

// A record line from its 16 texts.
inline QByteArray Line(const QStringList& f)
{
    return W(f.join(QChar(0x0F)));
}

inline QStringList Fields(const QString& regNum, const QString& type, const QString& ser, const QString& num,
                   const QString& school, const QString& start = u"1999"_s, const QString& stop = u"2004"_s,
                   const QString& issued = u"20.06.2004"_s)
{
    return {regNum, u"0"_s, type, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, start, stop, issued,
            ser, num, u"-"_s, u"Экономика"_s, u"Финансы"_s, u"3"_s, school};
}

inline Classifiers MakeClassifiers()
{
    Classifiers c;
    c.LevelNames = {u"Высшее"_s, u"Среднее специальное"_s};
    c.DocTypeNames = {u"Диплом о высшем образовании"_s, u"Дубликат диплома"_s, QString(), u"Диплом"_s};
    while (c.DocTypeNames.size() < 10)
        c.DocTypeNames.append(QString());
    c.DocTypeNames.append(u"Диплом магистра"_s);
    c.SchoolList = SchoolTable({
        {5, 2, QDate(1995, 9, 1), u"Политехнический техникум"_s},
        {9, 2, QDate(2003, 1, 1), u"Политехнический колледж"_s},
        {12, 3, QDate(1990, 1, 1), u"Гимназия № 1"_s},
        {20, 4, QDate(2005, 1, 1), u"Новый лицей"_s},
    });
    return c;
}

// The classifiers of the window tests, their folder a new "Files" in `folder`
// (the editor and the dialogs read and write the institution's files there).
inline bool ClassifiersIn(const QString& folder, Classifiers& c)
{
    if (!QDir(folder).mkdir(u"Files"_s))
        return false;
    c = MakeClassifiers();
    c.FilesFolder = folder + u"/Files/"_s;
    c.CurrentSchoolCode = 12;
    return true;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray Document(const QList<QByteArray>& lines)
{
    QByteArray out = DiplomHeader() + "\r\n";
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

} // namespace fixtures

inline namespace fixtures {
inline QStringList SplitRecordTexts(QByteArrayView line)
{
    QStringList out;
    for (const auto& f : SplitRecord(line))
        out.append(cp1251::Decode(f));
    return out;
}
} // namespace fixtures

inline namespace fixtures {
// Makes `dir` the current folder (reports land there) and empties it of files.
inline bool FreshFolder(const QTemporaryDir& dir)
{
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return false;
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(f));
    return true;
}
} // namespace fixtures

inline namespace fixtures {
// An open document of these records, as if read from `path` (nothing on disk).
inline OpenDocument DocumentAt(const QString& path, const QList<QByteArray>& records)
{
    OpenDocument doc;
    doc.CreateLists();
    doc.SetFileName(path);
    doc.AppendRecords(LineStore::Of(records));
    return doc;
}
} // namespace fixtures

inline namespace fixtures {
// The message of the VedarisError that `run` ends with, or "<no error>".
template <class F>
QString ErrorOf(F run)
{
    try {
        run();
    } catch (const vedaris::VedarisError& e) {
        return e.message();
    }
    return u"<no error>"_s;
}
} // namespace fixtures
