#pragma once

#include <QByteArray>

class MetricsSource;

// The monitor's metrics in Prometheus' text exposition format, version 0.0.4: the process's
// facts, then each channel family with one sample per channel, labelled module, id and address.
namespace MetricsText {

// The Content-Type of the text.
extern const char contentType[];

// Replaces the contents of `out`; its capacity is kept, so that a buffer reused from scrape to
// scrape grows once.
void write(const MetricsSource &source, QByteArray &out);

} // namespace MetricsText
