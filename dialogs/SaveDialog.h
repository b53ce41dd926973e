#pragma once

#include "files/SaveToFile.h"

#include <QString>

class QWidget;

// Files the operator asks for, as the operator sees it: the dialog that asks for the name and
// the message box that tells when the file could not be written.
namespace SaveDialog {

// Asks for the name of a file to save, starting from `suggestedName`, with the file types of
// `filters` (separated by ";;"); the one chosen goes to `chosenFilter` when it is given, which
// also names the one offered first. Empty when the operator cancels.
QString askPath(QWidget *parent, const QString &title, const QString &suggestedName,
                const QString &filters, QString *chosenFilter = nullptr);

// Asks for the file name (starting from `suggestedName`), writes the file, and says in a
// message box when it could not be written. Nothing else changes either way.
void askAndWrite(QWidget *parent, const QString &title, const QString &suggestedName,
                 const QString &filter, const SaveToFile::Writer &write);

// Says in a message box that `path` could not be written and why; nothing when `failure` is
// empty.
void tellFailure(QWidget *parent, const QString &title, const QString &path,
                 const QString &failure);

} // namespace SaveDialog
