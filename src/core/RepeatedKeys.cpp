#include "core/RepeatedKeys.h"

#include "base/Hashing.h"

#include "base/Cp1251.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vedaris {
namespace {

inline void Prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    Q_UNUSED(p);
#endif
}

} // namespace

quint32 KeyHash(QByteArrayView key)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ULL;
    quint64 h = 0x243F6A8885A308D3ULL ^ quint64(key.size());
    const char* p = key.data();
    for (qsizetype n = key.size(); n > 0; p += 8, n -= 8) {
        quint64 w = 0;
        std::memcpy(&w, p, size_t(std::min<qsizetype>(n, 8)));
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    return quint32((h * K) >> 32);
}

QList<RepeatedKey> FindRepeatedKeys(const std::vector<quint32>& hashes, const std::function<QByteArray(qsizetype)>& keyOf)
{
    // One open-addressing table of record numbers (1 + the key's first
    // occurrence, 0 for a free slot): four bytes a slot for keys of some
    // twenty bytes each, where a general hash would keep a node per key. Its
    // slots are met at random, so each is fetched some keys ahead of its use.
    const qsizetype n = qsizetype(hashes.size());
    int bits = 4;
    while ((qsizetype(1) << bits) < 2 * n)
        ++bits;
    const quint64 mask = (quint64(1) << bits) - 1;
    std::vector<quint32> table(size_t(1) << bits);
    const auto home = [&](quint32 h) { return quint64(h) >> (32 - bits); };

    constexpr qsizetype Ahead = 16;
    for (qsizetype i = 0; i < std::min(n, Ahead); ++i)
        Prefetch(&table[home(hashes[size_t(i)])]);
    GrowingMap<qsizetype, qsizetype> counts; // first occurrence -> count, repeated keys only
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 h = hashes[size_t(i)];
        if (i + Ahead < n)
            Prefetch(&table[home(hashes[size_t(i + Ahead)])]);
        for (quint64 at = home(h);; at = (at + 1) & mask) {
            quint32& slot = table[at];
            if (slot == 0) {
                slot = quint32(i + 1);
                break;
            }
            // Equal hashes are mostly equal keys; the keys tell.
            if (hashes[slot - 1] == h && keyOf(slot - 1) == keyOf(i)) {
                auto [it, first] = counts.emplace(slot - 1, 2);
                if (!first)
                    ++it->second;
                break;
            }
        }
    }

    struct Sortable {
        QByteArray Key, Folded;
        RepeatedKey Repeat;
    };
    QList<Sortable> repeated;
    repeated.reserve(counts.size());
    for (const auto& [first, count] : counts) {
        QByteArray key = keyOf(first);
        QByteArray folded = cp1251::Lower(key);
        repeated.append({std::move(key), std::move(folded), {first, count}});
    }
    std::sort(repeated.begin(), repeated.end(), [&](const Sortable& a, const Sortable& b) {
        return a.Folded != b.Folded ? a.Folded < b.Folded : a.Key < b.Key;
    });
    QList<RepeatedKey> out;
    out.reserve(repeated.size());
    for (const Sortable& s : repeated)
        out.append(s.Repeat);
    return out;
}

QList<RepeatedKey> FindRepeatedKeys(const QList<QByteArray>& keys)
{
    std::vector<quint32> hashes;
    hashes.reserve(size_t(keys.size()));
    for (const QByteArray& key : keys)
        hashes.push_back(KeyHash(key));
    return FindRepeatedKeys(hashes, [&](qsizetype i) { return keys[i]; });
}

} // namespace vedaris
