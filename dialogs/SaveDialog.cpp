#include "SaveDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace SaveDialog {

void askAndWrite(QWidget *parent, const QString &title, const QString &suggestedName,
                 const QString &filter, const SaveToFile::Writer &writer)
{
    const QString path = QFileDialog::getSaveFileName(parent, title, suggestedName, filter);
    if (path.isEmpty())
        return;
    tellFailure(parent, title, path, SaveToFile::write(path, writer));
}

void tellFailure(QWidget *parent, const QString &title, const QString &path, const QString &failure)
{
    if (failure.isEmpty())
        return;
    QMessageBox::warning(parent, title,
                         QCoreApplication::translate("SaveToFile", "Cannot write %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), failure));
}

} // namespace SaveDialog
