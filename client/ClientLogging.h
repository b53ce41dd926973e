#pragma once

#include <QLoggingCategory>

// The client's own lines about its connection. They share the category name
// "pelun.connection" with the window's account of the connection, so one logging rule
// silences or shows both.
Q_DECLARE_LOGGING_CATEGORY(lcClientConnection)
