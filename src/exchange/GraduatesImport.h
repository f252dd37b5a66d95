#pragma once

#include "base/CsvTable.h"
#include "base/LineStore.h"
#include "core/Classifiers.h"
#include "core/OutputTarget.h"
#include "core/RecordCheck.h"
#include "core/Record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// Records added to a document from a list the institution already keeps: the
// list's columns taken for the record's fields, one value for the whole list
// in the fields no column gives, and every row judged by the record editor's
// checks against the document and the rest of the list before anything is added.
namespace vedaris {

struct ImportPlan {
    // The field of each column of the list, -1 for a column not taken.
    QList<int> ColumnField;
    // The value of a field for every row, where no column gives it: a level,
    // type or institution by its name or its code, the rest as stored.
    std::array<QString, FieldCount> Fixed;
    // The list is the output of `vedaris-cli show`, its 16 captions heading it
    // in the grid's order: its cells' \\, \t, \r and \n stand for what `show` escaped.
    bool ShownEscapes = false;

    // The column that gives `field`, or -1.
    int ColumnOf(int field) const;
    // `field` taken from `column` (-1: from none); the column gives no other field.
    void SetColumn(int field, int column);
};

// The plan a header row suggests: each column by its header (MatchListColumns);
// a header of exactly the grid's 16 captions marks the output of `show`.
ImportPlan PlanFor(const QStringList& headers);

// The fields a plan leaves without a value for every row: neither a column
// nor a fixed value. The personal number (unset) and the institution (the
// current one) are never among them, as the record editor's add gives them.
QList<int> MissingFields(const ImportPlan& plan);

struct ImportRow {
    qsizetype Row = 0;   // 0-based row of the table (the header is row 0)
    QString RegNum;      // as the row gives it, to name the row in messages
    QString Person;      // surname and initials, for the preview
    QByteArray Line;     // the record line, when the row makes one
    bool Accepted = false;
    QString FieldName;   // the refused field's caption
    QString Message;     // why the row is refused
};

// Every row under the header as a record line, or refused when a cell cannot
// be one: a level, type or institution that names nothing, a character that
// Windows-1251 cannot store. Empty rows are passed over. Cells lose the
// blanks around them; names are capitalised as the editor does, the series
// upper-cased; the rest is stored as it stands. Rows that make a line are not judged yet (Accepted false).
QList<ImportRow> BuildCandidates(const TableRows& table, const ImportPlan& plan, const Classifiers& classifiers);

// Judges every row that made a line as the record editor would, against the
// document's records and the list's other rows: Accepted, or refused with the
// editor's message.
void JudgeCandidates(const LineStore& document, QList<ImportRow>& rows, const Classifiers& classifiers);
// The same against an index of the document made once: a dialog judges the
// rows anew at every change of its fields, the document staying as it is.
void JudgeCandidates(const DocumentKeyIndex& document, QList<ImportRow>& rows, const Classifiers& classifiers);

// The accepted rows' lines, in list order.
QList<QByteArray> AcceptedLines(const QList<ImportRow>& rows);
qsizetype AcceptedCount(const QList<ImportRow>& rows);

// "Строка 5 списка (рег. номер 17): Серия документа: message".
QString RefusalText(const ImportRow& row);

// The refused rows as they stand in the list, under its header with a column
// "Причина отказа" added: a CSV of UTF-8 with its mark, ";"-separated, as
// Excel opens it. Written whole or not at all; throws VedarisError naming the file.
void WriteRefusedRows(const QString& path, const TableRows& table, const QList<ImportRow>& rows);
// The file beside the list: "NAME (отклоненные).csv".
QString RefusedRowsPathOf(const QString& listPath);
// Where the refused rows may go: never over the list they come from, the
// open document (its saved file and copies) or any other register; a name
// without ".csv" gets it.
OutputTarget RefusedRowsTarget(const QString& output, const QString& listPath, const QString& document);

} // namespace vedaris
