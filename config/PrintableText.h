#pragma once

#include <QString>

// `text` as one line that a terminal shows as it stands: every control character (C0, DEL,
// C1), the line and paragraph separators and the marks that reorder bidirectional text are
// written as \uXXXX, their code in four hexadecimal digits ("\u000A" for a line feed). The
// check prints every line through it, so that a name cannot start a line of its own or move
// the cursor.
QString printable(const QString &text);
