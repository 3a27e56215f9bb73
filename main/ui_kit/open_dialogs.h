#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QObject;

// The modal dialogs a Dialogs has open now, so that nothing opens on top of
// a question at the same spot: a question that a batch's end makes moot is
// closed unanswered first, and whatever must wait for a lasting question
// runs once it is answered.
class OpenDialogs {
public:
    // One open dialog; it counts as open until this goes or it is closed as moot.
    class Held {
    public:
        Held(OpenDialogs& owner, int id) : owner_(&owner), id_(id) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { owner_->release(id_); }

    private:
        OpenDialogs* owner_;
        int id_;
    };

    // A dialog opens. `close_as_moot`: how to close it unanswered when the
    // running batch ends (a question about that batch); empty for a dialog
    // whose premise lasts.
    [[nodiscard]] Held hold(std::function<void()> close_as_moot = {});

    // Closes every open question about the running batch; from now on they
    // no longer count as open.
    void close_moot();
    bool any_open() const { return !open_.isEmpty(); }
    // Runs `task` now when no dialog is open, otherwise on the event loop
    // once the last one has closed (not at all when `context` is gone by then).
    void when_none_open(QObject* context, std::function<void()> task);

private:
    struct Entry {
        int id;
        std::function<void()> close_as_moot;
    };
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> task;
    };
    void release(int id);
    void _run_waiting();

    QList<Entry> open_;
    QList<Waiting> waiting_;
    int next_id_ = 1;
};
