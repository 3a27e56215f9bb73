/*
 * Defines the sign-in's log category; debug messages are off by default.
 */
#include "signin/signin_log.h"

Q_LOGGING_CATEGORY(lcSignin, "orvane.signin", QtInfoMsg)
