/*
 * Turns the rows of a table into record lines, judges them and reports those refused. A plan made
 * from the header says which column or fixed value feeds each field; BuildCandidates uses it to
 * normalise the cells, replace names by codes and encode a line. JudgeCandidates then has to run
 * before the accepted lines are taken, since a built row starts as not accepted. A row refused
 * while building has an empty line, and that emptiness is what keeps it out of the judging. The
 * refused rows are finally written from the original table, found again by their row number.
 */
#include "exchange/GraduatesImport.h"

#include "base/Cp1251.h"
#include "base/Parse.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "core/GridCells.h"
#include "core/Record.h"
#include "core/RecordCheck.h"
#include "core/RecordEntry.h"
#include "exchange/GraduatesList.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// The caption a refusal names a field by: the editor's label, as the check of
// every record names it; the institution, which the editor has no field for,
// by the grid's word.
QString FieldCaption(int field)
{
    // Indexed by field number, so the entries must keep the order of the fields. The closing
    // RegNum only fills the institution's slot, which is answered before the lookup.
    static const EntryField entry[FieldCount] = {
        EntryField::RegNum, EntryField::Level, EntryField::DocType, EntryField::F,    EntryField::I,
        EntryField::O,      EntryField::Start, EntryField::Stop,    EntryField::Issued, EntryField::Ser,
        EntryField::Num,    EntryField::Pasp,  EntryField::Spec,    EntryField::Spz,  EntryField::Kw,
        EntryField::RegNum,
    };
    if (field == School)
        return u"Учреждение образования"_s;
    return EntryFieldCaption(entry[field]);
}

// A form for comparison only: outer blanks go, inner runs of blanks become one space, and letter
// case is levelled.
QString Folded(const QString& text)
{
    return text.simplified().toCaseFolded();
}

// A level or type by its name as the grid shows it (letter case and extra
// blanks aside) or by its code; -1 when it names no entry.
int CodeInList(const QStringList& names, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    // An exact match goes first, so of two names that differ only in letter case the one written
    // is chosen. The position in the list is the code.
    const qsizetype exact = names.indexOf(t);
    if (exact >= 0)
        return int(exact);
    const QString folded = Folded(t);
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!names[i].isEmpty() && Folded(names[i]) == folded)
            return int(i);
    // Tried after the names, so a name made of digits wins over a code. A code whose name is empty
    // counts as no entry.
    const auto code = ParseInt(QStringView(t));
    if (code && *code >= 0 && *code < names.size() && !names[*code].isEmpty())
        return *code;
    return -1;
}

// An institution by its code or by its name; nothing when it names none.
std::optional<qint32> SchoolCodeIn(const SchoolTable& schools, const QString& text)
{
    const QString t = text.trimmed();
    // Here the code is tried before the name, the reverse of the level and type lists. A number
    // that is no known code still goes on to be compared as a name.
    if (const auto code = ParseInt(QStringView(t)); code && schools.FirstOfCode(*code))
        return *code;
    if (const qint32 named = schools.CodeOfName(t); named >= 0)
        return named;
    const QString folded = Folded(t);
    for (const TSchoolInfo& s : schools)
        if (Folded(s.Name) == folded)
            return s.Code;
    return std::nullopt;
}

// Why a text cannot be a field of a record line; empty when it can.
QString UnstorableIn(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n')
            return u"Текст содержит перевод строки"_s;
        if (c == QChar(char16_t(RecordSeparator)))
            return u"Текст содержит символ %1, которым разделяются поля записи"_s.arg(cp1251::CharacterAt(text, i));
    }
    // A trial encoding whose bytes are dropped; only the position of the first failing character
    // matters. Testing here turns such a character into a refused row, where encoding the line
    // later would throw and end the whole import.
    QByteArray bytes;
    const qsizetype bad = cp1251::TryEncode(text, bytes);
    if (bad >= 0)
        return u"Символ %1 нельзя сохранить в кодировке Windows-1251"_s.arg(cp1251::CharacterAt(text, bad));
    return {};
}

// A cell of `show` as the field it was written from.
QString Unescaped(const QString& cell)
{
    if (!cell.contains(u'\\'))
        return cell;
    QString out;
    out.reserve(cell.size());
    // One pass from left to right, taking each pair once: two backslashes followed by n give a
    // backslash and the letter n, not a line feed, which successive replacements could get wrong.
    // A backslash before another character, or at the end, is kept.
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        const QChar next = i + 1 < cell.size() ? cell[i + 1] : QChar();
        const QChar meant = next == u't' ? QChar(u'\t') : next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n')
                          : next == u'\\' ? QChar(u'\\') : QChar();
        if (c == u'\\' && !meant.isNull()) {
            out.append(meant);
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString CsvCell(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Inner quotes are doubled before the outer ones are added, so a"b becomes "a""b".
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace

int ImportPlan::ColumnOf(int field) const
{
    return int(ColumnField.indexOf(field));
}

void ImportPlan::SetColumn(int field, int column)
{
    // Releases the field's earlier column first, so a field is never fed by two columns. Whatever
    // the new column gave before is overwritten, and that field is then without a column.
    for (int& f : ColumnField)
        if (f == field)
            f = -1;
    if (column >= 0 && column < ColumnField.size())
        ColumnField[column] = field;
}

ImportPlan PlanFor(const QStringList& headers)
{
    ImportPlan plan;
    plan.ColumnField = MatchListColumns(headers);
    // The equal count is settled before the loop, which keeps the index into the grid's columns in
    // range. The first caption that differs clears the flag and ends the loop.
    plan.ShownEscapes = headers.size() == qsizetype(GridColumns.size());
    for (qsizetype column = 0; plan.ShownEscapes && column < headers.size(); ++column)
        plan.ShownEscapes = HeaderKey(headers[column]) == HeaderKey(QString::fromUtf16(GridColumns[size_t(column)].Caption));
    return plan;
}

QList<int> MissingFields(const ImportPlan& plan)
{
    QList<int> missing;
    // A fixed value of blanks alone counts as missing, as BuildCandidates would trim it to
    // nothing.
    for (int field = 0; field < FieldCount; ++field)
        if (field != Pasp && field != School && plan.ColumnOf(field) < 0 && plan.Fixed[size_t(field)].trimmed().isEmpty())
            missing.append(field);
    return missing;
}

QList<ImportRow> BuildCandidates(const TableRows& table, const ImportPlan& plan, const Classifiers& c)
{
    QList<ImportRow> rows;
    int columnOf[FieldCount];
    for (int field = 0; field < FieldCount; ++field)
        columnOf[field] = plan.ColumnOf(field);
    for (qsizetype r = 1; r < table.size(); ++r) {
        const QStringList& cells = table[r];
        bool empty = true;
        for (const QString& cell : cells)
            empty = empty && cell.trimmed().isEmpty();
        if (empty)
            continue;
        // A field with a column takes its cell even when that is empty; the fixed value does not
        // step in. A row shorter than the header yields empty text for the absent cells. Trimming
        // comes before unescaping, so a tab or line end written as an escape at the edge of a cell
        // survives to be checked.
        std::array<QString, FieldCount> text;
        // Blanks around a cell, which spreadsheets keep unseen, are what the
        // save's cleaning takes off every field: the row is judged as it will be stored.
        for (int field = 0; field < FieldCount; ++field)
            text[size_t(field)] = columnOf[field] < 0 ? plan.Fixed[size_t(field)].trimmed()
                : plan.ShownEscapes                   ? Unescaped(cells.value(columnOf[field]).trimmed())
                                                      : cells.value(columnOf[field]).trimmed();
        ImportRow row;
        row.Row = r;
        row.RegNum = text[RegNum];
        // Adds the row with its line still empty. Each call must be followed by leaving this row,
        // or it would be added twice.
        const auto refuse = [&](int field, const QString& message) {
            row.FieldName = FieldCaption(field);
            row.Message = message;
            rows.append(row);
        };
        // Done before the name is put together, so the preview shows the spelling that will be
        // stored.
        for (Field name : {F, I, O})
            text[name] = CapitaliseName(text[name]);
        row.Person = QStringList{text[F], text[I], text[O]}.join(u' ').simplified();
        text[Ser] = UpperSeries(text[Ser]);
        if (text[Pasp].trimmed().isEmpty() || text[Pasp] == UnsetPaspText)
            text[Pasp] = u"-"_s;
        // A date in the record's form, however the list wrote it; one that
        // is none stays as it stands, for the check to name.
        QDate issued = ParseTypedDate(text[Create]);
        // The second attempt takes year-first dates such as 2024-06-25, which are then rewritten
        // in the record's form like the others.
        if (!issued.isValid())
            issued = QDate::fromString(text[Create].trimmed(), Qt::ISODate);
        if (issued.isValid())
            text[Create] = FormatDate(issued);

        bool refused = false;
        // Stops at the first field that fails, so a row carries one reason. It covers fixed values
        // too, and it must precede the encoding of the line.
        for (int field = 0; field < FieldCount && !refused; ++field) {
            const QString why = UnstorableIn(text[size_t(field)]);
            if (!why.isEmpty()) {
                refuse(field, why + u'.'); // the verdict names the field
                refused = true;
            }
        }
        if (refused)
            continue;
        // The editor's lists hold only the classifier's entries; a name or
        // code that is none of them is refused here, naming it.
        int codes[2] = {-1, -1};
        // The order here fixes the slots of the codes: 0 for the level, 1 for the document type. A
        // slot left at -1 after the loop means an empty field, not an unknown name.
        const std::pair<Field, const QStringList*> lists[] = {{Level, &c.LevelNames}, {DocType, &c.DocTypeNames}};
        for (int k = 0; k < 2 && !refused; ++k) {
            const auto [field, names] = lists[k];
            if (text[field].trimmed().isEmpty())
                continue; // the check refuses an empty field
            codes[k] = CodeInList(*names, text[field]);
            if (codes[k] < 0) {
                refuse(field, (field == Level ? u"Уровня образования «%1» нет в классификаторе."_s
                                              : u"Типа документа «%1» нет в классификаторе."_s)
                                  .arg(text[field].trimmed()));
                refused = true;
            }
        }
        if (refused)
            continue;
        // As the add command does, a record without an institution is the current one's.
        qint32 school = c.CurrentSchoolCode;
        if (!text[School].trimmed().isEmpty()) {
            const auto code = SchoolCodeIn(c.SchoolList, text[School]);
            if (!code) {
                refuse(School, u"Учреждения образования «%1» нет в классификаторе."_s.arg(text[School].trimmed()));
                continue;
            }
            school = *code;
        }
        // From here the three fields hold codes in place of the names the list gave. An empty
        // level or type stays empty rather than becoming a number, which would hide the gap from
        // the check.
        text[Level] = codes[0] >= 0 ? QString::number(codes[0]) : QString();
        text[DocType] = codes[1] >= 0 ? QString::number(codes[1]) : QString();
        text[School] = QString::number(school);
        // Separators go between fields only, with none at the end. Encoding should not fail now:
        // the texts were tested above and what replaced them since is digits.
        for (int field = 0; field < FieldCount; ++field) {
            if (field > 0)
                row.Line.append(RecordSeparator);
            row.Line.append(cp1251::Encode(text[size_t(field)], u"Запись"_s));
        }
        rows.append(row);
    }
    return rows;
}

void JudgeCandidates(const LineStore& document, QList<ImportRow>& rows, const Classifiers& c)
{
    const DocumentKeyIndex index({&document});
    JudgeCandidates(index, rows, c);
}

void JudgeCandidates(const DocumentKeyIndex& document, QList<ImportRow>& rows, const Classifiers& c)
{
    LineStore lines;
    QList<qsizetype> of;
    for (qsizetype k = 0; k < rows.size(); ++k)
        if (!rows[k].Line.isEmpty()) {
            lines.append(rows[k].Line);
            of.append(k);
        }
    // Indexes the whole list before the first verdict, so a row is compared with those after it as
    // well as those before it. Two rows with the same type, series and number therefore each find
    // the other.
    const DocumentKeyIndex list({&lines});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ImportRow& row = rows[of[i]];
        // In the document, or in another row of the list.
        const DocumentLookup exists = [&, i](int docType, QByteArrayView series, QByteArrayView number) {
            return document.Holds(docType, series, number) || list.Holds(docType, series, number, i);
        };
        // The index i leaves the row's own line out of the search; otherwise each row would be its
        // own duplicate. The verdict overwrites the earlier one, so the same rows can be judged
        // again.
        const RecordVerdict v = JudgeRecord(c, lines[i], exists);
        row.Accepted = v.Passed;
        row.FieldName = v.FieldName;
        row.Message = v.Message;
    }
}

QList<QByteArray> AcceptedLines(const QList<ImportRow>& rows)
{
    QList<QByteArray> lines;
    for (const ImportRow& r : rows)
        if (r.Accepted)
            lines.append(r.Line);
    return lines;
}

qsizetype AcceptedCount(const QList<ImportRow>& rows)
{
    return std::count_if(rows.begin(), rows.end(), [](const ImportRow& r) { return r.Accepted; });
}

QString RefusalText(const ImportRow& row)
{
    // Row counts from 0 at the header, so 4 is shown as 5, the number a spreadsheet gives it. The
    // registration number is inserted last, so a percent sign in it is not taken for a
    // placeholder.
    const QString where = row.RegNum.trimmed().isEmpty()
        ? u"Строка %1 списка"_s.arg(row.Row + 1)
        : u"Строка %1 списка (рег. номер %2)"_s.arg(row.Row + 1).arg(row.RegNum.trimmed());
    return where + u": "_s + (row.FieldName.isEmpty() ? QString() : row.FieldName + u": "_s) + row.Message;
}

QString RefusedRowsPathOf(const QString& listPath)
{
    const QFileInfo info(listPath);
    // Only the last extension is dropped: "list.a.csv" gives "list.a (отклоненные).csv".
    return info.dir().filePath(info.completeBaseName() + u" (отклоненные).csv"_s);
}

OutputTarget RefusedRowsTarget(const QString& output, const QString& listPath, const QString& document)
{
    OutputTarget t = CheckOutputTarget(output, GuardedFilesOf(document), OutputKind::RefusedRows);
    // Compares the checked path, not the one given, because the check may have added an extension.
    // A refusal already found is kept.
    if (t.Refusal.isEmpty() && SameFile(t.Path, listPath))
        t.Refusal = u"Файл «%1» — список выпускников, из которого идет импорт; выберите другое имя для файла "
                    "отклоненных строк."_s.arg(QDir::toNativeSeparators(t.Path));
    return t;
}

void WriteRefusedRows(const QString& path, const TableRows& table, const QList<ImportRow>& rows)
{
    const QStringList header = table.value(0);
    // The widest row sets the width and shorter ones are padded, so the reason stands in one
    // column throughout: with a header of 3 cells and a row of 5, it is the sixth on each line.
    qsizetype columns = header.size();
    for (const ImportRow& r : rows)
        columns = std::max(columns, table.value(r.Row).size());
    const auto csvLine = [columns](const QStringList& cells, const QString& last) {
        QStringList out;
        for (qsizetype i = 0; i < columns; ++i)
            out.append(CsvCell(cells.value(i)));
        out.append(CsvCell(last));
        return out.join(u';');
    };
    QString text = csvLine(header, u"Причина отказа"_s) + u"\r\n"_s;
    for (const ImportRow& r : rows)
        if (!r.Accepted)
            text += csvLine(table.value(r.Row), (r.FieldName.isEmpty() ? QString() : r.FieldName + u": "_s) + r.Message)
                + u"\r\n"_s;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw VedarisError(FileErrorText(u"создать"_s, path, CreateFailureReason(path, file.errorString())));
    // UTF-8 can also hold the characters for which a row was refused as not fitting Windows-1251.
    // The size is compared because a short write must count as a failure, and nothing replaces the
    // file until commit() succeeds.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw VedarisError(FileErrorText(u"записать"_s, path, SystemReason(file.errorString())));
}

} // namespace vedaris
