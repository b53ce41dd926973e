#pragma once

#include "KnownKeys.h"

#include <QStringList>
#include <QVariant>

// What is wrong with one value of its kind, each problem with what the value becomes; none
// when it reads as written.
QStringList valueProblems(KnownKeys::Kind kind, const QVariant &value);

// A value as the file holds it, list items joined again.
QString valueText(const QVariant &value);

// A text as findings quote it: 'text'.
QString quoted(const QString &text);
