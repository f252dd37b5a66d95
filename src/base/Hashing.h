#pragma once

#include <QHashFunctions>

#include <unordered_map>

// The maps that grow while records are worked on. QHash of Qt 6.4 inserts
// through a noexcept function, so running out of memory there ends the
// program; these throw std::bad_alloc like every other allocation, and the
// command fails with its message instead.
namespace vedaris {

struct QtHasher {
    template <typename T>
    size_t operator()(const T& value) const
    {
        return qHash(value);
    }
};

template <typename Key, typename Value>
using GrowingMap = std::unordered_map<Key, Value, QtHasher>;

} // namespace vedaris
