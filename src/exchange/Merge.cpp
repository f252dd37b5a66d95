#include "exchange/Merge.h"

#include "base/Cp1251.h"
#include "core/DocumentFile.h"
#include "core/GridFill.h"
#include "core/OutputTarget.h"
#include "core/RepeatedKeys.h"
#include "base/InOrderRuns.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"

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

} // namespace

int TContact::TypeIndexes::Of(QByteArrayView raw)
{
    for (const auto& [text, index] : std::as_const(Known))
        if (text == raw)
            return index;
    const int index = DocTypeIndex(Names, Dec(raw));
    Known.append({raw.toByteArray(), index});
    return index;
}

QByteArray TContact::DiplomKey(const RecordFields& f, TypeIndexes& types)
{
    return DocumentKey(QByteArray::number(types.Of(f[DocType])), f[Ser], f[Num], f[School]);
}

TkmFL TContact::LoadLegacy(const QString& path)
{
    TkmFL legacy(path);
    legacy.LoadFile();
    return legacy;
}

QList<QByteArray> TContact::DiplomKeysOf(const QString& path, TypeIndexes& types) const
{
    QList<QByteArray> keys;
    ForEachDiplomRecord(path, [&](QByteArrayView line) { keys.append(DiplomKey(SplitRecord(line), types)); });
    return keys;
}

void TContact::CollectLegacyKeys(const QString& path)
{
    TkmFL legacy = LoadLegacy(path);
    Problems += legacy.Problems;
    for (const QByteArray& line : legacy.Records)
        MergeKeys.append(TkmFL::Key(C.DocTypeNames, SplitLegacyRecord(line)));
}

qsizetype TContact::DuplicateIndex(const QByteArray& key) const
{
    return DuplicateSet.contains(key) ? DuplicateKeys.indexOf(key) : -1;
}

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
    // The documents are searched side by side; what they hold is taken in
    // the order of the files, a legacy file in its turn.
    std::vector<QList<QByteArray>> errorsOf(static_cast<size_t>(SourceFiles.size()));
    EachSourceInOrder(
        SourceFiles,
        [&](int, qsizetype a) {
            if (DocumentFormatOf(SourceFiles.at(a)) == DocumentFormat::Diplom)
                errorsOf[size_t(a)] = DiplomErrorsOf(SourceFiles.at(a));
        },
        [&](qsizetype a) {
            if (DocumentFormatOf(SourceFiles.at(a)) == DocumentFormat::Legacy)
                CollectLegacyErrors(SourceFiles.at(a));
            else
                ErrorRecords.append(std::move(errorsOf[size_t(a)]));
        });
    WriteErrorReport();
    return true;
}

QList<QByteArray> TContact::DiplomErrorsOf(const QString& path) const
{
    const QByteArray source = cp1251::Encode(QDir::toNativeSeparators(path), u"Имя файла"_s);
    TypeIndexes types(C.DocTypeNames);
    QList<QByteArray> errors;
    ForEachDiplomRecord(path, [&](QByteArrayView line) {
        RecordFields f = SplitRecord(line);
        if (DuplicateIndex(DiplomKey(f, types)) < 0)
            return;
        f[Level] = "0"; // the report does not show the level
        errors.append(source + RecordSeparator + JoinRecord(f));
    });
    return errors;
}

void TContact::CollectLegacyErrors(const QString& path)
{
    const QByteArray source = cp1251::Encode(QDir::toNativeSeparators(path), u"Имя файла"_s);
    const TkmFL legacy = LoadLegacy(path);
    for (const QByteArray& line : legacy.Records) {
        const LegacyRecord r = SplitLegacyRecord(line);
        if (DuplicateIndex(TkmFL::Key(C.DocTypeNames, r)) < 0)
            continue;
        const qint32 school = SchoolCodeOf(C.SchoolList, legacy.SchoolNameOfRecord(r));
        ErrorRecords.append(source + RecordSeparator + legacy.ConvertRecord(C, r, school));
    }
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
    Outcome.ReportPath = QDir::current().absoluteFilePath(u"Error.txt"_s);
    WriteTextFile(Outcome.ReportPath, lines);
    Ui.ShellOpen(Outcome.ReportPath);
}

void TContact::AppendRecordLines(const LineStore& lines, TextFileWriter& out)
{
    WriteRecordLines(out, lines);
    Outcome.Records += lines.size();
}

void TContact::AppendDiplomFile(const QString& path, TextFileWriter& out)
{
    // A file of some tens of megabytes is read whole and its records go out
    // as they lie; a larger one line by line, so it is never held whole.
    if (QFileInfo(path).size() <= (qint64(64) << 20)) {
        AppendRecordLines(ReadDiplomRecords(path), out);
        return;
    }
    ForEachDiplomRecord(path, [&](QByteArrayView line) {
        out.WriteLine(line);
        ++Outcome.Records;
    });
}

qsizetype TContact::AppendLegacyFile(const QString& path, TextFileWriter& out)
{
    const TkmFL legacy = LoadLegacy(path);
    for (qsizetype i = 0; i < legacy.Records.size(); ++i) {
        const LegacyRecord r = SplitLegacyRecord(legacy.Records[i]);
        const SchoolReconciliation school = ReconcileSchoolName(C, Ui, Schools, legacy.SchoolNameOfRecord(r), r[LCreate]);
        if (school.Asked && !ParseDate(r[LCreate]).isValid())
            Problems.append(u"%1, строка %2: дата вручения \"%3\" не является датой; предложены все наименования"_s
                                .arg(QDir::toNativeSeparators(path)).arg(legacy.RecordLines.value(i)).arg(Dec(r[LCreate])));
        if (!school.Code)
            return legacy.Records.size() - i; // this source ends here; the merge goes on
        out.WriteLine(legacy.ConvertRecord(C, r, *school.Code));
        ++Outcome.Records;
    }
    return 0;
}

MergeOutcome TContact::ContactFiles(const QStringList& files, const QString& resultPath)
{
    SourceFiles = files;
    Outcome = MergeOutcome{};
    Outcome.ResultPath = resultPath;
    std::optional<WaitWindow> wait(std::in_place, Ui, u"Выполняется объединение файлов"_s);
    const qsizetype count = SourceFiles.size();
    // The documents are read side by side; their keys are taken in the order
    // of the files. A legacy file may ask the user about an institution, so
    // it is read here, in its turn.
    std::vector<QList<QByteArray>> keysOf(static_cast<size_t>(count));
    std::vector<TypeIndexes> types(static_cast<size_t>(RunSlots()), TypeIndexes(C.DocTypeNames));
    EachSourceInOrder(
        SourceFiles,
        [&](int slot, qsizetype a) {
            // Read only: at(), as operator[] of a shared list would copy it, from every core at once.
            const QString& source = SourceFiles.at(a);
            if (DocumentFormatOf(source) == DocumentFormat::Diplom)
                keysOf[size_t(a)] = DiplomKeysOf(source, types[size_t(slot)]);
        },
        [&](qsizetype a) {
            Ui.SetProgress(int(a * 10 / count));
            if (DocumentFormatOf(SourceFiles.at(a)) == DocumentFormat::Legacy)
                CollectLegacyKeys(SourceFiles.at(a));
            else
                MergeKeys.append(std::move(keysOf[size_t(a)]));
        });
    int position = int((count - 1) * 10 / count);
    const bool duplicates = FindDuplicates();
    position += 8;
    Ui.SetProgress(position);
    if (!duplicates) {
        QStringList cutShort;
        TextFileWriter out(resultPath); // replaced whole, or left as it was
        // Small documents are read on every core and written in the order
        // of the files; a large one is read in its turn. A legacy file is
        // converted in its turn.
        qint64 bytes = 0;
        for (const QString& source : std::as_const(SourceFiles))
            bytes += QFileInfo(source).size();
        const bool gather = bytes <= count * (qint64(1) << 20);
        std::vector<LineStore> gathered(static_cast<size_t>(count));
        EachSourceInOrder(
            SourceFiles,
            [&](int, qsizetype b) {
                if (gather && DocumentFormatOf(SourceFiles.at(b)) == DocumentFormat::Diplom)
                    gathered[size_t(b)] = ReadDiplomRecords(SourceFiles.at(b));
            },
            [&](qsizetype b) {
                position = std::min<int>(28, position + int(b * 10 / count));
                Ui.SetProgress(position);
                const QString& source = SourceFiles.at(b);
                if (DocumentFormatOf(source) == DocumentFormat::Legacy) {
                    if (const qsizetype left = AppendLegacyFile(source, out))
                        cutShort.append(u"\"%1\": не записано записей: %2"_s.arg(QDir::toNativeSeparators(source)).arg(left));
                } else if (!gather) {
                    AppendDiplomFile(source, out);
                } else {
                    AppendRecordLines(std::exchange(gathered[size_t(b)], {}), out);
                }
            });
        out.Commit();
        Outcome.Written = true;
        Outcome.CutShort = cutShort;
    }
    wait.reset();
    if (!Outcome.CutShort.isEmpty())
        Ui.ShowMessage(u"Объединение выполнено не полностью: чтение этих файлов прервано.\n"_s + Outcome.CutShort.join(u'\n'));
    if (!Problems.isEmpty())
        Ui.ShowMessage(u"Не все строки файлов взяты как есть:\n"_s + ListSome(Problems, Problems.size()));
    return Outcome;
}

MergeOutcome MergeFiles(const Classifiers& c, UserInteraction& ui, const QStringList& files, const QString& resultName)
{
    if (files.size() < 2) {
        ui.ShowMessage(u"Укажите не менее двух файлов для объединения..."_s);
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
    TContact contact(c, ui);
    return contact.ContactFiles(files, result);
}

MergeOutcome MergeCommand(const Classifiers& c, UserInteraction& ui)
{
    const QStringList files = ui.OpenFileNames(u"Объединить файлы..."_s, u"Ведарис (*.diplom *.kmFL)"_s);
    if (files.isEmpty())
        return {};
    if (files.size() < 2)
        return MergeFiles(c, ui, files, QString());
    const QString name = ui.InputText(u"Объединение файлов"_s, u"Имя результирующего файла"_s, QString())
                             .value_or(QString());
    return MergeFiles(c, ui, files, name);
}

} // namespace vedaris
