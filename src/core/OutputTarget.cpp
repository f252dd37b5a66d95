/*
 * Decides whether a command may write to a given path and, if not, words the refusal shown to the
 * user. The path is made absolute, tested as a document name, given its extension, then compared
 * with the guarded files and followed through a link. The steps share one result, whose empty
 * refusal text means permission. The guarded list is built beforehand from a document's name, and
 * nothing is created or opened here, so the answer holds only for the moment of asking.
 */
#include "core/OutputTarget.h"

#include "core/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

QString Quoted(const QString& path)
{
    return u"«"_s + QDir::toNativeSeparators(path) + u"»"_s;
}

// What the user is to do, or what did not happen, after the reason.
QString Remedy(OutputKind kind)
{
    switch (kind) {
    case OutputKind::Pdf:
        return u"выберите другое имя для PDF."_s;
    case OutputKind::Xlsx:
        return u"выберите другое имя для книги Excel."_s;
    case OutputKind::Exchange:
        return u"файл обмена не записан."_s;
    case OutputKind::Statistics:
        return u"отчет не записан."_s;
    case OutputKind::RefusedRows:
        return u"выберите другое имя для файла отклоненных строк."_s;
    case OutputKind::DuplicateReport:
        return u"отчет о дубликатах не записан."_s;
    case OutputKind::MergeResult:
        return u"файлы не объединены: укажите другое имя результирующего файла."_s;
    case OutputKind::PrintFile:
        return u"выберите другое имя файла для печати."_s;
    }
    return QString();
}

// Only the ending counts, so both "a.diplom.temp" and "a.diplom.2.temp" qualify.
bool IsCopyName(const QString& path)
{
    return path.endsWith(u".temp"_s, Qt::CaseInsensitive);
}

// Works on the text alone: "." and ".." are folded but links stay unresolved, so the file need not
// exist.
QString Absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString OutputExtension(OutputKind kind)
{
    switch (kind) {
    case OutputKind::Pdf:
        return u"pdf"_s;
    case OutputKind::Xlsx:
        return u"xlsx"_s;
    case OutputKind::RefusedRows:
        return u"csv"_s;
    // The empty result also tells CheckOutputTarget to leave the name alone and, except for
    // PrintFile, to skip its test for document names.
    case OutputKind::Exchange:
    case OutputKind::Statistics:
    case OutputKind::DuplicateReport:
    case OutputKind::MergeResult:
    case OutputKind::PrintFile:
        break;
    }
    return QString();
}

QString DuplicateReportPath()
{
    return QDir::current().absoluteFilePath(u"Error.txt"_s);
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    // A missing file has an empty canonical path, so without this branch two different missing
    // files would compare equal.
    if (!fa.exists() || !fb.exists())
        return Absolute(a) == Absolute(b);
    if (fa.canonicalFilePath() == fb.canonicalFilePath())
        return true;
#ifdef Q_OS_UNIX
    // A hard link has a path of its own: only the file system knows it is the same file.
    struct stat sa {}, sb {};
    // Inode numbers are unique only within one device, so both values must match; a failed stat
    // counts as a different file.
    return ::stat(QFile::encodeName(fa.absoluteFilePath()).constData(), &sa) == 0
        && ::stat(QFile::encodeName(fb.absoluteFilePath()).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
#else
    return false;
#endif
}

bool IsDocumentFileName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (IsCopyName(name)) {
        // Five is the length of ".temp". "a.diplom.2.temp" becomes "a.diplom.2", then the digits
        // after the last dot go too, leaving "a.diplom" to be judged.
        name.chop(5);
        // "a.diplom.2.temp": a further copy beside the first.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QStringView number = QStringView(name).sliced(dot + 1);
        // The emptiness test matters because all_of is true for an empty range; a name with no dot
        // gives -1 and is left whole.
        if (dot > 0 && !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
            name.truncate(dot);
    }
    return DocumentFormatOf(name) != DocumentFormat::Other;
}

QStringList GuardedFilesOf(const QString& document)
{
    if (document.isEmpty())
        return {};
    const QString target = SaveTargetOf(document);
    // The document stands first, so it is matched before its copies; a document that is already
    // its own save target is listed once.
    QStringList files{document};
    for (const QString& f : QStringList{target, target + u".temp"_s, document + u".temp"_s})
        if (!files.contains(f))
            files.append(f);
    return files;
}

// Why `path` may not be written when it is one of the `guarded` files; empty when it is none.
static QString GuardedRefusal(const QString& path, const QStringList& guarded, OutputKind kind)
{
    for (const QString& g : guarded) {
        if (!SameFile(path, g))
            continue;
        // Equal text means the user named the guarded file itself; otherwise it was reached under
        // another name, so the message gives both.
        if (Absolute(g) == path)
            return IsCopyName(g) ? u"Файл %1 — копия документа; %2"_s.arg(Quoted(path), Remedy(kind))
                                 : u"Файл %1 — исходный документ; %2"_s.arg(Quoted(path), Remedy(kind));
        return u"Файл %1 — тот же файл, что и %2 %3; %4"_s.arg(
            Quoted(path), IsCopyName(g) ? u"копия документа"_s : u"документ"_s, Quoted(Absolute(g)), Remedy(kind));
    }
    return QString();
}

OutputTarget CheckOutputTarget(const QString& output, const QStringList& guarded, OutputKind kind)
{
    OutputTarget t;
    if (QFileInfo(output).fileName().isEmpty()) {
        t.Refusal = u"Не указано имя файла..."_s;
        return t;
    }
    t.Path = Absolute(output);
    const QString extension = OutputExtension(kind);
    // A name the user gives is never a register's (the print dialog's name is kept as given).
    if ((!extension.isEmpty() || kind == OutputKind::PrintFile) && IsDocumentFileName(t.Path)) {
        // Tested before the extension is added: "a.diplom" for a PDF would otherwise turn into
        // "a.diplom.pdf" and pass.
        t.Refusal = GuardedRefusal(t.Path, guarded, kind);
        if (t.Refusal.isEmpty())
            t.Refusal = u"Файл %1 — документ; %2"_s.arg(Quoted(t.Path), Remedy(kind));
        return t;
    }
    // Only the part after the last dot is compared: "list.v2" becomes "list.v2.pdf", while
    // "list.PDF" stays.
    if (!extension.isEmpty() && QFileInfo(t.Path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        t.Path += u'.' + extension;
    // The added extension may have produced a guarded name, and kinds that skipped the earlier
    // branch are compared here for the first time.
    t.Refusal = GuardedRefusal(t.Path, guarded, kind);
    if (!t.Refusal.isEmpty())
        return t;
    // A link under the output's name to a register, or to where one would be
    // made: the file is written where the link leads.
    const QFileInfo target(t.Path);
    // A dangling link has no canonical path, so its stated target is used; a plain new file yields
    // an empty text.
    const QString real = target.exists() ? target.canonicalFilePath() : target.isSymLink() ? target.symLinkTarget() : QString();
    // An existing ordinary file resolves to its own name, so an "Export_NAME.xml" being rewritten
    // is not mistaken for a link.
    if (!real.isEmpty() && QFileInfo(real).fileName() != target.fileName() && IsDocumentFileName(real))
        t.Refusal = u"Файл %1 — ссылка на документ %2; %3"_s.arg(Quoted(t.Path), Quoted(real), Remedy(kind));
    return t;
}

OutputTarget DuplicateReportTarget(const QStringList& guarded)
{
    return CheckOutputTarget(DuplicateReportPath(), guarded, OutputKind::DuplicateReport);
}

} // namespace vedaris
