/*
 * Asks for a file name, has SaveToFile write the file, and shows the failure text that comes back.
 * An empty string carries the outcome at both steps: an empty path means cancelled, an empty
 * failure means written.
 */
#include "dialogs/SaveDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace SaveDialog {

QString askPath(QWidget *parent, const QString &title, const QString &suggestedName,
                const QString &filters, QString *chosenFilter)
{
    return QFileDialog::getSaveFileName(parent, title, suggestedName, filters, chosenFilter);
}

void askAndWrite(QWidget *parent, const QString &title, const QString &suggestedName,
                 const QString &filter, const SaveToFile::Writer &write)
{
    const QString path = askPath(parent, title, suggestedName, filter);
    if (path.isEmpty())
        return;
    tellFailure(parent, title, path, SaveToFile::write(path, write));
}

void tellFailure(QWidget *parent, const QString &title, const QString &path, const QString &failure)
{
    if (failure.isEmpty())
        return;
    // Both arguments go into one arg() call, so a "%2" within the path is not taken for a
    // placeholder.
    QMessageBox::warning(parent, title,
                         QCoreApplication::translate("SaveToFile", "Cannot write %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), failure));
}

} // namespace SaveDialog
