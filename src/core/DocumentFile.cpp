#include "core/DocumentFile.h"

#include "base/Cp1251.h"
#include "core/Backups.h"
#include "core/Record.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace vedaris {

DocumentFormat DocumentFormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const auto& [ext, format] : {std::pair{u"diplom", DocumentFormat::Diplom}, std::pair{u"xml", DocumentFormat::Exchange},
                                      std::pair{u"kmfl", DocumentFormat::Legacy}})
        if (suffix.compare(QStringView(ext), Qt::CaseInsensitive) == 0)
            return format;
    return DocumentFormat::Other;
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
    // The records stay where they were read: the file is the store.
    LineStore lines(ReadWholeFile(path));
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
    doc.AppendRecords(ReadDiplomRecords(path));
}

void WriteRecordLines(TextFileWriter& out, const LineStore& lines, const std::function<void(qsizetype)>& done)
{
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype run = lines.RunInBlock(i, std::min(n, i + 65536), "\r\n");
        if (run > i) {
            const char* first = lines[i].data();
            out.Write(QByteArrayView(first, lines[run - 1].data() + lines[run - 1].size() + 2 - first));
            i = run;
        } else {
            out.WriteLine(lines[i++]);
        }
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
    if (QFileInfo::exists(path)) {
        ui.ShowMessage(u"Такой файл уже существует..."_s);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw VedarisError(FileErrorText(u"создать"_s, path, file.errorString()));
    file.close();

    doc.SetFileName(path);
    doc.SetDisplayName(name);
    doc.CreateLists();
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

FillReport SaveDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const SaveFileOpener& open)
{
    const QString source = doc.CurrentFileName();
    const QString target = SaveTargetOf(source);
    const bool legacy = DocumentFormatOf(source) == DocumentFormat::Legacy;

    // The copies of what the save replaces, taken back if it fails.
    SaveCopies copies(source, target, BackupCount());

    // The check cleans a copy of the document; it takes the place of the open
    // one only once the file is safely written, so a failed save changes nothing.
    OpenDocument saved = doc;
    FillReport report;
    {
        WaitWindow wait(ui, u"Выполняется сохранение файла"_s);
        TextFileWriter out(target, open(target));
        out.WriteLine(DiplomHeader());
        report = ErrorCheck(saved, c, ui);
        // Records still where the file had them go out as they lie there.
        const qsizetype n = saved.DiplomList().size();
        WriteRecordLines(out, saved.DiplomList(), [&](qsizetype written) { ui.SetProgressOf(written, n); });
        out.Commit();
    }
    const QStringList stale = copies.Keep();
    saved.SetFileName(target);
    saved.SetDisplayName(FileNameNoExt(target));
    saved.SetModified(false);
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
    ui.ShowMessage(u"Файл \""_s + QDir::toNativeSeparators(target) + u"\" сохранен"_s);
    return report;
}

bool CloseDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui)
{
    if (doc.IsOpen() && doc.Modified()) {
        const auto answer = ui.AskYesNoCancel(u"Сохранить файл \""_s + FileNameNoExt(doc.CurrentFileName())
                                              + u"\" перед закрытием?"_s);
        if (answer == UserInteraction::Answer::Cancel)
            return false;
        if (answer == UserInteraction::Answer::Yes)
            SaveDocument(doc, c, ui);
    }
    ResetToNoFile(doc);
    return true;
}

} // namespace vedaris
