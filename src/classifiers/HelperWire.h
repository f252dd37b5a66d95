#pragma once

#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

// What the spreadsheet helper process hands back: a magic line, then numbers
// (four bytes, little-endian) and texts (their UTF-8 size, then the bytes).
namespace vedaris::wire {

inline void AppendNumber(QByteArray& out, quint32 n)
{
    char bytes[4];
    qToLittleEndian(n, bytes);
    out.append(bytes, 4);
}

inline void AppendText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    AppendNumber(out, quint32(utf8.size()));
    out.append(utf8);
}

// Reads the helper's answer front to back; every length is held against what
// is left, and anything short or out of place is told as the file's failure.
class Unpacker {
public:
    Unpacker(const QByteArray& bytes, const QByteArray& magic, const QString& path) : Bytes(bytes), Path(path)
    {
        if (!Bytes.startsWith(magic))
            Broken();
        Pos = magic.size();
    }

    quint32 Number()
    {
        Need(4);
        const quint32 n = qFromLittleEndian<quint32>(Bytes.constData() + Pos);
        Pos += 4;
        return n;
    }
    QString Text()
    {
        const quint32 size = Number();
        Need(size);
        const QString text = QString::fromUtf8(Bytes.constData() + Pos, size);
        Pos += size;
        return text;
    }
    qsizetype Left() const { return Bytes.size() - Pos; }
    bool AtEnd() const { return Pos == Bytes.size(); }
    [[noreturn]] void Broken() const
    {
        throw VedarisError(FileErrorText(u"прочитать"_s, Path, u"программа чтения книги вернула неполные данные"_s));
    }

private:
    void Need(qint64 size) const
    {
        if (size > Left())
            Broken();
    }
    const QByteArray& Bytes;
    const QString& Path;
    qsizetype Pos = 0;
};

} // namespace vedaris::wire
