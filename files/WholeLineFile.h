#pragma once

#include <QFile>
#include <QString>

// An append-only text file, such as a CSV log or a journal, that never holds part of a line:
// each append() is written whole or not at all. When the disk is full (or the file may grow
// no further) a write that only partly succeeds is cut off again, so the file ends where it
// ended before, and the reason is told in the system's words ("No space left on device").
// Lines go to the system at once, unbuffered, so that a crash of the program loses nothing
// already appended. A last line that an earlier run left without its line feed (a crash, a
// power cut) is ended before the first append, in the same write, so that no line is glued to
// it. Opening never waits: a pipe without a reader cannot be opened (its reason is told), and
// a write to a pipe that is full fails instead of waiting.
//
//     WholeLineFile journal;
//     if (QString failure = journal.open(path); !failure.isEmpty())
//         ... // the file cannot be opened: failure says why
//     QString lines = entry + QLatin1Char('\n');
//     if (journal.isEmpty())
//         lines.prepend(header + QLatin1Char('\n'));
//     if (QString failure = journal.append(lines); !failure.isEmpty())
//         ... // nothing of `lines` is in the file; failure says why
//
// A failure leaves the file open: the caller decides whether to go on trying.
class WholeLineFile
{
public:
    // Opens `path` for appending, creating it when it is not there. Returns the reason when
    // it cannot be opened, or an empty text.
    [[nodiscard]] QString open(const QString &path);
    bool isOpen() const { return file.isOpen(); }
    void close() { file.close(); }
    QString fileName() const { return name; }

    // True when the file holds nothing, so that a header can go first. The file is asked each
    // time: one emptied from outside (rotation by truncation) reads as empty again. A pipe or
    // a device is empty until the first append.
    bool isEmpty() const;

    // Appends `lines` as UTF-8, each with its line end, as one piece: after a failure none of
    // it is in the file. Returns the reason of a failure, or an empty text.
    [[nodiscard]] QString append(const QString &lines);

private:
    QFile file; // opened on its descriptor, so it knows no name
    QString name;
    bool regular = false;
    bool wroteAny = false;
    QString lineEnd; // what the torn last line still needs, written before the next lines
};
