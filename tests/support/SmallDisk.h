#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A file system of its own, a few pages of memory (tmpfs) mounted on a temporary folder, that
// a test fills to the last page: the full disk on which saving and logging must fail cleanly.
// Mounting needs the right to (root, or CAP_SYS_ADMIN); whyNot() tells when it was refused.
class SmallDisk
{
public:
    static constexpr int pageBytes = 4096;

    explicit SmallDisk(int pages = 64);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return isMounted; }
    QString whyNot() const { return reason; }
    QString filePath(const QString &name) const { return dir.filePath(name); }

    // Writes `bytes` as the file `name`; false when they did not all fit.
    bool write(const QString &name, const QByteArray &bytes) const;
    // Takes every free page with a file of its own: from here on a file grows only within
    // the page it already has.
    bool fill() const;

private:
    QTemporaryDir dir;
    bool isMounted = false;
    QString reason;
};
