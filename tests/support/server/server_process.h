#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Python test server run as a child process in a temporary state folder;
// ready once it has printed its first line, killed with this object.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs `script` (relative to the source tree) with `arguments` plus
    // "--state-dir DIR" and waits for the first line; false, with `error`,
    // when the server does not come up.
    bool start(const QString& script, const QStringList& arguments, QString* error);

    QByteArray first_line() const { return first_line_; }
    QString state_path(const QString& name) const { return state_.filePath(name); }

private:
    QTemporaryDir state_;
    QProcess process_;
    QByteArray first_line_;
};
