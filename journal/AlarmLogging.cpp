/*
 * Defines the category under which the journal file logs its warnings.
 */
#include "journal/AlarmLogging.h"

Q_LOGGING_CATEGORY(lcAlarm, "pelun.alarm")
