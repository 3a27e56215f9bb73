/*
 * Defines the lcRuntime log category, which drops debug messages by default.
 */
#include "runtime/runtime_log.h"

Q_LOGGING_CATEGORY(lcRuntime, "orvane.runtime", QtInfoMsg)
