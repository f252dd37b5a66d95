#include "ui/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vedaris {

namespace {

// In a sandbox the desktop portal is the only way out: Qt asks it.
bool InSandbox()
{
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) || !qEnvironmentVariableIsEmpty("SNAP");
}

// Starts `program` with `args`, detached: a shell started by posix_spawn
// starts it in the background and ends at once, so nothing is left to reap.
// posix_spawn starts its child without copying the address space (the C
// library uses a vfork-like clone), where fork() - QProcess::startDetached
// and QDesktopServices use it - copies the page tables of a window holding a
// large document, a tenth of a second for every gigabyte.
bool SpawnDetached(const QString& program, const QStringList& args)
{
    QList<QByteArray> bytes{QByteArrayLiteral("sh"), QByteArrayLiteral("-c"),
                            QByteArrayLiteral("\"$0\" \"$@\" </dev/null >/dev/null 2>&1 &"), program.toLocal8Bit()};
    for (const QString& a : args)
        bytes.append(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return false;
    // The program gets the signals as a fresh process has them, not the window's.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (failed != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool ShellOpen(const QString& path, const QString& parameters)
{
    if (!parameters.isEmpty()) {
        const QString program = path.contains(u'/') ? (QFileInfo(path).isExecutable() ? path : QString())
                                                     : QStandardPaths::findExecutable(path);
        return !program.isEmpty() && SpawnDetached(program, {parameters});
    }
    // The desktop's own opener, as Qt would pick it first.
    const QString opener = InSandbox() ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return SpawnDetached(opener, {QFileInfo(path).absoluteFilePath()});
}

} // namespace vedaris
