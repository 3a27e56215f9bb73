/*
 * Makes Chinese the default locale and installs two translators: Qt's own qtbase file and a small
 * table for words that file lacks. Qt asks them in turn until one answers, so a text reaches the
 * table only when qt_ has nothing for it. The application object must exist before a QtChinese is
 * made, as Qt installs no translator without it.
 */
#include "ui_kit/qt_chinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <cstring>

namespace {

const QLocale chinese(QLocale::Chinese, QLocale::China);

// Both context and source must match exactly for an entry to be used; chinese is UTF-8 and is
// decoded in translate.
struct Word {
    const char* context;
    const char* source;
    const char* chinese;
};

// What the file dialog shows that Qt's translation leaves in English.
constexpr Word gap_words[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "File Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
    {"QAbstractFileIconProvider", "Alias", "别名"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
    {"QFileDialog", "Recent places", "最近位置"},
    {"QFileDialog", "All Files (*.*)", "所有文件 (*.*)"},
    {"QFileSystemModel", "Error", "错误"},
};

}  // namespace

QtChinese::QtChinese()
{
    QLocale::setDefault(chinese);
    loaded_ = qt_.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The last installed translator is asked first: Qt's own words win over the gaps.
    QCoreApplication::installTranslator(&gaps_);
    if (loaded_)
        QCoreApplication::installTranslator(&qt_);
}

QtChinese::~QtChinese()
{
    // Needs no check of loaded_: removing a translator that was never installed does nothing.
    QCoreApplication::removeTranslator(&qt_);
    QCoreApplication::removeTranslator(&gaps_);
}

QString QtChinese::Gaps::translate(const char* context, const char* source_text, const char*, int) const
{
    if (!context || !source_text)
        return {};
    for (const Word& word : gap_words)
        if (std::strcmp(word.context, context) == 0 && std::strcmp(word.source, source_text) == 0)
            return QString::fromUtf8(word.chinese);
    // A null string means "no answer here", so Qt goes on and finally shows the source text.
    return {};
}
