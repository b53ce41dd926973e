/*
 * Ties a caller's callback to Qt's font and screen signals; each call adds connections of its own,
 * which last until the application or the screen concerned is destroyed, so a caller registers
 * once.
 */
#include "display/FontChanges.h"

#include <QGuiApplication>
#include <QScreen>

void forgetWhenFontsChange(std::function<void()> forget)
{
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(application, &QGuiApplication::fontDatabaseChanged, application,
                         std::move(forget));
}

void forgetWhenScreensChange(std::function<void()> forget)
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // A call made before the application exists connects nothing and is not retried later.
    if (!application)
        return;
    // Captured by copy, since each screen's connection needs its own callable.
    const auto follow = [forget](QScreen *screen) {
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, screen, forget);
    };
    for (QScreen *screen : QGuiApplication::screens())
        follow(screen);
    QObject::connect(application, &QGuiApplication::screenAdded, application,
                     [forget, follow](QScreen *screen) {
                         // Without this, later resolution changes of a screen added at run time
                         // would go unnoticed.
                         follow(screen);
                         forget();
                     });
    QObject::connect(application, &QGuiApplication::screenRemoved, application,
                     [forget](QScreen *) { forget(); });
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, application,
                     [forget](QScreen *) { forget(); });
}
