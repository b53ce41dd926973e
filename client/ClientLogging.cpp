/*
 * Defines the category once; logging rules select it as pelun.connection.
 */
#include "client/ClientLogging.h"

Q_LOGGING_CATEGORY(lcConnection, "pelun.connection")
