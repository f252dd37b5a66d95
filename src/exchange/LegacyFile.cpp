/*
 * Reads a register made of four code tables and a list of records, and turns it into record lines
 * of an open document. Load fills the tables, Records and RecordLines; ConvertRecords then
 * resolves each record's keys through the tables and overwrites Records in place, so it may run
 * only once after a load. An institution the classifier lacks is settled by ReconcileSchoolName,
 * if need be by asking the user, and a SchoolMap carries the answers from record to record.
 * ImportLegacy runs these steps in order and reports duplicates and problem lines at the end.
 */
#include "exchange/LegacyFile.h"

#include "core/OutputTarget.h"

#include "base/Cp1251.h"
#include "core/DocumentLock.h"
#include "core/GridFill.h"
#include "core/RepeatedKeys.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "core/SchoolInteraction.h"
#include "base/FileNames.h"
#include "core/DuplicateReport.h"
#include "core/Record.h"
#include "core/SchoolPeriods.h"
#include "base/Parse.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

QString Dec(QByteArrayView v) { return cp1251::Decode(v); }

} // namespace

// The fields are views into `line`, so its bytes must outlive the result. A line with fewer
// separators leaves the remaining fields empty.
LegacyRecord SplitLegacyRecord(QByteArrayView line)
{
    // As a record line is split, into 14 fields; nothing past them is read.
    LegacyRecord fields;
    qsizetype start = 0;
    int field = 0;
    // Runs one step past the end so that the last field, which no separator follows, is closed
    // too; the size test comes first and keeps line[i] within bounds.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == RecordSeparator) {
            fields[field++] = line.sliced(start, i - start);
            start = i + 1;
            if (field == LegacyFieldCount)
                break;
        }
    }
    return fields;
}

int LegacyDocType(const QString& typeText)
{
    if (typeText == u"Диплом аспиранта")
        return 8;
    if (typeText == u"Диплом магистра")
        return 10;
    if (typeText == u"Дубликат диплома")
        return 1;
    if (typeText == u"Диплом с отличием")
        return 2;
    return 0;
}

void CodeTable::Add(QByteArrayView key, QByteArrayView value)
{
    const QByteArray folded = cp1251::Lower(key);
    // Inserting alone would replace the value, and the last entry would win.
    if (!Values.contains(folded))
        Values.insert(folded, value.toByteArray());
}

QByteArray CodeTable::Value(QByteArrayView key) const
{
    return Values.value(cp1251::Lower(key));
}

std::optional<qint32> SchoolMap::Find(const QString& name) const
{
    // Folding works on code page bytes, so the name is encoded first. Add builds its key the same
    // way; the two must stay alike or remembered names are not found.
    QByteArray folded;
    cp1251::TryEncode(name, folded);
    const auto it = Codes.constFind(cp1251::Lower(folded));
    return it == Codes.constEnd() ? std::nullopt : std::optional<qint32>(*it);
}

void SchoolMap::Add(const QString& name, qint32 code)
{
    QByteArray folded;
    cp1251::TryEncode(name, folded);
    Codes.insert(cp1251::Lower(folded), code);
}

void TkmFL::LoadFile(UserInteraction* ui)
{
    LineReader reader(FileName);
    Load(reader, QFileInfo(FileName).size(), ui);
}

void TkmFL::LoadBytes(QByteArrayView bytes, UserInteraction* ui)
{
    LineReader reader(bytes, FileName);
    Load(reader, bytes.size(), ui);
}

void TkmFL::Load(LineReader& reader, qint64 fileSize, UserInteraction* ui)
{
    static const QByteArrayView markers[] = {"~VUZ~", "~SPEC~", "~SP~", "~KW~", "~DIP~"};
    // Parallel to the first four markers; "~DIP~" has no table and is handled before tables[k] is
    // used.
    CodeTable* tables[] = {&VuzTable, &SpecialtyTable, &SpecializationTable, &QualificationTable};
    const QString file = QDir::toNativeSeparators(FileName);
    const auto problem = [&](qint64 lineNo, const QString& what) {
        Problems.append(u"%1, строка %2: %3"_s.arg(file).arg(lineNo).arg(what));
    };

    // Serves the progress figure only; at least 1, as it is a divisor.
    const qint64 size = std::max<qint64>(1, fileSize);
    qint64 consumed = 0;
    QByteArrayView line;
    if (!reader.Next(line) || !line.startsWith('~'))
        return;
    QByteArray marker = line.toByteArray();
    int next = 0;
    for (;;) {
        // Sections come in their fixed order; one out of it ends the reading.
        int k = next;
        // The search starts after the last section found, so a missing section is passed over:
        // "~SP~" right after "~VUZ~" gives k = 2 and leaves SpecialtyTable empty. A repeated or
        // unknown marker runs to 5.
        while (k < 5 && marker != markers[k])
            ++k;
        if (k == 5)
            return;
        next = k + 1;
        // The records are the last section and run to the end of the input; a line starting with
        // "~" is a record here, not a marker.
        if (k == 4) {
            while (reader.Next(line)) {
                // Two bytes are counted for each line end. With 500 of 1000 bytes consumed the
                // progress is 500 * 28 / 1000 = 14; the cap at 28 holds when the count overshoots
                // the size.
                consumed += line.size() + 2;
                if (ui)
                    ui->SetProgress(int(std::min<qint64>(28, consumed * 28 / size)));
                if (line.isEmpty())
                    continue;
                QByteArray record = line.toByteArray();
                qsizetype separators = 0;
                // Fourteen fields need 13 separators, so the 14th one opens a field too many and
                // the record is cut just before it.
                for (qsizetype i = 0; i < record.size(); ++i)
                    if (record[i] == RecordSeparator && ++separators == LegacyFieldCount) {
                        record.truncate(i);
                        problem(reader.LineNumber(), u"в записи больше 14 полей, взяты первые 14"_s);
                        break;
                    }
                Records.append(std::move(record));
                // Appended together with the record: ConvertRecords finds the file line by the
                // record's index.
                RecordLines.append(reader.LineNumber());
            }
            return;
        }
        // Tells a section ended by the next marker from one ended by the input. That marker line
        // is already read, so the outer loop takes it from `marker`.
        bool another = false;
        while (reader.Next(line)) {
            consumed += line.size() + 2;
            if (line.startsWith('~')) {
                marker = line.toByteArray();
                another = true;
                break;
            }
            if (line.isEmpty())
                continue;
            const qsizetype sep = line.indexOf(RecordSeparator);
            if (sep < 0) {
                problem(reader.LineNumber(), u"строка справочника без разделителя пропущена"_s);
                continue;
            }
            QByteArray value = line.sliced(sep + 1).toByteArray();
            if (value.contains(RecordSeparator)) {
                // The value later becomes a field of a record line, where a separator inside it
                // would shift the fields after it. "a", separator, "b" is kept as "a b".
                value.replace(RecordSeparator, ' ');
                problem(reader.LineNumber(), u"символ с кодом 15 в значении справочника заменен пробелом"_s);
            }
            tables[k]->Add(line.first(sep), value);
        }
        if (!another)
            return;
    }
}

QString TkmFL::SchoolNameOfRecord(const LegacyRecord& r) const
{
    return Dec(VuzTable.Value(r[LVuzKey]));
}

QByteArray TkmFL::Key(const QStringList& docTypeNames, const LegacyRecord& r)
{
    return DocumentKey(QByteArray::number(DocTypeIndex(docTypeNames, Dec(r[LTypeText]))), r[LSer], r[LNum]);
}

QByteArray TkmFL::ConvertRecord(const Classifiers& c, const LegacyRecord& r, qint32 school) const
{
    const QByteArray type = QByteArray::number(DocTypeIndex(c.DocTypeNames, Dec(r[LTypeText])));
    const QByteArray spec = SpecialtyTable.Value(r[LSpecKey]);
    const QByteArray spz = SpecializationTable.Value(r[LSpKey]);
    const QByteArray kw = QualificationTable.Value(r[LKwKey]);
    const QByteArray code = QByteArray::number(school);
    // In the order of Field. The 14 legacy fields have no level and no personal number, so "0" and
    // UnsetPasp fill those two places. A key missing from its table leaves its field empty.
    const RecordFields f{r[LRegNum], "0", type, r[LF], r[LI], r[LO], r[LStart], r[LStop], r[LCreate],
                         r[LSer], r[LNum], UnsetPasp, spec, spz, kw, code};
    return JoinRecord(f);
}

SchoolReconciliation ReconcileSchoolName(const Classifiers& c, SchoolInteraction& ui, SchoolMap& schools,
                                         const QString& name, QByteArrayView issueText)
{
    SchoolReconciliation out;
    const qint32 code = SchoolCodeOf(c.SchoolList, name);
    if (code >= 0) {
        out.Code = code;
        return out;
    }
    out.Reconciled = true;
    out.Code = schools.Find(name);
    if (!out.Code) {
        out.Asked = true;
        out.Code = ui.ReconcileSchool(c, name, Dec(issueText), ParseDate(issueText));
        // A broken-off question is not remembered, so the same name is asked again at the next
        // call.
        if (out.Code)
            schools.Add(name, *out.Code);
    }
    return out;
}

bool TkmFL::ConvertRecords(const Classifiers& c, SchoolInteraction& ui, SchoolMap& schools)
{
    const qsizetype n = Records.size();
    Keys.clear();
    Keys.reserve(n);
    const QString file = QDir::toNativeSeparators(FileName);
    for (qsizetype i = 0; i < n; ++i) {
        // The views in `r` point into this copy, which keeps the bytes alive while Records[i] is
        // replaced.
        const QByteArray source = Records[i];
        const LegacyRecord r = SplitLegacyRecord(source);
        const SchoolReconciliation school = ReconcileSchoolName(c, ui, schools, SchoolNameOfRecord(r), r[LCreate]);
        if (!school.Code) {
            // Records is by now part converted, part legacy, so it is dropped whole; Problems
            // stays and is still shown.
            Records.clear();
            Keys.clear();
            Errors.clear();
            return false;
        }
        // A local copy: the map keeps the code as chosen, and each record is moved from there by
        // its own date.
        qint32 code = *school.Code;
        if (school.Reconciled) {
            const QDate issued = ParseDate(r[LCreate]);
            // The chosen name moves to the one in force on the issue date.
            if (!issued.isValid()) {
                Problems.append(u"%1, строка %2: дата вручения \"%3\" не является датой; "
                                               "код учебного заведения взят без проверки по дате"_s
                                    .arg(file).arg(RecordLines.value(i)).arg(Dec(r[LCreate])));
            } else if (const auto period = GetSchoolPeriod(c.SchoolList, code);
                       period && (issued < period->From || issued > period->Until)) {
                // Both ends of the period belong to it: a document issued on the day of Until
                // keeps the chosen code, one issued a day later does not.
                code = SchoolCodeAtDate(c.SchoolList, code, issued);
            }
        }
        Keys.append(Key(c.DocTypeNames, r));
        Records[i] = ConvertRecord(c, r, code);
        ui.SetProgressOf(i + 1, n);
    }
    // Waits until all records are converted, since the report line is made from a converted one.
    // Keys and Records share their indexes, which k.First relies on.
    for (const RepeatedKey& k : FindRepeatedKeys(Keys)) {
        const RecordFields f = SplitRecord(Records[k.First]);
        const QString line = Dec(DuplicateReportLine(c.DocTypeNames, f));
        // A key found three times gives two lines, both describing its first record. Duplicates
        // are only reported; the records all stay.
        for (qsizetype m = 1; m < k.Count; ++m)
            Errors.append(line);
    }
    return true;
}

namespace {

// The import of `path`, its code tables and records read by `load`.
bool ImportLegacy(OpenDocument& doc, const Classifiers& c, SchoolInteraction& ui, const QString& path,
                  const std::function<void(TkmFL&)>& load)
{
    bool converted = false;
    doc.CreateLists();
    doc.SetFileName(path);
    // Asked before anything is read, so a refusal costs no conversion and leaves no document open.
    if (!BeginEditing(doc, ui)) {
        doc.Close();
        return false;
    }
    TkmFL legacy(path);
    try {
        // Lives inside the try block, so the wait is over before the report and messages below
        // appear.
        WaitWindow wait(ui, u"Выполняется открытие файла"_s);
        load(legacy);
        ui.SetWaitText(u"Выполняется конвертация файла в формат .diplom"_s);
        // Made anew for each import: answers about institutions do not carry over to the next
        // file.
        SchoolMap schools;
        converted = legacy.ConvertRecords(c, ui, schools);
        if (converted) {
            doc.AppendRecords(LineStore::Of(legacy.Records));
        }
    } catch (...) {
        doc.Close();
        throw;
    }
    doc.SetDisplayName(FileNameNoExt(path));
    // Follows AppendRecords, so that the imported records do not count as a change.
    doc.SetModified(false);
    doc.SetSourceLeftOut(!converted);
    // Empty after a break-off, so no report is written then.
    if (!legacy.Errors.isEmpty()) {
        // Never through a link to the converted file or another register.
        const OutputTarget report = DuplicateReportTarget(GuardedFilesOf(path));
        if (report.Refusal.isEmpty()) {
            WriteTextFile(report.Path, QStringList{u"Обнаружены дубликаты"_s} + legacy.Errors);
            ui.ShellOpen(report.Path);
        } else {
            ui.ShowError(report.Refusal);
        }
    }
    if (!legacy.Problems.isEmpty())
        ui.ShowMessage(u"Не все строки файла взяты как есть:\n"_s + ListSome(legacy.Problems, legacy.Problems.size()));
    return converted;
}

} // namespace

bool ImportLegacyDocument(OpenDocument& doc, const Classifiers& c, SchoolInteraction& ui, const QString& path)
{
    return ImportLegacy(doc, c, ui, path, [&](TkmFL& legacy) { legacy.LoadFile(&ui); });
}

bool ImportLegacyBytes(OpenDocument& doc, const Classifiers& c, SchoolInteraction& ui, const QString& name,
                       QByteArrayView bytes)
{
    return ImportLegacy(doc, c, ui, name, [&](TkmFL& legacy) { legacy.LoadBytes(bytes, &ui); });
}

} // namespace vedaris
