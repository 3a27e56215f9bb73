#pragma once

#include <QStringList>

// The files taken for videos where the user picks or drops them.
namespace video_files {

// Lower-case extensions without the dot, in the order the add dialog lists
// them; each is a container that source_file opens.
const QStringList& extensions();

}  // namespace video_files
