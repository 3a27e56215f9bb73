#pragma once

#include "widgets/file_state.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The workspace's two tabs. They run the same code on their own state and
// differ only in the texts and colours of their TabLook.
enum class Tab { proc, rest };

inline constexpr Tab TABS[] = {Tab::proc, Tab::rest};

// One tab's state; it outlives the workspace screen.
struct TabState {
    // Paths as the open dialog returned them, in order, none twice (exact text).
    QStringList files;
    // The chosen output folder; none: each file's own folder.
    std::optional<QString> out;
    // The list belongs to its batch from the start until it is cleared after
    // the summary: add, clear, remove, choose and start do nothing meanwhile.
    bool locked = false;
    // Each listed file's state, set by its batch's news; a file without an
    // entry is waiting. Tiles only show it, also those built later.
    QHash<QString, FileState> states;

    FileState state_of(const QString& path) const { return states.value(path); }
};

// A tab's fixed texts and colours.
struct TabLook {
    QString name;         // "proc" / "rest": the tab's widgets are named after it
    QString title;        // the notebook tab's text
    const char* main_c1;  // add and start buttons: colour, hover colour, text colour
    const char* main_c2;
    const char* main_fg;
    bool green_bars;        // tiles get the green progress style
    QString start_text;     // "▶ 开始处理" / "↩️ 开始还原"
    QString running_text;   // "处理中…" / "还原中…"
    QString question;       // "处理 %1 个视频？" / "还原 %1 个视频？"
    QString pick_title;     // folder picker title
    QString output_suffix;  // before ".mp4" in an output's name
};

const TabLook& tab_look(Tab which);

// The notebook tab's text: its title, and while its batch runs the files
// ended of all ("  🎬  视频处理 12/60  "); `total` 0: no batch.
QString tab_title(Tab which, int finished, int total);
