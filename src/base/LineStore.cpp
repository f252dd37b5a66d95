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
    First = Blocks.front().constData();
}

LineStore LineStore::Of(const QList<QByteArray>& lines)
{
    LineStore store;
    store.reserve(lines.size());
    for (const QByteArray& line : lines)
        store.append(line);
    return store;
}

LineStore::Line LineStore::Name(const char* start, quint32 size)
{
    if (size == 0)
        return {0, 0}; // an empty view, wherever it pointed
    if (!Blocks.empty() && size != Elsewhere) {
        const auto at = quintptr(start) - quintptr(First);
        if (quintptr(start) >= quintptr(First) && at + size <= quintptr(Blocks.front().size())
            && at <= std::numeric_limits<quint32>::max())
            return {quint32(at), size};
    }
    if (Far.size() >= Elsewhere)
        throw std::bad_alloc(); // no name left for one more line set afresh
    Far.push_back({start, size});
    return {quint32(Far.size() - 1), Elsewhere};
}

void LineStore::AppendOfBlock(qsizetype offset, qsizetype size)
{
    const QByteArray& block = Blocks.front();
    Q_ASSERT(offset >= 0 && offset + size <= block.size());
    const QByteArrayView line(block.constData() + offset, size);
    const quint32 n = SizeOf(line);
    MakeRoom();
    Lines.push_back(Name(line.data(), n));
}

void LineStore::MakeRoom()
{
    if (Lines.size() == Lines.capacity())
        reserve(std::max<qsizetype>(16, 2 * size()));
}

void LineStore::reserve(qsizetype n)
{
    Lines.reserve(size_t(n));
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
        if (Blocks.size() == 1)
            First = Blocks.front().constData();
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
    // Room first, so that a failure leaves the list as it was.
    MakeRoom();
    const Line named = Name(Place(line), n);
    Lines.insert(Lines.begin() + i, named);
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
    Lines.push_back(Name(start, quint32(size)));
    return start;
}

void LineStore::replace(qsizetype i, QByteArrayView line)
{
    const quint32 size = SizeOf(line);
    Lines[size_t(i)] = Name(Place(line), size);
}

void LineStore::removeAt(qsizetype i)
{
    Lines.erase(Lines.begin() + i);
}

qsizetype LineStore::HeldBytes() const
{
    qsizetype held = 0;
    for (const QByteArray& b : Blocks)
        held += b.capacity();
    return held + qsizetype(Far.capacity() * sizeof(FarLine));
}

qsizetype LineStore::LineBytes() const
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < size(); ++i)
        bytes += (*this)[i].size();
    return bytes;
}

void LineStore::Compact()
{
    QByteArray block;
    block.reserve(LineBytes()); // exactly: its bytes never move below
    std::vector<Line> lines;
    lines.reserve(Lines.size());
    std::vector<FarLine> far; // past 4 GB a line is named there
    for (qsizetype i = 0; i < size(); ++i) {
        const QByteArrayView line = (*this)[i];
        const qsizetype at = block.size();
        block.append(line);
        const quint32 n = quint32(line.size());
        if (n == 0) {
            lines.push_back({0, 0});
        } else if (quint64(at) <= std::numeric_limits<quint32>::max()) {
            lines.push_back({quint32(at), n});
        } else {
            far.push_back({block.constData() + at, n});
            lines.push_back({quint32(far.size() - 1), Elsewhere});
        }
    }
    Blocks.clear();
    Blocks.push_back(std::move(block));
    First = Blocks.front().constData();
    Lines = std::move(lines);
    Far = std::move(far);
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
        const QByteArrayView line = (*this)[i];
        const char* start = line.data();
        const qsizetype size = line.size();
        if (size == 0 || start < begin || start > end || (expected && start != expected))
            break;
        const char* after = start + size;
        // Byte by byte: the few bytes between lines, for every line of a save.
        const qsizetype gap = between.size();
        if (end - after < gap)
            break;
        qsizetype k = 0;
        while (k < gap && after[k] == between.data()[k])
            ++k;
        if (k < gap)
            break;
        expected = after + gap;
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
