/*
 * Keeps a list of open dialogs by id and a queue of tasks that wait for that list to be empty. An
 * entry leaves when its Held is destroyed or when close_moot takes it out; both ways end in
 * _run_waiting, which starts the queue only when nothing is left open.
 */
#include "ui_kit/open_dialogs.h"

#include <QTimer>

#include <utility>

OpenDialogs::Held OpenDialogs::hold(std::function<void()> close_as_moot)
{
    const int id = next_id_++;
    open_.append({id, std::move(close_as_moot)});
    // Held can be neither copied nor moved; it is built directly in the caller, so its destructor
    // releases the id once.
    return Held(*this, id);
}

void OpenDialogs::close_moot()
{
    // Taken out first: closing one may run the event loop and open others.
    QList<std::function<void()>> closers;
    open_.removeIf([&closers](const Entry& entry) {
        if (!entry.close_as_moot)
            return false;
        closers.append(entry.close_as_moot);
        return true;
    });
    for (const auto& close : closers)
        close();
    _run_waiting();
}

void OpenDialogs::when_none_open(QObject* context, std::function<void()> task)
{
    if (open_.isEmpty()) {
        task();
        return;
    }
    waiting_.append({context, std::move(task)});
}

void OpenDialogs::release(int id)
{
    // Removes nothing if close_moot has already taken this entry out.
    open_.removeIf([id](const Entry& entry) { return entry.id == id; });
    _run_waiting();
}

void OpenDialogs::_run_waiting()
{
    if (!open_.isEmpty())
        return;
    // After the closing dialog's caller has had its answer.
    for (Waiting& waiting : std::exchange(waiting_, {}))
        if (waiting.context)
            QTimer::singleShot(0, waiting.context.get(), std::move(waiting.task));
}
