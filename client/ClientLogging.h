#pragma once

#include <QLoggingCategory>

// Lines about the connection to the server, the client's own and the window's account of it:
// one category, so that one logging rule silences or shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcConnection)
