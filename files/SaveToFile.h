#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Files the operator asks for: the exports and the window image. Asking for the name and
// telling of a failure is the operator's side, in savedialog/.
namespace SaveToFile {

using Writer = std::function<bool(QIODevice &)>;

// Makes the file's content with `write`, then writes all of it to a new file beside `path`,
// waits until it is on the disk and only then puts it in `path`'s place, so that a failure
// (a full disk, say) leaves an earlier file of that name as it was, byte for byte. A `path`
// that is no regular file (a device, a pipe) cannot be replaced and is written into instead.
// Returns the reason of a failure in the system's words, or an empty text.
QString write(const QString &path, const Writer &write);

// A file name to suggest: "what 2026-12-18 14-02-11.extension", the local date and time of
// now, so that saving again does not replace what was saved before.
QString stampedName(const QString &what, const QString &extension);

} // namespace SaveToFile
