/*
 * Reads the specialty sheet by running a helper process and unpacking what it prints. The helper
 * gets the file's path, its standard output is gathered until it ends, and only then are the bytes
 * decoded, so a crash, a timeout or an error exit throws before unpacking begins. Packing and
 * unpacking share one magic line and one field order and must change together. The chosen reader
 * is state of the whole process, looked up anew at each run.
 */
#include "classifiers/SpecialtySpreadsheet.h"

#include "classifiers/HelperWire.h"

#include "base/ProgramData.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

const QByteArray Magic = QByteArrayLiteral("VXLS1\n");

// More than the 65 536 rows of three cells a sheet can give.
constexpr qsizetype MaxOutput = qsizetype(256) << 20;

// The reader a test chose; empty otherwise (the default needs the running application).
SpreadsheetReader& ChosenReader()
{
    static SpreadsheetReader reader{QString(), 0};
    return reader;
}

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw VedarisError(FileErrorText(u"прочитать"_s, path, reason));
}

} // namespace

qsizetype SpecSheet::ConsultedRows() const
{
    // The smaller of the two counts is the bound, so indexes below the result stay inside
    // SpecTable: a count of 5 with 3 rows held gives 2.
    const qsizetype rows = std::min<qsizetype>(SpecRowCount, SpecTable.size());
    return rows <= 1 ? rows : rows - 1;
}

QByteArray PackSpecSheet(const SpecSheet& sheet)
{
    QByteArray out = Magic;
    wire::AppendNumber(out, quint32(sheet.SpecRowCount));
    wire::AppendNumber(out, quint32(sheet.SpecTable.size()));
    for (const SpecSheetRow& row : sheet.SpecTable) {
        wire::AppendText(out, row.Code);
        wire::AppendText(out, row.Name);
        wire::AppendText(out, row.Qualification);
    }
    return out;
}

SpecSheet UnpackSpecSheet(const QByteArray& bytes, const QString& path)
{
    wire::Unpacker in(bytes, Magic, path);
    SpecSheet sheet;
    sheet.SpecRowCount = qint32(in.Number());
    const quint32 rows = in.Number();
    // A number of 2^31 or more turns negative in the cast, hence the test below zero. Both counts
    // are checked before reserve, so damaged bytes cannot ask for a huge allocation.
    if (sheet.SpecRowCount < 0 || quint32(sheet.SpecRowCount) > MaxSheetRows || rows > MaxSheetRows)
        in.Broken();
    sheet.SpecTable.reserve(rows);
    for (quint32 r = 0; r < rows; ++r) {
        SpecSheetRow row;
        row.Code = in.Text();
        row.Name = in.Text();
        row.Qualification = in.Text();
        sheet.SpecTable.append(std::move(row));
    }
    if (!in.AtEnd())
        in.Broken();
    return sheet;
}

SpreadsheetReader DefaultSpreadsheetReader()
{
    return {HelperProgram(u"vedaris-xls"_s), 30000};
}

void SetSpreadsheetReader(const SpreadsheetReader& reader)
{
    // An empty Program brings the default back, and the TimeoutMs given with it is then ignored.
    ChosenReader() = reader;
}

QByteArray RunSpreadsheetHelper(const QStringList& arguments, const QString& path)
{
    const SpreadsheetReader reader = ChosenReader().Program.isEmpty() ? DefaultSpreadsheetReader() : ChosenReader();
    QProcess helper;
    helper.setProgram(reader.Program);
    helper.setArguments(arguments);
    helper.start(QIODevice::ReadOnly);
    // The limit covers the start and then, counted anew, the reading: at 30000 ms a call may take
    // about a minute.
    if (!helper.waitForStarted(reader.TimeoutMs))
        Fail(path, u"не запускается программа чтения книг Excel \"%1\": %2"_s
                       .arg(reader.Program, helper.errorString()));

    // The helper's output is gathered as it comes, so that a damaged file can
    // neither stall it on a full pipe nor fill this process's memory.
    QDeadlineTimer deadline(reader.TimeoutMs);
    QByteArray out;
    bool timedOut = false;
    while (helper.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || out.size() > MaxOutput) {
            // Taken before the kill, so time spent waiting for the helper to end cannot turn
            // excess output into a timeout.
            timedOut = deadline.hasExpired();
            helper.kill();
            helper.waitForFinished(-1);
            if (timedOut)
                Fail(path, u"чтение книги не закончилось за %1 с и прервано; файл, видимо, повреждён"_s
                               .arg(reader.TimeoutMs / 1000));
            Fail(path, u"программа чтения книги вернула слишком много данных; файл, видимо, повреждён"_s);
        }
        // The time may run out after the check above; waiting at least 1 ms also keeps a negative
        // value from meaning an endless wait.
        helper.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        out += helper.readAllStandardOutput();
    }
    // Output that arrived after the loop's last read is still buffered.
    out += helper.readAllStandardOutput();

    if (helper.exitStatus() == QProcess::CrashExit)
        Fail(path, u"файл повреждён: программа чтения книги завершилась аварийно"_s);
    if (helper.exitCode() != 0) {
        // The helper says what went wrong as a whole message naming the file.
        const QString said = QString::fromUtf8(helper.readAllStandardError().left(4096)).trimmed();
        if (said.isEmpty())
            Fail(path, u"программа чтения книги завершилась с кодом %1"_s.arg(helper.exitCode()));
        throw VedarisError(said);
    }
    return out;
}

SpecSheet ReadSpecSpreadsheet(const QString& path)
{
    return UnpackSpecSheet(RunSpreadsheetHelper({path}, path), path);
}

} // namespace vedaris
