/*
 * Lists the .jpg names directly in the temporary folder, subfolders excluded.
 */
#include "widgets_fixture.h"

#include <QDir>

QStringList temp_jpgs() { return QDir(QDir::tempPath()).entryList({QStringLiteral("*.jpg")}, QDir::Files); }
