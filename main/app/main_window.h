#pragma once

#include <QWidget>

#include <functional>

// The one top-level window; tells its owner when the user closes it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(std::function<void()> on_close) : on_close_(std::move(on_close)) {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> on_close_;
};
