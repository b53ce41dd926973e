#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QWidget;

// Files the operator asks for: the trace export and the window image.
namespace SaveToFile {

using Writer = std::function<bool(QIODevice &)>;

// Writes the whole file with `write` and puts it in place only once all of it is written, so
// a failure leaves an earlier file of that name as it was. Returns the reason of a failure,
// or an empty text.
QString write(const QString &path, const Writer &write);

// Asks for the file name (starting from `suggestedName`), writes the file, and says in a
// message box when it could not be written. Nothing else changes either way.
void askAndWrite(QWidget *parent, const QString &title, const QString &suggestedName,
                 const QString &filter, const Writer &write);

} // namespace SaveToFile
