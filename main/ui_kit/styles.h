#pragma once

#include <QString>

class QApplication;
class QProgressBar;

// Flat base theme and the named widget styles, set up once at start-up.
void install_styles(QApplication& app);

// Progress bar styles: trough BG3, 4 px bar in BLUE (default) or GREEN.
void apply_blue_progress_style(QProgressBar& bar);
void apply_green_progress_style(QProgressBar& bar);

// Style sheet of the workspace notebook and its tabs.
QString notebook_style_sheet();

// Style sheet of a scrollbar: a LINE2 handle on a BG2 groove, a step lighter under the pointer.
QString scrollbar_style_sheet();
