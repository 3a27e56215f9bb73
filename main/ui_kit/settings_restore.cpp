#include "ui_kit/settings_restore.h"

SettingsRestore::SettingsRestore(std::unique_ptr<QSettings> store) : store_(std::move(store))
{
    if (!store_)
        return;
    for (const QString& key : store_->allKeys())
        values_.append({key, store_->value(key)});
}

SettingsRestore::~SettingsRestore()
{
    if (!store_)
        return;
    // What others wrote meanwhile (the dialog, through a store of its own) is
    // read first, so that clearing removes it.
    store_->sync();
    store_->clear();
    for (const auto& [key, value] : values_)
        store_->setValue(key, value);
    store_->sync();
}

std::unique_ptr<QSettings> qt_dialog_settings()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("QtProject"));
#else
    return nullptr;  // already a place where nothing can be written
#endif
}
