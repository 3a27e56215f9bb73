#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TaskPoster;

// The ".jpg" files in the temporary folder (which main() points at a folder
// of this test run): thumbnails must leave none behind.
QStringList temp_jpgs();

class VideoCardTest : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void starts_waiting_with_placeholder();
    void update_progress_data();
    void update_progress();
    void remove_mark_data();
    void remove_mark();
    void remove_mark_may_drop_the_tile();
    void geometry_data();
    void geometry();
    void failure_reason_data();
    void failure_reason();
};

// Frame cutting and scaling, and thumbnails from the real ffmpeg.
class ThumbnailTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void crop_rect_data();
    void crop_rect();
    void cut_and_scale_data();
    void cut_and_scale();
    void refused_images_data();
    void refused_images();
    void thumbnail_from_a_clip();
    void no_thumbnail_data();
    void no_thumbnail();

private:
    QTemporaryDir fixtures_;
    std::shared_ptr<TaskPoster> poster_;
    QString clip_;     // 2 s, 640 x 480
    QString barrier_;  // a clip whose thumbnail shows that earlier requests are through
};

// The pool's limits and lifetime, with an ffmpeg stand-in held by the test.
class ThumbnailPoolTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void runs_at_most_max_children();
    void stop_kills_children_and_drops_the_queue();
    void removed_tiles_get_nothing();
    void undecodable_frame_leaves_placeholder();

private:
    QTemporaryDir fixtures_;
    std::shared_ptr<TaskPoster> poster_;
    QString frame_;  // the picture the stand-in "grabs"
};
