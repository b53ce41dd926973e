#include "app/StartFailure.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <memory>

namespace {

bool isScreenless(const QString &platform)
{
    return platform.startsWith(QLatin1String("offscreen"))
        || platform.startsWith(QLatin1String("minimal"));
}

} // namespace

StartFailure::StartFailure(int &argc, char **argv, bool headless)
    : argc(argc)
    , argv(argv)
    , headless(headless)
{
}

int StartFailure::operator()(const QString &reason) const
{
    QTextStream(stderr) << reason << '\n';
    if (!mayShowBox())
        return 1;
    // Before the monitor's own application object exists, one is made for the box alone.
    std::unique_ptr<QApplication> forTheBox;
    if (!QCoreApplication::instance())
        forTheBox = std::make_unique<QApplication>(argc, argv);
    if (!isScreenless(QGuiApplication::platformName()))
        QMessageBox::critical(nullptr, QStringLiteral("Pelun"), reason);
    return 1;
}

// Without an application object yet, the platform it would have is guessed from what it
// reads: a platform named in the environment or on the command line, and a display to show on.
// An application object that cannot reach a display would end the process.
bool StartFailure::mayShowBox() const
{
    if (headless)
        return false;
    if (QCoreApplication::instance())
        return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            platform = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (isScreenless(platform))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}
