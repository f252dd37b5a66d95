#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What a document file held when the program last read or wrote it: a save
// compares the disk with it, so another program's work in between is never
// replaced without a question.
namespace vedaris {

struct FileState {
    bool Known = false; // false: a document made in memory, nothing to compare
    bool Exists = false;
    qint64 Size = 0;
    QDateTime Modified;
    std::optional<quint64> Hash; // of the bytes, where they were read or written
};

// A hash of a file's bytes, in fixed pieces so a block in memory and the file
// read piece by piece give the same value. It is compared only within one run.
quint64 ContentHash(QByteArrayView bytes);

// ContentHash of bytes given in parts, as of one block of them all: a save
// hashes what it writes, so it need not read the file back. The parts are
// hashed by Result(), on every core: until then their bytes must stay where
// they are.
class ContentHasher {
public:
    void Add(QByteArrayView bytes);
    quint64 Result() const;

private:
    std::vector<QByteArrayView> Parts;
};

// Existence, size and time of `path`, without its bytes.
FileState StatFile(const QString& path);
// The same with the hash of the bytes, read in pieces (no whole copy in
// memory). A file that cannot be read gets no hash.
FileState ReadFileState(const QString& path);

// True while the file on disk is still what `known` says. A size or a time
// that differs answers at once; when both agree and the bytes were hashed,
// the bytes decide (a change within the disk's time step, or a time put back).
bool SameOnDisk(const FileState& known, const QString& path);

} // namespace vedaris
