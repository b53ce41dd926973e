#pragma once

#include <QDateTime>
#include <QString>

class QSettings;

// The shift report of the alarm journal's file ("Journal File"), as the command line and the
// window's Alarms menu make it.
namespace ShiftReport {

// How FROM and TO are written: a local date and time to the minute.
QString timeFormat();
// The time `text` names in `timeFormat()`, or an invalid one.
QDateTime timeOf(const QString &text);

// The journal file the configuration names, or an empty text when it names none.
QString journalPath(const QSettings &settings);

// A name in the working folder for the report of a period, stamped with the time now.
QString defaultOutput();

// Writes the report of the journal at `journalPath` from `from` up to `to` to `output`: as
// HTML when its name ends in ".html", otherwise as PDF. Returns an empty text, or the reason
// why the journal could not be read or the report not written, as a sentence.
QString write(const QString &journalPath, const QDateTime &from, const QDateTime &to,
              const QString &output);

} // namespace ShiftReport
