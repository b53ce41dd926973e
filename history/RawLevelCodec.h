#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

// How one chunk of a history keeps the raw value and the level of each of its records in a
// few bits beside the record's display value. A channel's raw value is its display value
// times a fixed ratio (full scale / 10), usually a whole count: the chunk learns that ratio
// and the raw value's decimal places from its first usable record and works each raw value
// back from the display value, and it keeps up to 16 distinct levels in a table. A record
// whose raw value does not come back bit for bit (or whose level finds no room) is an
// exception: its raw value and level are kept as they came, so nothing is ever lost.
class RawLevelCodec
{
public:
    static constexpr int levelCodes = 16;

    struct Code
    {
        quint32 level = 0; // an index into the level table; 0 for an exception
        bool exception = false;
    };

    // `slot`: the record's place in its chunk, increasing from record to record. `shown`:
    // its display value; `ratio`: raw / display as the channel computed them (not a number
    // when unknown), which teaches the chunk its ratio when it has none yet.
    Code encode(quint16 slot, float shown, double raw, qint32 level, double ratio);
    void decode(quint16 slot, float shown, Code code, double *raw, qint32 *level) const;
    // Takes back the exception of the chunk's last record at `slot`, before it is encoded
    // again (a summary taking a newer last value).
    void dropException(quint16 slot);

    // Not a number until a record has taught the chunk its ratio.
    double learnedRatio() const { return learned ? ratio : qQNaN(); }
    // The exceptions' storage; the codec itself lives in its chunk.
    std::size_t bytesReserved() const { return exceptions.capacity() * sizeof(Exception); }

private:
    struct Exception
    {
        quint16 slot;
        qint32 level;
        double raw;
    };

    double workedBack(float shown) const;
    int levelIndex(qint32 level);

    double ratio = 0.0;
    double decimalScale = 1.0; // 10 to the raw value's decimal places
    bool learned = false;
    quint8 levelCount = 0;
    qint32 levels[levelCodes] = {};
    std::vector<Exception> exceptions; // in slot order
};
