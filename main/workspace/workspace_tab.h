#pragma once

#include "app.h"

#include <QString>

class QScrollArea;

// One tab's items in App and its fixed texts; the process and restore tabs
// differ only in these.
struct App::TabItems {
    QStringList& files;
    QHash<QString, QPointer<VideoCard>>& cards;
    std::optional<QString>& out;
    bool& locked;
    QHash<QString, std::pair<double, QString>>& status;
    QPointer<QLabel>& out_lbl;
    QPointer<QLabel>& cnt;
    QPointer<RoundBtn>& btn;
    QPointer<QWidget>& grid;
    QPointer<QScrollArea>& canvas;

    bool green;                 // restore tab: green buttons and progress bars
    QString start_text;         // "▶ 开始处理" / "↩️ 开始还原"
    QString running_text;       // "处理中…" / "还原中…"
    QString question;           // "处理 %1 个视频？" / "还原 %1 个视频？"
    QString pick_title;         // folder picker title
    QString output_suffix;      // output_name::PROCESSED_SUFFIX / RESTORED_SUFFIX
};

// A chosen folder as the folder label shows it: whole up to 23 characters,
// otherwise "…" and its last 20 characters (counted in code points).
QString elide_folder(const QString& path);
