#include "sim/RateModel.h"

#include <QtMath>

#include <algorithm>

ConstantRate::ConstantRate(double rate)
    : rate(rate)
{
}

double ConstantRate::countsBetween(double t0, double t1)
{
    return rate * (t1 - t0);
}

RampRate::RampRate(double from, double to, double period)
    : from(from)
    , to(to)
    , period(period)
{
}

double RampRate::countsBetween(double t0, double t1)
{
    return countsUntil(t1) - countsUntil(t0);
}

double RampRate::countsUntil(double t) const
{
    // The integral of the phase (t / period modulo 1) is half a period for every whole
    // period, plus the square of what is left, halved.
    const double cycles = t / period;
    const double whole = std::floor(cycles);
    const double part = cycles - whole;
    return from * t + (to - from) * period * (whole + part * part) / 2.0;
}

SineRate::SineRate(double mean, double amplitude, double period)
    : mean(mean)
    , amplitude(amplitude)
    , period(period)
{
}

double SineRate::countsBetween(double t0, double t1)
{
    const double omega = 2.0 * M_PI / period;
    return mean * (t1 - t0) + amplitude / omega * (std::cos(omega * t0) - std::cos(omega * t1));
}

RandomWalkRate::RandomWalkRate(const Walk &walk, std::uint64_t seed)
    : walk(walk)
    , state(seed)
{
    rates.append(std::clamp(walk.start, walk.min, walk.max));
}

double RandomWalkRate::countsBetween(double t0, double t1)
{
    const auto first = std::max(firstIndex, std::int64_t(std::floor(t0 / walk.interval)));
    const auto last = std::max(first, std::int64_t(std::floor(t1 / walk.interval)));
    rateOfInterval(last);
    double counts = 0.0;
    for (std::int64_t index = first; index <= last; ++index) {
        const double begin = std::max(t0, double(index) * walk.interval);
        const double end = std::min(t1, double(index + 1) * walk.interval);
        if (end > begin)
            counts += rateOfInterval(index) * (end - begin);
    }
    // Later intervals start at or after t0: the walk before it is not needed again.
    rates.remove(0, int(first - firstIndex));
    firstIndex = first;
    return counts;
}

double RandomWalkRate::rateOfInterval(std::int64_t index)
{
    while (firstIndex + rates.size() <= index) {
        const double moved = rates.last() + (2.0 * nextUniform() - 1.0) * walk.step;
        rates.append(std::clamp(moved, walk.min, walk.max));
    }
    return rates.at(int(index - firstIndex));
}

double RandomWalkRate::nextUniform()
{
    // splitmix64: small, and the same numbers on every platform for a given seed.
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return double(z >> 11) / double(1ULL << 53);
}
