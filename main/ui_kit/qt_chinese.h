#pragma once

#include <QTranslator>

// Qt's own dialogs in Chinese: Qt's translation of its widgets, the few words it
// leaves in English filled in, and Chinese as the default locale (file type names).
// Installed for as long as the object lives.
class QtChinese {
public:
    QtChinese();
    ~QtChinese();
    QtChinese(const QtChinese&) = delete;
    QtChinese& operator=(const QtChinese&) = delete;

    // False when Qt's translation file was not found (words then stay English).
    bool qt_translation_loaded() const { return loaded_; }

private:
    // Words Qt's translation lacks, by context and source text.
    class Gaps final : public QTranslator {
    public:
        QString translate(const char* context, const char* source_text, const char* disambiguation,
                          int n) const override;
        bool isEmpty() const override { return false; }
    };

    QTranslator qt_;
    Gaps gaps_;
    bool loaded_ = false;
};
