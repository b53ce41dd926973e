#include "ClientLogging.h"

Q_LOGGING_CATEGORY(lcClientConnection, "pelun.connection")
