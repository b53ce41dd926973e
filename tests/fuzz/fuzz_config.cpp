#include "FuzzCheck.h"
#include "HeadlessApplication.h"
#include "Monitor.h"
#include "config/ConfigKeys.h"
#include "config/ConnectionConfig.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

// A loopback port that this process holds bound but never listens on: the window's client is
// refused at once, and no other program can take the port meanwhile.
class RefusingPort
{
public:
    RefusingPort()
        : fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        FUZZ_CHECK(fd >= 0);
        FUZZ_CHECK(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        FUZZ_CHECK(::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        number = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd); }

    quint16 number = 0;

private:
    int fd;
};

// Each input is a whole configuration file. Before the window reads it, the server address,
// port and key file are overwritten through the settings object and read back: whatever the
// input says, the client may only knock at the refusing loopback port, with a key file that
// exists. Then the window is built (level table, panels, their grid cells and colours) and
// drawn once.
class ConfigRig
{
public:
    ConfigRig()
        : ip(QStringLiteral("127.0.0.1"))
        , port(QString::number(refusing.number))
        , keyBase(dir.filePath(QStringLiteral("Pelun")))
    {
        QFile keys(keyBase + QStringLiteral(".key"));
        if (keys.open(QIODevice::WriteOnly))
            keys.write("fuzz-key-0 fuzz-key-1\n");
    }

    void run(const std::uint8_t *data, std::size_t size)
    {
        // A file of its own per input: the settings cache must never hand out an older one.
        const QString path = dir.filePath(QStringLiteral("c%1.ini").arg(++count));
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
        file.close();
        if (pinConnection(path)) {
            Monitor monitor(path);
            FUZZ_CHECK(monitor.window);
            monitor.window->grab();
        }
        QFile::remove(path);
    }

private:
    bool pinConnection(const QString &path) const
    {
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setIniCodec("UTF-8");
            settings.setValue(ConfigKeys::kovraIp, ip);
            settings.setValue(ConfigKeys::kovraPort, port);
            settings.setValue(ConfigKeys::keyFile, keyBase);
        }
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        const ConnectionConfig connection = readConnectionConfig(settings);
        // A file the settings object could not rewrite is not built at all.
        return connection.ip == ip && connection.port == port && connection.keyFile == keyBase;
    }

    QTemporaryDir dir;
    RefusingPort refusing;
    const QString ip;
    const QString port;
    const QString keyBase;
    int count = 0;
};

} // namespace

PELUN_HEADLESS_FUZZER(ConfigRig)
