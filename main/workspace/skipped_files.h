#pragma once

#include <QString>

// What an add or a drop left out, by kind; the tab says so for a few seconds.
struct SkippedFiles {
    int repeated = 0;    // already listed, or met twice in one drop
    int not_videos = 0;  // dropped files of a type the add dialog does not offer
    int outputs = 0;     // this system's own outputs found in a dropped folder

    int total() const { return repeated + not_videos + outputs; }
    // "已跳过 2 个：1 个重复，1 个不是视频"; empty when nothing was left out.
    QString text() const;
};
