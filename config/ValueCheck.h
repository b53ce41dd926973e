#pragma once

#include "config/KnownKeys.h"

#include <QStringList>
#include <QVariant>

// What is wrong with one value of its kind, each problem with what the value becomes; none
// when it reads as written.
QStringList valueProblems(KnownKeys::Kind kind, const QVariant &value);

// An address that is no IP address (IPv4 or IPv6, as QHostAddress reads them), with the
// address it reads as instead.
QStringList ipAddressProblems(const QVariant &value, const QString &readsAs);

// A value as the file holds it, list items joined again.
QString valueText(const QVariant &value);

// A text as findings quote it: 'text'.
QString quoted(const QString &text);
