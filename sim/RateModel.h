#pragma once

#include <QVector>

#include <cstdint>

// How fast a channel counts, in counts per second, as a function of the simulator's clock
// (seconds since start). Each model gives the counts of an interval exactly, so a count
// does not depend on how often it is read.
class RateModel
{
public:
    virtual ~RateModel() = default;
    // Counts between t0 and t1 (t0 <= t1). Intervals come in increasing order of t0.
    virtual double countsBetween(double t0, double t1) = 0;
};

class ConstantRate : public RateModel
{
public:
    explicit ConstantRate(double rate);
    double countsBetween(double t0, double t1) override;

private:
    double rate;
};

// From `from` to `to` over each period, then back to `from`: a saw tooth.
class RampRate : public RateModel
{
public:
    RampRate(double from, double to, double period);
    double countsBetween(double t0, double t1) override;

private:
    double countsUntil(double t) const;

    double from;
    double to;
    double period;
};

class SineRate : public RateModel
{
public:
    SineRate(double mean, double amplitude, double period);
    double countsBetween(double t0, double t1) override;

private:
    double mean;
    double amplitude;
    double period;
};

// Holds its rate for each interval, then moves it by a uniform random amount of at most
// `step` either way, kept within [min, max]. The same seed gives the same walk.
class RandomWalkRate : public RateModel
{
public:
    struct Walk
    {
        double start;
        double step;
        double min;
        double max;
        double interval;
    };

    RandomWalkRate(const Walk &walk, std::uint64_t seed);
    double countsBetween(double t0, double t1) override;

private:
    double rateOfInterval(std::int64_t index);
    double nextUniform();

    Walk walk;
    std::uint64_t state;
    // Rates of the intervals from firstIndex on; older ones are no longer asked for.
    QVector<double> rates;
    std::int64_t firstIndex = 0;
};
