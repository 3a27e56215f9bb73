/*
 * Grabs parts of a running workspace as images and checks their pixels against palette colours.
 * Table rows carry a finder function, which locates a mark in the workspace built for that row;
 * the grab is then measured for ink near the text colour and ink off the line between text and
 * background. Two further tests work on grabs as well: one splits tab titles into runs of columns
 * to compare sizes, the other looks up exact scrollbar colours before and after a hover. Scripted
 * dialogs are reset before each test and checked after it.
 */
#include "workspace_fixture.h"

#include "gui_events.h"
#include "tile_parts.h"
#include "workspace/card_canvas.h"
#include "workspace/tab_page.h"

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

// Projects the pixel onto the line from bg to fg, holds the foot between the two ends, and returns
// how far the pixel lies from it. With bg (0,0,0), fg (200,0,0) and pixel (100,30,0), t is 0.5 and
// the result 30. bg and fg must differ, as length2 is a divisor.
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

// A null area stands for the whole widget. Converting to RGB32 gives opaque pixels in one format,
// so colours compare by red, green and blue alone.
QImage grab(QWidget* widget, const QRect& area = {})
{
    return widget->grab(area.isNull() ? widget->rect() : area).toImage().convertToFormat(QImage::Format_RGB32);
}

// A mark of one colour on a plain background: a label, or a part of a widget.
struct Mark {
    QWidget* widget = nullptr;
    QRect area = {};  // null: the whole widget
    QString shown = {};

    QString text() const
    {
        const auto* label = qobject_cast<const QLabel*>(widget);
        return label ? label->text() : shown;
    }
};

// Finds a row's mark on the workspace, bringing its tab to the front if need be.
using MarkFinder = Mark (*)(Workspace&);

// The label of a tab's button, its tab brought to the front.
Mark button_mark(Workspace& ws, Tab tab, const char* ending)
{
    ws.notebook()->setCurrentWidget(ws.page(tab));
    return Mark{ws.button(tab, ending)->findChild<QLabel*>()};
}

Mark tab_title_mark(Workspace& ws, int index)
{
    QTabBar* bar = ws.notebook()->tabBar();
    return Mark{bar, bar->tabRect(index), bar->tabText(index)};
}

QLabel* top_bar_mark(QWidget* root)
{
    // Tiles carry the same mark, with the tile as the label's grandparent, so those are passed
    // over. Labels found under root have a parent, and qobject_cast accepts a null grandparent.
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("🎬") && !qobject_cast<VideoCard*>(label->parentWidget()->parentWidget()))
            return label;
    return nullptr;
}

// Columns of `image` that hold ink, split into runs at gaps of 3 or more blank columns.
QList<QRect> ink_runs(const QImage& image, const QColor& bg)
{
    // With ink in columns 0-4 and 7-9, the two blank columns between them leave one run; were the
    // second ink at 8-10, the third blank column would close the first run. The rectangles also
    // hold the vertical extent of the ink.
    QList<QRect> runs;
    QRect current;
    int blank = 0;
    for (int x = 0; x < image.width(); ++x) {
        QRect column;
        for (int y = 0; y < image.height(); ++y)
            if (distance(image.pixelColor(x, y), bg) >= 4)
                column |= QRect(x, y, 1, 1);
        if (column.isNull()) {
            // The counter goes up before the null test, and current is empty once stored, so a
            // longer gap or a blank left margin adds no empty run.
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

Q_DECLARE_METATYPE(MarkFinder)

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
    // Rows hold a function rather than a Mark because the widgets exist only once the test body
    // has built its workspace.
    QTest::addColumn<MarkFinder>("find");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("colour");
    QTest::newRow("top bar mark") << MarkFinder(+[](Workspace& ws) { return Mark{top_bar_mark(ws.root())}; }) << "🎬"
                                  << C::BG0 << C::BLUE;
    QTest::newRow("tile placeholder") << MarkFinder(+[](Workspace& ws) {
        return Mark{tile_parts::thumb_lbl(ws.card(Tab::proc, QStringLiteral("/nonexistent/clip.mp4")))};
    }) << "🎬" << C::BG3 << C::TEXT2;
    QTest::newRow("avatar placeholder") << MarkFinder(+[](Workspace& ws) { return Mark{ws.avatar_lbl()}; }) << "👤"
                                        << C::BG2 << C::TEXT1;
    QTest::newRow("process add button") << MarkFinder(+[](Workspace& ws) {
        return button_mark(ws, Tab::proc, "_add_btn");
    }) << "➕ 添加视频" << C::BLUE << C::TEXT0;
    QTest::newRow("restore add button") << MarkFinder(+[](Workspace& ws) {
        return button_mark(ws, Tab::rest, "_add_btn");
    }) << "➕ 添加视频" << C::GREEN << C::WHITE;
    QTest::newRow("restore start button")
        << MarkFinder(+[](Workspace& ws) { return button_mark(ws, Tab::rest, "_btn"); }) << "↩️ 开始还原"
        << C::GREEN << C::WHITE;
    QTest::newRow("selected tab title") << MarkFinder(+[](Workspace& ws) { return tab_title_mark(ws, 0); })
                                        << "  🎬  视频处理  " << C::BG1 << C::BLUE;
    QTest::newRow("other tab title") << MarkFinder(+[](Workspace& ws) { return tab_title_mark(ws, 1); })
                                     << "  ↩️  视频还原  " << C::BG2 << C::TEXT1;
}

void ScreenColoursTest::marks_are_single_coloured()
{
    QFETCH(MarkFinder, find);
    QFETCH(QString, text);
    QFETCH(QString, background);
    QFETCH(QString, colour);

    Workspace ws(dialogs_);
    ws.root()->show();
    // The tile row needs a card to find, and the file does not exist, so the tile keeps its
    // placeholder.
    ws.add_proc({QStringLiteral("/nonexistent/clip.mp4")});
    const Mark mark = find(ws);
    QVERIFY(mark.widget);
    QCOMPARE(mark.text(), text);
    const QImage image = grab(mark.widget, mark.area);

    const Ink ink = measure(image, qcolor(background.toLatin1().constData()), qcolor(colour.toLatin1().constData()));
    QVERIFY2(ink.near_colour >= 10, qPrintable(QStringLiteral("%1 pixels in the colour").arg(ink.near_colour)));
    // Integer division allows one stray pixel in fifty: 240 ink pixels allow 4, and fewer than 50
    // allow none.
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
        // The corner pixel gives the background, as the selected tab and the other one differ in
        // it.
        const QList<QRect> runs = ink_runs(image, image.pixelColor(0, 0));
        // The mark, then the two characters of the title.
        QVERIFY2(runs.size() >= 2, qPrintable(QString::number(runs.size())));
        QRect words;
        for (qsizetype i = 1; i < runs.size(); ++i)
            words |= runs.at(i);
        // The titles have four characters after the mark, so words 60 px wide give 15 px for each.
        const int per_character = words.width() / 4;
        const QRect mark = runs.first();
        // Nine tenths of either dimension is enough, so a low, wide mark can pass on its width.
        // Multiplying first keeps the integer comparison exact: 18 against 20 gives 180 >= 180.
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
    // The range becomes positive once the tiles are laid out and overflow the view, and the
    // handle's size depends on it.
    QTRY_VERIFY(bar->maximum() > 0);

    // Takes exact colour matches, unlike measure, so blended edge pixels do not widen the box. The
    // result is null when the colour is absent.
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
    // The old position (-1, -1) lies outside the bar, so the move comes from elsewhere. The
    // handle's centre is taken from grab pixels and used as a widget position, which relies on a
    // device pixel ratio of 1.
    QHoverEvent move(QEvent::HoverMove, handle.center(), bar->mapToGlobal(handle.center()), QPointF(-1, -1));
    QCoreApplication::sendEvent(bar, &move);
    // A new grab is taken at each try, which leaves time for a gradual colour change; 2 px of the
    // height may be missing.
    QTRY_VERIFY(pixels_of(grab(bar), C::TEXT2).height() >= handle.height() - 2);
    QVERIFY(pixels_of(grab(bar), C::LINE2).isNull());
}

QTEST_MAIN(ScreenColoursTest)
#include "tst_screen_colours.moc"
