#pragma once

#include "sim/RateModel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

enum class DeviceType { CT08, Type974 };

struct ChannelDefinition
{
    QString name;
    std::unique_ptr<RateModel> rate;
};

struct DriverDefinition
{
    QString name;
    DeviceType type = DeviceType::CT08;
    std::vector<ChannelDefinition> channels;
};

// Reads the simulator's driver file (INI): one section per driver node, one section
// "<driver>.<channel>" per channel. Random walks are seeded from `seed`, one seed per
// channel, so the same file and seed give the same walks. On a fault the result is empty
// and *error says where and why.
std::vector<DriverDefinition> readDriverConfig(const QString &path, std::uint64_t seed,
                                               QString *error);
