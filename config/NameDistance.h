#pragma once

#include <QString>
#include <QStringList>

// Of the candidates, the one a slip of the keyboard most likely meant instead of name (letter
// case aside, a few letters added, dropped, changed or swapped with their neighbour); empty
// when none is that close.
QString closestName(const QString &name, const QStringList &candidates);
