#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The box after a batch: its text, the details behind the box's details
// button (none when empty) and buttons for what the user may do next.
struct SummaryBox {
    bool warning = false;  // a warning box; otherwise an information box
    QString title;
    QString text;
    QString details;
    QStringList actions;  // extra buttons, after "确定"
};

// Shows `box` modally with plain text; returns the index in `actions` of the
// button pressed, or -1 for "确定" and for closing the box.
int show_summary_box(QWidget* parent, const SummaryBox& box);
