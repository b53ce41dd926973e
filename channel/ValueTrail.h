#pragma once

#include "channel/TakenValue.h"

#include <QVector>

// The last values of a channel, oldest first, with their arrival times and levels: what the
// trace draws and "Export trace…" writes.
class ValueTrail
{
public:
    static constexpr int capacity = 200;

    ValueTrail();

    // Keeps the value, dropping the oldest beyond the capacity.
    void take(const TakenValue &value);

    int size() const { return ring.size(); }
    bool isEmpty() const { return ring.isEmpty(); }
    // The i-th value kept, 0 being the oldest.
    const TakenValue &at(int i) const { return ring.at((oldest + i) % ring.size()); }
    // The newest value, or null before the first.
    const TakenValue *last() const { return isEmpty() ? nullptr : &at(size() - 1); }
    // How many values were taken in all, the ones dropped included: a view that keeps
    // something per value knows from it which values are new.
    quint64 takenCount() const { return taken; }

private:
    // Once full, the newest value overwrites the oldest in place: no allocation per value.
    QVector<TakenValue> ring;
    int oldest = 0;
    quint64 taken = 0;
};
