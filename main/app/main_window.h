#pragma once

#include <QWidget>

#include <functional>

// The one top-level window; asks its owner whether a close may go ahead
// (the owner cleans up before saying yes).
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(std::function<bool()> on_close) : on_close_(std::move(on_close)) {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> on_close_;
};
