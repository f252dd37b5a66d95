#include "exchange/Merge.h"

#include "core/Backups.h"

#include "core/DocumentLock.h"

#include "base/Cp1251.h"
#include "core/DocumentFile.h"
#include "exchange/DocumentKinds.h"
#include "core/GridFill.h"
#include "core/OutputTarget.h"
#include "core/RepeatedKeys.h"
#include "base/InOrderRuns.h"
#include "base/TextFile.h"
#include "core/SchoolInteraction.h"
#include "base/UserInteraction.h"
#include "core/Record.h"
#include "base/Parse.h"
#include "core/DuplicateReport.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

QString Dec(QByteArrayView v) { return cp1251::Decode(v); }

// The sources read on every core, `read(slot, a)` for source a, then taken
// one by one in file order on this thread, `take(a)`. Many small files go to
// the cores a few at a time, so threads are not started for every one.
template <typename Read, typename Take>
void EachSourceInOrder(const QStringList& sources, Read read, Take take)
{
    const qsizetype count = sources.size();
    InOrderRuns(
        count, std::clamp<qsizetype>(count / (4 * RunSlots()), 1, 16),
        [&](int slot, qsizetype from, qsizetype to) {
            for (qsizetype a = from; a < to; ++a)
                read(slot, a);
        },
        [&](int, qsizetype from, qsizetype to) {
            for (qsizetype a = from; a < to; ++a)
                take(a);
        });
}

template <typename Each>
void ForEachDiplomRecord(const QString& path, Each each)
{
    LineReader reader(path);
    QByteArrayView line;
    while (reader.Next(line))
        if (IsDiplomRecordLine(line))
            each(line);
}

// The type index of a type field's text, found once per distinct text:
// a file holds a handful of them.
class TypeIndexes {
public:
    explicit TypeIndexes(const QStringList& names) : Names(names) {}
    int Of(QByteArrayView raw)
    {
        for (const auto& [text, index] : std::as_const(Known))
            if (text == raw)
                return index;
        const int index = DocTypeIndex(Names, Dec(raw));
        Known.append({raw.toByteArray(), index});
        return index;
    }

private:
    const QStringList& Names;
    QList<std::pair<QByteArray, int>> Known;
};

QByteArray DiplomKey(const RecordFields& f, TypeIndexes& types)
{
    return DocumentKey(QByteArray::number(types.Of(f[DocType])), f[Ser], f[Num], f[School]);
}

TkmFL LoadLegacy(const QString& path)
{
    TkmFL legacy(path);
    legacy.LoadFile();
    return legacy;
}

// A ".diplom" source.

QList<QByteArray> DiplomKeys(const Classifiers& c, const QString& path, QStringList&)
{
    TypeIndexes types(c.DocTypeNames);
    QList<QByteArray> keys;
    ForEachDiplomRecord(path, [&](QByteArrayView line) { keys.append(DiplomKey(SplitRecord(line), types)); });
    return keys;
}

QList<QByteArray> DiplomErrors(const Classifiers& c, const QString& path, const QSet<QByteArray>& duplicates)
{
    TypeIndexes types(c.DocTypeNames);
    QList<QByteArray> errors;
    ForEachDiplomRecord(path, [&](QByteArrayView line) {
        RecordFields f = SplitRecord(line);
        if (!duplicates.contains(DiplomKey(f, types)))
            return;
        f[Level] = "0"; // the report does not show the level
        errors.append(JoinRecord(f));
    });
    return errors;
}

qsizetype WriteDiplom(MergeWriting& w, const QString& path, const LineStore* readAhead)
{
    if (readAhead) {
        WriteRecordLines(w.Out, *readAhead);
        w.Records += readAhead->size();
        return 0;
    }
    // A file of some tens of megabytes is read whole and its records go out
    // as they lie; a larger one line by line, so it is never held whole.
    if (QFileInfo(path).size() <= w.Sizes.WholeDocument) {
        const LineStore lines = ReadDiplomRecords(path);
        WriteRecordLines(w.Out, lines);
        w.Records += lines.size();
        return 0;
    }
    ForEachDiplomRecord(path, [&](QByteArrayView line) {
        w.Out.WriteLine(line);
        ++w.Records;
    });
    return 0;
}

// A legacy source.

QList<QByteArray> LegacyKeys(const Classifiers& c, const QString& path, QStringList& problems)
{
    const TkmFL legacy = LoadLegacy(path);
    problems += legacy.Problems;
    QList<QByteArray> keys;
    keys.reserve(legacy.Records.size());
    for (const QByteArray& line : legacy.Records)
        keys.append(TkmFL::Key(c.DocTypeNames, SplitLegacyRecord(line)));
    return keys;
}

QList<QByteArray> LegacyErrors(const Classifiers& c, const QString& path, const QSet<QByteArray>& duplicates)
{
    const TkmFL legacy = LoadLegacy(path);
    QList<QByteArray> errors;
    for (const QByteArray& line : legacy.Records) {
        const LegacyRecord r = SplitLegacyRecord(line);
        if (!duplicates.contains(TkmFL::Key(c.DocTypeNames, r)))
            continue;
        // Listed under the classifier's code of its name, nobody asked.
        const qint32 school = SchoolCodeOf(c.SchoolList, legacy.SchoolNameOfRecord(r));
        errors.append(legacy.ConvertRecord(c, r, school));
    }
    return errors;
}

qsizetype WriteLegacy(MergeWriting& w, const QString& path, const LineStore*)
{
    const TkmFL legacy = LoadLegacy(path);
    for (qsizetype i = 0; i < legacy.Records.size(); ++i) {
        const LegacyRecord r = SplitLegacyRecord(legacy.Records[i]);
        const SchoolReconciliation school = ReconcileSchoolName(w.C, w.Ui, w.Schools, legacy.SchoolNameOfRecord(r), r[LCreate]);
        if (school.Asked && !ParseDate(r[LCreate]).isValid())
            w.Problems.append(u"%1, строка %2: дата вручения \"%3\" не является датой; предложены все наименования"_s
                                  .arg(QDir::toNativeSeparators(path)).arg(legacy.RecordLines.value(i)).arg(Dec(r[LCreate])));
        if (!school.Code)
            return legacy.Records.size() - i; // this source ends here; the merge goes on
        w.Out.WriteLine(legacy.ConvertRecord(w.C, r, *school.Code));
        ++w.Records;
    }
    return 0;
}

} // namespace

const MergeSourceReader DiplomMergeSource{DiplomKeys, DiplomErrors, ReadDiplomRecords, WriteDiplom};
const MergeSourceReader LegacyMergeSource{LegacyKeys, LegacyErrors, nullptr, WriteLegacy};

bool TContact::FindDuplicates()
{
    const QList<RepeatedKey> repeated = FindRepeatedKeys(MergeKeys);
    if (repeated.isEmpty())
        return false;
    // A key found m times stands m - 1 times, as many numbered errors.
    for (const RepeatedKey& k : repeated)
        for (qsizetype m = 1; m < k.Count && DuplicateKeys.size() < MaxDuplicateKeys; ++m)
            DuplicateKeys.append(MergeKeys[k.First]);
    DuplicateSet = QSet<QByteArray>(DuplicateKeys.cbegin(), DuplicateKeys.cend());
    MergeKeys = {};
    if (DuplicateKeys.size() > 100)
        Ui.ShowMessage(u"Слишком много ошибок (более 100)\n\rПродолжение невозможно!!"_s);
    // The sources are searched side by side; what they hold is taken in
    // the order of the files.
    std::vector<QList<QByteArray>> errorsOf(static_cast<size_t>(SourceFiles.size()));
    EachSourceInOrder(
        SourceFiles,
        [&](int, qsizetype a) { errorsOf[size_t(a)] = Readers.at(a)->Errors(C, SourceFiles.at(a), DuplicateSet); },
        [&](qsizetype a) {
            const QByteArray source = cp1251::Encode(QDir::toNativeSeparators(SourceFiles.at(a)), u"Имя файла"_s);
            for (const QByteArray& line : std::exchange(errorsOf[size_t(a)], {}))
                ErrorRecords.append(source + RecordSeparator + line);
        });
    WriteErrorReport();
    return true;
}

void TContact::WriteErrorReport()
{
    QStringList lines{u"Внимание: невозможно объединить файлы!"_s, u"Имеются дубликаты записей"_s, QString()};
    // Each error record split once: its source and fields, and the type, series
    // and number it is listed under (the institution is not compared).
    struct Entry {
        QString Source;
        QByteArray Line;
        QByteArray Document;
    };
    QList<Entry> entries;
    for (const QByteArray& e : ErrorRecords) {
        const qsizetype sep = e.indexOf(RecordSeparator);
        Entry entry{Dec(e.first(sep)), e.sliced(sep + 1), {}};
        const RecordFields f = SplitRecord(entry.Line);
        entry.Document = DocumentKey(QByteArray::number(DocTypeIndex(C.DocTypeNames, Dec(f[DocType]))), f[Ser], f[Num]);
        entries.append(std::move(entry));
    }
    for (qsizetype n = 0; n < DuplicateKeys.size(); ++n) {
        const RecordFields key = SplitRecord(DuplicateKeys[n]);
        const QByteArray document = DocumentKey(key[0], key[1], key[2]);
        lines.append(u"  Ошибка № %1:"_s.arg(n + 1));
        for (const Entry& e : entries) {
            if (e.Document != document)
                continue;
            const RecordFields f = SplitRecord(e.Line);
            const QString pasp = f[Pasp] == UnsetPasp ? u"не установлен"_s : Dec(f[Pasp]);
            const auto school = ParseInt(f[School]);
            lines.append(u"    Файл \""_s + e.Source + u'"');
            lines.append(u"     запись "_s + Dec(f[RegNum]) + u", "_s + Dec(TypeNameForReport(C.DocTypeNames, f[DocType]))
                         + u" на имя "_s + Dec(f[F]) + u' ' + Dec(f[I]) + u' ' + Dec(f[O]) + u" (личн.номер "_s
                         + pasp + u')');
            lines.append(u"     серия "_s + Dec(f[Ser]) + u" номер "_s + Dec(f[Num]) + u" выдан "_s
                         + Dec(f[Create]));
            lines.append(u"     специальность \""_s + Dec(f[Spec]) + u'"');
            lines.append(u"     специализация \""_s + Dec(f[Spz]) + u'"');
            lines.append(u"     квалификация \""_s + Dec(f[Kw]) + u'"');
            lines.append(u"     учебное заведение \""_s + (school ? SchoolNameOf(C.SchoolList, *school) : NotInClassifierText) + u'"');
            lines.append(QString());
        }
    }
    // Never through a link to a source, the result or another register.
    QStringList guarded;
    for (const QString& source : std::as_const(SourceFiles))
        guarded += GuardedFilesOf(source);
    guarded.append(Outcome.ResultPath);
    const OutputTarget target = DuplicateReportTarget(guarded);
    if (!target.Refusal.isEmpty()) {
        Ui.ShowError(u"Файлы не объединены: имеются дубликаты записей.\n"_s + target.Refusal);
        return;
    }
    Outcome.ReportPath = target.Path;
    WriteTextFile(Outcome.ReportPath, lines);
    Ui.ShellOpen(Outcome.ReportPath);
}

MergeOutcome TContact::ContactFiles(const QStringList& files, const QString& resultPath)
{
    SourceFiles = files;
    Outcome = MergeOutcome{};
    Outcome.ResultPath = resultPath;
    // Each source is read through its kind's reader in every pass; a source
    // no reader takes is refused before anything is read or written.
    if (const QString refusal = MergeRefusalOf(SourceFiles); !refusal.isEmpty()) {
        Ui.ShowMessage(refusal);
        return Outcome;
    }
    Readers.clear();
    for (const QString& source : std::as_const(SourceFiles))
        Readers.append(DocumentKindOf(source).Merge);

    std::optional<WaitWindow> wait(std::in_place, Ui, u"Выполняется объединение файлов"_s);
    const qsizetype count = SourceFiles.size();
    // The sources are read side by side; their keys are taken in the order
    // of the files.
    std::vector<QList<QByteArray>> keysOf(static_cast<size_t>(count));
    std::vector<QStringList> problemsOf(static_cast<size_t>(count));
    EachSourceInOrder(
        SourceFiles,
        [&](int, qsizetype a) {
            // Read only: at(), as operator[] of a shared list would copy it, from every core at once.
            keysOf[size_t(a)] = Readers.at(a)->Keys(C, SourceFiles.at(a), problemsOf[size_t(a)]);
        },
        [&](qsizetype a) {
            Ui.SetProgress(int(a * 10 / count));
            MergeKeys.append(std::move(keysOf[size_t(a)]));
            Problems += std::exchange(problemsOf[size_t(a)], {});
        });
    int position = int((count - 1) * 10 / count);
    const bool duplicates = FindDuplicates();
    position += 8;
    Ui.SetProgress(position);
    if (!duplicates) {
        QStringList cutShort;
        // A register of the result's name is replaced, never lost: it is kept
        // beside it, as a save keeps one, and the copy goes again if the merge fails.
        SaveCopies copies(QString(), resultPath, 0);
        TextFileWriter out(resultPath); // replaced whole, or left as it was
        MergeWriting writing{C, Ui, Schools, Problems, out, Sizes};
        // Small sources are read on every core beforehand and written in the
        // order of the files; large ones, and those that may ask the user,
        // are read in their turn.
        qint64 bytes = 0;
        for (const QString& source : std::as_const(SourceFiles))
            bytes += QFileInfo(source).size();
        const bool readAhead = bytes <= count * Sizes.ReadAheadPerSource;
        std::vector<LineStore> ahead(static_cast<size_t>(count));
        EachSourceInOrder(
            SourceFiles,
            [&](int, qsizetype b) {
                if (readAhead && Readers.at(b)->ReadAhead)
                    ahead[size_t(b)] = Readers.at(b)->ReadAhead(SourceFiles.at(b));
            },
            [&](qsizetype b) {
                position = std::min<int>(28, position + int(b * 10 / count));
                Ui.SetProgress(position);
                const QString& source = SourceFiles.at(b);
                const MergeSourceReader& reader = *Readers.at(b);
                const LineStore records = std::exchange(ahead[size_t(b)], {});
                if (const qsizetype left = reader.Write(writing, source, readAhead && reader.ReadAhead ? &records : nullptr))
                    cutShort.append(u"\"%1\": не записано записей: %2"_s.arg(QDir::toNativeSeparators(source)).arg(left));
            });
        copies.Finish();
        out.Commit();
        copies.Keep();
        Outcome.FormerCopy = copies.Former();
        Outcome.Written = true;
        Outcome.Records = writing.Records;
        Outcome.CutShort = cutShort;
    }
    wait.reset();
    if (!Outcome.CutShort.isEmpty())
        Ui.ShowMessage(u"Объединение выполнено не полностью: чтение этих файлов прервано.\n"_s + Outcome.CutShort.join(u'\n'));
    if (!Problems.isEmpty())
        Ui.ShowMessage(u"Не все строки файлов взяты как есть:\n"_s + ListSome(Problems, Problems.size()));
    return Outcome;
}

namespace {

// A source given twice, by its name or through a link, would stand in the
// result twice: every record of it a duplicate of itself.
QString SourceTwiceRefusal(const QStringList& files)
{
    for (qsizetype i = 1; i < files.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (!SameFile(files[j], files[i]))
                continue;
            const QString first = QDir::toNativeSeparators(files[j]), again = QDir::toNativeSeparators(files[i]);
            if (QDir::cleanPath(QFileInfo(files[j]).absoluteFilePath()) == QDir::cleanPath(QFileInfo(files[i]).absoluteFilePath()))
                return u"Файл «%1» указан для объединения дважды; укажите каждый файл один раз."_s.arg(first);
            return u"Файл «%1» — тот же файл, что и «%2»; укажите каждый файл для объединения один раз."_s.arg(again, first);
        }
    }
    return QString();
}

} // namespace

MergeOutcome MergeFiles(const Classifiers& c, SchoolInteraction& ui, const QStringList& files, const QString& resultName,
                        const MergeSizes& sizes)
{
    if (files.size() < 2) {
        ui.ShowMessage(u"Укажите не менее двух файлов для объединения..."_s);
        return {};
    }
    if (const QString refusal = SourceTwiceRefusal(files); !refusal.isEmpty()) {
        ui.ShowMessage(refusal);
        return {};
    }
    if (resultName.isEmpty()) {
        ui.ShowMessage(u"Не указано имя файла..."_s);
        return {};
    }
    const QString result = QDir::cleanPath(QFileInfo(files.first()).absoluteDir().absoluteFilePath(resultName + u".diplom"_s));
    for (const QString& f : files) {
        // Also the same file under another name: a link to a source.
        if (QDir::cleanPath(QFileInfo(f).absoluteFilePath()).compare(result, Qt::CaseInsensitive) == 0 || SameFile(f, result)) {
            ui.ShowMessage(u"Укажите имя файла, отличное от имени файла-источника..."_s);
            return {};
        }
    }
    // A link under the result's name to another register would have the
    // merge replace that one, a file the user did not name.
    if (const OutputTarget target = CheckOutputTarget(result, {}, OutputKind::MergeResult); !target.Refusal.isEmpty()) {
        ui.ShowMessage(target.Refusal);
        return {};
    }
    // The result replaces its file: not one a program holds open, whose work
    // its next save would lose or bring back. Held until the result is written.
    const LockOutcome lock = TakeDocumentLock(result);
    if (!lock.HeldBy.isEmpty()) {
        ui.ShowMessage(lock.HeldBy + u".\nФайлы не объединены: укажите другое имя результирующего файла."_s);
        return {};
    }
    TContact contact(c, ui, sizes);
    return contact.ContactFiles(files, result);
}

MergeOutcome MergeCommand(const Classifiers& c, SchoolInteraction& ui)
{
    const QStringList files = ui.OpenFileNames(u"Объединить файлы..."_s, MergeDialogFilter());
    if (files.isEmpty())
        return {};
    if (files.size() < 2)
        return MergeFiles(c, ui, files, QString());
    // A source the merge cannot read, or one given twice, is said before the user names the result.
    if (QString refusal = MergeRefusalOf(files); !refusal.isEmpty() || !(refusal = SourceTwiceRefusal(files)).isEmpty()) {
        ui.ShowMessage(refusal);
        return {};
    }
    const QString name = ui.InputText(u"Объединение файлов"_s, u"Имя результирующего файла"_s, QString())
                             .value_or(QString());
    return MergeFiles(c, ui, files, name);
}

} // namespace vedaris
