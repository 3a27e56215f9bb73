#pragma once

#include <QLoggingCategory>

// The QR sign-in. Never logs the token or the user record.
Q_DECLARE_LOGGING_CATEGORY(lcSignin)
