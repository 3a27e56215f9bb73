#pragma once

#include "workspace/tab.h"

#include <QWidget>

class QLabel;
class QTabWidget;
class TabPage;
class ThumbnailPool;

// The screen after sign-in: top bar with the sign-out button, info bar with
// avatar and nickname, the notebook with one TabPage per tab, and the footer.
// Widgets by object name: notebook, avatar_lbl, nickname_lbl, logout_btn, and
// those of each TabPage.
class WorkspaceScreen : public QWidget {
    Q_OBJECT
public:
    WorkspaceScreen(const QString& nickname, ThumbnailPool* thumbnails, QWidget* parent);

    TabPage* page(Tab which) const { return which == Tab::proc ? proc_ : rest_; }
    QTabWidget* notebook() const { return notebook_; }
    // Shows "👤" until a picture is put in.
    QLabel* avatar_label() const { return avatar_; }

signals:
    void logout_requested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_top_bar();
    QWidget* build_info_bar(const QString& nickname);
    QWidget* build_footer();

    QTabWidget* notebook_ = nullptr;
    QLabel* avatar_ = nullptr;
    TabPage* proc_ = nullptr;
    TabPage* rest_ = nullptr;
    bool shown_before_ = false;
};
