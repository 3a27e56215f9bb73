#pragma once

#include <QFrame>
#include <QPixmap>

#include <functional>

class QLabel;
class QProgressBar;
class ThumbnailPool;

// A tile standing for one video: thumbnail, name, progress bar, status, remove mark.
class VideoCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int THUMB_W = 200;
    static constexpr int THUMB_H = 113;

    // `thumbnails` grabs the frame in the background (may be null: no thumbnail).
    VideoCard(QWidget* parent, const QString& filepath, std::function<void(VideoCard*)> on_remove = {},
              ThumbnailPool* thumbnails = nullptr);
    ~VideoCard() override;

    void update_progress(double val, const QString& text = {});

    const QString filepath;
    const QString filename;
    std::function<void(VideoCard*)> on_remove;
    QPixmap _thumb;
    QFrame* thumb_frame = nullptr;
    QLabel* thumb_lbl = nullptr;
    QProgressBar* pbar = nullptr;
    QLabel* plbl = nullptr;
    QLabel* xbtn = nullptr;

    // Shown name: whole up to 24 code points, else the first 21 and "...".
    static QString short_name(const QString& filename);

private:
    void _build();
    void _load_thumb(ThumbnailPool* thumbnails);
    void show_thumbnail(const QImage& image);
    bool eventFilter(QObject* watched, QEvent* event) override;
};
