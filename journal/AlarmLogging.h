#pragma once

#include <QLoggingCategory>

// What the alarm journal's file and the alarm sounds cannot do.
Q_DECLARE_LOGGING_CATEGORY(lcAlarm)
