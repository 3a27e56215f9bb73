#include "ui_kit/file_dialog.h"

#include "ui_kit/settings_restore.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSettings>
#include <QTreeView>

namespace {

// Large enough for the name column and the size, type and date columns beside it.
constexpr int dialog_width = 900;
constexpr int dialog_height = 560;

enum Column { name_column = 0, size_column = 1, type_column = 2, date_column = 3 };

// Qt writes sizes and dates in the system's locale; these are in Chinese.
class ChineseColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        if (index.column() == size_column && !files->isDir(source))
            return chinese.formattedDataSize(files->size(source), 2, QLocale::DataSizeTraditionalFormat);
        if (index.column() == date_column)
            return chinese.toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

void show_all_columns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(name_column, QHeaderView::Stretch);
    for (int column : {size_column, type_column, date_column})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// Runs the dialog; the chosen paths, or nothing when cancelled.
QStringList run(QFileDialog& dialog)
{
#ifndef Q_OS_WIN
    // A desktop's own dialog would speak the desktop's language and keep its own history.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new ChineseColumns(&dialog));
    show_all_columns(dialog);
    dialog.resize(dialog_width, dialog_height);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

}  // namespace

QStringList choose_files(QWidget* parent, const QString& title, const QString& filters)
{
    const SettingsRestore untouched(qt_dialog_settings());  // outlives the dialog, which saves as it goes
    QFileDialog dialog(parent, title, QString(), filters);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return run(dialog);
}

QString choose_folder(QWidget* parent, const QString& title)
{
    const SettingsRestore untouched(qt_dialog_settings());
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QStringList chosen = run(dialog);
    return chosen.isEmpty() ? QString() : chosen.first();
}

void keep_qt_settings_off_disk()
{
#ifndef Q_OS_WIN
    // A path below a device file: no directory, hence no file, can be made there.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/none"));
#endif
}
