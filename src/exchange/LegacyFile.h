#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Registers of the older generation (".kmFL"): code tables of institutions,
// specialties, specializations and qualifications, then the document records,
// which name those entries by key.
namespace vedaris {

class LineReader;
class UserInteraction;
class SchoolInteraction;

constexpr int LegacyFieldCount = 14;
enum LegacyField : int { LRegNum, LTypeText, LF, LI, LO, LStart, LStop, LCreate, LSer, LNum, LVuzKey, LSpecKey, LSpKey, LKwKey };
using LegacyRecord = std::array<QByteArrayView, LegacyFieldCount>;

LegacyRecord SplitLegacyRecord(QByteArrayView line);
int LegacyDocType(const QString& typeText);

// A code table: key to value, keys compared without regard to letter case, the first entry of a key wins.
class CodeTable {
public:
    void Add(QByteArrayView key, QByteArrayView value);
    QByteArray Value(QByteArrayView key) const; // empty when the key is absent
    qsizetype size() const { return Values.size(); }

private:
    QHash<QByteArray, QByteArray> Values;
};

// Institution names replaced during one operation, compared without regard to letter case.
class SchoolMap {
public:
    std::optional<qint32> Find(const QString& name) const;
    void Add(const QString& name, qint32 code);

private:
    QHash<QByteArray, qint32> Codes;
};

// The institution of a legacy record: the classifier's code of the name, else
// the code already chosen for that name in this operation, else the one the
// user picks now (and it is remembered). No code when the user breaks off.
struct SchoolReconciliation {
    std::optional<qint32> Code;
    bool Reconciled = false; // the classifier lacks the name
    bool Asked = false;      // the user was asked just now
};
SchoolReconciliation ReconcileSchoolName(const Classifiers& classifiers, SchoolInteraction& ui, SchoolMap& schools,
                                         const QString& name, QByteArrayView issueText);

class TkmFL {
public:
    explicit TkmFL(QString fileName) : FileName(std::move(fileName)) {}

    // Reads the code tables and the records. Lines that could not be taken as
    // they stand are listed in Problems (file, line, what was done).
    void LoadFile(UserInteraction* ui = nullptr);
    // The same of the file's bytes already in memory; FileName names them in Problems.
    void LoadBytes(QByteArrayView bytes, UserInteraction* ui = nullptr);
    // Converts Records into record lines; false when the user broke off a
    // reconciliation (then nothing is kept). Builds Keys and Errors.
    bool ConvertRecords(const Classifiers& classifiers, SchoolInteraction& ui, SchoolMap& schools);

    // One legacy record as a record line, with the institution code given.
    QByteArray ConvertRecord(const Classifiers& classifiers, const LegacyRecord& r, qint32 school) const;
    // The institution name a record's key stands for.
    QString SchoolNameOfRecord(const LegacyRecord& r) const;
    // Duplicate key of a legacy record: type, series and number, kept apart.
    static QByteArray Key(const QStringList& docTypeNames, const LegacyRecord& r);

    QString FileName;
    QList<QByteArray> Records; // the lines of "~DIP~"; converted record lines after ConvertRecords
    QList<qint64> RecordLines; // the file line of each record
    QList<QByteArray> Keys;
    QStringList Errors;        // duplicate lines for the report
    QStringList Problems;
    CodeTable VuzTable, SpecialtyTable, SpecializationTable, QualificationTable;

private:
    void Load(LineReader& reader, qint64 fileSize, UserInteraction* ui);
};

// The legacy import: opens a ".kmFL" file as the current document. The
// document is open afterwards, empty when the user broke off a reconciliation
// (then false).
bool ImportLegacyDocument(OpenDocument& doc, const Classifiers& classifiers, SchoolInteraction& ui, const QString& path);
// The same of a file's bytes already in memory, named `name` (its extension, its folder for the save).
bool ImportLegacyBytes(OpenDocument& doc, const Classifiers& classifiers, SchoolInteraction& ui, const QString& name,
                       QByteArrayView bytes);


} // namespace vedaris
