#include "WindowActions.h"

#include "WindowImage.h"

#include <QAction>
#include <QMainWindow>

void installWindowActions(QMainWindow *window, QAction *quit)
{
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window->addAction(quit);

    auto *saveImage = new QAction(QMainWindow::tr("Save window image…"), window);
    saveImage->setObjectName(QStringLiteral("actionSaveImage"));
    saveImage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(saveImage, &QAction::triggered, window,
                     [window] { WindowImage::save(window); });
    window->addAction(saveImage);
}
