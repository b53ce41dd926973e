#pragma once

#include <QString>

// Who works the monitor, and on which host: the user who runs the program until someone
// signs in by name.
class OperatorIdentity
{
public:
    OperatorIdentity();

    const QString &name() const { return who; }
    const QString &host() const { return where; }
    // An empty name goes back to the user who runs the program.
    void signIn(const QString &name);

    // The user who runs the program: USER, LOGNAME, or the password entry of the user id.
    static QString programUser();

private:
    QString who;
    QString where;
};
