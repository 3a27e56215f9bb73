#pragma once

#include <QFrame>
#include <QPixmap>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class ThumbnailPool;

// A tile standing for one video: thumbnail, name, progress bar, status, remove mark.
// Colours are set in the widgets' palettes (QPalette::WindowText for text).
class VideoCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int THUMB_W = 200;
    static constexpr int THUMB_H = 113;

    // `thumbnails` grabs the frame in the background (may be null: no thumbnail).
    // `on_remove` runs inside the remove mark's press: to destroy the tile from
    // it, use deleteLater().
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _build();
    void _load_thumb(ThumbnailPool* thumbnails);
    void _place_xbtn();
    void show_thumbnail(const QImage& image);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Set when the tile dies, so its queued thumbnail request is skipped.
    std::shared_ptr<std::atomic<bool>> gone_ = std::make_shared<std::atomic<bool>>(false);
};
