#pragma once

#include <QString>

// A file written under a name of its own beside its place, which it takes
// only once it is whole. The name, ".<name>.vedaris-tmp-<process>", is locked
// while the file is written: the lock goes with the process, so a later writer
// in that folder tells the leftovers of a killed run from a file another run is
// still writing, and removes them.
namespace vedaris {

// The system's text for an errno value.
QString SystemErrorText(int error);

class PendingFile {
public:
    // Creates the file in the folder of `target`, after removing the ones
    // killed writers left there; IsOpen() and Error() tell whether it could.
    explicit PendingFile(const QString& target);
    ~PendingFile(); // removes the file unless it has taken a place
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool IsOpen() const { return Fd >= 0; }
    int Descriptor() const { return Fd; }
    const QString& Path() const { return FilePath; }
    // errno of the last step that failed, 0 when none did.
    int Error() const { return LastError; }

    // Copies the file `from` whole, with its permissions.
    bool CopyFrom(const QString& from);
    // Appends bytes written elsewhere (a compressed copy), and gives the file
    // the permissions `mode`, as CopyFrom does with its original's.
    bool Write(const char* data, qsizetype size);
    bool SetMode(unsigned mode);
    // Appends what `other` holds, written before.
    bool AppendCopyOf(const PendingFile& other);
    // Puts the file, made durable first, in the place of `target`: replacing
    // what is there, or (`replace` false) only where the name is free, so
    // that it fails with EEXIST when it is taken and may be tried again
    // under another name.
    bool Commit(const QString& target, bool replace);

private:
    bool Failed(int error);

    QString FilePath;
    int Fd = -1;
    int LastError = 0;
    bool Placed = false;
};

// Removes what killed writers left in `folder`: every temporary of this kind
// that no running process holds.
void RemoveStaleTemporaries(const QString& folder);

} // namespace vedaris
