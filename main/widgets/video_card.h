#pragma once

#include "widgets/file_state.h"

#include <QFrame>
#include <QPixmap>

class QLabel;
class QProgressBar;
class FocusRing;
class ThumbnailPool;

// A tile standing for one video: thumbnail, name, progress bar, status, remove mark.
// Colours are set in the widgets' palettes (QPalette::WindowText for text).
// It takes the focus by click (its owner decides whether Tab reaches it);
// focused by the keyboard it shows a ring, and Delete or Backspace asks for
// its removal as the remove mark does, while the mark is shown.
// Parts by object name: thumb_frame, thumb_lbl, name_lbl, pbar, plbl (the
// status), rlbl (a failure's reason), xbtn (the remove mark).
class VideoCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int THUMB_W = 200;
    static constexpr int THUMB_H = 113;
    // Every tile has this width (202 inside its border) and the height of a
    // waiting tile: a long name, status or reason is cut to fit, never
    // changing the tile's size.
    static constexpr int TILE_W = THUMB_W + 4;

    // `thumbnails` grabs the frame in the background (may be null: no thumbnail).
    VideoCard(QWidget* parent, const QString& filepath, ThumbnailPool* thumbnails = nullptr);

    void update_progress(double val, const QString& text = {});
    // The file's state: waiting (also once stopped) as a new tile, running
    // with its step, done "✓ 完成" in green, failed "✗ 失败" in red with its
    // reason. The colour follows the outcome, whatever the texts say.
    void show_state(const FileState& state);
    // Why the file failed, beside the status on its line (cut to what the line
    // leaves; whole as the tooltip of the status and of the tile). Any later
    // status other than a failure hides it. The tile keeps its size.
    void show_reason(const QString& reason);
    // Shows or hides the remove mark (hidden while the tile's batch runs).
    void set_removable(bool removable);
    // Back to how a new tile looks: empty bar, "等待中", no reason.
    void reset_waiting();
    // The progress bar in the restore tab's green.
    void use_green_progress();
    bool focus_ring_shown() const;
    const QString& path() const { return filepath; }

    // Shown name: whole up to 24 code points, else the first 21 and "...".
    static QString short_name(const QString& filename);

signals:
    // The remove mark was pressed. Emitted inside the press: a receiver that
    // destroys the tile uses deleteLater().
    void remove_requested(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // `text` in `label`, cut with "…" to `width` pixels; when cut, the whole
    // text is the label's tooltip.
    static void set_fitted_text(QLabel& label, const QString& text, int width);
    void _build();
    void _load_thumb(ThumbnailPool* thumbnails);
    void _place_xbtn();
    void _set_reason(const QString& clean);
    // The bar at `val`, `shown` in `colour` as the status; a failure's reason
    // stays beside a red status only.
    void _show_status(double val, const QString& shown, const char* colour);
    void show_thumbnail(const QImage& image);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The parts of the tile; each child has its member's name as object name.
    const QString filepath;
    const QString filename;
    QPixmap _thumb;
    QFrame* thumb_frame = nullptr;
    QLabel* thumb_lbl = nullptr;
    QProgressBar* pbar = nullptr;
    QLabel* plbl = nullptr;
    QLabel* xbtn = nullptr;
    QLabel* name_lbl = nullptr;
    QLabel* rlbl = nullptr;  // the failure's reason, hidden until there is one
    FocusRing* ring_ = nullptr;
    QString reason_;  // cleaned; empty when the tile shows no failure
};
