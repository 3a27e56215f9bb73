#pragma once

#include <QLoggingCategory>

// Calls to the sign-in service. Never logs a token, a reply body or a user record.
Q_DECLARE_LOGGING_CATEGORY(lcService)
