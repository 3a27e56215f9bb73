/*
 * The list is built on the first call and shared by reference from then on, so no caller gets its
 * own copy.
 */
#include "video_processor/av/video_files.h"

namespace video_files {

const QStringList& extensions()
{
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mkv"),
                                  QStringLiteral("mov"), QStringLiteral("wmv"), QStringLiteral("flv"),
                                  QStringLiteral("webm")};
    return list;
}

}  // namespace video_files
