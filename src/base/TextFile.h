#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringBuilder>

#include <cstring>

#include <functional>
#include <memory>
#include <optional>

// Line-oriented reading and writing of the program's Windows-1251 text files.
// Lines are written with CR LF; on reading a line ends at LF, and one CR before
// it is dropped, so files saved with bare LF read the same.
namespace vedaris {

// A file read from start to end, without a QObject: the first QObject a
// worker thread makes adopts the thread into Qt, and when memory runs out
// there Qt ends the program instead of throwing.
class ReadOnlyFile {
public:
    // Throws VedarisError naming the file when it cannot be opened.
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    // Up to `size` bytes into `to`; 0 at the end. Throws VedarisError naming the file.
    qsizetype Read(char* to, qsizetype size);
    // The size it has on disk now, or 0.
    qint64 Size() const;

private:
    QString FilePath;
    int Fd = -1;
};

class LineReader {
public:
    // Throws VedarisError naming the file when it cannot be opened.
    explicit LineReader(const QString& path);
    // The lines of bytes already read, which must outlive the reader; `name`
    // is the file they stand for, as the messages name it.
    LineReader(QByteArrayView bytes, const QString& name);
    // The next line without its line end; false at the end of the file.
    // The view stays valid until the next call.
    bool Next(QByteArrayView& line);
    // 1-based number of the line last returned.
    qint64 LineNumber() const { return Number; }
    const QString& Path() const { return FilePath; }

private:
    bool Fill();
    // Where the next byte `c` is in Buffer at or after Pos, -1 when it has
    // none: what was found or searched is kept, so no byte is looked at twice.
    struct Seek {
        qsizetype At = -1;     // found there, or none before Searched
        qsizetype Searched = 0;
    };
    qsizetype Find(char c, Seek& seek);

    QString FilePath;
    std::optional<ReadOnlyFile> File; // none: the bytes were given
    QByteArray Buffer;
    Seek Lf, Cr;
    qsizetype Pos = 0;
    bool AtEnd = false;
    qint64 Number = 0;
};

// The whole file in one block: a document read this way keeps its records
// where they were read. Throws VedarisError naming the file.
QByteArray ReadWholeFile(const QString& path);
// Each line of bytes already read, as LineReader ends them: line(offset, size).
template <typename F>
void ForEachLine(QByteArrayView bytes, F&& line);

// Every write goes through QSaveFile: the file on disk is replaced whole by
// Commit(), or stays as it was. Every write and the final flush are checked,
// and after the commit the file on disk must hold every byte written, so a
// full disk fails the command with the system's reason instead of leaving an
// empty file behind.
class TextFileWriter {
public:
    explicit TextFileWriter(const QString& path); // throws VedarisError
    // Writes through the given save file (tests hand in one that fails).
    TextFileWriter(const QString& path, std::unique_ptr<QSaveFile> file);
    ~TextFileWriter();
    void WriteLine(QByteArrayView bytes);
    // Bytes as they are, line ends included: for writers that build many lines at once.
    void Write(QByteArrayView bytes);
    template <typename A, typename B>
    void WriteLine(const QStringBuilder<A, B>& bytes) { WriteLine(QByteArrayView(QByteArray(bytes))); }
    // Encodes text; a character Windows-1251 cannot hold throws VedarisError naming `where`.
    void WriteLine(QStringView text, const QString& where);
    void Commit(); // throws VedarisError; the old file stays when it fails

private:
    void Flush();
    void Put(QByteArrayView bytes);

    [[noreturn]] void Fail(const QString& reason);

    QString FilePath;
    std::unique_ptr<QSaveFile> File;
    QByteArray Buffer;
    qint64 Written = 0;
    qint64 WritebackStarted = 0;
};

// The save file a writer of `path` uses; a seam for tests of failing disks.
using SaveFileOpener = std::function<std::unique_ptr<QSaveFile>(const QString& path)>;
std::unique_ptr<QSaveFile> OpenSaveFile(const QString& path);

// Writes whole lines of text at once (small files: classifiers, settings, reports).
void WriteTextFile(const QString& path, const QStringList& lines);

QString FileErrorText(const QString& action, const QString& path, const QString& reason);
// The reason Qt reports for a failed file operation, or the system's own when Qt has none.
QString SystemReason(const QString& reported);
// Why a file to be written could not be created: the system's reason when the
// file or its folder may not be written, else `reported` as SystemReason gives it.
QString CreateFailureReason(const QString& path, const QString& reported);

template <typename F>
void ForEachLine(QByteArrayView bytes, F&& line)
{
    // The next LF and the next CR found are kept until the lines pass them:
    // every byte is looked at once for each, whatever the mix of line ends
    // (a search for LF from every line of a file of lone CRs would go to its
    // end each time).
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    qsizetype lf = -1; // where the next one is, at or after pos; size when there is none
    qsizetype cr = -1;
    const auto next = [&](char c, qsizetype& at) {
        if (at < pos) {
            const void* found = std::memchr(data + pos, c, size_t(size - pos));
            at = found ? static_cast<const char*>(found) - data : size;
        }
    };
    while (pos < size) {
        next('\n', lf);
        next('\r', cr);
        if (cr < lf) {
            line(pos, cr - pos);
            pos = cr + 1 + (cr + 1 < size && data[cr + 1] == '\n');
        } else {
            line(pos, lf - pos);
            pos = lf + 1;
        }
    }
}

} // namespace vedaris
