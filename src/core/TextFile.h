#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringBuilder>

#include <memory>

// Line-oriented reading and writing of the program's Windows-1251 text files.
// Lines are written with CR LF; on reading a line ends at LF, and one CR before
// it is dropped, so files saved with bare LF read the same.
namespace vedaris {

class LineReader {
public:
    // Throws VedarisError naming the file when it cannot be opened.
    explicit LineReader(const QString& path);
    // The next line without its line end; false at the end of the file.
    // The view stays valid until the next call.
    bool Next(QByteArrayView& line);
    // 1-based number of the line last returned.
    qint64 LineNumber() const { return Number; }
    const QString& Path() const { return FilePath; }

private:
    bool Fill();

    QString FilePath;
    QFile File;
    QByteArray Buffer;
    qsizetype Pos = 0;
    bool AtEnd = false;
    qint64 Number = 0;
};

// Every write goes through QSaveFile: the file on disk is replaced whole by
// Commit(), or stays as it was.
class TextFileWriter {
public:
    explicit TextFileWriter(const QString& path); // throws VedarisError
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

    QString FilePath;
    std::unique_ptr<QSaveFile> File;
    QByteArray Buffer;
};

// Writes whole lines of text at once (small files: classifiers, settings, reports).
void WriteTextFile(const QString& path, const QStringList& lines);

QString FileErrorText(const QString& action, const QString& path, const QString& reason);

} // namespace vedaris
