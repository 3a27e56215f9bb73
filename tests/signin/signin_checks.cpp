/*
 * Finds the sign-in screen's widgets by object name and turns their state into simple checks for
 * the tests. The lookups search the window afresh each time, so they keep working after the
 * application replaces a screen. On top of them stand the layout check, with a waiting form of it,
 * and the checks of status text and QR image; the rest makes input for tests or reads a QR image
 * back through an external program.
 */
#include "signin_checks.h"

#include "app/app.h"
#include "gui_events.h"
#include "ui_kit/round_btn.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

QColor text_colour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

QWidget* qr_frame(const App& app) { return test_gui::named(app.window(), QStringLiteral("login_qr_frame")); }

QLabel* qr_label(const App& app) { return test_gui::named<QLabel>(app.window(), QStringLiteral("login_qr_lbl")); }

QLabel* status_label(const App& app) { return test_gui::named<QLabel>(app.window(), QStringLiteral("login_status")); }

RoundBtn* refresh_button(const App& app)
{
    return test_gui::named<RoundBtn>(app.window(), QStringLiteral("login_refresh_btn"));
}

QLabel* find_label(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// Needs the sign-in screen to be present, as the frame and label are used without a null test. The
// first problem found is returned as text for the failure message.
QString layout_problem(const App& app)
{
    if (qr_frame(app)->size() != qr_label(app)->size() + QSize(2, 2))
        return QStringLiteral("the QR box has not settled around its label");
    QWidget* content = qr_frame(app)->parentWidget();
    // A content area of 520 x 640 leaves 448 x 580, starting at (36, 30).
    const QRect inside = content->rect().adjusted(36, 30, -36, -30);
    // Direct children only, because geometry() is relative to the parent and a deeper widget's
    // would not compare with this rectangle.
    for (QWidget* widget : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!inside.contains(widget->geometry()))
            return QStringLiteral("%1 at (%2,%3 %4x%5) leaves the padding")
                .arg(QString::fromLatin1(widget->metaObject()->className()))
                .arg(widget->x())
                .arg(widget->y())
                .arg(widget->width())
                .arg(widget->height());
        auto* label = qobject_cast<QLabel*>(widget);
        // Labels that wrap are left out, since the height they need depends on their width.
        if (label && !label->wordWrap() && label->height() < label->sizeHint().height())
            return label->text() + QStringLiteral(" is squeezed");
    }
    return {};
}

bool fits(const App& app)
{
    // qWaitFor() runs the event loop between tries, which lets pending layout work happen.
    return QTest::qWaitFor([&app] { return layout_problem(app).isEmpty(); }, WAIT_MS);
}

void press(QWidget* widget) { QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

// False and not a crash when the label is gone, so this and status_is() can be polled across a
// change of screen.
bool shows_qr_image(const App& app) { return qr_label(app) && !qr_label(app)->pixmap().isNull(); }

bool status_is(const App& app, const QString& text) { return status_label(app) && status_label(app)->text() == text; }

// Text that is not a JSON object gives an empty object.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

quint16 refused_port()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Read while still listening; the server closes on return and frees the port.
    return server.serverPort();
}

QString decode_qr(const QImage& image, const QString& folder)
{
    // The code is drawn light on dark; zbar wants dark on light and a margin.
    QImage inverted = image.convertToFormat(QImage::Format_RGB32);
    inverted.invertPixels();
    // A margin of 20 px on each side: an image of 200 x 200 becomes 240 x 240. It is filled with
    // the colour of the corner pixel so that it continues the background.
    QImage padded(inverted.width() + 40, inverted.height() + 40, QImage::Format_RGB32);
    padded.fill(inverted.pixel(0, 0));
    // The painter is a temporary and ends with this statement, so the drawing is complete before
    // the image is saved.
    QPainter(&padded).drawImage(20, 20, inverted);
    const QString path = folder + QStringLiteral("/qr.png");
    if (!padded.save(path))
        return {};
    QProcess zbar;
    zbar.setStandardInputFile(QProcess::nullDevice());
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // The result is not tested: if zbarimg cannot start, its output is empty and so is the
    // returned text.
    zbar.waitForFinished(WAIT_MS);
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    if (text.endsWith(u'\n'))
        text.chop(1);  // zbarimg ends what it read with a newline
    return text;
}
