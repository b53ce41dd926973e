#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QWidget;

// The files a trend window writes. Each is written aside and put in place only once all of
// it is written, so a failure leaves an earlier file of that name as it was.
namespace TrendFile {

using Writer = std::function<bool(QIODevice &)>;

// The reason of a failure, or an empty text.
QString write(const QString &path, const Writer &write);

// Names the reason of a failure to write `path` in a message box; nothing when there is none.
void sayFailure(QWidget *parent, const QString &title, const QString &path, const QString &failure);

} // namespace TrendFile
