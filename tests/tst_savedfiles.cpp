#include "SmallDisk.h"
#include "files/SaveToFile.h"
#include "files/WholeLineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString diskFull = QString::fromLocal8Bit(std::strerror(ENOSPC));

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SaveToFile::Writer writing(const QByteArray &bytes)
{
    return [bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); };
}

// Lines of an earlier file that end `slack` bytes short of a page, so that the next bytes
// written fit there and the ones after them need a page more.
QByteArray linesShortOfAPage(int slack)
{
    QByteArray lines;
    const QByteArray line = "2024-05-01T10:00:00.000+02:00,Mon 1,Counter1.Ch1,250,2.5,1,Normal\r\n";
    while (lines.size() + line.size() <= SmallDisk::pageBytes - slack)
        lines += line;
    return lines + QByteArray(SmallDisk::pageBytes - slack - lines.size() - 2, 'x') + "\r\n";
}

} // namespace

// What the monitor writes to files, when the disk is full: the files the operator saves
// (SaveToFile) and the logs it appends to (WholeLineFile). A failure leaves the earlier file
// as it was, byte for byte, and says why in the system's words.
class SavedFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void savedFileReplacesTheEarlierOne();
    void failedSaveKeepsTheEarlierFile_data();
    void failedSaveKeepsTheEarlierFile();
    void contentThatCannotBeMadeKeepsTheEarlierFile();
    void saveIntoAPipe();
    void saveIntoAPipeThatNothingReads();

    void linesAreAppended();
    void tornLastLineIsEnded_data();
    void tornLastLineIsEnded();
    void pipeWithoutReaderIsNotWaitedFor();
    void logIntoAPipe();
    void unopenableLogSaysWhy();
    void partlyWrittenLineIsCutOff();
    void logOnADeviceThatTakesNothing();
};

void SavedFilesTest::savedFileReplacesTheEarlierOne()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.csv"));
    QVERIFY(SaveToFile::write(path, writing("earlier\n")).isEmpty());
    QCOMPARE(SaveToFile::write(path, writing("later\n")), QString());
    QCOMPARE(contentsOf(path), QByteArray("later\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "trace.csv" });
}

void SavedFilesTest::failedSaveKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("bytes");
    // Less than Qt's write buffer holds, and more.
    QTest::newRow("2 000 bytes") << 2000;
    QTest::newRow("100 000 bytes") << 100000;
}

void SavedFilesTest::failedSaveKeepsTheEarlierFile()
{
    QFETCH(int, bytes);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.filePath(QStringLiteral("window.png"));
    const QByteArray earlier(3000, 'e');
    QVERIFY(disk.write(QStringLiteral("window.png"), earlier));
    QVERIFY(disk.fill());

    QCOMPARE(SaveToFile::write(path, writing(QByteArray(bytes, 'n'))), diskFull);
    QCOMPARE(contentsOf(path), earlier);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
             (QStringList { "filler", "window.png" }));
}

void SavedFilesTest::contentThatCannotBeMadeKeepsTheEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("window.png"));
    QVERIFY(SaveToFile::write(path, writing("earlier")).isEmpty());
    const QString failure = SaveToFile::write(path, [](QIODevice &out) {
        out.write("part");
        return false;
    });
    QCOMPARE(failure, QStringLiteral("the content could not be made"));
    QCOMPARE(contentsOf(path), QByteArray("earlier"));
}

// A pipe (or a device) cannot be replaced by a file: it is written into. Replaced, as a save
// through a new file would, it would be gone for whatever else uses it (as root, /dev/full).
void SavedFilesTest::saveIntoAPipe()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    // Open for reading first, so that opening it for writing does not wait for a reader.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QCOMPARE(SaveToFile::write(path, writing("through")), QString());
    char received[16] = {};
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    QCOMPARE(QByteArray(received, int(got)), QByteArray("through"));
    QVERIFY(!QFileInfo(path).isFile());
}

// Opening a pipe to write would wait for a reader, for ever: it fails at once instead.
void SavedFilesTest::saveIntoAPipeThatNothingReads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    const QString failure = SaveToFile::write(path, writing("nobody"));
    QVERIFY2(failure.startsWith(QString::fromLocal8Bit(std::strerror(ENXIO))), qPrintable(failure));
    QVERIFY(!QFileInfo(path).isFile());
}

void SavedFilesTest::linesAreAppended()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    {
        WholeLineFile log;
        QCOMPARE(log.open(path), QString());
        QVERIFY(log.isOpen());
        QVERIFY(log.isEmpty());
        QCOMPARE(log.append(QStringLiteral("time,value\r\n")), QString());
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.append(QStringLiteral("1,\u00e9\r\n")), QString());
    }
    // A second run goes on at the end, and sees a file that holds its header.
    WholeLineFile again;
    QCOMPARE(again.open(path), QString());
    QVERIFY(!again.isEmpty());
    QCOMPARE(again.append(QStringLiteral("2,b\r\n")), QString());
    QCOMPARE(contentsOf(path), QByteArray("time,value\r\n1,\xc3\xa9\r\n2,b\r\n"));
    // Emptied from outside: empty again, for a header to go first.
    QVERIFY(QFile::resize(path, 0));
    QVERIFY(again.isEmpty());
}

// A line that an earlier run left without its line end (a crash in the middle of a write) is
// ended by the next run's first append, so that the new line stands on its own.
void SavedFilesTest::tornLastLineIsEnded_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<bool>("emptiedMeanwhile");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no line end") << QByteArray("h\r\n1,a") << false
                                 << QByteArray("h\r\n1,a\r\n2,b\r\n");
    QTest::newRow("a carriage return alone")
        << QByteArray("h\r\n1,a\r") << false << QByteArray("h\r\n1,a\r\n2,b\r\n");
    QTest::newRow("whole lines") << QByteArray("h\r\n1,a\r\n") << false
                                 << QByteArray("h\r\n1,a\r\n2,b\r\n");
    QTest::newRow("emptied after opening")
        << QByteArray("h\r\n1,a") << true << QByteArray("2,b\r\n");
}

void SavedFilesTest::tornLastLineIsEnded()
{
    QFETCH(QByteArray, earlier);
    QFETCH(bool, emptiedMeanwhile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
    }
    WholeLineFile log;
    QCOMPARE(log.open(path), QString());
    if (emptiedMeanwhile)
        QVERIFY(QFile::resize(path, 0));
    QCOMPARE(log.append(QStringLiteral("2,b\r\n")), QString());
    QTEST(contentsOf(path), "expected");
}

// A pipe that nothing reads fails at once, with the reason, rather than wait for a reader.
void SavedFilesTest::pipeWithoutReaderIsNotWaitedFor()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    WholeLineFile log;
    const QString failure = log.open(path);
    QVERIFY2(failure.startsWith(QString::fromLocal8Bit(std::strerror(ENXIO))), qPrintable(failure));
    QVERIFY(!log.isOpen());
}

// A pipe that is read gets the lines, and one header: it has no size to ask.
void SavedFilesTest::logIntoAPipe()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    WholeLineFile log;
    QCOMPARE(log.open(path), QString());
    QVERIFY(log.isEmpty());
    QCOMPARE(log.append(QStringLiteral("h\r\n1,a\r\n")), QString());
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.append(QStringLiteral("2,b\r\n")), QString());
    char received[64] = {};
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    QCOMPARE(QByteArray(received, int(got)), QByteArray("h\r\n1,a\r\n2,b\r\n"));
}

void SavedFilesTest::unopenableLogSaysWhy()
{
    QTemporaryDir dir;
    WholeLineFile log;
    QCOMPARE(log.open(dir.filePath(QStringLiteral("no such folder/journal.csv"))),
             QString::fromLocal8Bit(std::strerror(ENOENT)));
    QVERIFY(!log.isOpen());
    QVERIFY(!log.append(QStringLiteral("a\n")).isEmpty());
}

// The line's first bytes fit in the file's last page, the rest needs a page the disk has not:
// the system takes part of the line, and the part is cut off again.
void SavedFilesTest::partlyWrittenLineIsCutOff()
{
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QByteArray earlier = linesShortOfAPage(20);
    QVERIFY(disk.write(QStringLiteral("values.csv"), earlier));
    QVERIFY(disk.fill());

    WholeLineFile log;
    QCOMPARE(log.open(disk.filePath(QStringLiteral("values.csv"))), QString());
    QCOMPARE(log.append(QString(100, QLatin1Char('n')) + QStringLiteral("\r\n")), diskFull);
    QCOMPARE(contentsOf(disk.filePath(QStringLiteral("values.csv"))), earlier);
    // What fits still goes in, whole.
    QCOMPARE(log.append(QStringLiteral("short\r\n")), QString());
    QCOMPARE(contentsOf(disk.filePath(QStringLiteral("values.csv"))), earlier + "short\r\n");
}

void SavedFilesTest::logOnADeviceThatTakesNothing()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    WholeLineFile log;
    QCOMPARE(log.open(QStringLiteral("/dev/full")), QString());
    QCOMPARE(log.append(QStringLiteral("a,b\r\n")), diskFull);
}

QTEST_GUILESS_MAIN(SavedFilesTest)
#include "tst_savedfiles.moc"
