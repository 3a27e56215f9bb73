/*
 * Builds a modal message box from a SummaryBox and turns the button clicked into an index the
 * caller can act on.
 */
#include "ui_kit/summary_box.h"

#include <QMessageBox>
#include <QPushButton>

int show_summary_box(QWidget* parent, const SummaryBox& box)
{
    QMessageBox message(box.warning ? QMessageBox::Warning : QMessageBox::Information, box.title, box.text,
                        QMessageBox::NoButton, parent);
    message.setTextFormat(Qt::PlainText);
    if (!box.details.isEmpty())
        message.setDetailedText(box.details);  // a plain-text view: file names stay text
    QPushButton* ok = message.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QList<QAbstractButton*> actions;
    for (const QString& action : box.actions)
        actions.append(message.addButton(action, QMessageBox::ActionRole));
    message.setDefaultButton(ok);
    message.setEscapeButton(ok);
    message.exec();
    // indexOf gives -1 for a button outside the list, which covers "确定" and Escape; the second of
    // two actions gives 1.
    return static_cast<int>(actions.indexOf(message.clickedButton()));
}
