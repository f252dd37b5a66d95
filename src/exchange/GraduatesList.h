#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The columns of a graduates list, matched to the record's fields by their
// headers: the grid's captions, the column dialog's longer ones, the record
// field's own names and the words institutions usually head them with.
namespace vedaris {

// A header as it is compared: letter case, blanks and points aside, so
// "Дата вруч." and "дата  вруч" are one header.
QString HeaderKey(const QString& header);

// The record field (a Field value) a header names, or -1.
int ListFieldOf(const QString& header);

// The field of each column, or -1 for a column that names none or names a
// field an earlier column already took.
QList<int> MatchListColumns(const QStringList& headers);

// The field a command line names: a grid caption ("Дата вруч.") or the
// field's own name ("Create"), matched as headers are; -1 for neither.
int FieldByName(const QString& name);
// The field's own name: "RegNum", "Level", ...
QString FieldName(int field);

} // namespace vedaris
