/*
 * Shows the program's modal message boxes, file pickers and batch summary, and opens folders in
 * the file manager. The message calls share one function that builds a box, enters it in the
 * inherited OpenDialogs account and blocks until it is closed. The pickers and the summary enter
 * themselves in the same account and leave the dialog to helpers.
 */
#include "ui_kit/dialogs.h"

#include "ui_kit/file_dialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// Modal box with plain text (a file name must never be read as markup) and
// Chinese buttons. A question about a running batch closes unanswered (as
// "否") when the batch ends.
bool show_box(OpenDialogs& open, QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
              bool question, Premise premise = Premise::lasting)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    std::function<void()> close_as_moot;
    if (premise == Premise::running_batch)
        close_as_moot = [&box] { box.done(QDialog::Rejected); };
    // Declared after the box and the callback, so it is destroyed before them: the callback refers
    // to the box by reference. For a lasting premise the callback is empty.
    const OpenDialogs::Held held = open.hold(close_as_moot);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);  // a path in a box can be copied
    if (question) {
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        // Esc counts as "否" through the escape button. done() from the callback clicks no button,
        // so that also gives false.
        return box.clickedButton() == yes;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return true;
}

}  // namespace

// QSettings::setPath does not affect settings objects that already exist, so this runs before the
// first dialog opens.
QtDialogs::QtDialogs() { keep_qt_settings_off_disk(); }

void QtDialogs::info(QWidget* parent, const QString& title, const QString& text)
{
    show_box(open_, parent, QMessageBox::Information, title, text, false);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    show_box(open_, parent, QMessageBox::Warning, title, text, false);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text)
{
    show_box(open_, parent, QMessageBox::Critical, title, text, false);
}

bool QtDialogs::ask(QWidget* parent, const QString& title, const QString& text, Premise premise)
{
    return show_box(open_, parent, QMessageBox::Question, title, text, true, premise);
}

QStringList QtDialogs::open_files(QWidget* parent, const QString& title, const QString& filters)
{
    const OpenDialogs::Held held = open_.hold();
    return choose_files(parent, title, filters);
}

QString QtDialogs::pick_folder(QWidget* parent, const QString& title)
{
    const OpenDialogs::Held held = open_.hold();
    return choose_folder(parent, title);
}

int QtDialogs::summary(QWidget* parent, const SummaryBox& box)
{
    const OpenDialogs::Held held = open_.hold();
    return show_summary_box(parent, box);
}

// fromLocalFile keeps a folder named "a#b" whole; parsed as URL text, "#b" would become a
// fragment.
bool QtDialogs::open_folder(const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }
