#include "ui/HandOver.h"

#include "base/HandOverMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vedaris::handover;

namespace vedaris::ui {

namespace {

constexpr int ConnectWaitMs = 3000;
// A peer that connects and says nothing is let go after this.
constexpr int ConnectionLimitMs = 30000;

QString NoAnswerText(const QByteArray& localPath)
{
    return u"Открытая программа Ведарис не ответила, и файл \"%1\" ей не передан. Попробуйте ещё раз."_s.arg(
        QDir::toNativeSeparators(QFile::decodeName(localPath)));
}

} // namespace

QString HandOverSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/vedaris-documents"_s;
}

HandOverOutcome HandOverToRunning(const QByteArray& localPath, const QString& socket, int replyWaitMs)
{
    QLocalSocket s;
    s.connectToServer(socket);
    if (!s.waitForConnected(ConnectWaitMs))
        return {};
    const QByteArray request = EncodeRequest(localPath);
    if (request.isEmpty())
        return {HandOverResult::Refused, u"Путь к файлу слишком длинный."_s};
    s.write(request);
    // The answer comes once the running program has decided; a program that
    // has connected and says nothing did not take the file, so this start
    // does not pretend it did.
    const QDeadlineTimer deadline(replyWaitMs);
    QByteArray received;
    for (;;) {
        received += s.readAll();
        const Reply reply = DecodeReply(received);
        if (reply.State == Received::Complete)
            return {reply.Taken ? HandOverResult::Taken : HandOverResult::Refused, reply.Reason};
        if (reply.State == Received::Invalid || s.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            break;
        if (s.bytesToWrite() > 0)
            s.waitForBytesWritten(int(deadline.remainingTime()));
        else
            s.waitForReadyRead(int(deadline.remainingTime()));
    }
    received += s.readAll();
    const Reply last = DecodeReply(received);
    if (last.State == Received::Complete)
        return {last.Taken ? HandOverResult::Taken : HandOverResult::Refused, last.Reason};
    return {HandOverResult::Refused, NoAnswerText(localPath)};
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent), Server(new QLocalServer(this))
{
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = Server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QTimer::singleShot(ConnectionLimitMs, s, [s] { s->abort(); });
            auto received = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            connect(s, &QLocalSocket::readyRead, this, [this, s, received, answered] {
                if (*answered) {
                    s->readAll();
                    return;
                }
                *received += s->readAll();
                const Request request = DecodeRequest(*received);
                if (request.State == Received::Incomplete)
                    return;
                if (request.State == Received::Invalid) {
                    s->abort(); // no program of ours
                    return;
                }
                *answered = true;
                // The file is taken only when it can be opened exactly as it was named.
                QString reason = GivenFileProblem(request.LocalPath);
                if (reason.isEmpty())
                    reason = Take ? Take(QFile::decodeName(request.LocalPath)) : u"Программа не принимает файлы."_s;
                s->write(reason.isEmpty() ? EncodeTaken() : EncodeRefused(reason));
                s->flush();
                s->disconnectFromServer();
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
