#pragma once

#include "core/OpenDocument.h"

#include <QByteArray>
#include <QList>
#include <QUndoCommand>

namespace vedaris::ui {

class DiplomTableModel;

// A change of the open document that Undo and Redo can walk: records are
// named by their place in DiplomList, which holds while the lists are not
// started afresh (the window clears the stack when they are).
class DocumentCommand : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;
    // The record to focus after the last undo or redo, -1 when the grid keeps
    // the focus where it moved it (a row gone) or the grid was refilled.
    qsizetype FocusRecord = -1;
    // The last step refilled the whole grid.
    bool Refilled = false;
};

// Adding, editing or deleting one record.
class RecordCommand : public DocumentCommand {
public:
    enum Kind { Add, Edit, Delete };
    // `before` is the record as it was (Edit, Delete), `after` as it becomes
    // (Add, Edit); `row` is the grid row a deleted record stood in.
    RecordCommand(Kind kind, vedaris::OpenDocument& doc, DiplomTableModel& model, qsizetype record,
                  QByteArray before, QByteArray after, int row = -1);
    void undo() override;
    void redo() override;

private:
    void Put(const QByteArray& line);
    void Take();

    Kind What;
    vedaris::OpenDocument& Doc;
    DiplomTableModel& Model;
    qsizetype Record;
    QByteArray Before, After;
    int Row;
};

// Records added from a graduates list, as one step: "импорт 245 записей".
class ImportCommand : public DocumentCommand {
public:
    ImportCommand(vedaris::OpenDocument& doc, QList<QByteArray> lines);
    void undo() override;
    void redo() override;

private:
    vedaris::OpenDocument& Doc;
    qsizetype First; // where the first added record stands
    QList<QByteArray> Lines;
};

// The error check's cleaning of every record: the lines before and after it
// (the bytes shared with the document where the cleaning left them alone).
// It is pushed once the cleaning is done, so the first redo does nothing.
class CleaningCommand : public DocumentCommand {
public:
    using Lists = LineStore;
    static Lists Of(const vedaris::OpenDocument& doc) { return doc.DiplomList(); }
    // Whether two states differ in any record line.
    static bool Differ(const Lists& a, const Lists& b);

    CleaningCommand(const QString& text, vedaris::OpenDocument& doc, Lists before, Lists after);
    void undo() override;
    void redo() override;

private:
    vedaris::OpenDocument& Doc;
    Lists Before, After;
    bool Done = true;
};

} // namespace vedaris::ui
