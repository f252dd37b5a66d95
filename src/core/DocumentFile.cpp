#include "core/DocumentFile.h"

#include "base/InOrderRuns.h"

#include "base/Cp1251.h"
#include "core/Backups.h"
#include "core/DocumentLock.h"
#include "core/OutputTarget.h"
#include "core/FileState.h"
#include "core/Record.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "base/FileNames.h"
#include "core/Cleaning.h"
#include "core/GridFill.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace vedaris {

static constexpr std::pair<DocumentFormat, QStringView> Extensions[] = {
    {DocumentFormat::Diplom, u"diplom"}, {DocumentFormat::Exchange, u"xml"}, {DocumentFormat::Legacy, u"kmFL"}};

DocumentFormat DocumentFormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const auto& [format, ext] : Extensions)
        if (suffix.compare(ext, Qt::CaseInsensitive) == 0)
            return format;
    return DocumentFormat::Other;
}

QString DocumentExtension(DocumentFormat format)
{
    for (const auto& [kind, ext] : Extensions)
        if (kind == format)
            return ext.toString();
    return {};
}

void ResetToNoFile(OpenDocument& doc)
{
    doc.Close();
}

QByteArray DiplomHeader()
{
    return cp1251::Encode(u"<Список выданных документов>", QString());
}

bool IsDiplomRecordLine(QByteArrayView line)
{
    return !line.isEmpty() && !(line.front() == '<' && !line.contains(RecordSeparator));
}

LineStore ReadDiplomRecords(const QString& path)
{
    return DiplomRecordsOf(ReadWholeFile(path));
}

LineStore DiplomRecordsOf(QByteArray block)
{
    // The records stay where they were read: the block is the store.
    LineStore lines(std::move(block));
    const QByteArrayView bytes = lines.Block();
    qsizetype ends = 0;
    for (const char* p = bytes.data(), *end = p + bytes.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++ends;
    lines.reserve(ends + 1);
    ForEachLine(bytes, [&](qsizetype offset, qsizetype size) {
        if (IsDiplomRecordLine(bytes.sliced(offset, size)))
            lines.AppendOfBlock(offset, size);
    });
    return lines;
}

void ReadDiplomFile(OpenDocument& doc, const QString& path)
{
    // What was read of the document's own file is what its save compares the
    // disk with; the time is taken first, so a write while reading is a change.
    const bool own = path == doc.CurrentFileName();
    FileState read = own ? StatFile(path) : FileState();
    LineStore lines = ReadDiplomRecords(path);
    if (own) {
        read.Hash = ContentHash(lines.Block());
        doc.SetOnDisk(read);
    }
    doc.AppendRecords(std::move(lines));
}

void ReadDiplomBytes(OpenDocument& doc, QByteArrayView bytes)
{
    doc.AppendRecords(DiplomRecordsOf(bytes.toByteArray()));
}

void WriteRecordLines(TextFileWriter& out, const LineStore& lines, const std::function<void(qsizetype)>& done,
                      ContentHasher* hash)
{
    const qsizetype n = lines.size();
    // How each stretch of lines goes out, found on every core first, as that
    // reads the bytes after every line: the ends of its pieces, each a run
    // lying in the read block as it is to be written, or a line of its own.
    struct Piece {
        qsizetype End;
        bool Run;
    };
    constexpr qsizetype Stretch = 65536;
    const qsizetype stretches = (n + Stretch - 1) / Stretch;
    std::vector<std::vector<Piece>> pieces(static_cast<size_t>(stretches));
    InOrderRuns(stretches, 1, [&](int, qsizetype s, qsizetype) {
        const qsizetype to = std::min(n, (s + 1) * Stretch);
        for (qsizetype i = s * Stretch; i < to;) {
            const qsizetype run = lines.RunInBlock(i, to, "\r\n");
            pieces[size_t(s)].push_back(run > i ? Piece{run, true} : Piece{i + 1, false});
            i = std::max(run, i + 1);
        }
    });
    for (qsizetype s = 0; s < stretches; ++s) {
        qsizetype i = s * Stretch;
        for (const Piece& piece : pieces[size_t(s)]) {
            if (piece.Run) {
                const char* first = lines[i].data();
                const QByteArrayView bytes(first, lines[piece.End - 1].data() + lines[piece.End - 1].size() + 2 - first);
                out.Write(bytes);
                if (hash)
                    hash->Add(bytes);
            } else {
                out.WriteLine(lines[i]);
                if (hash) {
                    hash->Add(lines[i]);
                    hash->Add("\r\n");
                }
            }
            i = piece.End;
        }
        pieces[size_t(s)] = {};
        if (done)
            done(i);
    }
}

bool LoadDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& name,
                  const std::function<bool()>& read)
{
    // The grid is filled once, when the records are read and re-coded.
    OpenDocument::Refill refill(doc);
    doc.CreateLists();
    doc.SetFileName(name);
    if (!BeginEditing(doc, ui)) {
        ResetToNoFile(doc);
        return false;
    }
    try {
        WaitWindow wait(ui, u"Выполняется открытие файла"_s);
        if (!read()) {
            ResetToNoFile(doc);
            return false;
        }
        DrawDiplomsList_dotDiplot(doc, c, ui);
    } catch (...) {
        ResetToNoFile(doc);
        throw;
    }
    return true;
}

bool NewDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& folder)
{
    const QString name = ui.InputText(u"Создать файл"_s, u"Имя нового файла"_s, QString()).value_or(QString());
    if (name.isEmpty()) {
        ui.ShowMessage(u"Не указано имя файла..."_s);
        return false;
    }
    // A name is a name, not a path: a folder part or a character that file
    // names cannot hold would fail later or land somewhere else.
    static const QString forbidden = u"\\/:*?\"<>|"_s;
    for (QChar ch : name) {
        if (forbidden.contains(ch) || ch.unicode() < 32) {
            ui.ShowMessage(u"Имя файла не может содержать папку и символы \\ / : * ? \" < > |"_s);
            return false;
        }
    }
    const QString path = QDir(folder).absoluteFilePath(name + u".diplom"_s);
    // A link of that name is a file there too: the new document would be made where it leads.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        ui.ShowMessage(u"Такой файл уже существует..."_s);
        return false;
    }
    // A program that has a document of this name open would write it on its save.
    LockOutcome lock = doc.Locking() ? TakeDocumentLock(path) : LockOutcome();
    if (!lock.HeldBy.isEmpty()) {
        ui.ShowMessage(lock.HeldBy + u": файл с таким именем создать нельзя."_s);
        return false;
    }
    QFile file(path);
    // Made only if still absent: a file that appeared meanwhile is not emptied.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw VedarisError(FileErrorText(u"создать"_s, path, file.errorString()));
    file.close();

    doc.SetFileName(path);
    doc.SetDisplayName(name);
    doc.CreateLists();
    doc.HoldLock(std::move(lock.Lock));
    doc.SetOnDisk(ReadFileState(path));
    DrawDiplomsList_dotDiplot(doc, c, ui);
    doc.SetModified(false);
    ui.ShowMessage(u"Файл \""_s + QDir::toNativeSeparators(path) + u"\" создан"_s);
    return true;
}

QString SaveTargetOf(const QString& currentFileName)
{
    const DocumentFormat format = DocumentFormatOf(currentFileName);
    if (format != DocumentFormat::Exchange && format != DocumentFormat::Legacy)
        return currentFileName;
    const QFileInfo info(currentFileName);
    return info.dir().filePath(FileNameNoExt(currentFileName) + u".diplom"_s);
}

// The document written to `target`, which becomes its file.
static FillReport WriteDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& target,
                                const SaveFileOpener& open)
{
    const QString source = doc.CurrentFileName();
    // A legacy file whose records the document holds is converted by the save.
    const bool legacy = DocumentFormatOf(source) == DocumentFormat::Legacy && !doc.SourceLeftOut();
    // A converted file is saved under a name of its own: a link there back to
    // it would have the save replace the file it converts (and a legacy file
    // then be renamed away).
    if (DocumentFormatOf(source) != DocumentFormat::Diplom && SameFile(source, target))
        throw VedarisError(u"Файл «%1» — тот же файл, что и документ «%2»; документ не сохранен. Сохраните его под другим "
                           "именем: «Файл» — «Сохранить как...»."_s.arg(QDir::toNativeSeparators(target),
                                                                        QDir::toNativeSeparators(source)));

    // The copies of what the save replaces, taken back if it fails.
    SaveCopies copies(source, target, BackupCount());

    // The check cleans a copy of the document; it takes the place of the open
    // one only once the file is safely written, so a failed save changes nothing.
    OpenDocument saved = doc;
    FillReport report;
    // The hash of the file as written, which the next save compares the disk with.
    ContentHasher hash;
    quint64 writtenHash = 0;
    const QByteArray header = DiplomHeader();
    {
        WaitWindow wait(ui, u"Выполняется сохранение файла"_s);
        TextFileWriter out(target, open(target));
        out.WriteLine(header);
        hash.Add(header);
        hash.Add("\r\n");
        report = ErrorCheck(saved, c, ui);
        // Records still where the file had them go out as they lie there.
        const qsizetype n = saved.DiplomList().size();
        WriteRecordLines(out, saved.DiplomList(), [&](qsizetype written) { ui.SetProgressOf(written, n); }, &hash);
        writtenHash = hash.Result();
        copies.Finish(); // the backup, made meanwhile, is in place before the file is replaced
        out.Commit();
    }
    const QStringList stale = copies.Keep();
    saved.SetFileName(target);
    saved.SetDisplayName(FileNameNoExt(target));
    saved.SetModified(false);
    FileState written = StatFile(target);
    written.Hash = writtenHash;
    saved.SetOnDisk(written);
    doc.TakeChecked(std::move(saved));
    if (!stale.isEmpty())
        ui.ShowError(u"Не удалось удалить старые резервные копии:\n"_s + ListSome(stale, stale.size()));

    // A converted legacy file survives as its ".temp" copy, once the new
    // document is safely written.
    if (legacy && !QFileInfo::exists(source + u".temp"_s)) {
        QFile file(source);
        if (!file.rename(source + u".temp"_s))
            ui.ShowError(u"Исходный файл \"%1\" не переименован в \"%2\" (%3); он остался как был."_s
                               .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(source + u".temp"_s),
                                    SystemReason(file.errorString())));
    }
    QString said = u"Файл \""_s + QDir::toNativeSeparators(target) + u"\" сохранен"_s;
    // Another file of that name was replaced: the clerk learns where it went.
    if (target != source && !copies.Former().isEmpty())
        said += u". "_s + FormerCopyText(target, copies.Former());
    ui.ShowMessage(said);
    return report;
}

// A converted file saves to the ".diplom" of its name beside it; a file
// already there is another register, which the clerk may not know of: it is
// replaced (and kept as a copy) only when the clerk says so.
static SaveCheck CheckConvertedTarget(const OpenDocument& doc, UserInteraction& ui, const QString& target)
{
    const QString source = doc.CurrentFileName();
    // A link back to the converted file is refused by the write itself.
    if (target == source || !QFileInfo(target).isFile() || SameFile(source, target))
        return SaveCheck::Write;
    const QString question = u"Файл «%1» уже есть: документ «%2» сохраняется под этим именем. Заменить его? "
                             "Прежний файл «%1» будет сохранен как «%3»."_s
                                 .arg(QFileInfo(target).fileName(), QFileInfo(source).fileName(),
                                      QFileInfo(FormerCopyOf(source, target)).fileName());
    switch (ui.AskChoice(question, {u"Заменить"_s, u"Сохранить как..."_s, u"Отмена"_s})) {
    case 0: return SaveCheck::Write;
    case 1: return SaveCheck::SaveAs;
    default: return SaveCheck::Refused;
    }
}

std::optional<FillReport> SaveDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui,
                                       const SaveFileOpener& open)
{
    switch (CheckBeforeSave(doc, ui)) {
    case SaveCheck::Refused: return std::nullopt;
    case SaveCheck::SaveAs: return SaveDocumentAs(doc, c, ui, open);
    case SaveCheck::Write: break;
    }
    const QString target = SaveTargetOf(doc.CurrentFileName());
    switch (CheckConvertedTarget(doc, ui, target)) {
    case SaveCheck::Refused: return std::nullopt;
    case SaveCheck::SaveAs: return SaveDocumentAs(doc, c, ui, open);
    case SaveCheck::Write: break;
    }
    // The file as this save left it is the document's: the next save asks
    // only if someone else writes it.
    return WriteDocument(doc, c, ui, target, open);
}

QString SaveAsTargetOf(const QString& chosen)
{
    const QString path = QDir::current().absoluteFilePath(chosen);
    return DocumentFormatOf(path) == DocumentFormat::Diplom ? path : path + u".diplom"_s;
}

std::optional<FillReport> SaveDocumentAs(OpenDocument& doc, const Classifiers& c, UserInteraction& ui,
                                         const SaveFileOpener& open)
{
    const QString current = SaveTargetOf(doc.CurrentFileName());
    // A read-only document is offered a name of its own beside the original;
    // so is a converted file beside a register of its name, another document.
    const bool ownName = doc.ReadOnly()
                         || (DocumentFormatOf(doc.CurrentFileName()) != DocumentFormat::Diplom && QFileInfo(current).isFile());
    const QString suggested = ownName ? QFileInfo(current).dir().filePath(FileNameNoExt(current) + u" (копия).diplom"_s)
                                      : current;
    const QString chosen = ui.SaveFileName(u"Сохранить как"_s, suggested, u"Ведарис (*.diplom)"_s);
    if (chosen.isEmpty())
        return std::nullopt;
    const QString target = SaveAsTargetOf(chosen);
    // A symbolic link to the document's own file is that file, under its lock.
    const bool same = target == current || LockFileOf(target) == LockFileOf(current);
    // The document's own lock stays; another name (or the own file of a
    // read-only document) is locked before anything is written.
    const bool relock = doc.Locking() && (!same || doc.ReadOnly());
    LockOutcome lock;
    if (relock) {
        lock = TakeDocumentLock(target);
        if (!lock.HeldBy.isEmpty()) {
            ui.ShowMessage(lock.HeldBy + u": сохранить документ под этим именем нельзя. Выберите другое имя."_s);
            return std::nullopt;
        }
    }
    if (same && !SameOnDisk(doc.OnDisk(), target)
        && !ui.AskYesNo(u"Файл «%1» изменен другой программой после открытия. Перезаписать его?"_s.arg(
                            QFileInfo(target).fileName()),
                        false))
        return std::nullopt;
    FillReport report = WriteDocument(doc, c, ui, target, open);
    if (relock)
        doc.HoldLock(std::move(lock.Lock)); // the old name's lock goes
    doc.SetReadOnly(false);
    return report;
}

bool CloseDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui)
{
    if (doc.IsOpen() && doc.Modified()) {
        const auto answer = ui.AskYesNoCancel(u"Сохранить файл \""_s + FileNameNoExt(doc.CurrentFileName())
                                              + u"\" перед закрытием?"_s);
        if (answer == UserInteraction::Answer::Cancel)
            return false;
        // A save refused or cancelled keeps the document open with its changes.
        if (answer == UserInteraction::Answer::Yes && !SaveDocument(doc, c, ui))
            return false;
    }
    ResetToNoFile(doc);
    return true;
}

} // namespace vedaris
