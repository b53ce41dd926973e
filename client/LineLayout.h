#pragma once

#include <QByteArray>
#include <QString>

class SMsg;

// The three layouts of the lines the client writes, encoded for the wire (Latin-1, "\n").
// Nothing is escaped: callers never pass a newline.
namespace LineLayout {

// name "." sub ">" receiver " " command [" " params]; the "." stands even for an empty sub.
QByteArray message(const QString &name, const QString &sub, const QString &receiver,
                   const QString &command, const QString &params);

// name ["." sub] ">System " text; an empty sub leaves out the "." as well.
QByteArray toSystem(const QString &name, const QString &sub, const QString &text);

// Back to the sender from exactly the address it wrote to: receiver ">" sender " " text.
QByteArray answer(const SMsg &msg, const QString &text);

} // namespace LineLayout
