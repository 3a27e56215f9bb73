/*
 * Defines the service log category, with debug messages off by default.
 */
#include "service/service_log.h"

Q_LOGGING_CATEGORY(lcService, "orvane.service", QtInfoMsg)
