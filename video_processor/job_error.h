#pragma once

#include <QString>

#include <exception>

// The one error type of the engine: a text for the user, and whether the job
// was stopped on purpose (cancelled) rather than failed.
class JobError : public std::exception {
public:
    explicit JobError(QString text, bool cancelled = false)
        : text_(std::move(text)), utf8_(text_.toUtf8()), cancelled_(cancelled) {}

    const QString& text() const noexcept { return text_; }
    bool cancelled() const noexcept { return cancelled_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString text_;
    QByteArray utf8_;
    bool cancelled_;
};
