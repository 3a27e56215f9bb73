/*
 * Defines the lcApp log category, which drops debug messages by default.
 */
#include "app/app_log.h"

Q_LOGGING_CATEGORY(lcApp, "orvane.app", QtInfoMsg)
