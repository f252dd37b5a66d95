#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <iterator>
#include <vector>

// Lines of bytes held in a few large blocks, with 8 bytes of place and size a
// line: a document of a million records is the file it was read from, kept as
// it is, and its lines are views into it. No line has a heap block of its own.
// A line in the first block (the file as read) is named by its offset there;
// one written later elsewhere (an edit, a cleaning) by its place in a short
// second list.
namespace vedaris {

class LineStore {
public:
    LineStore() = default;
    static LineStore Of(const QList<QByteArray>& lines);
    // No lines yet, and the block they will be views of (AppendOfBlock).
    explicit LineStore(QByteArray block);
    QByteArrayView Block() const { return Blocks.empty() ? QByteArrayView() : QByteArrayView(Blocks.front()); }
    // A line that is a part of Block(), held where it is.
    void AppendOfBlock(qsizetype offset, qsizetype size);

    qsizetype size() const { return qsizetype(Lines.size()); }
    bool isEmpty() const { return Lines.empty(); }
    // A view that stays valid, whatever is done to the store afterwards but
    // Compact(), as long as the store or a copy of it lives.
    QByteArrayView operator[](qsizetype i) const
    {
        const Line line = Lines[size_t(i)];
        if (line.Size != Elsewhere) [[likely]]
            return {First + line.Offset, qsizetype(line.Size)};
        const FarLine& far = Far[line.Offset];
        return {far.Start, qsizetype(far.Size)};
    }
    QByteArrayView at(qsizetype i) const { return (*this)[i]; }
    QByteArrayView last() const { return (*this)[size() - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QByteArrayView;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QByteArrayView;
        const_iterator(const LineStore* s, qsizetype i) : S(s), I(i) {}
        QByteArrayView operator*() const { return (*S)[I]; }
        const_iterator& operator++() { ++I; return *this; }
        bool operator==(const const_iterator& o) const { return I == o.I; }
        bool operator!=(const const_iterator& o) const { return I != o.I; }

    private:
        const LineStore* S;
        qsizetype I;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void reserve(qsizetype n);
    // The line is copied in; a view into this store itself is fine.
    void append(QByteArrayView line);
    void insert(qsizetype i, QByteArrayView line);
    // Adds a line of `size` bytes, not yet written, and returns where they
    // go: a reader builds each line where it is held, with no copy between.
    // They must be written before the line is read.
    char* AppendUnwritten(qsizetype size);
    void replace(qsizetype i, QByteArrayView line);
    void removeAt(qsizetype i);
    void clear() { *this = LineStore(); }

    // The bytes still held for lines no longer in the store; a cleaning of
    // many records leaves the old ones behind until the store is compacted.
    qsizetype HeldBytes() const;
    qsizetype LineBytes() const;
    // One block of exactly the lines. Views taken before are still valid
    // only through copies of the store made before.
    void Compact();

    // The end of the run of lines from `from` (before `to`) that lie one
    // after the other in Block(), each followed there by `between`: what was
    // read and is still in its place can be written back as it lies. `from`
    // itself when its line is not such.
    qsizetype RunInBlock(qsizetype from, qsizetype to, QByteArrayView between) const;

    QList<QByteArray> ToList() const;
    friend bool operator==(const LineStore& a, const LineStore& b);
    friend bool operator!=(const LineStore& a, const LineStore& b) { return !(a == b); }

private:
    // A line of the first block: its offset there and its size. A size of
    // Elsewhere names a line of Far by its place in it.
    struct Line {
        quint32 Offset;
        quint32 Size;
    };
    struct FarLine {
        const char* Start;
        quint32 Size;
    };
    static constexpr quint32 Elsewhere = 0xFFFFFFFFu;

    const char* Place(QByteArrayView line);
    // How the store names a line held at `start` (may add it to Far).
    Line Name(const char* start, quint32 size);
    void MakeRoom(); // for one more line
    QByteArray& BlockWithRoom(qsizetype size);

    std::vector<QByteArray> Blocks; // never written where a line is, so views into them stay valid
    const char* First = nullptr;    // the first block's bytes, which never move
    std::vector<Line> Lines;
    std::vector<FarLine> Far; // lines outside the first block, or too far into it for an offset
};

} // namespace vedaris
