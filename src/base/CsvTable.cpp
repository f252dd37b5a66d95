/*
 * Turns the bytes of a CSV file into rows of text cells. ParseCsv checks the size, has Decoded
 * choose the encoding, takes the separator from a "sep=" line or else from the header, and then
 * walks the text once, character by character. Its small lambdas close cells and rows and enforce
 * the limits as the table grows, so an oversized input stops early. Every failure leaves through
 * Fail as a VedarisError naming the file. TrimTable runs last, so rows may differ in length.
 */
#include "base/CsvTable.h"

#include "base/Cp1251.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace vedaris {

namespace {

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw VedarisError(FileErrorText(u"прочитать"_s, path, reason));
}

QString Decoded(QByteArrayView bytes, CsvEncoding& encoding, const QString& path)
{
    // The marks are tested before any guessing: a marked file that does not decode is an error and
    // does not fall back to Windows-1251.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = CsvEncoding::Utf8Bom;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes.sliced(3));
        if (utf8.hasError())
            Fail(path, u"файл помечен как UTF-8, но в нём есть байты, которые не являются текстом UTF-8"_s);
        return text;
    }
    // Excel's "Unicode text" is UTF-16 with its mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        encoding = CsvEncoding::Utf16;
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        QString text = utf16.decode(bytes.sliced(2));
        if (utf16.hasError())
            Fail(path, u"файл помечен как UTF-16, но его текст повреждён"_s);
        return text;
    }
    // Windows-1251 Cyrillic is almost never valid UTF-8 by chance, and plain
    // ASCII reads the same either way.
    if (cp1251::IsUtf8(bytes)) {
        // Plain ASCII and an empty file end up here too.
        encoding = CsvEncoding::Utf8;
        return QString::fromUtf8(bytes);
    }
    encoding = CsvEncoding::Windows1251;
    return cp1251::Decode(bytes);
}

// The separator of the header line: counted outside quotes, up to its end.
QChar DetectSeparator(QStringView text)
{
    qsizetype semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote flips the state twice and so changes nothing. In "a,b";c the comma is
        // skipped and the semicolon counts; a line break inside quotes does not end the header.
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n' || c == u'\r')
            break;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
        else if (c == u',')
            ++commas;
    }
    // Ties go to the semicolon, then to the tab. A header with no separator at all counts 0, 0, 0
    // and also gives the semicolon.
    if (semicolons >= tabs && semicolons >= commas)
        return u';';
    return tabs >= commas ? u'\t' : u',';
}

QString Size(qsizetype chars)
{
    return QLocale(QLocale::Russian).toString(chars);
}

} // namespace

void TrimTable(TableRows& rows)
{
    // Rows are trimmed first, so that one holding only empty cells becomes empty and can be
    // dropped below if it is at the end. Empty rows in between stay, which keeps the positions of
    // the rows after them.
    for (QStringList& row : rows)
        while (!row.isEmpty() && row.constLast().isEmpty())
            row.removeLast();
    while (!rows.isEmpty() && rows.constLast().isEmpty())
        rows.removeLast();
}

CsvTable ParseCsv(QByteArrayView bytes, const QString& path)
{
    CsvTable table;
    if (bytes.size() > MaxTableFileBytes)
        Fail(path, u"файл больше 256 МБ; это не список"_s);
    QString text = Decoded(bytes, table.Encoding, path);
    // Excel's own mark of the separator, "sep=;" alone on the first line.
    static const QRegularExpression sepLine(u"^sep=([^\"\r\n])(\r\n|\n|\r|$)"_s, QRegularExpression::CaseInsensitiveOption);
    // The match includes the line end, so "sep=,\r\na,b" leaves "a,b" to parse. The mark overrides
    // whatever the header would suggest.
    if (const QRegularExpressionMatch m = sepLine.match(text); m.hasMatch()) {
        table.Separator = m.captured(1)[0];
        text.remove(0, m.capturedLength(0));
    } else {
        table.Separator = DetectSeparator(text);
    }
    const QChar sep = table.Separator;

    TableRows& rows = table.Rows;
    QStringList row;
    QString cell;
    qsizetype line = 1;
    qsizetype cells = 0;
    bool rowStarted = false;
    // True only before a cell's first character. A quote opens a quoted field only then; in a"b it
    // is ordinary text.
    bool fieldStart = true;
    const auto endCell = [&] {
        if (++cells > MaxTableCells)
            Fail(path, u"в списке больше %1 ячеек; это не список выпускников"_s.arg(Size(MaxTableCells)));
        row.append(std::move(cell));
        // A moved-from string has no promised content, so the next cell starts from a fresh one.
        cell = QString();
        fieldStart = true;
    };
    const auto endRow = [&] {
        // The last cell of a row has no separator after it and is closed here. A blank line thus
        // becomes a row of one empty cell, which TrimTable empties.
        endCell();
        if (rows.size() >= MaxTableRows)
            Fail(path, u"в списке больше %1 строк"_s.arg(Size(MaxTableRows)));
        rows.append(std::move(row));
        row = QStringList();
        rowStarted = false;
    };
    const auto grown = [&] {
        if (cell.size() > MaxTableCellChars)
            Fail(path, u"строка %1: в ячейке больше 1 МБ текста; файл повреждён или это не список"_s.arg(line));
    };

    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        rowStarted = true;
        QChar c = text[i];
        if (c == u'"' && fieldStart) {
            fieldStart = false;
            // A quoted field runs to the quote that is not doubled.
            const qsizetype openedOn = line;
            ++i;
            for (;;) {
                if (i >= n)
                    Fail(path, u"кавычка, открытая в строке %1, не закрыта до конца файла"_s.arg(openedOn));
                c = text[i];
                if (c == u'"') {
                    // Two quotes stand for one and the field goes on: "a""b" reads as a"b.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (c == u'\r' || c == u'\n') {
                    // A line break inside a cell is kept as one LF.
                    i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
                    cell.append(u'\n');
                    ++line;
                } else {
                    cell.append(c);
                    ++i;
                }
                grown();
            }
            // Whatever follows the closing quote up to the separator is kept
            // as it stands, as spreadsheet programs do.
            continue;
        }
        if (c == sep) {
            endCell();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one line end; a lone CR or LF counts as well.
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            endRow();
            ++line;
        } else {
            fieldStart = false;
            cell.append(c);
            ++i;
            grown();
        }
    }
    // Closes a last line without a line end. After a final line break rowStarted is false, so
    // "a;b" and "a;b\n" both give one row.
    if (rowStarted)
        endRow();
    TrimTable(rows);
    return table;
}

} // namespace vedaris
