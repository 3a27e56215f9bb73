#pragma once

#include <QLoggingCategory>

// Tiles and their thumbnails.
Q_DECLARE_LOGGING_CATEGORY(lcThumbnails)
