#pragma once

class QSettings;

// How the window watches the connection and the values, from [General]. Each is in
// milliseconds; 0 turns its behaviour off.
struct SupervisionConfig
{
    // A value older than this is shown as stale.
    int staleAfterMs = 0;
    // The first wait before connecting again after a loss or a failed attempt.
    int reconnectIntervalMs = 0;
    // A parent panel without a value for this long asks its driver "IsBusy" again.
    int valueTimeoutMs = 0;
};

// Negative numbers count as 0, like numbers that do not convert.
SupervisionConfig readSupervisionConfig(const QSettings &settings);
