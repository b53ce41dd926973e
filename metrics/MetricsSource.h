#pragma once

#include "metrics/ChannelMetrics.h"

#include <QVector>

// What a scrape asks, at the moment of the scrape: nothing is copied while values come, and a
// scrape sees every channel as it is then. Called on the thread of the server's event loop.
class MetricsSource
{
public:
    virtual ~MetricsSource() = default;

    virtual ProcessMetrics process() const = 0;
    virtual int channelCount() const = 0;
    // 0 <= index < channelCount(), in the order the modules are configured.
    virtual ChannelMetrics channel(int index) const = 0;
};

// A source that serves what it was given, as it was given.
class MetricsSnapshot : public MetricsSource
{
public:
    ProcessMetrics processMetrics;
    QVector<ChannelMetrics> channels;

    ProcessMetrics process() const override { return processMetrics; }
    int channelCount() const override { return channels.size(); }
    ChannelMetrics channel(int index) const override { return channels.at(index); }
};
