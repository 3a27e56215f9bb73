#pragma once

#include <QString>

#include <exception>

// The one error type of the engine: a text for the user, whether the job was
// stopped on purpose (cancelled) rather than failed, and the details behind
// the text where there are any (what the media libraries logged during the
// job), for a closer look by whoever wants it.
class JobError : public std::exception {
public:
    explicit JobError(QString text, bool cancelled = false, QString details = {})
        : text_(std::move(text)), details_(std::move(details)), utf8_(text_.toUtf8()), cancelled_(cancelled)
    {
    }

    const QString& text() const noexcept { return text_; }
    const QString& details() const noexcept { return details_; }
    bool cancelled() const noexcept { return cancelled_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString text_;
    QString details_;
    QByteArray utf8_;
    bool cancelled_;
};
