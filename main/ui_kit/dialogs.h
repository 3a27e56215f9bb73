#pragma once

#include "ui_kit/open_dialogs.h"
#include "ui_kit/qt_chinese.h"
#include "ui_kit/summary_box.h"

#include <QString>
#include <QStringList>

class QWidget;

// What a question takes for granted.
enum class Premise {
    lasting,        // stays true whatever a batch does
    running_batch,  // a batch runs: its end closes the question unanswered
};

// Every message box and file dialog goes through this interface: the Qt
// version shows real modal dialogs, tests use a scripted one. Both keep
// account of what they have open, so one box never opens on another.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void info(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes/no question; true for yes, false for no and for a question closed
    // unanswered (see `Premise`).
    virtual bool ask(QWidget* parent, const QString& title, const QString& text,
                     Premise premise = Premise::lasting) = 0;
    // Multi-file open dialog; `filters` in Qt's "Name (*.a *.b);;Other (*.*)" form.
    // Empty when cancelled.
    virtual QStringList open_files(QWidget* parent, const QString& title, const QString& filters) = 0;
    // Folder picker; empty when cancelled.
    virtual QString pick_folder(QWidget* parent, const QString& title) = 0;
    // The box after a batch; the index in `box.actions` of the button
    // pressed, or -1 for "确定" and for closing it.
    virtual int summary(QWidget* parent, const SummaryBox& box) = 0;
    // Shows a folder in the system's file manager; false when the system
    // has no way to open it.
    virtual bool open_folder(const QString& folder) = 0;

    // The batch has ended: its questions close unanswered.
    void close_batch_questions() { open_.close_moot(); }
    // Runs `task` once no dialog of these is open (now when none is).
    void when_none_open(QObject* context, std::function<void()> task)
    {
        open_.when_none_open(context, std::move(task));
    }

protected:
    OpenDialogs open_;
};

// Real modal dialogs with Chinese buttons; texts are always shown as plain text.
// While one exists, Qt's dialogs speak Chinese and keep no state on disk.
class QtDialogs final : public Dialogs {
public:
    QtDialogs();

    void info(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool ask(QWidget* parent, const QString& title, const QString& text, Premise premise = Premise::lasting) override;
    QStringList open_files(QWidget* parent, const QString& title, const QString& filters) override;
    QString pick_folder(QWidget* parent, const QString& title) override;
    int summary(QWidget* parent, const SummaryBox& box) override;
    bool open_folder(const QString& folder) override;

private:
    QtChinese chinese_;
};
