#include "workspace/dropped_files.h"

#include "video_processor/av/video_files.h"
#include "video_processor/output/output_name.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Path order, one folder level at a time and case aside first, so that
// "a/b.mp4" comes before "a b/c.mp4" and "A.mp4" sits beside "a.mp4".
bool path_before(const QString& a, const QString& b)
{
    // Comparing whole strings would put "a b/c.mp4" first, since a space (0x20) sorts before a
    // slash (0x2F).
    const QList<QStringView> pa = QStringView(a).split(u'/');
    const QList<QStringView> pb = QStringView(b).split(u'/');
    const qsizetype common = std::min(pa.size(), pb.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const int c = pa.at(i).compare(pb.at(i), Qt::CaseInsensitive))
            return c < 0;
        // Case settles a tie within the level, so two different paths never compare as equal and
        // the sorted order does not depend on the order of the walk.
        if (const int c = pa.at(i).compare(pb.at(i), Qt::CaseSensitive))
            return c < 0;
    }
    return pa.size() < pb.size();
}

// One drop's walk through its folders: what it may still look at.
struct Walk {
    const WalkStop& stop;
    int entries_left;
    bool cut = false;  // stopped at the bound with entries left unseen

    bool ended() const { return cut || (stop && stop()); }
};

QStringList videos_below(const QString& folder, bool leave_out_outputs, int& outputs, Walk& walk)
{
    QStringList found;
    // Folders are listed too, so that a tree of empty folders counts against
    // the bound. No FollowSymlinks: links to files are listed, links to
    // folders are not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (!walk.ended() && it.hasNext()) {
        if (walk.entries_left == 0) {
            walk.cut = true;
            break;
        }
        --walk.entries_left;
        const QString path = it.next();
        if (it.fileInfo().isDir() || !has_video_extension(path))
            continue;
        if (leave_out_outputs && looks_like_output(path))
            ++outputs;
        else
            found.append(path);
    }
    std::sort(found.begin(), found.end(), path_before);
    return found;
}

}  // namespace

const QStringList& video_extensions() { return video_files::extensions(); }

bool has_video_extension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // In "/v/.mp4" the slash is at 2 and the dot at 3, so 3 <= 3 rejects it; in "/v/a.mp4" the dot
    // is at 4 and passes. Without a slash the limit is 0, which also covers a missing dot (-1).
    if (dot <= slash + 1)  // no dot in the name, or only a leading one
        return false;
    const QStringView extension = QStringView(path).mid(dot + 1);
    return std::any_of(video_extensions().cbegin(), video_extensions().cend(), [extension](const QString& known) {
        return extension.compare(known, Qt::CaseInsensitive) == 0;
    });
}

bool looks_like_output(const QString& path) { return output_name::looks_like_output(path); }

DroppedVideos collect_dropped_videos(const QList<QUrl>& urls, bool leave_out_outputs, const WalkStop& stop,
                                     int most_entries)
{
    DroppedVideos dropped;
    Walk walk{stop, most_entries};
    QSet<QString> seen;
    const auto take = [&](const QString& path) {
        if (seen.contains(path)) {
            ++dropped.skipped.repeated;
            return;
        }
        seen.insert(path);
        dropped.paths.append(path);
    };
    for (const QUrl& url : urls) {
        if (walk.ended())
            break;
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QString& video : videos_below(path, leave_out_outputs, dropped.skipped.outputs, walk))
                take(video);
            if (walk.cut)
                dropped.skipped.walk_cut_at = most_entries;
        } else if (info.isFile()) {
            if (has_video_extension(path))
                take(path);
            else
                ++dropped.skipped.not_videos;
        }
    }
    return dropped;
}
