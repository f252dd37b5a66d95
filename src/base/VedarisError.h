#pragma once

#include <cstdlib>

#include <QString>
#include <exception>


namespace vedaris {

// The literals of the program's texts, u"..."_s, in every file of the namespace.
using namespace Qt::StringLiterals;

// The one failure of reading, converting or writing a file. The message is
// Russian and names the file (and, where known, the line and field), so a
// command boundary can show it to the user as it stands.
//
// The error policy of every domain routine: a failure of the system or of a
// file (it cannot be read, written or parsed) throws VedarisError, and the
// command boundary (RunCommand, the CLI's main) shows it; a refusal the user
// has already been told of, or chose (a name that is no classifier entry,
// "Прервать", a duplicate), returns its outcome (false, an empty path, an
// outcome struct), since the command ended as the user saw it end.
class VedarisError : public std::exception {
public:
    explicit VedarisError(QString message) : Message(std::move(message)), Utf8(Message.toUtf8()) {}
    const QString& message() const noexcept { return Message; }
    const char* what() const noexcept override { return Utf8.constData(); }

private:
    QString Message;
    QByteArray Utf8;
};

// What a command that ran out of memory says; std::bad_alloc never ends the
// program, the command fails and what is open stays as it was.
inline QString OutOfMemoryText()
{
    return u"Недостаточно памяти: команда не выполнена."_s;
}

// Whether `bytes` more could be had now. Before the work of a library that
// does not look at what its allocations return (a crash, where a command
// would only have failed), the program makes sure of its room this way.
inline bool HasRoom(size_t bytes)
{
    void* room = std::malloc(bytes);
    std::free(room);
    return room != nullptr;
}

} // namespace vedaris
