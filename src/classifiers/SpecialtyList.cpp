#include "classifiers/SpecialtyList.h"

#include "classifiers/ClassifierFiles.h"

#include "base/Cp1251.h"
#include "core/Cleaning.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "base/Parse.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

constexpr char16_t FieldSeparator = u'~';
constexpr qsizetype KeyLength = 10;

// The number of an own code "K1-<number>"; none for other codes, and for
// K1 codes whose tail is no number (those are left out of the numbering).
std::optional<qint64> OwnNumber(const QString& code)
{
    if (code.size() < 2 || code[0] != u'K' || code[1] != u'1')
        return std::nullopt;
    const auto n = ParseInt(QStringView(code).sliced(std::min<qsizetype>(3, code.size())));
    if (!n)
        return std::nullopt;
    return *n;
}

QualificationChoices Offer(QStringList items)
{
    QualificationChoices c;
    c.Items = std::move(items);
    if (c.Items.isEmpty()) {
        c.Items.append(NoneText);
        c.Selected = 0;
    } else if (c.Items.size() == 1) {
        c.Selected = 0;
    }
    return c;
}

// A merge collects a row's text unless the texts collected so far already
// hold it ("-" included, so a merge of rows without qualifications keeps "-").
void Collect(QString& collected, const QString& text)
{
    if (!text.isEmpty() && !collected.contains(text))
        collected += u"; "_s + text;
}

void AppendSpecLines(LineReader&& reader, QList<SpecEntry>& rows)
{
    UnicodeCheck unicode(reader.Path());
    QByteArrayView line;
    while (reader.Next(line)) {
        unicode.Line(line, reader.LineNumber());
        if (!line.isEmpty())
            rows.append(SplitSpecLine(cp1251::Decode(line)));
    }
    unicode.Finish();
}

} // namespace

bool IsStorableChar(QChar c)
{
    return c.unicode() >= 32 && c != QChar(FieldSeparator) && cp1251::ByteOf(c) >= 0;
}

QString WithoutUnstorable(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (IsStorableChar(c))
            out.append(c);
    return out;
}

QString BlankUnstorable(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        if (!IsStorableChar(c))
            c = u' ';
    return out;
}

bool IsGradeChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'-';
}

QString GradeCharsOnly(QStringView text)
{
    QString out;
    for (QChar c : text)
        if (IsGradeChar(c))
            out.append(c);
    return out;
}

bool IsGradeRange(QStringView grades)
{
    // A second "-" ("2-4-6") is a slip of the keyboard, never a range.
    return grades.count(u'-') <= 1 && ExpandGrades(grades.toString()).has_value();
}

QString CleanSpecText(const QString& text)
{
    return cp1251::Decode(CleanText(cp1251::Encode(BlankUnstorable(text), QString()), true));
}

QString SpecKey(QStringView code)
{
    return code.first(std::min(code.size(), KeyLength)).toString();
}

QString& SpecEntry::operator[](SpecField f)
{
    switch (f) {
    case SpecField::Code: return Code;
    case SpecField::Name: return Name;
    case SpecField::Qualifications: return Qualifications;
    case SpecField::Grades: break;
    }
    return Grades;
}

const QString& SpecEntry::operator[](SpecField f) const
{
    return const_cast<SpecEntry&>(*this)[f];
}

SpecEntry SplitSpecLine(QStringView line)
{
    SpecEntry row{SplitSpecFileLine(line), false};
    for (QString* field : {&row.Code, &row.Name, &row.Qualifications, &row.Grades}) {
        *field = BlankUnstorable(*field);
        if (field->isEmpty())
            *field = NoneText;
    }
    return row;
}

QString JoinSpecLine(const SpecEntry& row)
{
    // Everything is passed through BlankUnstorable once more, so whatever a
    // row holds, the line has exactly three separators.
    const QChar sep(FieldSeparator);
    return BlankUnstorable(row.Code) + sep + CleanSpecText(row.Name) + sep + CleanSpecText(row.Qualifications) +
           sep + BlankUnstorable(row.Grades);
}

void SpecList::LoadTempData(const QString& path)
{
    // Taken before the lines: a change while they are read is then a change.
    // A file that could not be read is not compared later: the clerk was
    // told that "ОК" writes it anew.
    OnDisk = ReadFileState(path);
    Unread = false;
    try {
        LoadTempLines([&](QList<SpecEntry>& rows) {
            if (QFileInfo::exists(path))
                AppendSpecLines(LineReader(path), rows);
        });
    } catch (...) {
        OnDisk = FileState();
    Unread = false;
        Unread = true;
        throw;
    }
}

void SpecList::LoadTempData(QByteArrayView bytes, const QString& name)
{
    OnDisk = FileState();
    LoadTempLines([&](QList<SpecEntry>& rows) { AppendSpecLines(LineReader(bytes, name), rows); });
}

void SpecList::LoadTempLines(const std::function<void(QList<SpecEntry>&)>& read)
{
    if (Observer)
        Observer->BeginReset();
    List.clear();
    try {
        read(List);
    } catch (...) {
        List.clear();
        Loaded.clear();
        if (Observer)
            Observer->EndReset();
        throw;
    }
    Loaded = FileLines();
    if (Observer)
        Observer->EndReset();
}

void SpecList::SetReference(SpecSheet sheet)
{
    for (SpecSheetRow& r : sheet.SpecTable) {
        // Blanks about a code are not seen in the sheet; kept, they would shift its key.
        r.Code = BlankUnstorable(r.Code).trimmed();
        r.Name = BlankUnstorable(r.Name);
        r.Qualification = BlankUnstorable(r.Qualification);
    }
    Sheet = std::move(sheet);
    ChoiceList.clear();
    ChoiceByKey.clear();
    RowsByKey.clear();
    const qsizetype consulted = Sheet.ConsultedRows();
    // The key of the rows above, for rows under a merged code cell.
    QString above;
    for (qsizetype i = 0; i < consulted; ++i) {
        const SpecSheetRow& r = Sheet.SpecTable[i];
        // A row without a code names no specialty. Under a merged code cell
        // (the sheet keeps its value in the first row only, the rows below
        // empty) its qualification is the specialty's above; a blank row
        // ends that.
        if (r.Code.isEmpty()) {
            if (r.Name.isEmpty() && r.Qualification.isEmpty())
                above.clear();
            else if (!above.isEmpty() && !r.Qualification.isEmpty())
                RowsByKey[above].append(i);
            continue;
        }
        const QString key = SpecKey(r.Code);
        above = key;
        if (!ChoiceByKey.contains(key)) {
            ChoiceByKey.insert(key, ChoiceList.size());
            ChoiceList.append({key, r.Name});
        }
        if (!r.Qualification.isEmpty())
            RowsByKey[key].append(i);
    }
}

void SpecList::ClearReference()
{
    SetReference(SpecSheet());
}

qsizetype SpecList::ChoiceOfCode(QStringView code) const
{
    return ChoiceByKey.value(SpecKey(code), -1);
}

QStringList SpecList::QualificationsOf(const QString& key) const
{
    QStringList out;
    for (qsizetype i : RowsByKey.value(key))
        out.append(Sheet.SpecTable[i].Qualification);
    return out;
}

QualificationChoices SpecList::QualificationChoicesOf(const QString& key) const
{
    return Offer(QualificationsOf(key));
}

QualificationChoices SpecList::QualificationChoicesOfRow(qsizetype row) const
{
    const qsizetype choice = ChoiceOfCode(List[row].Code);
    // A row whose specialty is not in the reference table has no qualifications to offer.
    return Offer(choice < 0 ? QStringList() : QualificationsOf(ChoiceList[choice].Key));
}

QString SpecList::NextOwnCode() const
{
    qint64 highest = 0;
    for (const SpecEntry& r : List)
        if (const auto n = OwnNumber(r.Code))
            highest = std::max(highest, *n);
    return u"K1-"_s + QString::number(highest + 1).rightJustified(3, u'0');
}

QualificationChoices SpecList::AddChoice(qsizetype choice)
{
    const SpecChoice& c = ChoiceList[choice];
    QualificationChoices offered = QualificationChoicesOf(c.Key);
    SpecEntry row;
    row.Code = c.Key;
    row.Name = c.NamePart();
    if (offered.Selected >= 0)
        row.Qualifications = offered.Items[offered.Selected];
    Append(std::move(row));
    return offered;
}

bool SpecList::AddQualification(qsizetype row, const QString& qualification)
{
    if (row < 0 || row >= List.size() || qualification == NoneText || qualification == NoChoiceText)
        return false;
    QString& q = List[row].Qualifications;
    if (!q.isEmpty() && q != NoneText)
        q += u"; "_s + qualification;
    else
        q = qualification;
    if (Observer)
        Observer->RowChanged(row);
    return true;
}

void SpecList::AddOwn(const QString& name)
{
    Append({{NextOwnCode(), WithoutUnstorable(name), NoneText, NoneText}, false});
}

qsizetype SpecList::MergeMarked()
{
    QString names;
    QString qualifications;
    for (const SpecEntry& r : std::as_const(List)) {
        if (!r.Mark)
            continue;
        Collect(names, r.Name);
        Collect(qualifications, r.Qualifications);
    }
    for (qsizetype i = List.size() - 1; i >= 0; --i)
        if (List[i].Mark)
            RemoveAt(i);
    Append({{NextOwnCode(), names.mid(2), qualifications.mid(2), MergedGrades}, false});
    return List.size() - 1;
}

void SpecList::Remove(qsizetype row)
{
    if (row >= 0 && row < List.size())
        RemoveAt(row);
}

void SpecList::ToggleMark(qsizetype row)
{
    List[row].Mark = !List[row].Mark;
    if (Observer)
        Observer->RowChanged(row);
}

void SpecList::SetField(qsizetype row, SpecField field, const QString& text)
{
    List[row][field] = field == SpecField::Grades ? GradeCharsOnly(text) : WithoutUnstorable(text);
    if (Observer)
        Observer->RowChanged(row);
}

std::optional<SpecList::Problem> SpecList::SaveProblem() const
{
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List[i].Grades.isEmpty())
            return Problem{i, EmptyGradeMessage};
    for (qsizetype i = 0; i < List.size(); ++i) {
        const SpecEntry& r = List[i];
        if (!IsGradeRange(r.Grades))
            return Problem{i, u"\"Разряд\" специальности %1 указан неверно: \"%2\". Укажите "
                                             "\"-\", число от 0 до 99 или два таких числа через дефис, "
                                             "например 2-4."_s
                                  .arg(r.Code, r.Grades)};
    }
    return std::nullopt;
}

QStringList SpecList::FileLines() const
{
    QStringList lines;
    lines.reserve(List.size());
    for (const SpecEntry& r : List)
        lines.append(JoinSpecLine(r));
    return lines;
}

void SpecList::WriteSpecFile(const QString& path) const
{
    WriteTextFile(path, FileLines());
}

QString SpecList::ReplaceQuestion(const QString& path) const
{
    const QString name = QDir::toNativeSeparators(path);
    // A file that could not be read may still hold the institution's list
    // (one saved as UTF-8, say); the empty grid does not replace it unasked.
    if (Unread)
        return QFileInfo(path).isFile() ? u"Файл \"%1\" не удалось прочитать при открытии окна. Заменить его "
                                          "списком из окна? Прежнее содержимое файла будет потеряно."_s.arg(name)
                                        : QString();
    if (SameOnDisk(OnDisk, path))
        return QString();
    if (OnDisk.Exists && !QFileInfo::exists(path))
        return u"Файл \"%1\" удален или переименован другой программой после открытия окна. Записать его "
               "заново списком из окна?"_s.arg(name);
    return u"Файл \"%1\" изменен другой программой после открытия окна. Перезаписать его списком из окна? "
           "Изменения, сделанные другой программой, будут потеряны."_s.arg(name);
}

void SpecList::Append(SpecEntry row)
{
    if (Observer)
        Observer->BeginAppend(List.size());
    List.append(std::move(row));
    if (Observer)
        Observer->EndAppend();
}

void SpecList::RemoveAt(qsizetype row)
{
    if (Observer)
        Observer->BeginRemove(row);
    List.removeAt(row);
    if (Observer)
        Observer->EndRemove();
}

std::optional<QString> OwnSpecialtyName(const std::optional<QString>& answer)
{
    if (!answer)
        return NewSpecialtyName;
    const QString name = WithoutUnstorable(*answer);
    if (name.trimmed().isEmpty())
        return std::nullopt;
    return name;
}

} // namespace vedaris
