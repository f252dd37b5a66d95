#pragma once

#include <QByteArray>
#include <QList>

namespace vedaris {

struct RepeatedKey {
    qsizetype First; // index of the key's first occurrence
    qsizetype Count; // how often it occurs
};

// The keys that occur more than once, equal meaning equal bytes, in one fixed
// order whatever the machine: Windows-1251 case folding first, then the exact
// bytes. Found by hashing, so only the repeated keys are sorted.
QList<RepeatedKey> FindRepeatedKeys(const QList<QByteArray>& keys);

} // namespace vedaris
