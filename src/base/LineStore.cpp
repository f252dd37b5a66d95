#include "base/LineStore.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace vedaris {
namespace {

constexpr qsizetype BlockSize = qsizetype(1) << 20; // room for the lines added after the read

quint32 SizeOf(QByteArrayView line)
{
    // A line of 4 GB is no record; refusing it is what running out of memory would do.
    if (quint64(line.size()) > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    return quint32(line.size());
}

} // namespace

LineStore::LineStore(QByteArray block)
{
    Blocks.push_back(std::move(block));
}

LineStore LineStore::Of(const QList<QByteArray>& lines)
{
    LineStore store;
    store.reserve(lines.size());
    for (const QByteArray& line : lines)
        store.append(line);
    return store;
}

void LineStore::AppendOfBlock(qsizetype offset, qsizetype size)
{
    const QByteArray& block = Blocks.front();
    Q_ASSERT(offset >= 0 && offset + size <= block.size());
    const QByteArrayView line(block.constData() + offset, size);
    const quint32 n = SizeOf(line);
    MakeRoom();
    Sizes.push_back(n);
    Starts.push_back(line.data());
}

void LineStore::MakeRoom()
{
    // Both lists get their room before either grows: running out of memory
    // on the second never leaves them of different lengths.
    if (Starts.size() == Starts.capacity() || Sizes.size() == Sizes.capacity())
        reserve(std::max<qsizetype>(16, 2 * size()));
}

void LineStore::reserve(qsizetype n)
{
    Starts.reserve(size_t(n));
    Sizes.reserve(size_t(n));
}

QByteArray& LineStore::BlockWithRoom(qsizetype size)
{
    // A block shared with a copy of the store is never written again: the
    // copy's views stay as they were, and appending within the room a block
    // has never moves what it holds.
    if (Blocks.empty() || !Blocks.back().isDetached() || Blocks.back().capacity() - Blocks.back().size() < size) {
        QByteArray block;
        block.reserve(std::max(BlockSize, size));
        Blocks.push_back(std::move(block));
    }
    return Blocks.back();
}

const char* LineStore::Place(QByteArrayView line)
{
    if (line.isEmpty())
        return nullptr;
    QByteArray& block = BlockWithRoom(line.size());
    const qsizetype at = block.size();
    block.append(line); // the line may be in this block already: it is before `at`
    return block.constData() + at;
}

void LineStore::append(QByteArrayView line)
{
    insert(size(), line);
}

void LineStore::insert(qsizetype i, QByteArrayView line)
{
    const quint32 n = SizeOf(line);
    // Room first, so that a failure leaves both lists as they were.
    MakeRoom();
    const char* start = Place(line);
    Starts.insert(Starts.begin() + i, start);
    Sizes.insert(Sizes.begin() + i, n);
}

char* LineStore::AppendUnwritten(qsizetype size)
{
    if (quint64(size) > std::numeric_limits<quint32>::max()) // as SizeOf refuses it
        throw std::bad_alloc();
    MakeRoom();
    char* start = nullptr;
    if (size > 0) {
        QByteArray& block = BlockWithRoom(size);
        const qsizetype at = block.size();
        block.resize(at + size); // within the room: nothing the block holds moves
        start = block.data() + at;
    }
    Starts.push_back(start);
    Sizes.push_back(quint32(size));
    return start;
}

void LineStore::replace(qsizetype i, QByteArrayView line)
{
    const quint32 size = SizeOf(line);
    Starts[size_t(i)] = Place(line);
    Sizes[size_t(i)] = size;
}

void LineStore::removeAt(qsizetype i)
{
    Starts.erase(Starts.begin() + i);
    Sizes.erase(Sizes.begin() + i);
}

qsizetype LineStore::HeldBytes() const
{
    qsizetype held = 0;
    for (const QByteArray& b : Blocks)
        held += b.capacity();
    return held;
}

qsizetype LineStore::LineBytes() const
{
    qsizetype bytes = 0;
    for (quint32 s : Sizes)
        bytes += s;
    return bytes;
}

void LineStore::Compact()
{
    QByteArray block;
    block.reserve(LineBytes());
    std::vector<const char*> starts;
    starts.reserve(Starts.size());
    for (qsizetype i = 0; i < size(); ++i) {
        const QByteArrayView line = (*this)[i];
        starts.push_back(line.isEmpty() ? nullptr : block.constData() + block.size());
        block.append(line);
    }
    Blocks.clear();
    Blocks.push_back(std::move(block));
    Starts = std::move(starts);
}

qsizetype LineStore::RunInBlock(qsizetype from, qsizetype to, QByteArrayView between) const
{
    if (Blocks.empty())
        return from;
    const char* const begin = Blocks.front().constData();
    const char* const end = begin + Blocks.front().size();
    const char* expected = nullptr; // where the next line of the run starts
    qsizetype i = from;
    for (; i < to; ++i) {
        const char* start = Starts[size_t(i)];
        const qsizetype size = Sizes[size_t(i)];
        if (size == 0 || start < begin || start > end || (expected && start != expected))
            break;
        const char* after = start + size;
        if (end - after < between.size() || QByteArrayView(after, between.size()) != between)
            break;
        expected = after + between.size();
    }
    return i;
}

QList<QByteArray> LineStore::ToList() const
{
    QList<QByteArray> lines;
    lines.reserve(size());
    for (QByteArrayView line : *this)
        lines.append(line.toByteArray());
    return lines;
}

bool operator==(const LineStore& a, const LineStore& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace vedaris
