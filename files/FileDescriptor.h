#pragma once

#include <QByteArray>
#include <QString>

// Writes to an open file through the system calls themselves, so that a short write is seen
// as one and every failure is told in the system's own words (strerror), which Qt's file
// classes lose on a write that only partly succeeds.
namespace FileDescriptor {

// Opens `path` for writing (with `flags` besides O_WRONLY) without waiting: a named pipe that
// nothing reads fails at once instead of waiting for a reader, and the descriptor is left
// not blocking. Returns the descriptor, or -1 with the reason in `failure`.
int openToWrite(const QString &path, int flags, QString *failure);

// Writes all of `bytes` to `fd`, however many calls that takes. Returns the reason of the
// call that failed, or an empty text; after a failure an unknown part of `bytes` may be in
// the file.
QString writeAll(int fd, const QByteArray &bytes);

// Waits until the file's data is on the disk (fsync). Returns the reason of a failure, or an
// empty text.
QString syncToDisk(int fd);

// Waits until the folder that holds `path` is on the disk, with the names it lists, so that a
// file just renamed into it stays there after a power cut. A file system that cannot sync a
// folder is no failure. Returns the reason of a failure, or an empty text.
QString syncFolderOf(const QString &path);

// The system's text for an error number.
QString reason(int errorNumber);

} // namespace FileDescriptor
