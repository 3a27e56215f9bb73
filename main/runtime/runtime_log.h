#pragma once

#include <QLoggingCategory>

// Task posting, timers and background threads.
Q_DECLARE_LOGGING_CATEGORY(lcRuntime)
