#include "workspace_fixture.h"

#include "child_processes.h"
#include "round_btn.h"
#include "video_card.h"

#include <video_processor.h>

#include <QGridLayout>
#include <QTest>

Workspace::Workspace(const QJsonObject& user, std::unique_ptr<VideoProcessor> processor)
{
    AppOptions options;
    options.dialogs = &dialogs;
    options.show_first_screen = false;
    options.processor = processor ? std::move(processor) : std::make_unique<VideoProcessor>();
    app = std::make_unique<App>(std::move(options));
    app->user_data = user;
    app->_show_main();
}

Workspace::~Workspace() = default;

void Workspace::add_proc(const QStringList& paths)
{
    dialogs.files.enqueue(paths);
    app->_add_proc();
}

void Workspace::add_rest(const QStringList& paths)
{
    dialogs.files.enqueue(paths);
    app->_add_rest();
}

QPair<int, int> grid_position(const VideoCard* card)
{
    auto* layout = qobject_cast<QGridLayout*>(card->parentWidget()->layout());
    const int index = layout->indexOf(card);
    if (index < 0)
        return {-1, -1};
    int row = 0, column = 0, row_span = 0, column_span = 0;
    layout->getItemPosition(index, &row, &column, &row_span, &column_span);
    return {row, column};
}

QList<int> ffmpeg_children()
{
    return test_media::child_pids({.program = QStringLiteral("ffmpeg"), .live_only = true});
}
