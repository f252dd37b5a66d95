#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A document given to a second start of the program (a double-click in the
// file manager while the program is open) goes to the program already
// running, which asks its close question and opens it. The socket lies in the
// user's own runtime folder, so only the user's programs reach it.
namespace vedaris::ui {

// The socket's path; tests give their own.
QString HandOverSocketPath();

// True when a running program took the file.
bool HandOverToRunning(const QString& path, const QString& socket = HandOverSocketPath());

class HandOverServer : public QObject {
    Q_OBJECT
public:
    explicit HandOverServer(QObject* parent = nullptr);
    // False when another program listens there already, or the socket cannot be made.
    bool Listen(const QString& socket = HandOverSocketPath());

signals:
    void FileGiven(const QString& path);

private:
    QLocalServer* Server;
};

} // namespace vedaris::ui
