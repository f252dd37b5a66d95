#pragma once

#include "base/LineStore.h"
#include "core/Classifiers.h"
#include "core/Record.h"
#include "core/RecordEntry.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The check of stored records: each judged as the record editor would judge
// it if the clerk entered it anew into the list without it, by the editor's
// own OK checks, plus what the editor's lists guarantee of a record it makes
// (codes the classifiers know, a date in the record's form).
namespace vedaris {

// The records of one or more documents taken as one list, with the duplicate
// check's key of each (type, series, number without leading zeros) hashed, so
// that asking whether a document is in the list costs no scan. The lists must
// outlive the index, which does not see later changes to them.
class DocumentKeyIndex {
public:
    explicit DocumentKeyIndex(std::vector<const LineStore*> lists);

    qsizetype size() const { return Total; }
    QByteArrayView Record(qsizetype i) const;
    // Whether a record other than `self` (-1: none is left out) holds this
    // type, series and number, as the editor compares them: the series
    // exactly, the number by its NumberKey.
    bool Holds(int docType, QByteArrayView series, QByteArrayView number, qsizetype self = -1) const;

private:
    struct Entry {
        quint64 Hash;
        qsizetype Record;
    };
    std::vector<const LineStore*> Lists;
    std::vector<qsizetype> Starts; // the first record of each list
    qsizetype Total = 0;
    std::vector<Entry> Sorted;     // by hash
    // Each record's hash, and whether another record has the same: most
    // records are asked about their own key, and most keys are met once.
    std::vector<quint64> HashOf;
    std::vector<char> Shared;
    // Where the hashes of each value of their first DirectoryBits bits begin in Sorted.
    int DirectoryBits = 0;
    std::vector<quint32> Directory;
};

// What one record fails: the first of the checks, with the editor's message
// (or, where the editor refuses without one, a message that names the field),
// the field the editor would put the focus on, and that field's caption.
struct RecordVerdict {
    bool Passed = true;
    QString Message;
    EntryField Focus = EntryField::RegNum;
    QString FieldName;
};

// The editor's fields as the edit command fills them from a stored record:
// a code that names no entry of its list selects nothing, an unset personal
// number shows as "Не установлен".
RecordEntry EntryOfRecord(const RecordFields& fields, const Classifiers& classifiers);
// The same into `entry`, whose texts keep their room from one record to the next.
void EntryOfRecordInto(RecordEntry& entry, const RecordFields& fields, const Classifiers& classifiers);

// Judges one record line as if it were entered anew into the list that
// `exists` looks into (the record itself not counted there).
RecordVerdict JudgeRecord(const Classifiers& classifiers, QByteArrayView line, const DocumentLookup& exists);
// The lookup of a list, leaving record `self` out (-1 for a record that is not in it).
DocumentLookup LookupIn(const DocumentKeyIndex& list, qsizetype self = -1);

struct RecordProblem {
    qsizetype Record; // 0-based, over the lists taken together
    RecordVerdict Verdict;
};
// Every record of the lists, in order, judged against all the others; the
// failing ones. Done on every core.
// `progress(done, total)`, when given, after each round of records.
QList<RecordProblem> CheckRecords(const Classifiers& classifiers, const DocumentKeyIndex& list,
                                  const std::function<void(qsizetype, qsizetype)>& progress = {});

} // namespace vedaris
