#include "CategoryWarnings.h"
#include "CsvReader.h"
#include "IniFile.h"
#include "Monitor.h"
#include "SimProcess.h"
#include "SmallDisk.h"
#include "channel/ChannelState.h"
#include "files/Csv.h"
#include "history/ChannelHistory.h"
#include "loopback/BoundedWait.h"
#include "panel/PanelStatus.h"
#include "panel/aIC.h"

#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using Rows = QList<QStringList>;

namespace {

// Two channels of one CT08 counting 0.2 s at constant rates: 800 and 200 per cycle.
const QByteArray drivers = "[Counter1]\nType=CT08\nChannels=Ch1, Ch2\n"
                           "[Counter1.Ch1]\nModel=constant\nRate=4000\n"
                           "[Counter1.Ch2]\nModel=constant\nRate=1000\n";

// The first module's name holds a comma and a quote; in the INI file it is quoted, with the
// quote escaped, both in "ModuleNames" and as its section's name.
const QByteArray modules = "ModuleNames=\"Fast, \\\"A\\\" one\", Slow\nMonitorCycle=200\n"
                           "[Fast, \"A\" one]\ntype=CT08\nid=1\ndriver=Counter1\nch=Ch1\n"
                           "parent=1\nfull_scale=1000\n"
                           "[Slow]\ntype=CT08\nid=2\ndriver=Counter1\nch=Ch2\nfull_scale=1000\n"
                           "[Levels]\nLevelNames=Normal, High\n"
                           "[Normal]\nLevel=1\nRange=0, 5\n[High]\nLevel=2\nRange=5, 10\n";

const QString fastName = QStringLiteral("Fast, \"A\" one");
const QByteArray key = "log-key-1";

const QStringList header { "time",          "module", "channel address", "raw value",
                           "display value", "level",  "level name" };

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The monitor in this process against the simulated server, with the value log on.
class ValueLogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneLinePerValueInOrder();
    void relativeToTheWorkingFolder();
    void unwritableLogLeavesTheMonitorMeasuring_data();
    void unwritableLogLeavesTheMonitorMeasuring();
    void fullDiskLeavesNoTornLine();
    void truncatedFromOutsideGoesOn();
    void historyStartsFromTheLog();

private:
    void startMonitor(const QString &logPath);
    // Runs until every panel has taken at least `count` values; false when that took too long.
    bool waitForValues(int count);
    QList<aIC *> panels() const { return monitor->window->findChildren<aIC *>(); }

    std::unique_ptr<IniFile> files;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<IniFile> config;
    std::unique_ptr<Monitor> monitor;
    std::unique_ptr<CategoryWarnings> warnings;
};

void ValueLogTest::init()
{
    warnings.reset();
    warnings = std::make_unique<CategoryWarnings>("pelun.log");
    files = std::make_unique<IniFile>(drivers, QStringLiteral("drivers.ini"));
    files->writeBeside(QStringLiteral("Pelun.key"), "log-key-0 " + key + "\n");
    sim = std::make_unique<SimProcess>(QStringLiteral(KOVRA_SIM_BINARY));
    // The rows check values and lines, not seconds: the counts end ten times sooner.
    QVERIFY(sim->start({ "--port", "0", "--keys", files->folder() + "/Pelun.key", "--config",
                         files->path(), "--speed", "10" }));
}

void ValueLogTest::cleanup()
{
    monitor.reset();
    config.reset();
    sim.reset();
    files.reset();
}

void ValueLogTest::startMonitor(const QString &logPath)
{
    config = std::make_unique<IniFile>("[General]\nKovra IP=127.0.0.1\nKovra Port="
                                       + QByteArray::number(sim->port())
                                       + "\nKey File=" + files->folder().toUtf8()
                                       + "/Pelun\nValue Log=" + logPath.toUtf8() + "\n" + modules);
    monitor = std::make_unique<Monitor>(config->path());
}

bool ValueLogTest::waitForValues(int count)
{
    return waitUntil(
        [this, count] {
            const QList<aIC *> all = panels();
            return std::all_of(all.cbegin(), all.cend(), [count](aIC *panel) {
                return panel->channel()->history().size() >= count;
            });
        },
        20000);
}

// Every value of every panel, as the panel kept it, and nothing else: compared while no
// event can run in between, so neither side can have moved on.
void ValueLogTest::oneLinePerValueInOrder()
{
    const QString path = files->folder() + QStringLiteral("/values.csv");
    startMonitor(path);
    QVERIFY(waitForValues(4));

    const QByteArray bytes = contentsOf(path);
    bool ok = false;
    const Rows rows = readCsv(bytes, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.first(), header);
    Rows expected { header };
    QList<aIC *> all = panels();
    QCOMPARE(all.size(), 2);
    for (aIC *panel : all) {
        const PanelStatus status = panel->status();
        const ValueTrail *trail = &panel->channel()->history();
        for (int i = 0; i < trail->size(); ++i) {
            QStringList fields = trail->at(i).csvFields();
            fields.insert(1, status.moduleName);
            fields.insert(2, status.chAddress);
            expected.append(fields);
        }
    }
    QCOMPARE(rows.size(), expected.size());
    QDateTime previous;
    for (const QStringList &row : rows.mid(1)) {
        const QDateTime time = QDateTime::fromString(row.first(), Qt::ISODateWithMs);
        QVERIFY(time.isValid() && !(time < previous));
        previous = time;
    }
    // Each module's lines are its panel's values in order; the first is what the channel
    // counted before the first start, the later ones each a full count.
    const QMap<QString, QStringList> fullCount {
        { fastName, { "Counter1.Ch1", "800", "8", "2", "High" } },
        { QStringLiteral("Slow"), { "Counter1.Ch2", "200", "2", "1", "Normal" } }
    };
    for (auto it = fullCount.cbegin(); it != fullCount.cend(); ++it) {
        const auto ofModule = [&it](const Rows &all) {
            Rows mine;
            std::copy_if(all.cbegin() + 1, all.cend(), std::back_inserter(mine),
                         [&it](const QStringList &row) { return row.at(1) == it.key(); });
            return mine;
        };
        const Rows logged = ofModule(rows);
        QCOMPARE(logged, ofModule(expected));
        QCOMPARE(logged.last().mid(2), it.value());
    }
    QVERIFY(bytes.contains("\"Fast, \"\"A\"\" one\",Counter1.Ch1,800,8,2,High\r\n"));
    QVERIFY(!bytes.contains(key));
    QCOMPARE(warnings->count(), 0);
}

void ValueLogTest::relativeToTheWorkingFolder()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(files->folder()));
    startMonitor(QStringLiteral("here.csv"));
    const bool measured = waitForValues(1);
    QDir::setCurrent(before);
    QVERIFY(measured);
    QVERIFY(contentsOf(files->folder() + QStringLiteral("/here.csv")).startsWith("time,module,"));
}

void ValueLogTest::unwritableLogLeavesTheMonitorMeasuring_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("pipe");
    QTest::newRow("cannot be opened")
        << QStringLiteral("no such folder/values.csv") << ENOENT << false;
    QTest::newRow("every write fails") << QStringLiteral("/dev/full") << ENOSPC << false;
    // Opening it to write would wait for a reader, for ever.
    QTest::newRow("a pipe that nothing reads") << QStringLiteral("values.pipe") << ENXIO << true;
}

void ValueLogTest::unwritableLogLeavesTheMonitorMeasuring()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(bool, pipe);
    const QString where
        = QDir::isAbsolutePath(path) ? path : files->folder() + QLatin1Char('/') + path;
    if (pipe)
        QVERIFY(::mkfifo(QFile::encodeName(where).constData(), 0600) == 0);
    startMonitor(where);
    QVERIFY(waitForValues(4));
    QCOMPARE(warnings->count(), 1);
    QVERIFY2(warnings->last().startsWith(QStringLiteral("Value log "))
                 && warnings->last().contains(path)
                 && warnings->last().contains(QString::fromLocal8Bit(std::strerror(error)))
                 && !warnings->last().contains(QString::fromLatin1(key)),
             qPrintable(warnings->last()));
    QVERIFY(sim->process().state() == QProcess::Running);
}

// The disk fills up while the monitor logs: the line that no longer fits is not left in the
// file in part, and the warning says why logging stopped.
void ValueLogTest::fullDiskLeavesNoTornLine()
{
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    // An earlier run's lines, ending 20 bytes short of a page: the next line's first bytes
    // fit there, the rest would need a page the disk has not.
    QByteArray earlier = Csv::line(header).toUtf8();
    const QByteArray line = "2024-05-01T10:00:00.000+02:00,Slow,Counter1.Ch2,200,2,1,Normal\r\n";
    constexpr int slack = 20;
    while (earlier.size() + 2 * line.size() <= SmallDisk::pageBytes - slack)
        earlier += line;
    const QByteArray padding(SmallDisk::pageBytes - slack - earlier.size() - line.size(), '0');
    earlier += QByteArray(line).replace(",200,", "," + padding + "200,");
    QCOMPARE(earlier.size(), SmallDisk::pageBytes - slack);
    QVERIFY(disk.write(QStringLiteral("values.csv"), earlier));
    QVERIFY(disk.fill());

    startMonitor(disk.filePath(QStringLiteral("values.csv")));
    QVERIFY(waitForValues(4));
    QCOMPARE(contentsOf(disk.filePath(QStringLiteral("values.csv"))), earlier);
    QCOMPARE(warnings->count(), 1);
    QVERIFY2(warnings->last().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
             qPrintable(warnings->last()));
}

// As logrotate's copytruncate leaves it: the file emptied in place while the monitor holds it
// open. The next line starts the file again, header first, without a gap of the old length.
void ValueLogTest::truncatedFromOutsideGoesOn()
{
    const QString path = files->folder() + QStringLiteral("/values.csv");
    startMonitor(path);
    QVERIFY(waitForValues(3));
    QVERIFY(QFile::resize(path, 0));
    const int taken = panels().first()->channel()->history().size();
    QVERIFY(waitForValues(taken + 2));

    const QByteArray bytes = contentsOf(path);
    QVERIFY(!bytes.contains('\0'));
    bool ok = false;
    const Rows rows = readCsv(bytes, &ok);
    QVERIFY(ok);
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows.first(), header);
    for (const QStringList &row : rows.mid(1))
        QCOMPARE(row.size(), header.size());
    QCOMPARE(warnings->count(), 0);
}

// A restart keeps each channel's history: the next start reads the log's rows back into the
// channel they were written for, and nothing of other modules' rows.
void ValueLogTest::historyStartsFromTheLog()
{
    const QString path = files->folder() + QStringLiteral("/values.csv");
    startMonitor(path);
    QVERIFY(waitForValues(3));
    QHash<QString, QList<double>> logged;
    for (const aIC *panel : panels()) {
        const ValueTrail &trail = panel->channel()->history();
        for (int i = 0; i < trail.size(); ++i)
            logged[panel->moduleName()] << trail.at(i).value;
    }
    monitor.reset();
    QFile log(path);
    QVERIFY(log.open(QIODevice::Append));
    log.write(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8()
              + ",Elsewhere,Counter1.Ch1,999,9.99,2,High\r\n");
    log.close();

    const qint64 restart = QDateTime::currentMSecsSinceEpoch();
    startMonitor(path);
    for (const aIC *panel : panels()) {
        const ChannelHistory *history = panel->channel()->keptHistory();
        QVERIFY(history);
        QList<double> kept;
        for (const HistoryRow &row : history->rows(0, restart))
            kept << row.last;
        QCOMPARE(kept.size(), logged.value(panel->moduleName()).size());
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(kept.at(i), float(logged.value(panel->moduleName()).at(i)));
    }
}

QTEST_MAIN(ValueLogTest)
#include "tst_valuelog.moc"
