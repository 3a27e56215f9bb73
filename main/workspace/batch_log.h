#pragma once

#include <QLoggingCategory>

// Batches: starts, failed files, stops.
Q_DECLARE_LOGGING_CATEGORY(lcBatch)
// The workspace screen and its lists.
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)
