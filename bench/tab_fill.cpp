#include "tab_fill.h"

#include "widgets/thumbnail_pool.h"
#include "widgets/video_card.h"
#include "workspace/tab_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace bench {

QStringList videos_in(const QString& folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("*.mp4"), QStringLiteral("*.avi"), QStringLiteral("*.mkv"),
                                              QStringLiteral("*.mov"), QStringLiteral("*.wmv"), QStringLiteral("*.flv"),
                                              QStringLiteral("*.webm")},
                                             QDir::Files, QDir::Name))
        files << QFileInfo(dir.filePath(name)).absoluteFilePath();
    return files;
}

int pictures_shown(const TabPage& page, const QStringList& files)
{
    int shown = 0;
    for (const QString& file : files) {
        if (const VideoCard* card = page.card(file);
            card && !card->findChild<QLabel*>(QStringLiteral("thumb_lbl"))->pixmap().isNull())
            ++shown;
    }
    return shown;
}

int wait_until_settled(const TabPage& page, const ThumbnailPool& pool, const QStringList& files,
                       const std::function<void()>& each_turn)
{
    // A worker stops counting a request as pending after it posted the picture,
    // with nothing more to wake this loop: look again at least every 5 ms.
    QTimer look_again;
    look_again.start(5);
    while (page.card_count() < files.size() || page.tiles_waiting() > 0 || pool.pending() > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (each_turn)
            each_turn();
    }
    // Pictures are posted before their request stops being pending: show those still queued.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    if (each_turn)
        each_turn();
    return pictures_shown(page, files);
}

}  // namespace bench
