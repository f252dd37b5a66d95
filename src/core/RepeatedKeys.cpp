#include "core/RepeatedKeys.h"

#include "core/Cp1251.h"

#include <QHash>

#include <algorithm>

namespace vedaris {

QList<RepeatedKey> FindRepeatedKeys(const QList<QByteArray>& keys)
{
    QHash<QByteArrayView, RepeatedKey> seen;
    seen.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto it = seen.find(QByteArrayView(keys[i]));
        if (it == seen.end())
            seen.insert(QByteArrayView(keys[i]), {i, 1});
        else
            ++it->Count;
    }
    struct Sortable {
        QByteArray Folded;
        RepeatedKey Key;
    };
    QList<Sortable> repeated;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it->Count > 1)
            repeated.append({cp1251::Lower(it.key()), *it});
    std::sort(repeated.begin(), repeated.end(), [&](const Sortable& a, const Sortable& b) {
        return a.Folded != b.Folded ? a.Folded < b.Folded : keys[a.Key.First] < keys[b.Key.First];
    });
    QList<RepeatedKey> out;
    out.reserve(repeated.size());
    for (const Sortable& s : repeated)
        out.append(s.Key);
    return out;
}

} // namespace vedaris
