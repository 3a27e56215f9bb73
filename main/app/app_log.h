#pragma once

#include <QLoggingCategory>

// The application shell: window, screens, timers.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
