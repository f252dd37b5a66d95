#include "core/RepeatedKeys.h"

#include "base/Cp1251.h"
#include "base/InOrderRuns.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vedaris {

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
    // The records are dealt into parts by the first bits of their hashes,
    // each in file order; every core then looks for repeats in its parts
    // through an open-addressing table small enough to stay in its cache (a
    // table of millions of slots met at random waits on memory at each one).
    struct Entry {
        quint32 Hash;
        quint32 Record;
    };
    const qsizetype n = qsizetype(hashes.size());
    const int partBits = n < 65536 ? 0 : 8;
    const size_t parts = size_t(1) << partBits;
    const auto partOf = [&](quint32 h) { return partBits ? size_t(h >> (32 - partBits)) : 0; };
    std::vector<qsizetype> start(parts + 1, 0);
    for (quint32 h : hashes)
        ++start[partOf(h) + 1];
    for (size_t p = 0; p < parts; ++p)
        start[p + 1] += start[p];
    std::vector<Entry> dealt(static_cast<size_t>(n));
    {
        std::vector<qsizetype> next(start.begin(), start.end() - 1);
        for (qsizetype i = 0; i < n; ++i)
            dealt[size_t(next[partOf(hashes[size_t(i)])]++)] = {hashes[size_t(i)], quint32(i)};
    }

    std::vector<std::vector<RepeatedKey>> found(static_cast<size_t>(RunSlots()));
    std::vector<RepeatedKey> counts; // each repeated key's first occurrence and count
    InOrderRuns(
        qsizetype(parts), 1,
        [&](int slot, qsizetype from, qsizetype to) {
            std::vector<RepeatedKey>& out = found[size_t(slot)];
            out.clear();
            std::vector<quint32> table;
            std::vector<quint32> seen; // how often the key of each entry of the part was met
            for (size_t p = size_t(from); p < size_t(to); ++p) {
                const Entry* const entries = dealt.data() + start[p];
                const qsizetype m = start[p + 1] - start[p];
                int bits = 4;
                while ((qsizetype(1) << bits) < 2 * m)
                    ++bits;
                const quint32 mask = (quint32(1) << bits) - 1;
                table.assign(size_t(1) << bits, 0); // 1 + an entry of the part; 0 for a free slot
                seen.assign(size_t(m), 0);
                for (qsizetype e = 0; e < m; ++e) {
                    const quint32 h = entries[e].Hash;
                    for (quint32 at = quint32(quint64(h) << partBits >> (32 - bits)) & mask;; at = (at + 1) & mask) {
                        quint32& cell = table[at];
                        if (cell == 0) {
                            cell = quint32(e + 1);
                            seen[size_t(e)] = 1;
                            break;
                        }
                        // Equal hashes are mostly equal keys; the keys tell.
                        const Entry& first = entries[cell - 1];
                        if (first.Hash == h && keyOf(first.Record) == keyOf(entries[e].Record)) {
                            ++seen[cell - 1];
                            break;
                        }
                    }
                }
                for (qsizetype e = 0; e < m; ++e)
                    if (seen[size_t(e)] > 1)
                        out.push_back({qsizetype(entries[e].Record), qsizetype(seen[size_t(e)])});
            }
        },
        [&](int slot, qsizetype, qsizetype) {
            counts.insert(counts.end(), found[size_t(slot)].begin(), found[size_t(slot)].end());
        });

    struct Sortable {
        QByteArray Key, Folded;
        RepeatedKey Repeat;
    };
    QList<Sortable> repeated;
    repeated.reserve(counts.size());
    for (const RepeatedKey& r : counts) {
        QByteArray key = keyOf(r.First);
        QByteArray folded = cp1251::Lower(key);
        repeated.append({std::move(key), std::move(folded), r});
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
