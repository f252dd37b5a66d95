/*
 * Undoable changes of the open document, made through its own Insert, Remove, Replace, Append and
 * Restore. Record edits and imports work on list places, so they must run in stack order: a stored
 * place fits the list again once the later commands are undone. Cleaning keeps two whole states
 * and swaps them. Each step of a record or import command also sets FocusRecord for whoever moves
 * the focus afterwards.
 */
#include "ui/UndoCommands.h"

#include "base/Cp1251.h"
#include "core/Record.h"
#include "ui/DiplomTableModel.h"
#include "ui/ImportListUnit.h"

using namespace Qt::StringLiterals;

namespace vedaris::ui {

using namespace vedaris;

namespace {

QString RecordText(RecordCommand::Kind kind, const QByteArray& line)
{
    // Indexed by Kind, so the texts must stay in the order Add, Edit, Delete.
    static const QString what[] = {u"добавление записи"_s, u"исправление записи"_s, u"удаление записи"_s};
    const QString person = PersonOf(line);
    return person.isEmpty() ? what[kind] : what[kind] + u' ' + person;
}

} // namespace

// The base class is built first, so the text is made from the lines before they are moved into the
// members.
RecordCommand::RecordCommand(Kind kind, OpenDocument& doc, DiplomTableModel& model, qsizetype record,
                             QByteArray before, QByteArray after, int row)
    : DocumentCommand(RecordText(kind, kind == Delete ? before : after)), What(kind), Doc(doc), Model(model),
      Record(record), Before(std::move(before)), After(std::move(after)), Row(row)
{
}

void RecordCommand::Put(const QByteArray& line)
{
    // Must come before the insert, since it sets the place for the next one.
    Model.PlaceNextInsertAt(Row);
    Doc.Insert(Record, line);
    FocusRecord = Record;
}

void RecordCommand::Take()
{
    Doc.Remove(Record);
    FocusRecord = -1;
}

void RecordCommand::redo()
{
    switch (What) {
    case Add:
        Put(After);
        break;
    case Edit:
        Doc.Replace(Record, After);
        FocusRecord = Record;
        break;
    case Delete:
        Take();
        break;
    }
}

void RecordCommand::undo()
{
    switch (What) {
    case Add:
        Take();
        break;
    case Edit:
        Doc.Replace(Record, Before);
        FocusRecord = Record;
        break;
    case Delete:
        Put(Before);
        break;
    }
}

// First is the list's size at this moment, so build the command before any of its lines are
// appended.
ImportCommand::ImportCommand(OpenDocument& doc, QList<QByteArray> lines)
    : DocumentCommand(u"импорт %1"_s.arg(RecordsCount(lines.size()))), Doc(doc), First(doc.DiplomList().size()),
      Lines(std::move(lines))
{
    // The grid is told once, not row by row: a list may hold thousands.
    Refilled = true;
}

void ImportCommand::redo()
{
    const OpenDocument::Refill refill(Doc);
    for (const QByteArray& line : Lines)
        Doc.Append(line);
    FocusRecord = First;
}

void ImportCommand::undo()
{
    const OpenDocument::Refill refill(Doc);
    // Backwards, so that a removal does not shift the places still to go: with First 10 and three
    // lines it removes 12, 11, 10.
    for (qsizetype i = First + Lines.size() - 1; i >= First; --i)
        Doc.Remove(i);
    FocusRecord = -1;
}

bool CleaningCommand::Differ(const Lists& a, const Lists& b)
{
    return a.size() != b.size() || !RewrittenRecords(a, b, 1).empty();
}

CleaningCommand::CleaningCommand(const QString& text, OpenDocument& doc, Lists before, Lists after)
    : DocumentCommand(text), Doc(doc), Before(std::move(before)), After(std::move(after))
{
    Refilled = true;
}

void CleaningCommand::undo()
{
    Doc.Restore(Before);
}

void CleaningCommand::redo()
{
    if (Done) {
        Done = false; // pushed after the cleaning itself
        return;
    }
    Doc.Restore(After);
}

} // namespace vedaris::ui
