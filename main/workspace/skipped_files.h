#pragma once

#include <QString>

// What an add or a drop left out, by kind; the tab says so for a few seconds.
struct SkippedFiles {
    int repeated = 0;    // already listed, or met twice in one drop
    int not_videos = 0;  // dropped files of a type the add dialog does not offer
    int outputs = 0;     // this system's own outputs found in a dropped folder
    // Entries a drop's folder walk looked at before it stopped at its bound
    // (what lay beyond was not looked at); 0: the walk went to the end.
    int walk_cut_at = 0;

    int total() const { return repeated + not_videos + outputs; }
    // "已跳过 2 个：1 个重复，1 个不是视频", after a cut walk led by
    // "文件夹内容太多，只查看了 {n} 项，其余未添加"; empty when nothing was left out.
    QString text() const;
};
