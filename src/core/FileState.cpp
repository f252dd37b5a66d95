#include "core/FileState.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include "base/InOrderRuns.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

quint64 PieceHash(QByteArrayView piece)
{
    return quint64(qHashBits(piece.data(), size_t(piece.size()), Seed));
}

quint64 Finish(quint64 h, qint64 size)
{
    return Mix(h, quint64(size));
}

// The hashes of the pieces of `size` bytes, worked out on every core
// (`hashOf(slot, from, to, hashes)` writes those of pieces [from, to)), then
// mixed in order as one pass over the bytes would mix them.
template <typename HashOf>
quint64 MixPieces(qint64 size, HashOf hashOf)
{
    const qsizetype pieces = qsizetype((size + Piece - 1) / Piece);
    std::vector<quint64> hashes(static_cast<size_t>(pieces));
    const qsizetype run = std::max<qsizetype>(1, (pieces + RunSlots() - 1) / RunSlots());
    InOrderRuns(pieces, run, [&](int slot, qsizetype from, qsizetype to) { hashOf(slot, from, to, hashes); });
    quint64 h = 0;
    for (quint64 piece : hashes)
        h = Mix(h, piece);
    return Finish(h, size);
}

} // namespace

quint64 ContentHash(QByteArrayView bytes)
{
    return MixPieces(bytes.size(), [&](int, qsizetype from, qsizetype to, std::vector<quint64>& hashes) {
        for (qsizetype k = from; k < to; ++k)
            hashes[size_t(k)] = PieceHash(bytes.sliced(k * Piece, std::min(Piece, bytes.size() - k * Piece)));
    });
}

FileState ReadFileState(const QString& path)
{
    FileState state = StatFile(path);
    if (!state.Exists)
        return state;
    // Read by the system's calls, not a QFile: the pieces are read on every
    // core, and no worker makes a QObject.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return state;
    const struct Close {
        int Fd;
        ~Close() { ::close(Fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return state;
    const qint64 size = info.st_size;
    std::vector<QByteArray> buffers(static_cast<size_t>(RunSlots())); // each core's, made by the core
    std::atomic<bool> shortRead{false}; // a piece not read in full: the file shrank meanwhile
    const quint64 h = MixPieces(size, [&](int slot, qsizetype from, qsizetype to, std::vector<quint64>& hashes) {
        QByteArray& buffer = buffers[size_t(slot)];
        if (buffer.size() < Piece)
            buffer.resize(Piece);
        for (qsizetype k = from; k < to; ++k) {
            const qint64 at = qint64(k) * Piece;
            const qsizetype want = qsizetype(std::min<qint64>(Piece, size - at));
            qsizetype filled = 0;
            while (filled < want) {
                const ssize_t got = ::pread(fd, buffer.data() + filled, size_t(want - filled), off_t(at + filled));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                filled += qsizetype(got);
            }
            if (filled < want) {
                shortRead = true;
                return;
            }
            hashes[size_t(k)] = PieceHash(QByteArrayView(buffer.constData(), want));
        }
    });
    if (!shortRead)
        state.Hash = h;
    return state;
}

void ContentHasher::Add(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        Parts.push_back(bytes);
}

quint64 ContentHasher::Result() const
{
    std::vector<qint64> starts; // of each part in the whole, and the end
    starts.reserve(Parts.size() + 1);
    qint64 total = 0;
    for (QByteArrayView part : Parts) {
        starts.push_back(total);
        total += part.size();
    }
    starts.push_back(total);
    std::vector<QByteArray> buffers(static_cast<size_t>(RunSlots())); // each core's, made by the core
    return MixPieces(total, [&](int slot, qsizetype from, qsizetype to, std::vector<quint64>& hashes) {
        for (qsizetype k = from; k < to; ++k) {
            const qint64 begin = qint64(k) * Piece;
            const qint64 end = std::min(total, begin + Piece);
            size_t part = size_t(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin() - 1);
            if (starts[part + 1] >= end) { // the piece lies within one part
                hashes[size_t(k)] = PieceHash(Parts[part].sliced(begin - starts[part], end - begin));
                continue;
            }
            QByteArray& buffer = buffers[size_t(slot)];
            buffer.resize(0);
            if (buffer.capacity() < Piece)
                buffer.reserve(Piece);
            for (qint64 at = begin; at < end; ++part) {
                const qint64 upTo = std::min(end, starts[part + 1]);
                buffer.append(Parts[part].sliced(at - starts[part], upTo - at));
                at = upTo;
            }
            hashes[size_t(k)] = PieceHash(buffer);
        }
    });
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
