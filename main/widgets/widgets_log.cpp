/*
 * Defines the thumbnail logging category, with debug messages off by default.
 */
#include "widgets/widgets_log.h"

Q_LOGGING_CATEGORY(lcThumbnails, "orvane.thumbnails", QtInfoMsg)
