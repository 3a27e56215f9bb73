#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

// Puts a settings store back as it was when this object was made: on
// destruction it holds every value it held then, and nothing added since.
//
// Qt's file dialog saves its history and last folder in Qt's user settings
// when it closes. Off Windows those are sent nowhere (keep_qt_settings_off_disk);
// on Windows they live in the registry, shared by every Qt program, which no
// path setting redirects: there each dialog runs inside one of these.
class SettingsRestore {
public:
    explicit SettingsRestore(std::unique_ptr<QSettings> store);
    ~SettingsRestore();
    SettingsRestore(const SettingsRestore&) = delete;
    SettingsRestore& operator=(const SettingsRestore&) = delete;

private:
    std::unique_ptr<QSettings> store_;
    QList<std::pair<QString, QVariant>> values_;
};

// The store Qt's file dialog writes to on Windows; null elsewhere, where it
// is already a place nothing can be written to.
std::unique_ptr<QSettings> qt_dialog_settings();
