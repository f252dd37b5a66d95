#pragma once

#include "classifiers/SpecialtySpreadsheet.h"
#include "core/FileState.h"
#include "core/Specialty.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>


// The institution's specialty list as the specialty editor holds it: the rows
// of "MEKOspec.xml" being edited, the reference table of "MEKOspec.xls" they
// are picked from, and every rule of the editor, kept apart from its widgets.
namespace vedaris {

// The literals of the program's texts, u"..."_s, in every file of the namespace.
using namespace Qt::StringLiterals;

inline const QString NoChoiceText = u"Выбор..."_s;
// Between the key and the name of a specialty choice.
inline const QString ChoiceSeparator = u"      | "_s;
inline const QString NoneText = u"-"_s;
inline const QString NewSpecialtyName = u"Новая специальность"_s;
inline const QString MergedGrades = u"1-6"_s;
inline const QString EmptyGradeMessage =
    u"\"Разряд\" должен быть указан для всего списка специальностей!!"_s;

// Whether a character may stand in a stored field: not the field separator "~",
// no control character (the record separator, code 15, and line breaks among
// them) and one that Windows-1251 can hold.
bool IsStorableChar(QChar c);
// Typed or pasted text loses what cannot be stored.
QString WithoutUnstorable(QStringView text);
// Spreadsheet text gets a blank for it, so the two lines of a cell stay two words.
QString BlankUnstorable(QStringView text);
// The grade column takes digits and "-" only.
bool IsGradeChar(QChar c);
QString GradeCharsOnly(QStringView text);
// A grade that can be stored: one the record editor can offer (ExpandGrades),
// with at most one "-".
bool IsGradeRange(QStringView grades);

// CleanText with capitalisation, over Windows-1251 text.
QString CleanSpecText(const QString& text);

// A specialty's key: the first ten characters of its code; a shorter code is
// its own key.
QString SpecKey(QStringView code);

// One item of the specialty choice list.
struct SpecChoice {
    QString Key;
    QString Name;
    QString Text() const { return Key + ChoiceSeparator + Name; }
    // What a picked item puts in the name column: all after the bar.
    QString NamePart() const { return u' ' + Name; }
};

enum class SpecField { Code, Name, Qualifications, Grades };

// A row of the list being edited: a specialty file line and its mark.
struct SpecEntry : SpecRow {
    bool Mark = false;

    QString& operator[](SpecField f);
    const QString& operator[](SpecField f) const;
    bool operator==(const SpecEntry&) const = default;
};

// A file line as the editor reads it: the text before each of the first three
// "~" gives a field, the rest is the grade; a field left empty becomes "-".
SpecEntry SplitSpecLine(QStringView line);
// The line "ОК" stores: name and qualifications cleaned and capitalised.
QString JoinSpecLine(const SpecEntry& row);

// The qualification list offered for a specialty, and which item it shows:
// the only one, none ("Выбор...") of several, or the "-" that stands for none.
struct QualificationChoices {
    QStringList Items;
    int Selected = -1;
};

// A view over the list: told before and after the rows change, so it stays in step.
class SpecListObserver {
public:
    virtual ~SpecListObserver() = default;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void BeginAppend(qsizetype row) = 0;
    virtual void EndAppend() = 0;
    virtual void BeginRemove(qsizetype row) = 0;
    virtual void EndRemove() = 0;
    virtual void RowChanged(qsizetype row) = 0;
};

class SpecList {
public:
    void SetObserver(SpecListObserver* observer) { Observer = observer; }

    const QList<SpecEntry>& Rows() const { return List; }
    qsizetype size() const { return List.size(); }
    const SpecEntry& operator[](qsizetype row) const { return List[row]; }

    // Fills the rows from "MEKOspec.xml". A missing file is an empty list.
    // Throws VedarisError when the file is there but cannot be read; the list
    // is then empty.
    void LoadTempData(const QString& path);
    // The same of the file's bytes already in memory (there is a file);
    // `name` is the file they stand for.
    void LoadTempData(QByteArrayView bytes, const QString& name);

    // The reference table and the specialty choice list built from it: one
    // item per key in sheet order, named from the key's first row.
    void SetReference(SpecSheet sheet);
    void ClearReference();
    const SpecSheet& Reference() const { return Sheet; }
    const QList<SpecChoice>& Choices() const { return ChoiceList; }
    // The first choice with the key of `code`, or -1.
    qsizetype ChoiceOfCode(QStringView code) const;
    // Column-C texts of the consulted rows with this key, empty cells skipped.
    QStringList QualificationsOf(const QString& key) const;
    QualificationChoices QualificationChoicesOf(const QString& key) const;
    // The choices for the specialty of a row's code.
    QualificationChoices QualificationChoicesOfRow(qsizetype row) const;

    // "K1-" and the largest own number plus one, of at least three digits.
    QString NextOwnCode() const;

    // A specialty picked from the choice list: a new row at the end. Returns
    // the qualification choices; the row has the only one, "-" for none, or
    // stays empty until one is picked.
    QualificationChoices AddChoice(qsizetype choice);
    // A qualification picked for a row: appended with "; ", or set when the
    // row has none. False when nothing changed.
    bool AddQualification(qsizetype row, const QString& qualification);
    // A specialty of the institution's own, with the next own code.
    void AddOwn(const QString& name);
    // The marked rows become one new row at the end. Returns its index.
    qsizetype MergeMarked();
    void Remove(qsizetype row);
    void ToggleMark(qsizetype row);
    // Cell edits; the text loses what the column cannot hold.
    void SetField(qsizetype row, SpecField field, const QString& text);

    struct Problem {
        qsizetype Row;
        QString Message;
    };
    // Why the list cannot be stored yet, with the row to show.
    std::optional<Problem> SaveProblem() const;
    QStringList FileLines() const;
    // Whether the list would store other lines than were loaded.
    bool Changed() const { return FileLines() != Loaded; }
    // Replaces the file whole, or leaves it as it was and throws VedarisError.
    void WriteSpecFile(const QString& path) const;
    // What to ask before the list replaces `path` when another program (a
    // second copy of this one, a text editor) changed or removed the file
    // since it was loaded, or when the file could not be read; empty when
    // the file is as it was.
    QString ReplaceQuestion(const QString& path) const;

private:
    // The rows `read` gives, the list empty when it throws.
    void LoadTempLines(const std::function<void(QList<SpecEntry>&)>& read);
    void Append(SpecEntry row);
    void RemoveAt(qsizetype row);

    QList<SpecEntry> List;
    QStringList Loaded; // FileLines() as loaded
    FileState OnDisk;   // the file as it was loaded from; unknown for bytes given
    bool Unread = false; // the file was there but could not be read
    SpecSheet Sheet;
    QList<SpecChoice> ChoiceList;
    QHash<QString, qsizetype> ChoiceByKey;
    QHash<QString, QList<qsizetype>> RowsByKey; // consulted rows with a qualification
    SpecListObserver* Observer = nullptr;
};

// The name the add command uses: the pre-filled name when the prompt was
// cancelled, nothing (no change) when the answer is empty.
std::optional<QString> OwnSpecialtyName(const std::optional<QString>& answer);

} // namespace vedaris
