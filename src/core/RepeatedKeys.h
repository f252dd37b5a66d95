#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

namespace vedaris {

struct RepeatedKey {
    qsizetype First; // index of the key's first occurrence
    qsizetype Count; // how often it occurs
};

// The keys that occur more than once, equal meaning equal bytes, in one fixed
// order whatever the machine: Windows-1251 case folding first, then the exact
// bytes. Found by hashing, so only the repeated keys are sorted.
QList<RepeatedKey> FindRepeatedKeys(const QList<QByteArray>& keys);
// The same, of keys given by their KeyHash and made one at a time by `keyOf`
// (only those whose hash is met again, and the repeated ones): a million
// records need no key of their own.
QList<RepeatedKey> FindRepeatedKeys(const std::vector<quint32>& hashes, const std::function<QByteArray(qsizetype)>& keyOf);
quint32 KeyHash(QByteArrayView key);

} // namespace vedaris
