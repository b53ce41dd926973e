#pragma once

#include "SaveToFile.h"

#include <QString>

class QWidget;

// The operator's side of a saved file: the file dialog that names it and the message that
// says it could not be written.
namespace SaveDialog {

// Asks for the file name (starting from `suggestedName`), writes the file, and says in a
// message box when it could not be written. Nothing else changes either way.
void askAndWrite(QWidget *parent, const QString &title, const QString &suggestedName,
                 const QString &filter, const SaveToFile::Writer &write);

// Says in a message box that `path` could not be written and why; nothing when `failure` is
// empty.
void tellFailure(QWidget *parent, const QString &title, const QString &path,
                 const QString &failure);

} // namespace SaveDialog
