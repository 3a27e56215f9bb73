#pragma once

#include "ui_kit/dialogs.h"

#include <QList>
#include <QQueue>

#include <functional>

// Dialogs for tests: message boxes are recorded and close at once; questions,
// file and folder pickers take their answers from queues the test fills. A
// dialog nobody expected is recorded in `unexpected` (and answered
// no/cancel): a question or picker with no queued answer, and a message box
// whose title is not next in `expected_boxes`. A test's cleanup() fails on
// anything in `unexpected`, and so does a summary shown while a question is
// still open (two boxes at the same spot). A question about the running
// batch that the batch's end closes is recorded as `Closed`; its queued
// answer is still returned, as an answer given at that moment would be.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Info, Warning, Error, Ask, Closed, OpenFiles, PickFolder, OpenFolder };
    struct Call {
        Kind kind;
        QString title;
        QString text;              // the message, the filters of an open dialog, the folder opened
        QString details = {};      // a summary's details
        QStringList actions = {};  // a summary's extra buttons
    };

    QQueue<bool> answers;
    QQueue<QStringList> files;
    QQueue<QString> folders;
    // The button pressed in each summary box, by its text; none queued: "确定".
    QQueue<QString> summary_choices;
    // Titles of the message boxes the test expects, in order.
    QQueue<QString> expected_boxes;
    // Runs inside the next question, while it is open (as the event loop of a
    // real box would run whatever happens meanwhile); used once.
    std::function<void()> while_asking;
    bool folders_fail = false;

    QList<Call> calls;
    QList<Call> unexpected;

    void info(QWidget*, const QString& title, const QString& text) override { box(Kind::Info, title, text); }
    void warning(QWidget*, const QString& title, const QString& text) override { box(Kind::Warning, title, text); }
    void error(QWidget*, const QString& title, const QString& text) override { box(Kind::Error, title, text); }
    bool ask(QWidget*, const QString& title, const QString& text, Premise premise = Premise::lasting) override;
    QStringList open_files(QWidget*, const QString& title, const QString& filters) override;
    QString pick_folder(QWidget*, const QString& title) override;
    // Recorded as an information or warning box (with its details and actions).
    int summary(QWidget*, const SummaryBox& box) override;
    // Recorded; fails (as on a system without a folder handler) when
    // `folders_fail` is set.
    bool open_folder(const QString& folder) override
    {
        record(Kind::OpenFolder, {}, folder);
        return !folders_fail;
    }

    // The message boxes (info, warning, error) shown so far.
    QList<Call> boxes() const;
    // Forgets every call, answer and expectation.
    void reset();

private:
    void record(Kind kind, const QString& title, const QString& text) { calls.append({kind, title, text}); }
    void box(Kind kind, const QString& title, const QString& text);
};
