#include "files/WholeLineFile.h"

#include "files/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What ends a last line that has no line feed: the file's own CR LF, or its LF after a CR.
QString lineEndMissing(const QString &path, qint64 size)
{
    if (size == 0)
        return QString();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char last = '\n';
    const bool read = ::pread(fd, &last, 1, size - 1) == 1;
    ::close(fd);
    if (!read || last == '\n')
        return QString();
    return last == '\r' ? QStringLiteral("\n") : QStringLiteral("\r\n");
}

} // namespace

QString WholeLineFile::open(const QString &path)
{
    file.close();
    name = path;
    lineEnd.clear();
    wroteAny = false;
    // Opened without waiting (a pipe that nothing reads fails at once) and left so: a write
    // to a pipe that is full fails instead of waiting.
    QString failure;
    const int fd = FileDescriptor::openToWrite(path, O_APPEND | O_CREAT, &failure);
    if (fd < 0)
        return failure;
    struct stat status = {};
    regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // Appending is the descriptor's own (O_APPEND): Qt's would seek, which a pipe cannot.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    if (regular)
        lineEnd = lineEndMissing(path, status.st_size);
    return QString();
}

bool WholeLineFile::isEmpty() const
{
    // A pipe or a device has no size to ask: it is empty until the first append.
    return regular ? file.size() == 0 : !wroteAny;
}

QString WholeLineFile::append(const QString &lines)
{
    if (!file.isOpen())
        return QStringLiteral("the file is not open");
    const qint64 before = file.size();
    // A file emptied since it was opened has no torn line left to end.
    if (regular && before == 0)
        lineEnd.clear();
    const QString failure = FileDescriptor::writeAll(file.handle(), (lineEnd + lines).toUtf8());
    if (failure.isEmpty()) {
        lineEnd.clear();
        wroteAny = true;
        return failure;
    }
    // Cutting a file shorter needs no space, so this works on a full disk too.
    if (file.size() != before && !file.resize(before))
        return failure + QStringLiteral("; the part written stays in the file: ")
            + file.errorString();
    return failure;
}
