#include "FontChanges.h"

#include <QGuiApplication>

void forgetWhenFontsChange(std::function<void()> forget)
{
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(application, &QGuiApplication::fontDatabaseChanged, application,
                         std::move(forget));
}
