#include "Body.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption configOption({ QStringLiteral("c"), QStringLiteral("config") },
                                          QStringLiteral("Select config file of ini format."),
                                          QStringLiteral("file name"), QStringLiteral("Pelun.ini"));
    parser.addOption(configOption);
    parser.process(app);

    Body window(parser.value(configOption));
    window.show();
    return app.exec();
}
