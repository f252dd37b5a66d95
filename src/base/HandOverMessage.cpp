/*
 * Builds and reads the frames that two starts of the program exchange, and checks the path they
 * carry. The encoders share EncodeFrame and the decoders DecodeFrame, which keeps nothing between
 * calls: the caller holds the bytes received and asks again while the state is Incomplete.
 * PathNameProblem refuses a relative path, so such a name has to pass through AbsoluteLocalPath
 * first. GivenFileProblem asks the file system only about names that PathNameProblem accepts.
 */
#include "base/HandOverMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace vedaris::handover {

namespace {

constexpr QByteArrayView OpenTag = "OPEN";
constexpr QByteArrayView TakeTag = "TAKE";
constexpr QByteArrayView DenyTag = "DENY";

// Payload is a view into the bytes given to DecodeFrame, so it must be copied out before that
// buffer changes or goes.
struct Frame {
    Received State = Received::Incomplete;
    QByteArrayView Tag;
    QByteArrayView Payload;
    qsizetype Used = 0;
};

QByteArray EncodeFrame(QByteArrayView tag, QByteArrayView payload)
{
    Q_ASSERT(tag.size() == 4 && payload.size() <= MaxPayload);
    const auto n = quint32(payload.size());
    QByteArray out;
    out.reserve(FrameHead + payload.size());
    out.append(tag);
    // A payload of 300 bytes is announced as 0, 0, 1, 44.
    for (int shift : {24, 16, 8, 0})
        out.append(char((n >> shift) & 0xFF));
    out.append(payload);
    return out;
}

// Only the tags the caller expects count: a "TAKE" frame read as a request is Invalid.
template <std::size_t N>
Frame DecodeFrame(QByteArrayView b, const std::array<QByteArrayView, N>& tags)
{
    Frame f;
    // A wrong first byte is known at once: a peer of another kind is not waited for.
    const qsizetype known = std::min<qsizetype>(b.size(), 4);
    bool tagFits = false;
    // Compares as many bytes as have come: "OP" still fits "OPEN", and an empty buffer fits every
    // tag, so both stay Incomplete.
    for (QByteArrayView tag : tags)
        if (b.first(known) == tag.first(known)) {
            tagFits = true;
            if (known == 4)
                f.Tag = tag;
        }
    if (!tagFits) {
        f.State = Received::Invalid;
        return f;
    }
    if (b.size() < FrameHead)
        return f;
    quint32 n = 0;
    // Without quint8 a byte above 127 could be sign-extended and spoil the bits already gathered.
    for (qsizetype i = 4; i < FrameHead; ++i)
        n = (n << 8) | quint8(b[i]);
    // Checked before the payload is waited for, so an overlong frame is refused on its eight head
    // bytes alone.
    if (n > quint32(MaxPayload)) {
        f.State = Received::Invalid;
        return f;
    }
    // With a length of 300 the frame stays Incomplete until 308 bytes are there.
    if (b.size() - FrameHead < qsizetype(n))
        return f;
    f.State = Received::Complete;
    f.Payload = b.sliced(FrameHead, qsizetype(n));
    // Bytes may follow the frame; Used tells the caller where the next one starts.
    f.Used = FrameHead + qsizetype(n);
    return f;
}

QByteArray CurrentFolderBytes()
{
#ifdef Q_OS_UNIX
    // The folder's own bytes: QDir::currentPath would read a name that is no
    // text into another name.
    QByteArray buffer(4096, Qt::Uninitialized);
    // ERANGE means the buffer is too small: it doubles from 4 KiB, with a last try at 2 MiB. Any
    // other error goes straight to Qt's answer below.
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return QByteArray(buffer.constData());
        if (errno != ERANGE || buffer.size() > 1024 * 1024)
            break;
        buffer.resize(buffer.size() * 2);
    }
#endif
    return QFile::encodeName(QDir::currentPath());
}

QString Shown(QByteArrayView localPath)
{
    return QDir::toNativeSeparators(QFile::decodeName(localPath.toByteArray()));
}

} // namespace

QByteArray EncodeRequest(QByteArrayView localPath)
{
    // Never cut: a shortened path would name another file.
    if (localPath.size() > MaxPayload)
        return {};
    return EncodeFrame(OpenTag, localPath);
}

QByteArray EncodeTaken()
{
    return EncodeFrame(TakeTag, {});
}

QByteArray EncodeRefused(const QString& reason)
{
    QByteArray text = reason.toUtf8();
    // A reason cut at the limit loses only its end; the cut stops before a character.
    if (text.size() > MaxPayload) {
        qsizetype end = MaxPayload;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte letter has its
        // second byte at 65536, the end steps back to 65535 and the whole letter is dropped.
        while (end > 0 && (quint8(text[end]) & 0xC0) == 0x80)
            --end;
        text.truncate(end);
    }
    return EncodeFrame(DenyTag, text);
}

Request DecodeRequest(QByteArrayView received)
{
    const Frame f = DecodeFrame(received, std::array{OpenTag});
    Request r;
    r.State = f.State;
    if (f.State == Received::Complete) {
        r.LocalPath = f.Payload.toByteArray();
        r.Used = f.Used;
    }
    return r;
}

Reply DecodeReply(QByteArrayView received)
{
    const Frame f = DecodeFrame(received, std::array{TakeTag, DenyTag});
    Reply r;
    r.State = f.State;
    if (f.State != Received::Complete)
        return r;
    r.Taken = f.Tag == TakeTag;
    if (r.Taken && !f.Payload.isEmpty()) {
        r.State = Received::Invalid; // a taken file has nothing to explain
        return r;
    }
    r.Reason = QString::fromUtf8(f.Payload);
    r.Used = f.Used;
    return r;
}

QByteArray AbsoluteLocalPath(QByteArrayView argument)
{
    QByteArray path = argument.toByteArray();
    if (!QDir::isAbsolutePath(QFile::decodeName(path))) {
        QByteArray folder = CurrentFolderBytes();
        if (!folder.endsWith('/'))
            folder += '/';
        path.prepend(folder);
    }
    // A name that reads as text is tidied ("./", "..") as the program's own start would.
    const QString text = QFile::decodeName(path);
    // Only a name that survives decoding and encoding unchanged is tidied; otherwise the joined
    // bytes are returned untouched, "./" and ".." included.
    if (QFile::encodeName(text) == path)
        return QFile::encodeName(QDir::cleanPath(text));
    return path;
}

QString PathNameProblem(QByteArrayView localPath)
{
    if (localPath.isEmpty())
        return u"Не передано имя файла."_s;
    // System calls end a path at its first zero byte, so the rest of the name would be lost.
    if (localPath.contains('\0'))
        return u"Имя файла \"%1\" содержит нулевой байт."_s.arg(Shown(localPath));
    const QString text = QFile::decodeName(localPath.toByteArray());
    if (!QDir::isAbsolutePath(text))
        return u"Путь \"%1\" не полный: нужен путь от корня."_s.arg(Shown(localPath));
    // Read as text, such a name becomes another one (its odd bytes become "�"):
    // the program would open a different file, or none.
    if (QFile::encodeName(text) != localPath)
        return u"Имя файла \"%1\" содержит байты, которые не читаются как текст UTF-8; программа не может "
               "открыть такой файл. Переименуйте его."_s.arg(Shown(localPath));
    return {};
}

QString GivenFileProblem(QByteArrayView localPath)
{
    if (QString name = PathNameProblem(localPath); !name.isEmpty())
        return name;
    const QFileInfo info(QFile::decodeName(localPath.toByteArray()));
    const QString shown = Shown(localPath);
    // Asked first, because isFile is false for a missing path too and would give the wrong reason.
    if (!info.exists())
        return u"Файл \"%1\" не найден."_s.arg(shown);
    if (info.isDir())
        return u"\"%1\" — это папка, а не файл."_s.arg(shown);
    if (!info.isFile())
        return u"\"%1\" — не обычный файл."_s.arg(shown);
    if (!info.isReadable())
        return u"Файл \"%1\" недоступен для чтения."_s.arg(shown);
    return {};
}

} // namespace vedaris::handover
