#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// A queue of fixed-size records in time order, bounded by `limit`: the storage grows by
// doubling as records come, up to the limit and never beyond, and then each record that
// leaves at the front makes room for one at the back, so a channel that runs for days
// allocates nothing more once its history is full.
template<typename T> class Ring
{
public:
    explicit Ring(std::size_t limit)
        : limit(limit)
    {
    }

    std::size_t size() const { return count; }
    bool isEmpty() const { return count == 0; }
    bool isFull() const { return count == limit; }

    // The i-th record, 0 being the oldest.
    const T &operator[](std::size_t i) const { return items[slot(i)]; }
    T &operator[](std::size_t i) { return items[slot(i)]; }
    const T &front() const { return items[head]; }
    const T &back() const { return (*this)[count - 1]; }
    T &back() { return (*this)[count - 1]; }

    // Only while the ring is not full.
    void pushBack(T record)
    {
        if (count == items.size())
            grow();
        items[slot(count)] = std::move(record);
        ++count;
    }

    // The record left behind is reset, so that one that owns storage gives it back now.
    void popFront()
    {
        items[head] = T();
        head = slot(1);
        --count;
    }

    // The first index whose record is not `before` the key, as std::partition_point: the
    // records must be ordered so that `before` holds for a leading run of them.
    template<typename Before> std::size_t firstNotBefore(Before before) const
    {
        std::size_t low = 0;
        std::size_t high = count;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (before((*this)[middle]))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    std::size_t bytesReserved() const { return items.capacity() * sizeof(T); }

private:
    static constexpr std::size_t firstStorage = 64;

    std::size_t slot(std::size_t i) const
    {
        const std::size_t at = head + i;
        return at < items.size() ? at : at - items.size();
    }

    void grow()
    {
        const std::size_t size = std::min(limit, std::max(firstStorage, 2 * items.size()));
        std::vector<T> bigger;
        bigger.reserve(size);
        for (std::size_t i = 0; i < count; ++i)
            bigger.push_back(std::move((*this)[i]));
        bigger.resize(size);
        items.swap(bigger);
        head = 0;
    }

    std::size_t limit;
    std::vector<T> items;
    std::size_t head = 0;
    std::size_t count = 0;
};
