#include "ui/HandOver.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

namespace {

constexpr int WaitMs = 3000;
constexpr qint64 MaxPath = 64 * 1024;
const QByteArray Taken = QByteArrayLiteral("ok\n");

} // namespace

QString HandOverSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/vedaris-documents"_s;
}

bool HandOverToRunning(const QString& path, const QString& socket)
{
    QLocalSocket s;
    s.connectToServer(socket);
    if (!s.waitForConnected(WaitMs))
        return false;
    s.write(QDir::cleanPath(QDir::current().absoluteFilePath(path)).toUtf8() + '\n');
    if (!s.waitForBytesWritten(WaitMs))
        return false;
    // The running program says it took the file; else this start opens it itself.
    while (s.bytesAvailable() < Taken.size())
        if (!s.waitForReadyRead(WaitMs))
            return false;
    return s.read(Taken.size()) == Taken;
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent), Server(new QLocalServer(this))
{
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = Server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine()) {
                    if (s->bytesAvailable() > MaxPath)
                        s->abort();
                    return;
                }
                const QString path = QString::fromUtf8(s->readLine(MaxPath)).trimmed();
                s->write(Taken);
                s->flush();
                s->disconnectFromServer();
                if (QDir::isAbsolutePath(path))
                    emit FileGiven(path);
            });
        }
    });
}

bool HandOverServer::Listen(const QString& socket)
{
    // Listening with access options moves a new socket over the path, so the
    // running program is asked first; a socket left by a program that ended
    // without closing it answers nobody and is removed.
    QLocalSocket probe;
    probe.connectToServer(socket);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(socket);
    return Server->listen(socket);
}

} // namespace vedaris::ui
