#pragma once

#include "app.h"
#include "scripted_dialogs.h"

#include <video_processor.h>

#include <QJsonObject>
#include <QList>

#include <memory>

class VideoCard;

// An App showing the workspace screen, with scripted dialogs.
struct Workspace {
    ScriptedDialogs dialogs;
    std::unique_ptr<App> app;

    // `processor`: null for one that finds the real ffmpeg.
    explicit Workspace(const QJsonObject& user = {}, std::unique_ptr<VideoProcessor> processor = nullptr);
    ~Workspace();

    // Adds `paths` through the tab's add button and its open dialog.
    void add_proc(const QStringList& paths);
    void add_rest(const QStringList& paths);
};

// The tile's position in its grid, as (row, column); (-1, -1) when not laid out.
QPair<int, int> grid_position(const VideoCard* card);

// Live (not yet reaped) child processes of this test named ffmpeg.
QList<int> ffmpeg_children();
