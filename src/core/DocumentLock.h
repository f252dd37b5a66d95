#pragma once

#include "core/OpenDocument.h"

#include <QString>

#include <memory>

// Two programs on one document file (two clerks on a shared folder): while a
// document is open it holds a lock beside its file, the hidden
// ".NAME.diplom.lock"; a second program is told who holds it and may open it
// read-only. A lock whose program is gone is taken over.
namespace vedaris {

class UserInteraction;

// The lock file of a document: ".NAME.diplom.lock" in the document's folder;
// for a symbolic link, beside the file it leads to.
QString LockFileOf(const QString& document);

struct LockOutcome {
    // The lock taken; none when another program holds it, or when the folder
    // takes no lock file (a read-only medium: nothing can be saved there anyway).
    std::shared_ptr<DocumentLock> Lock;
    // Who holds it, when another program does: "Документ «...» открыт
    // пользователем ... на компьютере ... с дд.мм.гггг чч:мм".
    QString HeldBy;
};
LockOutcome TakeDocumentLock(const QString& document);

// What opening a document for its file begins with, once its name is set:
// the state of the file it saves to is noted, and a document that holds locks
// takes the lock of that file. When another program holds it, the user is
// asked whether to open the document read-only; false when not.
bool BeginEditing(OpenDocument& doc, UserInteraction& ui);

// What a save of the document to its own file must do first.
enum class SaveCheck { Write, SaveAs, Refused };
// A read-only document is refused, with a pointer to "Сохранить как...". A
// file changed on disk since it was read or written is asked about:
// overwrite, save under another name, or cancel.
SaveCheck CheckBeforeSave(const OpenDocument& doc, UserInteraction& ui);

} // namespace vedaris
