#pragma once

#include "sim/FaultPlan.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The simulator's command line.
struct SimOptions
{
    quint16 port = 6057;
    QString keyFile;
    // Empty: no counter drivers, the server only routes.
    QString driverFile;
    // Unset: the random walks differ from run to run.
    std::optional<std::uint64_t> seed;
    FaultPlan faults;
    // Off: every count ends at once and every line is sent at once, for load measurements; the
    // counts still cover the preset.
    bool paced = true;
    // Paced, a count ends after its preset time divided by this: tests that check counts, not
    // seconds, go through the cycles faster; the counts still cover the preset.
    double speed = 1.0;
    bool help = false;
};

struct SimOptionsResult
{
    SimOptions options;
    // Empty when the command line was understood.
    QString error;
    QString usage;
};

SimOptionsResult parseSimOptions(const QStringList &arguments);
