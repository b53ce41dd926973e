/*
 * Joins the parts of a line into one QString with QStringBuilder's % and encodes it as the last
 * step; the functions share no state and check none of their arguments.
 */
#include "client/LineLayout.h"

#include "client/SMsg.h"

#include <QStringBuilder>

namespace LineLayout {

QByteArray message(const QString &name, const QString &sub, const QString &receiver,
                   const QString &command, const QString &params)
{
    // Naming the type QString turns the % chain into text here; the bare chain is only a builder
    // that refers to its operands.
    QString text
        = name % QLatin1Char('.') % sub % QLatin1Char('>') % receiver % QLatin1Char(' ') % command;
    if (!params.isEmpty())
        text += QLatin1Char(' ') % params;
    text += QLatin1Char('\n');
    return text.toLatin1();
}

QByteArray toSystem(const QString &name, const QString &sub, const QString &text)
{
    QString line = name;
    if (!sub.isEmpty())
        line += QLatin1Char('.') % sub;
    line += QLatin1String(">System ") % text % QLatin1Char('\n');
    return line.toLatin1();
}

QByteArray answer(const SMsg &msg, const QString &text)
{
    const QString line = msg.receiver % QLatin1Char('>') % msg.sender % QLatin1Char(' ') % text
        % QLatin1Char('\n');
    return line.toLatin1();
}

} // namespace LineLayout
