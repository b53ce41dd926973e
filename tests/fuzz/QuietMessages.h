#pragma once

#include <QtGlobal>

#include <cstdio>

// Qt's warnings about refused or reset sockets and odd settings would drown the fuzzer's own
// report; critical and fatal messages still go to standard error.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}
