#include "workspace_fixture.h"

#include "round_btn.h"
#include "video_card.h"

#include <video_processor.h>

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QTest>

#include <unistd.h>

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
    QList<int> found;
    const QString self = QString::number(getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": comm may hold spaces, so split after the last ')'.
        const QString line = QString::fromUtf8(stat.readAll());
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        const QString comm = line.mid(open + 1, close - open - 1);
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() < 2 || comm != QLatin1StringView("ffmpeg") || rest.at(1) != self)
            continue;
        if (rest.at(0) != QLatin1StringView("Z"))
            found.append(pid);
    }
    return found;
}
