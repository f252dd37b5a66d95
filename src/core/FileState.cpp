#include "core/FileState.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>

namespace vedaris {

namespace {

constexpr qsizetype Piece = qsizetype(1) << 20;
// Any seed but 0: Qt then hashes with the processor's AES instructions where it has them.
constexpr size_t Seed = 0x5eda7151;

quint64 Mix(quint64 h, quint64 piece)
{
    h ^= piece + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
}

quint64 AddPiece(quint64 h, QByteArrayView piece)
{
    return Mix(h, quint64(qHashBits(piece.data(), size_t(piece.size()), Seed)));
}

quint64 Finish(quint64 h, qint64 size)
{
    return Mix(h, quint64(size));
}

} // namespace

quint64 ContentHash(QByteArrayView bytes)
{
    quint64 h = 0;
    for (qsizetype at = 0; at < bytes.size(); at += Piece)
        h = AddPiece(h, bytes.sliced(at, std::min(Piece, bytes.size() - at)));
    return Finish(h, bytes.size());
}

void ContentHasher::Add(QByteArrayView bytes)
{
    Total += bytes.size();
    if (!Partial.isEmpty()) {
        const qsizetype take = std::min(Piece - Partial.size(), bytes.size());
        Partial.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (Partial.size() < Piece)
            return;
        H = AddPiece(H, Partial);
        Partial.resize(0); // its room kept
    }
    // Whole pieces straight from where they lie.
    for (; bytes.size() >= Piece; bytes = bytes.sliced(Piece))
        H = AddPiece(H, bytes.first(Piece));
    if (!bytes.isEmpty()) {
        if (Partial.capacity() < Piece)
            Partial.reserve(Piece);
        Partial.append(bytes);
    }
}

quint64 ContentHasher::Result() const
{
    return Finish(Partial.isEmpty() ? H : AddPiece(H, Partial), Total);
}

FileState StatFile(const QString& path)
{
    const QFileInfo info(path);
    FileState state;
    state.Known = true;
    state.Exists = info.exists();
    if (state.Exists) {
        state.Size = info.size();
        state.Modified = info.lastModified();
    }
    return state;
}

FileState ReadFileState(const QString& path)
{
    FileState state = StatFile(path);
    QFile file(path);
    if (!state.Exists || !file.open(QIODevice::ReadOnly))
        return state;
    QByteArray buffer(Piece, Qt::Uninitialized);
    quint64 h = 0;
    qint64 total = 0;
    for (;;) {
        // Every piece but the last is whole, as ContentHash cuts a block.
        qsizetype filled = 0;
        while (filled < Piece) {
            const qint64 got = file.read(buffer.data() + filled, Piece - filled);
            if (got < 0)
                return state;
            if (got == 0)
                break;
            filled += qsizetype(got);
        }
        if (filled == 0)
            break;
        h = AddPiece(h, QByteArrayView(buffer.constData(), filled));
        total += filled;
        if (filled < Piece)
            break;
    }
    state.Hash = Finish(h, total);
    return state;
}

bool SameOnDisk(const FileState& known, const QString& path)
{
    if (!known.Known)
        return true;
    const FileState now = StatFile(path);
    if (now.Exists != known.Exists)
        return false;
    if (!now.Exists)
        return true;
    if (now.Size != known.Size || now.Modified != known.Modified)
        return false;
    return !known.Hash || ReadFileState(path).Hash == known.Hash;
}

} // namespace vedaris
