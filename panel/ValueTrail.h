#pragma once

#include "TakenValue.h"
#include "aICDisp.h"

#include <QObject>
#include <QVector>

class QIODevice;

// The values behind a panel's trace, oldest first, with the same bound as the display's
// history: what "Export trace…" writes. Each value taken is also announced, for the log.
class ValueTrail : public QObject
{
    Q_OBJECT

public:
    static constexpr int capacity = aICDisp::historyCapacity;

    explicit ValueTrail(QObject *parent);

    // Keeps the value, dropping the oldest beyond the capacity, and announces it.
    void take(const TakenValue &value);

    int size() const { return ring.size(); }
    bool isEmpty() const { return ring.isEmpty(); }
    // The i-th value kept, 0 being the oldest.
    const TakenValue &at(int i) const { return ring.at((oldest + i) % ring.size()); }
    // The newest value, or null before the first.
    const TakenValue *last() const { return isEmpty() ? nullptr : &at(size() - 1); }

    // A header and one line per value kept, oldest first; false when the device refused it.
    bool writeCsv(QIODevice &out) const;

signals:
    void taken(const TakenValue &value);

private:
    // Once full, the newest value overwrites the oldest in place: no allocation per value.
    QVector<TakenValue> ring;
    int oldest = 0;
};
