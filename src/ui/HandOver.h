#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// A document given to a second start of the program (a double-click in the
// file manager while the program is open) goes to the program already
// running, which opens it once the clerk is back at its main window. The
// socket lies in the user's own runtime folder, so only the user's programs
// reach it; what goes over it is in base/HandOverMessage.h.
namespace vedaris::ui {

// The socket's path; tests give their own.
QString HandOverSocketPath();

enum class HandOverResult {
    NoProgram, // nobody listens: this start opens the file itself
    Taken,     // the running program queued the file and will open it
    Refused,   // the running program did not take it, or did not answer; Reason says why
};

struct HandOverOutcome {
    HandOverResult Result = HandOverResult::NoProgram;
    QString Reason;
};

inline constexpr int HandOverReplyWaitMs = 10000;

// `localPath` is the file's absolute path in its own bytes (AbsoluteLocalPath).
HandOverOutcome HandOverToRunning(const QByteArray& localPath, const QString& socket = HandOverSocketPath(),
                                  int replyWaitMs = HandOverReplyWaitMs);

class HandOverServer : public QObject {
    Q_OBJECT
public:
    explicit HandOverServer(QObject* parent = nullptr);
    // False when another program listens there already, or the socket cannot be made.
    bool Listen(const QString& socket = HandOverSocketPath());

    // The program's decision on a file that exists and can be read: an empty
    // text takes it (the second start then ends), else why it is not taken.
    // Called before the answer goes out, so it must only queue the file.
    std::function<QString(const QString& path)> Take;

private:
    QLocalServer* Server;
};

} // namespace vedaris::ui
