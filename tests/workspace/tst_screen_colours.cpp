#include "workspace_fixture.h"

#include "gui_events.h"
#include "tile_parts.h"
#include "workspace/card_canvas.h"

#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"
#include "widgets/video_card.h"

#include <QHoverEvent>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// How a grab's pixels relate to its background and text colour.
struct Ink {
    int pixels = 0;       // differ from the background
    int near_colour = 0;  // within a small distance of the text colour
    int off_blend = 0;    // neither background, text colour nor a blend of the two
    QRect box;            // bounding box of the ink
};

double distance_to_blend(const QColor& pixel, const QColor& bg, const QColor& fg)
{
    const double d[3] = {double(fg.red() - bg.red()), double(fg.green() - bg.green()), double(fg.blue() - bg.blue())};
    const double p[3] = {double(pixel.red() - bg.red()), double(pixel.green() - bg.green()),
                         double(pixel.blue() - bg.blue())};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double t = std::clamp((p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length2, 0.0, 1.0);
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += (p[i] - t * d[i]) * (p[i] - t * d[i]);
    return std::sqrt(sum);
}

double distance(const QColor& a, const QColor& b)
{
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

Ink measure(const QImage& image, const QColor& bg, const QColor& fg)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (distance(pixel, bg) < 4)
                continue;
            ++ink.pixels;
            ink.box |= QRect(x, y, 1, 1);
            if (distance(pixel, fg) < 24)
                ++ink.near_colour;
            // Anti-aliasing blends text colour into background; a colour
            // emoji brings colours of its own.
            if (distance_to_blend(pixel, bg, fg) > 24)
                ++ink.off_blend;
        }
    return ink;
}

QImage grab(QWidget* widget, const QRect& area = {})
{
    return widget->grab(area.isNull() ? widget->rect() : area).toImage().convertToFormat(QImage::Format_RGB32);
}

RoundBtn* button_with_text(QWidget* root, const QString& text)
{
    for (RoundBtn* button : root->findChildren<RoundBtn*>())
        if (button->_lbl->text() == text)
            return button;
    return nullptr;
}

QLabel* top_bar_mark(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("🎬") && !qobject_cast<VideoCard*>(label->parentWidget()->parentWidget()))
            return label;
    return nullptr;
}

// Columns of `image` that hold ink, split into runs at gaps of 3 or more blank columns.
QList<QRect> ink_runs(const QImage& image, const QColor& bg)
{
    QList<QRect> runs;
    QRect current;
    int blank = 0;
    for (int x = 0; x < image.width(); ++x) {
        QRect column;
        for (int y = 0; y < image.height(); ++y)
            if (distance(image.pixelColor(x, y), bg) >= 4)
                column |= QRect(x, y, 1, 1);
        if (column.isNull()) {
            if (++blank >= 3 && !current.isNull()) {
                runs.append(current);
                current = {};
            }
            continue;
        }
        blank = 0;
        current |= column;
    }
    if (!current.isNull())
        runs.append(current);
    return runs;
}

}  // namespace

class ScreenColoursTest : public QObject {
    Q_OBJECT

private slots:
    void marks_are_single_coloured_data();
    void marks_are_single_coloured();
    void tab_marks_match_their_text_size();
    void scrollbar_handle_stands_out_and_lights_up();
    void init() { dialogs_.reset(); }
    void cleanup();

private:
    ScriptedDialogs dialogs_;
};

void ScreenColoursTest::cleanup()
{
    QVERIFY(dialogs_.unexpected.isEmpty());
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void ScreenColoursTest::marks_are_single_coloured_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("colour");
    QTest::newRow("top bar mark") << "top" << C::BG0 << C::BLUE;
    QTest::newRow("tile placeholder") << "tile" << C::BG3 << C::TEXT2;
    QTest::newRow("avatar placeholder") << "avatar" << C::BG2 << C::TEXT1;
    QTest::newRow("process add button") << "proc add" << C::BLUE << C::TEXT0;
    QTest::newRow("restore add button") << "rest add" << C::GREEN << C::WHITE;
    QTest::newRow("restore start button") << "rest start" << C::GREEN << C::WHITE;
    QTest::newRow("selected tab title") << "tab 0" << C::BG1 << C::BLUE;
    QTest::newRow("other tab title") << "tab 1" << C::BG2 << C::TEXT1;
}

void ScreenColoursTest::marks_are_single_coloured()
{
    QFETCH(QString, which);
    QFETCH(QString, background);
    QFETCH(QString, colour);

    Workspace ws(dialogs_);
    ws.root()->show();
    ws.add_proc({QStringLiteral("/nonexistent/clip.mp4")});
    QWidget* root = ws.root();

    QImage image;
    if (which == QLatin1StringView("top")) {
        QLabel* mark = top_bar_mark(root);
        QVERIFY(mark);
        image = grab(mark);
    } else if (which == QLatin1StringView("tile")) {
        const auto cards = root->findChildren<VideoCard*>();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(tile_parts::thumb_lbl(cards.first())->text(), QStringLiteral("🎬"));
        image = grab(tile_parts::thumb_lbl(cards.first()));
    } else if (which == QLatin1StringView("avatar")) {
        QCOMPARE(ws.avatar_lbl()->text(), QStringLiteral("👤"));
        image = grab(ws.avatar_lbl());
    } else if (which.endsWith(QLatin1StringView(" add"))) {
        ws.notebook()->setCurrentIndex(which.startsWith(QLatin1StringView("rest")) ? 1 : 0);
        QWidget* page = ws.notebook()->currentWidget();
        RoundBtn* add = button_with_text(page, QStringLiteral("➕ 添加视频"));
        QVERIFY(add);
        image = grab(add->_lbl);
    } else if (which == QLatin1StringView("rest start")) {
        ws.notebook()->setCurrentIndex(1);
        QCOMPARE(ws.start_btn(Tab::rest)->_lbl->text(), QStringLiteral("↩️ 开始还原"));
        image = grab(ws.start_btn(Tab::rest)->_lbl);
    } else {
        QTabBar* bar = ws.notebook()->tabBar();
        image = grab(bar, bar->tabRect(which.back().digitValue()));
    }

    const Ink ink = measure(image, qcolor(background.toLatin1().constData()), qcolor(colour.toLatin1().constData()));
    QVERIFY2(ink.near_colour >= 10, qPrintable(QStringLiteral("%1 pixels in the colour").arg(ink.near_colour)));
    QVERIFY2(ink.off_blend <= ink.pixels / 50,
             qPrintable(QStringLiteral("%1 of %2 pixels in other colours").arg(ink.off_blend).arg(ink.pixels)));
}

void ScreenColoursTest::tab_marks_match_their_text_size()
{
    Workspace ws(dialogs_);
    ws.root()->show();
    QTabBar* bar = ws.notebook()->tabBar();
    for (int tab = 0; tab < 2; ++tab) {
        const QImage image = grab(bar, bar->tabRect(tab));
        const QList<QRect> runs = ink_runs(image, image.pixelColor(0, 0));
        // The mark, then the two characters of the title.
        QVERIFY2(runs.size() >= 2, qPrintable(QString::number(runs.size())));
        QRect words;
        for (qsizetype i = 1; i < runs.size(); ++i)
            words |= runs.at(i);
        const int per_character = words.width() / 4;
        const QRect mark = runs.first();
        QVERIFY2(mark.height() * 10 >= words.height() * 9 || mark.width() * 10 >= per_character * 9,
                 qPrintable(QStringLiteral("tab %1: mark %2 x %3 beside characters %4 x %5")
                                .arg(tab)
                                .arg(mark.width())
                                .arg(mark.height())
                                .arg(per_character)
                                .arg(words.height())));
    }
}

void ScreenColoursTest::scrollbar_handle_stands_out_and_lights_up()
{
    Workspace ws(dialogs_);
    ws.root()->show();
    QStringList paths;
    for (int i = 0; i < 16; ++i)
        paths << QStringLiteral("/nonexistent/clip%1.mp4").arg(i);
    ws.add_proc(paths);
    QScrollBar* bar = ws.canvas(Tab::proc)->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);

    auto pixels_of = [](const QImage& image, const char* colour) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == qcolor(colour))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QImage resting = grab(bar);
    const QRect handle = pixels_of(resting, C::LINE2);
    // The handle covers the visible share of the grid, on a groove of its own colour.
    QVERIFY2(handle.height() >= bar->height() / 4 && handle.height() < bar->height(),
             qPrintable(QStringLiteral("handle %1 px of %2").arg(handle.height()).arg(bar->height())));
    QVERIFY(!pixels_of(resting, C::BG2).isNull());
    QVERIFY(pixels_of(resting, C::TEXT2).isNull());

    // The pointer comes over the handle, as Qt's event dispatch would report it.
    bar->setAttribute(Qt::WA_UnderMouse);
    QHoverEvent move(QEvent::HoverMove, handle.center(), bar->mapToGlobal(handle.center()), QPointF(-1, -1));
    QCoreApplication::sendEvent(bar, &move);
    QTRY_VERIFY(pixels_of(grab(bar), C::TEXT2).height() >= handle.height() - 2);
    QVERIFY(pixels_of(grab(bar), C::LINE2).isNull());
}

QTEST_MAIN(ScreenColoursTest)
#include "tst_screen_colours.moc"
