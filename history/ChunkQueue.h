#pragma once

#include "history/RawLevelCodec.h"
#include "history/Ring.h"

#include <QtGlobal>

#include <array>
#include <memory>

// A queue of small records in time order, bounded by `limit`, kept in chunks of `chunkSize`
// records that are allocated as records come and freed as their last record leaves: it
// grows without copying, and a full queue holds about `limit` records' storage and no more.
// Each chunk has a time base, from which its records count their time, and the codec of its
// records' raw values and levels.
template<typename Record, std::size_t chunkSize> class ChunkQueue
{
public:
    struct Chunk
    {
        qint64 base = 0;
        RawLevelCodec codec;
        std::array<Record, chunkSize> records {};
    };

    explicit ChunkQueue(std::size_t limit)
        : limit(limit)
        , chunks(limit / chunkSize + 2)
    {
    }

    std::size_t size() const { return count; }
    bool isEmpty() const { return count == 0; }
    bool isFull() const { return count == limit; }

    // The i-th record, 0 being the oldest; its chunk and its place in the chunk.
    const Record &operator[](std::size_t i) const { return chunkOf(i).records[slotOf(i)]; }
    Record &operator[](std::size_t i) { return chunkOf(i).records[slotOf(i)]; }
    const Chunk &chunkOf(std::size_t i) const { return *chunks[(first + i) / chunkSize]; }
    Chunk &chunkOf(std::size_t i) { return *chunks[(first + i) / chunkSize]; }
    quint16 slotOf(std::size_t i) const { return place(first + i); }

    // The chunk that the next record goes into, begun at `base` when a new one is needed;
    // only while the queue is not full.
    Chunk &nextChunk(qint64 base)
    {
        const std::size_t position = first + count;
        if (position / chunkSize == chunks.size()) {
            chunks.pushBack(std::make_unique<Chunk>());
            chunks.back()->base = base;
        }
        return *chunks[position / chunkSize];
    }
    quint16 nextSlot() const { return place(first + count); }
    // The index of the first record that lies in the next record's chunk.
    std::size_t firstInNextChunk() const
    {
        const std::size_t chunkStart = (first + count) / chunkSize * chunkSize;
        return chunkStart > first ? chunkStart - first : 0;
    }
    // After nextChunk().
    void pushBack(const Record &record)
    {
        Chunk &chunk = *chunks[(first + count) / chunkSize];
        chunk.records[place(first + count)] = record;
        ++count;
    }

    void popFront()
    {
        ++first;
        --count;
        if (first == chunkSize) {
            chunks.popFront();
            first = 0;
        }
    }

    // The first index whose record is not `before` the key, as std::partition_point:
    // `before(i)` must hold for a leading run of indexes.
    template<typename Before> std::size_t firstNotBefore(Before before) const
    {
        std::size_t low = 0;
        std::size_t high = count;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (before(middle))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    std::size_t bytesReserved() const
    {
        std::size_t bytes = chunks.bytesReserved() + chunks.size() * sizeof(Chunk);
        for (std::size_t i = 0; i < chunks.size(); ++i)
            bytes += chunks[i]->codec.bytesReserved();
        return bytes;
    }

private:
    static quint16 place(std::size_t position) { return quint16(position % chunkSize); }

    std::size_t limit;
    Ring<std::unique_ptr<Chunk>> chunks;
    std::size_t first = 0; // the place of the oldest record in the first chunk
    std::size_t count = 0;
};
