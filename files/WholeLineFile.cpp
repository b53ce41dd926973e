/*
 * Appends through the raw descriptor and, on failure, cuts the file back to the size noted
 * beforehand.
 */
#include "WholeLineFile.h"

#include "FileDescriptor.h"

QString WholeLineFile::open(const QString &path)
{
    // QFile does not take a new name while open.
    file.close();
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    return QString();
}

bool WholeLineFile::isEmpty() const
{
    return file.size() == 0;
}

QString WholeLineFile::append(const QString &lines)
{
    if (!file.isOpen())
        return QStringLiteral("the file is not open");
    // The point to cut back to: a 100-byte file that took 30 of 50 bytes shrinks from 130 to 100
    // again.
    const qint64 before = file.size();
    const QString failure = FileDescriptor::writeAll(file.handle(), lines.toUtf8());
    if (failure.isEmpty())
        return failure;
    // Cutting a file shorter needs no space, so this works on a full disk too.
    if (file.size() != before && !file.resize(before))
        return failure + QStringLiteral("; the part written stays in the file: ")
            + file.errorString();
    return failure;
}
