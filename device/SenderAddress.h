#pragma once

#include <QString>

// A driver checks the sender of every busy report and value answer it is handed. The
// addresses of one device's channels share their beginning and differ at the end
// ("Counter3.Ch0", "Counter3.Ch1"), so the length and then the last characters turn most
// senders away at the first look.
inline bool isFrom(const QString &sender, const QString &address)
{
    const int length = address.size();
    if (sender.size() != length)
        return false;
    const QChar *s = sender.constData();
    const QChar *a = address.constData();
    for (int i = length - 1; i >= 0; --i) {
        if (s[i] != a[i])
            return false;
    }
    return true;
}
