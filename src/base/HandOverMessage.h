#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What a second start of the program and the program already running say to
// each other over the local socket. Every message is a frame: a tag of four
// letters, the payload's length (four bytes, most significant first) and the
// payload. The path goes as the file system's own bytes, so a name with
// blanks, line breaks or any other byte arrives as it was given.
//
//   second start:     "OPEN" + the file's absolute path, in local 8-bit bytes
//   running program:  "TAKE" (empty): the file waits in its queue and will open
//                     "DENY" + the reason, UTF-8: the file is not taken
namespace vedaris::handover {

// A path or a reason longer than this is no message of ours.
inline constexpr qsizetype MaxPayload = 64 * 1024;
inline constexpr qsizetype FrameHead = 8;

enum class Received {
    Incomplete, // the frame goes on in bytes still to come
    Complete,
    Invalid, // an unknown tag or a payload beyond MaxPayload: the peer is no program of ours
};

struct Request {
    Received State = Received::Incomplete;
    QByteArray LocalPath;
    qsizetype Used = 0; // the bytes of the frame, when complete
};

struct Reply {
    Received State = Received::Incomplete;
    bool Taken = false;
    QString Reason; // why the file was not taken
    qsizetype Used = 0;
};

// Empty for a path longer than MaxPayload, which no file system gives.
QByteArray EncodeRequest(QByteArrayView localPath);
QByteArray EncodeTaken();
QByteArray EncodeRefused(const QString& reason);

// Read from the start of what has arrived so far.
Request DecodeRequest(QByteArrayView received);
Reply DecodeReply(QByteArrayView received);

// The absolute path of a file given on the command line, in its own bytes:
// a relative name is taken from the current folder.
QByteArray AbsoluteLocalPath(QByteArrayView argument);

// Why the path cannot name exactly the file it was given as (empty, a zero
// byte, relative, or bytes that are no text and would name another file once
// read as one); an empty text when it can. Looks at the bytes only.
QString PathNameProblem(QByteArrayView localPath);

// PathNameProblem, then why the file cannot be opened: it does not exist, is
// a folder or no ordinary file (a pipe would hang the reading), or cannot be read.
QString GivenFileProblem(QByteArrayView localPath);

} // namespace vedaris::handover
