#include "scripted_dialogs.h"

bool ScriptedDialogs::ask(QWidget*, const QString& title, const QString& text)
{
    record(Kind::Ask, title, text);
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

QList<ScriptedDialogs::Call> ScriptedDialogs::boxes() const
{
    QList<Call> result;
    for (const Call& call : calls)
        if (call.kind == Kind::Info || call.kind == Kind::Warning || call.kind == Kind::Error)
            result.append(call);
    return result;
}
