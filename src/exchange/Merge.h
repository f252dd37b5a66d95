#pragma once

#include "core/Classifiers.h"
#include "exchange/LegacyFile.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Joining several registers, current and legacy, into one ".diplom" file,
// refusing when the same document would stand in it twice.
namespace vedaris {

class UserInteraction;
class TextFileWriter;

struct MergeOutcome {
    bool Written = false;      // the result file was written
    QString ResultPath;
    qsizetype Records = 0;     // records written into the result
    QString ReportPath;        // "Error.txt" when duplicates refused the merge
    QStringList CutShort;      // sources whose conversion the user broke off
};

class TContact {
public:
    TContact(const Classifiers& classifiers, UserInteraction& ui) : C(classifiers), Ui(ui) {}
    MergeOutcome ContactFiles(const QStringList& files, const QString& resultPath);

    // At most this many repeated keys are collected for the report.
    static constexpr qsizetype MaxDuplicateKeys = 102;

private:
    // The type index of a type field's text, found once per distinct text:
    // a file holds a handful of them.
    class TypeIndexes {
    public:
        explicit TypeIndexes(const QStringList& names) : Names(names) {}
        int Of(QByteArrayView raw);

    private:
        const QStringList& Names;
        QList<std::pair<QByteArray, int>> Known;
    };

    QList<QByteArray> DiplomKeysOf(const QString& path, TypeIndexes& types) const;
    void CollectLegacyKeys(const QString& path);
    bool FindDuplicates();
    QList<QByteArray> DiplomErrorsOf(const QString& path) const;
    void CollectLegacyErrors(const QString& path);
    qsizetype DuplicateIndex(const QByteArray& key) const;
    void WriteErrorReport();
    void AppendRecordLines(const LineStore& lines, TextFileWriter& out);
    void AppendDiplomFile(const QString& path, TextFileWriter& out);
    // Returns how many records were left out when the user broke off.
    qsizetype AppendLegacyFile(const QString& path, TextFileWriter& out);
    static QByteArray DiplomKey(const RecordFields& f, TypeIndexes& types);
    TkmFL LoadLegacy(const QString& path);

    const Classifiers& C;
    UserInteraction& Ui;
    QList<QByteArray> MergeKeys;
    QList<QByteArray> ErrorRecords; // source path, code 15, record line
    QList<QByteArray> DuplicateKeys;
    QSet<QByteArray> DuplicateSet;
    QStringList SourceFiles;
    SchoolMap Schools;
    QStringList Problems;
    MergeOutcome Outcome;
};

// The merge command after its file dialog: the refusals (fewer than two files,
// no result name, a result equal to a source), then the merge. The result is
// `resultName` + ".diplom" in the folder of the first source.
MergeOutcome MergeFiles(const Classifiers& classifiers, UserInteraction& ui, const QStringList& files, const QString& resultName);
// The whole command: file dialog, result name, merge.
MergeOutcome MergeCommand(const Classifiers& classifiers, UserInteraction& ui);

} // namespace vedaris
