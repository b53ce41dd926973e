/*
 * QSaveFile collects the data in a temporary file that replaces the target at commit; askAndWrite
 * puts the file dialog and the failure message around write.
 */
#include "SaveToFile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

namespace SaveToFile {

QString write(const QString &path, const Writer &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file)) {
        // The writer says only that it failed; the words come from the file it wrote to.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Buffered data may reach the disk only here, so a full disk can show up after the writer has
    // succeeded.
    if (!file.commit())
        return file.errorString();
    return QString();
}

void askAndWrite(QWidget *parent, const QString &title, const QString &suggestedName,
                 const QString &filter, const Writer &writer)
{
    const QString path = QFileDialog::getSaveFileName(parent, title, suggestedName, filter);
    // An empty path means that the operator cancelled, which is no failure to report.
    if (path.isEmpty())
        return;
    const QString failure = write(path, writer);
    if (failure.isEmpty())
        return;
    QMessageBox::warning(parent, title,
                         QCoreApplication::translate("SaveToFile", "Cannot write %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), failure));
}

} // namespace SaveToFile
