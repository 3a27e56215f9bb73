/*
 * Stands in for real dialogs by logging calls and replaying answers from queues. Every dialog goes
 * through record(); message boxes and summaries get there by way of box(), which also checks the
 * title against the expected ones. What the test did not prepare for is added to `unexpected`, and
 * reset() empties the logs and the queues together.
 */
#include "scripted_dialogs.h"

#include <utility>

void ScriptedDialogs::box(Kind kind, const QString& title, const QString& text)
{
    record(kind, title, text);
    // Just the head is compared: with A, B expected, a box B is unexpected and A stays in front,
    // so a following A still matches.
    if (!expected_boxes.isEmpty() && expected_boxes.head() == title)
        expected_boxes.dequeue();
    else
        unexpected.append(calls.last());
}

bool ScriptedDialogs::ask(QWidget*, const QString& title, const QString& text, Premise premise)
{
    record(Kind::Ask, title, text);
    std::function<void()> close_as_moot;
    if (premise == Premise::running_batch)
        close_as_moot = [this, title, text] { record(Kind::Closed, title, text); };
    {
        // The hold lasts for this block, so whatever the hook does happens before the answer is
        // taken from the queue.
        const OpenDialogs::Held held = open_.hold(close_as_moot);
        // exchange() empties the member before the hook runs, so a question asked from inside the
        // hook does not run it again.
        if (auto hook = std::exchange(while_asking, {}))
            hook();
    }
    if (answers.isEmpty()) {
        unexpected.append(calls.last());
        return false;
    }
    return answers.dequeue();
}

QStringList ScriptedDialogs::open_files(QWidget*, const QString& title, const QString& filters)
{
    record(Kind::OpenFiles, title, filters);
    if (files.isEmpty()) {
        unexpected.append(calls.last());
        return {};
    }
    return files.dequeue();
}

QString ScriptedDialogs::pick_folder(QWidget*, const QString& title)
{
    record(Kind::PickFolder, title, {});
    if (folders.isEmpty()) {
        unexpected.append(calls.last());
        return {};
    }
    return folders.dequeue();
}

int ScriptedDialogs::summary(QWidget*, const SummaryBox& summary_box)
{
    if (open_.any_open())
        unexpected.append({Kind::Info, summary_box.title, QStringLiteral("a summary over an open question")});
    box(summary_box.warning ? Kind::Warning : Kind::Info, summary_box.title, summary_box.text);
    // box() has just appended this call, so last() is the one to complete.
    calls.last().details = summary_box.details;
    calls.last().actions = summary_box.actions;
    if (summary_choices.isEmpty())
        return -1;
    const QString choice = summary_choices.dequeue();
    // With the actions Open and Retry, a queued Retry returns 1; a text that matches no button
    // returns -1, as an empty queue does.
    const qsizetype index = summary_box.actions.indexOf(choice);
    if (index < 0)
        unexpected.append({Kind::Info, summary_box.title, QStringLiteral("no button ") + choice});
    return static_cast<int>(index);
}

QList<ScriptedDialogs::Call> ScriptedDialogs::boxes() const
{
    QList<Call> result;
    for (const Call& call : calls)
        if (call.kind == Kind::Info || call.kind == Kind::Warning || call.kind == Kind::Error)
            result.append(call);
    return result;
}

void ScriptedDialogs::reset()
{
    answers.clear();
    files.clear();
    folders.clear();
    summary_choices.clear();
    expected_boxes.clear();
    while_asking = {};
    folders_fail = false;
    calls.clear();
    unexpected.clear();
}
