#pragma once

#include "dialogs.h"

#include <QList>
#include <QQueue>

// Dialogs for tests: message boxes are recorded and close at once; questions,
// file and folder pickers take their answers from queues the test fills. A
// dialog with no queued answer is recorded in `unexpected` (and answered
// no/cancel), so a test can fail on any dialog it did not expect.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Info, Warning, Error, Ask, OpenFiles, PickFolder };
    struct Call {
        Kind kind;
        QString title;
        QString text;  // the message, or the filters of an open dialog
    };

    QQueue<bool> answers;
    QQueue<QStringList> files;
    QQueue<QString> folders;

    QList<Call> calls;
    QList<Call> unexpected;

    void info(QWidget*, const QString& title, const QString& text) override { record(Kind::Info, title, text); }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        record(Kind::Warning, title, text);
    }
    void error(QWidget*, const QString& title, const QString& text) override { record(Kind::Error, title, text); }
    bool ask(QWidget*, const QString& title, const QString& text) override;
    QStringList open_files(QWidget*, const QString& title, const QString& filters) override;
    QString pick_folder(QWidget*, const QString& title) override;

    // The message boxes (info, warning, error) shown so far.
    QList<Call> boxes() const;

private:
    void record(Kind kind, const QString& title, const QString& text) { calls.append({kind, title, text}); }
};
