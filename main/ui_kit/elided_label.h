#pragma once

#include <QLabel>

// A one-line plain-text label that takes whatever width its row leaves it
// and cuts its text with "…" to that width; the whole text is then its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void set_whole_text(const QString& text);
    QString whole_text() const { return whole_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString whole_;
};
