/*
 * Settles the operator's name and host at construction; a later sign-in replaces the name but not
 * the host.
 */
#include "session/OperatorIdentity.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

OperatorIdentity::OperatorIdentity()
    : who(programUser())
    , where(QSysInfo::machineHostName())
{
}

void OperatorIdentity::signIn(const QString &name)
{
    const QString trimmed = name.trimmed();
    who = trimmed.isEmpty() ? programUser() : trimmed;
}

QString OperatorIdentity::programUser()
{
    for (const char *variable : { "USER", "LOGNAME" }) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    // getpwuid gives null when the user id has no entry; the name is then empty.
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}
