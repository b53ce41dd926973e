#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The pieces of Prometheus' text exposition format, version 0.0.4, appended to a buffer.
namespace PromText {

// The shortest text that reads back to the same double; NaN, +Inf and -Inf as the format
// spells them.
void appendNumber(QByteArray &out, double value);
void appendNumber(QByteArray &out, quint64 value);

// A label value between double quotes: UTF-8, with backslash, double quote and line feed
// escaped as the format requires.
void appendLabelValue(QByteArray &out, const QString &value);

enum class Type { Gauge, Counter };
// The HELP and TYPE lines that open a metric family; `help` goes in as it is, so it holds no
// backslash and no line feed.
void appendFamilyHead(QByteArray &out, const char *name, Type type, const char *help);

} // namespace PromText
