#pragma once

#include "workspace/tab.h"

#include <QString>
#include <QStringList>

// The text of the box after a batch: all done, or the counts and (process
// tab) the first three failed names.
QString batch_summary(Tab which, int ok, const QStringList& fails);
