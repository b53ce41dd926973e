/*
 * Keeps the newest values in a ring that at() reads from the oldest on, and announces each one.
 */
#include "ValueTrail.h"

#include "Csv.h"

#include <QIODevice>

ValueTrail::ValueTrail(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<TakenValue>();
    ring.reserve(capacity);
}

void ValueTrail::take(const TakenValue &value)
{
    if (ring.size() < capacity) {
        ring.append(value);
    } else {
        // The first value after filling up goes into slot 0 and oldest becomes 1, so at(0) reads
        // slot 1 and last() slot 0.
        ring[oldest] = value;
        oldest = (oldest + 1) % capacity;
    }
    emit taken(*last());
}

bool ValueTrail::writeCsv(QIODevice &out) const
{
    QString text = Csv::line(TakenValue::csvHeader());
    for (int i = 0; i < size(); ++i)
        text += Csv::line(at(i).csvFields());
    return out.write(text.toUtf8()) >= 0;
}
