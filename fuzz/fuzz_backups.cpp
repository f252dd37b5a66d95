// The backup folder of a document as the restore window lists it: files of
// any name, size and content (broken documents, damaged and hostile
// compressed frames, names that only look like backups, folders and dangling
// links under backup names), listed, counted and read back; then a backup is
// made at some moment and the old ones pruned. The listing must stay in the
// order of the names, its count must be that of the records read back, a
// backup compressed whole must read back byte for byte, the new backup must
// come first, read back as the document, and survive the pruning, and the
// pruning must keep as many as asked.
//
// Input: entries split by 0x01, each a file name, 0x02 and its content; a
// content that begins with 0x03 makes a folder, one with 0x04 a link to the
// name after it, one with 0x05 the rest compressed as a save compresses it,
// one with 0x06 the bytes its hexadecimal digits spell (frames hold 0x01 and
// 0x02 too). The first bytes choose how many are kept and the moment.
#include "FuzzSupport.h"

#include "core/Backups.h"
#include "core/DocumentFile.h"
#include "core/OpenDocument.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QFileInfo>

#include <QHash>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <zstd.h>

namespace {

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "backups: %s\n", what);
    std::abort();
}

// The order of the names: moment, then the number after it.
bool NotAfter(const vedaris::BackupInfo& a, const vedaris::BackupInfo& b)
{
    if (a.Saved.date() != b.Saved.date())
        return a.Saved.date() < b.Saved.date();
    if (a.Saved.time() != b.Saved.time())
        return a.Saved.time() < b.Saved.time();
    return a.Repeat <= b.Repeat;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vedaris;
    fuzz::World& w = fuzz::TheWorld();
    // In memory where there is such a disk: the harness does little but make and remove files.
    static const QTemporaryDir memory(QStringLiteral("/dev/shm/fuzz-backups-XXXXXX"));
    const QDir home((memory.isValid() ? memory.path() : w.Scratch.path()) + QStringLiteral("/home"));
    QDir(home).removeRecursively();
    if (!QDir().mkpath(home.filePath(QStringLiteral(".vedaris-backup"))))
        abort();
    const QString document = home.filePath(QStringLiteral("doc.diplom"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray standing("<header>\r\nthe document as it stands\r\n");
    {
        QFile doc(document);
        if (!doc.open(QIODevice::WriteOnly) || doc.write(standing) <= 0)
            abort();
    }
    const int keep = 1 + (size > 0 ? data[0] % 12 : 0);
    const qint64 step = size > 3 ? (qint64(data[1]) << 16 | qint64(data[2]) << 8 | data[3]) : 0;
    const QDateTime now = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addMSecs(step * 997);

    const QDir folder(home.filePath(QStringLiteral(".vedaris-backup")));
    QHash<QString, QByteArray> compressed; // what those made with 0x05 hold
    int entries = 0;
    for (const QByteArray& entry : bytes.mid(qMin<qsizetype>(4, bytes.size())).split('\x01')) {
        if (++entries > 64)
            break;
        const qsizetype split = entry.indexOf('\x02');
        QString name = QString::fromUtf8(entry.left(split < 0 ? entry.size() : split)).left(120);
        name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QByteArray content = split < 0 ? QByteArray() : entry.mid(split + 1);
        const QString path = folder.filePath(name);
        compressed.remove(QFileInfo(path).absoluteFilePath()); // what the entry makes now
        if (content.startsWith('\x03')) {
            folder.mkdir(name);
        } else if (content.startsWith('\x04')) {
            QString target = QString::fromUtf8(content.mid(1)).left(120);
            target.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
            QFile::link(target.isEmpty() ? QStringLiteral("missing") : target, path);
        } else if (content.startsWith('\x05')) {
            const QByteArray plain = content.mid(1);
            QByteArray frame(qsizetype(ZSTD_compressBound(size_t(plain.size()))), Qt::Uninitialized);
            const size_t made = ZSTD_compress(frame.data(), size_t(frame.size()), plain.constData(), size_t(plain.size()), 1);
            if (ZSTD_isError(made))
                abort();
            QFile file(path);
            // Under a plain backup's name it is a plain file of those bytes.
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(frame.left(qsizetype(made))) >= 0
                && path.endsWith(QLatin1String(".zst")))
                compressed.insert(QFileInfo(path).absoluteFilePath(), plain);
            else
                compressed.remove(QFileInfo(path).absoluteFilePath());
        } else {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(content.startsWith('\x06') ? QByteArray::fromHex(content.mid(1)) : content);
            compressed.remove(QFileInfo(path).absoluteFilePath());
        }
    }

    fuzz::QuietInteraction ui;
    const QList<BackupInfo> listed = ListBackups(document);
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const BackupInfo& b = listed[i];
        const QFileInfo info(b.Path);
        if (info.absolutePath() != folder.absolutePath() || !info.fileName().startsWith(QLatin1String("doc_"))
            || !(info.fileName().endsWith(QLatin1String(".diplom")) || info.fileName().endsWith(QLatin1String(".diplom.zst")))
            || !info.isFile() || b.Size < 0)
            Broken("a listed backup that is none");
        if (i > 0 && !NotAfter(b, listed[i - 1]))
            Broken("the listing is out of the order of the names");
        qsizetype counted = -1;
        fuzz::Expect([&] { counted = CountBackupRecords(b.Path); });
        std::optional<QByteArray> read;
        fuzz::Expect([&] { read = ReadBackup(b.Path); });
        if (read && counted >= 0 && counted != DiplomRecordsOf(*read).size())
            Broken("the listing counts other records than the restore reads");
        if (const auto kept = compressed.constFind(b.Path); kept != compressed.cend() && read != *kept)
            Broken("a compressed backup does not read back byte for byte");
        if (read && b.Compressed != b.Path.endsWith(QLatin1String(".zst")))
            Broken("a backup listed as of another kind");
        if (i == 0) // opened as the document harness opens any: one will do
            fuzz::Expect([&] {
                OpenDocument doc;
                OpenBackup(doc, w.C, ui, document, b);
            });
    }

    QString made;
    fuzz::Expect([&] { made = KeepBackup(document, now); });
    if (made.isEmpty())
        return 0; // refused: a name in the way the harness cannot foresee
    const QList<BackupInfo> after = ListBackups(document);
    if (after.size() != listed.size() + 1 || after.first().Path != made)
        Broken("the new backup is not the newest");
    if (ReadBackup(made) != standing || CountBackupRecords(made) != 1)
        Broken("the new backup does not read back as the document");
    if (!PruneBackups(document, keep, made).isEmpty())
        Broken("a backup could not be pruned");
    const QList<BackupInfo> kept = ListBackups(document);
    if (kept.size() != qMin<qsizetype>(keep, after.size()))
        Broken("the pruning kept another number of backups");
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept[i].Path != after[i].Path)
            Broken("the pruning kept other backups than the newest");
    return 0;
}
