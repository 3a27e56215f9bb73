/*
 * Defines two logging categories whose debug messages are off by default.
 */
#include "workspace/batch_log.h"

Q_LOGGING_CATEGORY(lcBatch, "orvane.batch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWorkspace, "orvane.workspace", QtInfoMsg)
