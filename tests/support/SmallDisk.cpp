/*
 * Mounts a size-limited tmpfs over a temporary folder and fills it on request. Check mounted()
 * first: after a refused mount the paths still lead to the ordinary folder beneath.
 */
#include "SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

SmallDisk::SmallDisk(int pages)
{
    // The default of 64 pages gives 64 * 4096 / 1024, so "size=256k".
    const QByteArray size = "size=" + QByteArray::number(pages * pageBytes / 1024) + "k";
    if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV | MS_NOEXEC, size.constData())
        == 0)
        isMounted = true;
    else
        reason = QStringLiteral("cannot mount a tmpfs (%1); a full disk needs root or "
                                "CAP_SYS_ADMIN")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisk::~SmallDisk()
{
    // Has to come before `dir` removes its folder; MNT_DETACH works even with files still open.
    if (isMounted)
        ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(filePath(name));
    // Unbuffered, so a full disk shows in write() itself and not at a later flush.
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(bytes) == bytes.size();
}

bool SmallDisk::fill() const
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray page(pageBytes, 'f');
    // Bounded: the disk holds only so many pages.
    for (int i = 0; i < 1 << 20; ++i) {
        // A short or failed write means no whole page is left, which is the goal.
        if (filler.write(page) != page.size())
            return true;
    }
    return false;
}
