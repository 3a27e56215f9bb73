/*
 * Starts a Python script, hands it a temporary state folder and blocks until its first output line
 * arrives, which is kept for the test to read.
 */
#include "server_process.h"

#include <QDir>

// The child should be gone before the members are destroyed, as `state_` then deletes the folder
// it works in.
ServerProcess::~ServerProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool ServerProcess::start(const QString& script, const QStringList& arguments, QString* error)
{
    const QString path = QDir(qEnvironmentVariable("ORVANE_TEST_SOURCE_DIR")).filePath(script);
    // Standard input stays a pipe: its end tells a server whose test died to stop.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("python3"),
                   QStringList{path} + arguments + QStringList{QStringLiteral("--state-dir"), state_.path()});
    if (!process_.waitForStarted(10000)) {
        *error = process_.errorString();
        return false;
    }
    // The 60 seconds start again whenever output arrives, and a line without its end keeps the
    // loop waiting.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(60000)) {
            *error = script + QStringLiteral(" printed no first line");
            return false;
        }
    }
    first_line_ = process_.readLine().trimmed();
    return true;
}
