#include "core/DocumentLock.h"

#include "base/UserInteraction.h"
#include "core/DocumentFile.h"
#include "core/FileState.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace vedaris {

// Held from open (or New) to close; released when the last copy of the
// document that shares it goes.
class DocumentLock {
public:
    explicit DocumentLock(const QString& path) : File(path)
    {
        // A document stays open for hours: only a lock whose program is gone
        // is stale, never one that is merely old.
        File.setStaleLockTime(0);
    }
    QLockFile File;
};

// The file a document's name leads to: a symbolic link is followed, as every
// write through it is, so two names of one file share one lock.
static QString LockedFileOf(const QString& document)
{
    const QFileInfo info(document);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.symLinkTarget() : real; // a link to a file not yet made: where it would be
}

QString LockFileOf(const QString& document)
{
    const QFileInfo info(LockedFileOf(document));
    return info.absoluteDir().filePath(u'.' + info.fileName() + u".lock"_s);
}

namespace {

// The lock file keeps the program's number, name and computer; the user is
// the owner of the file and the time is when it was written, at the locking.
QString HeldByText(const QString& document, const QString& host, const QString& lockPath)
{
    const QFileInfo info(lockPath);
    QString text = u"Документ «%1» открыт"_s.arg(QFileInfo(document).fileName());
    if (const QString user = info.owner(); !user.isEmpty())
        text += u" пользователем "_s + user;
    if (!host.isEmpty())
        text += u" на компьютере "_s + host;
    if (const QDateTime since = info.lastModified(); since.isValid())
        text += u" с "_s + since.toString(u"dd.MM.yyyy HH:mm"_s);
    return text;
}

} // namespace

LockOutcome TakeDocumentLock(const QString& document)
{
    const QString path = LockFileOf(document);
    // Held when tried and gone when read: the holder has just closed it, so try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto lock = std::make_shared<DocumentLock>(path);
        if (lock->File.tryLock(0))
            return {std::move(lock), {}};
        if (lock->File.error() != QLockFile::LockFailedError)
            return {};
        qint64 pid = 0;
        QString host;
        QString app;
        if (lock->File.getLockInfo(&pid, &host, &app))
            return {nullptr, HeldByText(LockedFileOf(document), host, path)};
        // A lock file that names nobody (a program ended while writing it) is
        // stale once it is not new; one its program still holds is not removed.
        const QFileInfo info(path);
        if (info.exists() && (info.lastModified().secsTo(QDateTime::currentDateTime()) < 60 || attempt == 2))
            return {nullptr, HeldByText(LockedFileOf(document), QString(), path)};
        lock->File.removeStaleLockFile();
    }
    return {};
}

bool BeginEditing(OpenDocument& doc, UserInteraction& ui)
{
    const QString target = SaveTargetOf(doc.CurrentFileName());
    doc.SetOnDisk(StatFile(target));
    if (!doc.Locking())
        return true;
    LockOutcome taken = TakeDocumentLock(target);
    if (!taken.HeldBy.isEmpty()) {
        if (!ui.OpenReadOnly(taken.HeldBy))
            return false;
        doc.SetReadOnly(true);
    }
    doc.HoldLock(std::move(taken.Lock));
    return true;
}

SaveCheck CheckBeforeSave(const OpenDocument& doc, UserInteraction& ui)
{
    const QString target = SaveTargetOf(doc.CurrentFileName());
    const QString name = QFileInfo(target).fileName();
    if (doc.ReadOnly()) {
        ui.ShowMessage(u"Документ «%1» открыт только для чтения: его держит открытым другая программа, и сохранить "
                       "его поверх файла нельзя. Сохраните изменения под другим именем: «Файл» — «Сохранить как...»."_s
                           .arg(name));
        return SaveCheck::Refused;
    }
    if (SameOnDisk(doc.OnDisk(), target))
        return SaveCheck::Write;
    const QString what = doc.OnDisk().Exists && !QFileInfo::exists(target)
                             ? u"Файл «%1» удален или переименован другой программой после открытия. Записать его заново?"_s
                             : u"Файл «%1» изменен другой программой после открытия. Перезаписать его?"_s;
    switch (ui.AskChoice(what.arg(name), {u"Перезаписать"_s, u"Сохранить как..."_s, u"Отмена"_s})) {
    case 0: return SaveCheck::Write;
    case 1: return SaveCheck::SaveAs;
    default: return SaveCheck::Refused;
    }
}

} // namespace vedaris
