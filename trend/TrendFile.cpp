/*
 * Wraps a caller's writer in a QSaveFile, so that the target is replaced only by a successful
 * commit(), and reports a failure as text.
 */
#include "TrendFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QSaveFile>

namespace TrendFile {

QString write(const QString &path, const Writer &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file)) {
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    return file.commit() ? QString() : file.errorString();
}

void sayFailure(QWidget *parent, const QString &title, const QString &path, const QString &failure)
{
    if (failure.isEmpty())
        return;
    QMessageBox::warning(parent, title,
                         QCoreApplication::translate("TrendFile", "Cannot write %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), failure));
}

} // namespace TrendFile
