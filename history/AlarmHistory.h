#pragma once

#include "history/Ring.h"

#include <QObject>
#include <QString>
#include <QVector>

// One happening of a channel's alarm, as a trend marks it.
struct AlarmMark
{
    enum class Kind : quint8 { Entered, Left, Acknowledged };

    qint64 atMs = 0; // milliseconds since the epoch
    Kind kind = Kind::Entered;
    QString levelName; // the alarm level entered, left or acknowledged
};

// The entries into a channel's alarm levels, the exits from them and the acknowledgements,
// newest last, for the trend to mark. It keeps the newest `markLimit`; older ones give way.
// As in the channel's value history, times never go back: a mark that comes earlier than
// the newest one (a clock set back) is kept at the newest one's time.
class AlarmHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr int markLimit = 4096;

    explicit AlarmHistory(QObject *parent = nullptr);

    void append(const AlarmMark &mark);

    int size() const { return int(marks.size()); }
    // The marks between the two times, both included, oldest first.
    QVector<AlarmMark> between(qint64 fromMs, qint64 toMs) const;

signals:
    void changed();

private:
    Ring<AlarmMark> marks;
};

// "entered", "left" or "acknowledged".
QString alarmMarkText(AlarmMark::Kind kind);
