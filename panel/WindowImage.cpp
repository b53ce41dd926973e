/*
 * Renders a window to PNG, either straight into a device or through the save dialog, which
 * receives the rendering as a callback.
 */
#include "panel/WindowImage.h"

#include "dialogs/SaveDialog.h"
#include "files/SaveToFile.h"

#include <QCoreApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

namespace WindowImage {

bool writePng(QWidget *window, QIODevice &out)
{
    QImageWriter writer(&out, QByteArrayLiteral("png"));
    return writer.write(window->grab().toImage());
}

void save(QWidget *window)
{
    // The window is grabbed only when the callback runs, so it must still exist then.
    SaveDialog::askAndWrite(window, QCoreApplication::translate("WindowImage", "Save window image"),
                            SaveToFile::stampedName(QStringLiteral("Pelun"), QStringLiteral("png")),
                            QCoreApplication::translate("WindowImage", "PNG images (*.png)"),
                            [window](QIODevice &out) { return writePng(window, out); });
}

} // namespace WindowImage
