/*
 * Drives the whole workspace window through a Workspace made anew in each test and checks what its
 * two tabs show. Files and folders reach a tab through scripted dialogs, drops or the tab's
 * session; the tests then compare the session's list with the tiles, counts, labels and scroll
 * positions on the screen. The dialogs belong to the test object and are reset before each test or
 * data row and checked after it. Tiles are built and destroyed while the event loop runs, so many
 * checks wait with QTRY macros, and a plain check in such a place would look too early.
 */
#include "workspace_fixture.h"

#include "gui_events.h"
#include "signin/signin_session.h"
#include "tile_parts.h"
#include "workspace/tab_page.h"

#include "ui_kit/elided_label.h"
#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"
#include "widgets/video_card.h"
#include "workspace/card_canvas.h"
#include "workspace/tab_session.h"
#include "workspace/tile_grid_layout.h"
#include "workspace/workspace_session.h"

#include <config.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

// Makes FileState known to Qt's meta-type system, through which addColumn() and QFETCH carry the
// states of the late tile rows.
Q_DECLARE_METATYPE(FileState)

namespace {

// Once the root is on show, labels hidden inside it are left out, such as those of the tab in the
// background. Before that, the texts of all labels are returned, hidden ones included.
QStringList label_texts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) || !root->isVisible())
            texts.append(label->text());
    return texts;
}

// Makes names only, no files: a test that needs files on disk has to create them itself. Numbering
// starts at 1, so the path at index 0 is clip1.mp4.
QStringList numbered_paths(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(QStringLiteral("%1/clip%2.mp4").arg(folder).arg(i));
    return paths;
}

QLabel* nickname_label(const Workspace& w) { return test_gui::named<QLabel>(w.root(), QStringLiteral("nickname_lbl")); }

// The tiles of a tab, whatever their paths.
QList<QPointer<VideoCard>> tiles_of(const Workspace& w, Tab tab)
{
    // A QPointer turns null when its tile is destroyed, so a caller can keep this list over a
    // clear or a new sign-in and wait until the old tiles are gone.
    QList<QPointer<VideoCard>> tiles;
    for (VideoCard* card : w.page(tab)->findChildren<VideoCard*>())
        tiles.append(card);
    return tiles;
}

// A wheel turn over `target` that travels up the widget tree like a real one.
void turn_wheel(QWidget* target, int delta)
{
    // The event is aimed at the middle of the target. `delta` is in Qt's wheel units, 120 for one
    // notch; a negative value turns toward the user and scrolls down.
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As QTest does for keys: sendEvent() would mark it synthetic, and Qt
    // passes synthetic wheel events to no parent.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

}  // namespace

class WorkspaceScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Tests here open and close windows one after another. Without this, closing the last open one
    // would ask the application to quit while later tests still need it.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Runs before each test and each data row. The dialogs outlive the Workspace of one test, so
    // calls and queued answers would otherwise carry over into the next.
    void init() { dialogs_.reset(); }
    void cleanup();
    void screen_has_its_bars_tabs_and_controls();
    void tiles_fill_rows_of_four_and_close_gaps();
    void every_column_fits_the_window_data();
    void every_column_fits_the_window();
    void same_path_keeps_one_tile();
    void clearing_empties_one_tab();
    void folder_label_data();
    void folder_label();
    void nickname_data();
    void nickname();
    void outside_text_is_never_markup();
    void wheel_scrolls_only_the_tab_on_show();
    void new_screen_shows_the_surviving_lists();
    void failure_keeps_every_row_data();
    void failure_keeps_every_row();
    void late_tile_shows_the_latest_state_data();
    void late_tile_shows_the_latest_state();
    void says_what_was_skipped_data();
    void says_what_was_skipped();
    void empty_grid_hint_and_drop_border_data();
    void empty_grid_hint_and_drop_border();

private:
    QTemporaryDir dir_;
    // Handed to the Workspace of each test. It answers in place of the real dialogs and records
    // each call, with its kind, title and text, so that a test can check what the user would have
    // been asked.
    ScriptedDialogs dialogs_;
};

void WorkspaceScreenTest::cleanup()
{
    // Runs after each test and data row, so a dialog nobody scripted, or one left open, fails the
    // test that caused it. value(0) gives a default entry when the list is empty, so the message
    // can be built even when the check passes.
    QVERIFY2(dialogs_.unexpected.isEmpty(), qPrintable(dialogs_.unexpected.value(0).text));
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void WorkspaceScreenTest::screen_has_its_bars_tabs_and_controls()
{
    Workspace w(dialogs_);
    w.root()->show();
    QCOMPARE(w.root()->size(), QSize(1060, 760));
    QCOMPARE(w.root()->minimumSize(), QSize(900, 680));
    QVERIFY(w.app->signin().login_closed());

    QCOMPARE(w.notebook()->count(), 2);
    QCOMPARE(w.notebook()->tabText(0), QStringLiteral("  🎬  视频处理  "));
    QCOMPARE(w.notebook()->tabText(1), QStringLiteral("  ↩️  视频还原  "));

    const QStringList texts = label_texts(w.root());
    for (const QString& text : {QStringLiteral("🎬"), config::APP_NAME, QStringLiteral("👤"), QStringLiteral("用户"),
                                QStringLiteral("客服微信：") + config::WECHAT_ID, QStringLiteral("退出登录")})
        QVERIFY2(texts.contains(text), qPrintable(text));

    // Holds what differs between the tabs, so that one loop can put both through the same checks.
    struct Expected {
        RoundBtn* btn;
        QLabel* cnt;
        QLabel* out;
        QString text;
        const char* colour;
    };
    for (const Expected& tab : {Expected{w.start_btn(Tab::proc), w.cnt(Tab::proc), w.out_lbl(Tab::proc),
                                         QStringLiteral("▶ 开始处理"), C::BLUE},
                                Expected{w.start_btn(Tab::rest), w.cnt(Tab::rest), w.out_lbl(Tab::rest),
                                         QStringLiteral("↩️ 开始还原"), C::GREEN}}) {
        QCOMPARE(tab.btn->text(), tab.text);
        QCOMPARE(tab.btn->colour(), qcolor(tab.colour));
        QCOMPARE(tab.btn->size(), QSize(120, 38));
        QVERIFY(!tab.btn->disabled());
        QCOMPARE(tab.cnt->text(), QStringLiteral("0 个文件"));
        QCOMPARE(tab.out->text(), QStringLiteral("（同原目录）"));
        QCOMPARE(tab.out->palette().color(QPalette::WindowText), qcolor(C::CYAN));
    }
    // The tab's other buttons, in order from the left: add, clear, choose.
    const auto buttons = w.start_btn(Tab::proc)->parentWidget()->findChildren<RoundBtn*>();
    // findChildren() returns hidden widgets too, so the stop button is in this list although no
    // batch runs here.
    QStringList button_texts;
    for (const RoundBtn* button : buttons)
        button_texts.append(button->text());
    // The stop button sits beside the start button, shown only while a batch runs.
    QCOMPARE(button_texts, (QStringList{QStringLiteral("➕ 添加视频"), QStringLiteral("清空"), QStringLiteral("选择"),
                                        QStringLiteral("停止"), QStringLiteral("▶ 开始处理")}));
    // Building and showing the screen must ask the user nothing.
    QVERIFY(dialogs_.calls.isEmpty());
}

void WorkspaceScreenTest::tiles_fill_rows_of_four_and_close_gaps()
{
    Workspace w(dialogs_);
    const QStringList paths = numbered_paths(dir_.path(), 9);
    w.add_proc(paths);
    QCOMPARE(w.state(Tab::proc).files, paths);
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("9 个文件"));
    // Tiles go row by row in list order, counted from 0: index 5 belongs at row 1, column 1, and
    // the ninth tile, index 8, starts row 2.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(grid_position(w.card(Tab::proc, paths.at(i))), qMakePair(i / 4, i % 4));

    // The second tile's remove mark: the tile leaves at once and is destroyed afterwards.
    QPointer<VideoCard> second = w.card(Tab::proc, paths.at(1));
    // The press alone removes the tile; no release is sent. The widget still exists right after
    // it, which is why isHidden() can be asked before the wait for its end.
    QTest::mousePress(tile_parts::xbtn(second), Qt::LeftButton);
    QVERIFY(second->isHidden());
    QTRY_VERIFY(second.isNull());

    QStringList left = paths;
    left.removeAt(1);
    QCOMPARE(w.state(Tab::proc).files, left);
    QCOMPARE(w.page(Tab::proc)->card_count(), 8);
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("8 个文件"));
    // The tiles behind the gap each move up one cell: clip9 goes from row 2, column 0 to row 1,
    // column 3, and the eight tiles left fill exactly two rows.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(grid_position(w.card(Tab::proc, left.at(i))), qMakePair(i / 4, i % 4));
    QVERIFY(w.state(Tab::rest).files.isEmpty());
}

void WorkspaceScreenTest::every_column_fits_the_window_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("columns");
    QTest::newRow("first size") << QSize(1060, 760) << 4;
    QTest::newRow("smallest size") << QSize(900, 680) << 3;
    QTest::newRow("wider") << QSize(1400, 800) << 6;
    QTest::newRow("full HD, maximised") << QSize(1920, 1040) << 8;
}

void WorkspaceScreenTest::every_column_fits_the_window()
{
    QFETCH(QSize, window);
    QFETCH(int, columns);

    Workspace w(dialogs_);
    // Nine tiles are just enough for the widest row of the table: with 8 columns, index 8 is the
    // one tile that wraps. A row with more columns needs more paths here, or paths.at(columns)
    // runs past the end.
    const QStringList paths = numbered_paths(dir_.path(), 9);
    w.add_proc(paths);
    w.root()->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root()));
    // Kept from before the resize, so that the loop below can tell a moved tile from one built
    // again for the same path.
    QList<QPointer<VideoCard>> tiles;
    for (const QString& path : paths)
        tiles.append(w.card(Tab::proc, path));
    // From the first size to the row's: the same tiles move, none is rebuilt.
    w.root()->resize(window);

    QWidget* viewport = w.canvas(Tab::proc)->viewport();
    // The new arrangement comes some time after the resize. The first tile of the second row is
    // the one to wait for: it reaches row 1, column 0 when the grid has exactly the expected
    // number of columns.
    QTRY_COMPARE(grid_position(w.card(Tab::proc, paths.at(columns))), qMakePair(1, 0));
    int right_edge = 0;
    for (int i = 0; i < paths.size(); ++i) {
        VideoCard* card = w.card(Tab::proc, paths.at(i));
        QCOMPARE(card, tiles.at(i).data());
        QCOMPARE(grid_position(card), qMakePair(i / columns, i % columns));
        QCOMPARE(card->width(), VideoCard::TILE_W);
        // The whole tile, its remove mark included, lies inside the visible width.
        const QRect mark(tile_parts::xbtn(card)->mapTo(viewport, QPoint(0, 0)), tile_parts::xbtn(card)->size());
        // QRect::right() is the last column inside the rectangle, so being less than the width
        // means that the mark is wholly within the viewport.
        QVERIFY2(mark.right() < viewport->width(), qPrintable(QString::number(i)));
        right_edge = std::max(right_edge, card->mapTo(viewport, QPoint(card->width() - 1, 0)).x());
    }
    QVERIFY(right_edge < viewport->width());
    // ... and the width left over could not hold one more column (gap and padding included).
    if (columns > 3)
        QVERIFY2(
            viewport->width() - 1 - right_edge < 2 * TileGridLayout::PAD + VideoCard::TILE_W + TileGridLayout::PAD,
            qPrintable(
                QStringLiteral("%1 px left of %2").arg(viewport->width() - 1 - right_edge).arg(viewport->width())));
}

void WorkspaceScreenTest::same_path_keeps_one_tile()
{
    Workspace w(dialogs_);
    const QString a = dir_.filePath(QStringLiteral("a.mp4"));
    const QString b = dir_.filePath(QStringLiteral("b.mp4"));
    const QString a_again = dir_.path() + QStringLiteral("/./a.mp4");  // same file, other spelling
    // The first call drops the repeat within its own selection, the second drops b, which is
    // already listed. a_again is kept, because paths are compared as written and "/./" makes it a
    // different string; the list ends with three entries.
    w.add_rest({a, b, a});
    w.add_rest({b, a_again});
    w.add_rest({});  // cancelled
    QCOMPARE(w.state(Tab::rest).files, (QStringList{a, b, a_again}));
    QCOMPARE(w.page(Tab::rest)->card_count(), 3);
    QCOMPARE(w.cnt(Tab::rest)->text(), QStringLiteral("3 个文件"));
    for (const QString& path : w.state(Tab::rest).files) {
        QVERIFY(w.card(Tab::rest, path));
        // Restore-tab tiles get the green bar.
        QCOMPARE(tile_parts::pbar(w.card(Tab::rest, path))->property("orvane_bar_colour").toString(),
                 QLatin1StringView(C::GREEN));
    }

    const auto opens = dialogs_.calls;
    // The cancelled selection opened a dialog too, so there are three calls although only two
    // brought files.
    QCOMPARE(opens.size(), 3);
    for (const auto& call : opens) {
        QCOMPARE(call.kind, ScriptedDialogs::Kind::OpenFiles);
        QCOMPARE(call.title, QStringLiteral("选择视频文件"));
#ifdef Q_OS_WIN
        QCOMPARE(call.text, QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*.*)"));
#else
        // "*.*" would hide a file named without a dot, so "所有文件" is "*" here.
        QCOMPARE(call.text, QStringLiteral("视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm);;所有文件 (*)"));
#endif
    }
}

void WorkspaceScreenTest::clearing_empties_one_tab()
{
    Workspace w(dialogs_);
    w.add_proc(numbered_paths(dir_.path(), 3));
    w.add_rest(numbered_paths(dir_.path(), 2));
    // Taken before the clear, since afterwards the page no longer gives access to these tiles. The
    // list and count are empty at once, while the widgets themselves go later.
    const QList<QPointer<VideoCard>> tiles = tiles_of(w, Tab::proc);
    QCOMPARE(tiles.size(), 3);
    press(w.button(Tab::proc, "_clear_btn"));
    QVERIFY(w.state(Tab::proc).files.isEmpty());
    QVERIFY((w.page(Tab::proc)->card_count() == 0));
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("0 个文件"));
    for (const auto& tile : tiles)
        QTRY_VERIFY(tile.isNull());
    QCOMPARE(w.state(Tab::rest).files.size(), 2);
    QCOMPARE(w.cnt(Tab::rest)->text(), QStringLiteral("2 个文件"));
}

void WorkspaceScreenTest::folder_label_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    const QString p23 = QStringLiteral("/home/user/videos/out23");
    const QString p24 = QStringLiteral("/home/user/videos/output");
    // Up to 23 characters a folder is shown whole; a longer one becomes an ellipsis and its last
    // 20 characters. The 24 of p24 lose the first four, "/hom", which leaves
    // "…e/user/videos/output".
    QTest::newRow("23 characters: whole") << false << p23 << p23;
    QTest::newRow("24 characters: tail") << false << p24 << QStringLiteral("…") + p24.right(20);
    QTest::newRow("restore tab") << true << p24 << QStringLiteral("…") + p24.right(20);
    // Characters, not bytes or UTF-16 units: 23 CJK characters, and 23 with an emoji.
    const QString cjk23 = QStringLiteral("/视频/输出目录视频输出目录视频输出目录视频输");
    QTest::newRow("23 CJK characters: whole") << false << cjk23 << cjk23;
    // 23 characters but 24 UTF-16 units, as the emoji takes two. A limit applied to
    // QString::size() would shorten this folder.
    const QString emoji23 = QStringLiteral("/home/user/videos/🎬outt");
    QTest::newRow("emoji counted once") << false << emoji23 << emoji23;
    const QString emoji24 = QStringLiteral("/home/user/videos/🎬outts");
    QTest::newRow("emoji kept whole in the tail") << false << emoji24 << QStringLiteral("…e/user/videos/🎬outts");
}

void WorkspaceScreenTest::folder_label()
{
    QFETCH(bool, restore);
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    // toUcs4() counts whole characters, so a row whose folder has a different length than its name
    // says fails here, before the screen is involved.
    QCOMPARE(folder.toUcs4().size() == 23, shown == folder);  // the rows mean what they say

    Workspace w(dialogs_);
    const Tab tab = restore ? Tab::rest : Tab::proc;
    w.choose(tab, folder);
    w.choose(tab, QString());  // cancelled: nothing changes
    QLabel* label = restore ? w.out_lbl(Tab::rest) : w.out_lbl(Tab::proc);
    QCOMPARE(label->text(), shown);
    // The session keeps the full folder, however short the label is. The other tab must still have
    // no folder at all, which is nullopt and not an empty string.
    QCOMPARE(restore ? w.state(Tab::rest).out : w.state(Tab::proc).out, std::optional<QString>(folder));
    QCOMPARE(restore ? w.state(Tab::proc).out : w.state(Tab::rest).out, std::nullopt);
    QCOMPARE(dialogs_.calls.first().title,
             restore ? QStringLiteral("选择还原输出目录") : QStringLiteral("选择处理输出目录"));
    QVERIFY(dialogs_.unexpected.isEmpty());
}

void WorkspaceScreenTest::nickname_data()
{
    // A missing key and a null both fall back to 用户, but an empty string is a nickname like any
    // other and is shown empty. A number is shown as its digits.
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no nickname key") << QJsonObject{{QStringLiteral("avatar"), QString()}} << QStringLiteral("用户");
    QTest::newRow("empty nickname") << QJsonObject{{QStringLiteral("nickname"), QString()}} << QString();
    QTest::newRow("markup shown as typed")
        << QJsonObject{{QStringLiteral("nickname"), QStringLiteral("<b>x</b>")}} << QStringLiteral("<b>x</b>");
    QTest::newRow("chinese") << QJsonObject{{QStringLiteral("nickname"), QStringLiteral("测试用户")}}
                             << QStringLiteral("测试用户");
    // The same as the sign-in greeting shows.
    QTest::newRow("null nickname") << QJsonObject{{QStringLiteral("nickname"), QJsonValue::Null}}
                                   << QStringLiteral("用户");
    QTest::newRow("number") << QJsonObject{{QStringLiteral("nickname"), 1234}} << QStringLiteral("1234");
}

void WorkspaceScreenTest::nickname()
{
    QFETCH(QJsonObject, user);
    QFETCH(QString, shown);
    Workspace w(dialogs_, user);
    QLabel* label = nickname_label(w);
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(w.avatar_lbl()->text(), QStringLiteral("👤"));
}

void WorkspaceScreenTest::outside_text_is_never_markup()
{
    // A nickname, file names and a folder that would render as rich text.
    const QString image = QStringLiteral("<img src=\"%1/x.png\">").arg(dir_.path());
    // QLabel by default guesses from the text whether it is markup, so a name like this would be
    // rendered as an image. Each label has to be set to plain text explicitly.
    Workspace w(dialogs_, QJsonObject{{QStringLiteral("nickname"), image}});
    w.add_proc({dir_.path() + QStringLiteral("/<b>bold</b>.mp4")});
    w.add_rest({dir_.path() + QStringLiteral("/<i>x</i>.mp4")});
    w.choose(Tab::proc, QStringLiteral("/<u>u</u>"));
    QCOMPARE(w.out_lbl(Tab::proc)->text(), QStringLiteral("/<u>u</u>"));
    const auto labels = w.root()->findChildren<QLabel*>();
    // Makes sure the loop really has labels to look at; with an empty list it would pass without
    // checking anything.
    QVERIFY(labels.size() > 10);
    for (const QLabel* label : labels)
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
}

void WorkspaceScreenTest::wheel_scrolls_only_the_tab_on_show()
{
    Workspace w(dialogs_);
    w.add_proc(numbered_paths(dir_.path(), 24));
    w.add_rest(numbered_paths(dir_.path(), 24));
    w.root()->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root()));
    QScrollBar* proc_bar = w.canvas(Tab::proc)->verticalScrollBar();
    QScrollBar* rest_bar = w.canvas(Tab::rest)->verticalScrollBar();
    // Waits until the grid is laid out and long enough. The test goes no further than 3 units
    // down, each a tenth of the viewport's height, so with more than 5 available no step is cut
    // short by the end of the range.
    QTRY_VERIFY(proc_bar->maximum() > 5 * w.canvas(Tab::proc)->viewport()->height() / 10);
    const int unit = w.canvas(Tab::proc)->viewport()->height() / 10;
    QVERIFY(unit > 0);

    // The turn starts on a label inside the tile and has to travel up through its parents to be
    // handled. From here the process tab's bar goes from 0 to 1, stays there, then goes to 3 and
    // back to 2 units.
    VideoCard* proc_tile = w.card(Tab::proc, w.state(Tab::proc).files.at(5));
    turn_wheel(tile_parts::plbl(proc_tile), -120);  // one notch toward the user: one unit down
    QCOMPARE(proc_bar->value(), unit);
    // The half notch is not kept for later either: the next turn, of two notches, moves exactly
    // two units.
    turn_wheel(proc_tile, 60);  // less than a notch: nothing
    QCOMPARE(proc_bar->value(), unit);
    turn_wheel(w.start_btn(Tab::proc), -240);  // over the control row
    QCOMPARE(proc_bar->value(), 3 * unit);
    turn_wheel(proc_bar, 120);  // over the scrollbar
    QCOMPARE(proc_bar->value(), 2 * unit);
    QCOMPARE(rest_bar->value(), 0);

    w.notebook()->setCurrentIndex(1);
    VideoCard* rest_tile = w.card(Tab::rest, w.state(Tab::rest).files.at(0));
    QTRY_VERIFY(rest_tile->isVisible());
    turn_wheel(rest_tile, -360);
    // Measured again for this tab, after it has come on show. Its bar goes to 3, 2 and then 1
    // unit, while the other tab's stays at 2.
    const int rest_unit = w.canvas(Tab::rest)->viewport()->height() / 10;
    QCOMPARE(rest_bar->value(), 3 * rest_unit);
    QCOMPARE(proc_bar->value(), 2 * unit);

    // Over the tab headers the wheel scrolls the grid on show and never switches tabs;
    // over the bars and the footer likewise.
    turn_wheel(w.notebook()->tabBar(), 120);
    QCOMPARE(w.notebook()->currentIndex(), 1);
    QCOMPARE(rest_bar->value(), 2 * rest_unit);
    turn_wheel(w.avatar_lbl(), 120);
    QCOMPARE(rest_bar->value(), rest_unit);
    QCOMPARE(proc_bar->value(), 2 * unit);
}

void WorkspaceScreenTest::new_screen_shows_the_surviving_lists()
{
    Workspace w(dialogs_);
    const QStringList paths = numbered_paths(dir_.path(), 5);
    w.add_proc(paths);
    w.add_rest(paths.first(1));
    w.choose(Tab::rest, QStringLiteral("/a/folder/of/more/than/23/characters"));
    // These tiles belong to the first screen. The wait below needs them to be destroyed, so a
    // screen that is merely hidden and kept would fail the test.
    QList<QPointer<VideoCard>> old_tiles = tiles_of(w, Tab::proc);
    old_tiles.append(w.card(Tab::rest, paths.first()));

    w.sign_in_again();  // as after signing out and in again
    for (const auto& tile : old_tiles)
        QTRY_VERIFY(tile.isNull());
    // The new screen builds its tiles in slices as the event loop runs, so w.card() may not find
    // one of them until none is waiting.
    QTRY_COMPARE(w.page(Tab::proc)->tiles_waiting(), 0);
    QCOMPARE(w.state(Tab::proc).files, paths);
    QCOMPARE(w.cnt(Tab::proc)->text(), QStringLiteral("5 个文件"));
    QCOMPARE(w.cnt(Tab::rest)->text(), QStringLiteral("1 个文件"));
    QCOMPARE(w.out_lbl(Tab::rest)->text(), QStringLiteral("…e/than/23/characters"));
    QCOMPARE(w.out_lbl(Tab::proc)->text(), QStringLiteral("（同原目录）"));
    for (int i = 0; i < paths.size(); ++i) {
        VideoCard* tile = w.card(Tab::proc, paths.at(i));
        QVERIFY(tile);
        // A tile under the right path is not enough: it has to sit in the new screen's grid, at
        // the place its list index gives.
        QCOMPARE(tile->parentWidget(), w.grid(Tab::proc));
        QCOMPARE(grid_position(tile), qMakePair(i / 4, i % 4));
    }
    QCOMPARE(tile_parts::pbar(w.card(Tab::rest, paths.first()))->property("orvane_bar_colour").toString(),
             QLatin1StringView(C::GREEN));
}

void WorkspaceScreenTest::failure_keeps_every_row_data()
{
    QTest::addColumn<QList<int>>("failed");  // places in the list of nine
    QTest::addColumn<QString>("reason");
    QTest::newRow("no failure") << QList<int>{} << QString();
    QTest::newRow("one failure") << QList<int>{5} << QStringLiteral("找不到文件");
    // With four columns, places 0, 4 and 8 are the first tile of each of the three rows, so no row
    // is without a failure. The reason is repeated twelve times to be far too long for a tile.
    QTest::newRow("a long reason on several tiles")
        << QList<int>{0, 4, 8} << QStringLiteral("无法读取视频流：文件已损坏或格式不受支持，").repeated(12);
}

void WorkspaceScreenTest::failure_keeps_every_row()
{
    QFETCH(QList<int>, failed);
    QFETCH(QString, reason);

    Workspace w(dialogs_);
    const QStringList paths = numbered_paths(dir_.path(), 9);
    w.add_proc(paths);
    w.root()->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root()));
    // The geometry recorded next is what later checks compare with, so the grid must have settled
    // first. The ninth tile at row 2, column 0 means that four columns are in place.
    QTRY_COMPARE(grid_position(w.card(Tab::proc, paths.at(8))), qMakePair(2, 0));
    QList<QRect> before;
    for (const QString& path : paths)
        before.append(w.card(Tab::proc, path)->geometry());
    const int grid_height = w.grid(Tab::proc)->height();

    TabSession& session = w.app->workspace().session(Tab::proc);
    // States are set through the session, as a batch would report them, and no tile is touched
    // directly. Files that have not failed are marked done, so each tile changes.
    for (int i = 0; i < paths.size(); ++i)
        session.set_file_state(paths.at(i), failed.contains(i) ? FileState::failed(reason) : FileState::done());
    // A changed label asks for a new layout by a posted event. Without handling it here, the sizes
    // would be compared before any shift could show.
    QCoreApplication::sendPostedEvents();  // the layout requests
    for (int i = 0; i < paths.size(); ++i) {
        VideoCard* card = w.card(Tab::proc, paths.at(i));
        QCOMPARE(card->geometry(), before.at(i));
        QCOMPARE(tile_parts::rlbl(card)->isVisible(), failed.contains(i));
        if (failed.contains(i)) {
            // The reason's first words on the status line, the whole of it on the tile.
            const QString shown = tile_parts::rlbl(card)->text();
            // A short reason stands in full. A cut one ends in an ellipsis, and what precedes it
            // must be the beginning of the reason: chopped(1) takes the ellipsis off, so "找不…" is
            // compared as "找不".
            QVERIFY(shown == reason || (shown.endsWith(u'…') && reason.startsWith(shown.chopped(1))));
            // The reason shares the line of the status text. A line of its own would make the tile
            // taller and push the rows below down.
            QCOMPARE(tile_parts::rlbl(card)->y(), tile_parts::plbl(card)->y());
            QVERIFY(tile_parts::rlbl(card)->geometry().right() < card->contentsRect().right());
            // The reason is escaped and turned into rich text, since a tool tip wraps rich text
            // but would show a long plain one as a single line.
            QCOMPARE(card->toolTip(), Qt::convertFromPlainText(reason, Qt::WhiteSpaceNormal));
        }
    }
    QCOMPARE(w.grid(Tab::proc)->height(), grid_height);
}

void WorkspaceScreenTest::late_tile_shows_the_latest_state_data()
{
    QTest::addColumn<FileState>("last");  // after the file's earlier news
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("reason");  // beside the status; empty: none
    const QString reason = QStringLiteral("合成视频失败: 磁盘空间不足");
    // Before each of these states the file is reported at 30 percent. Failed and stopped must
    // bring the bar back to 0, so a tile that kept the earlier value would be noticed.
    QTest::newRow("failed, with its reason")
        << FileState::failed(reason) << QStringLiteral("✗ 失败") << QString::fromLatin1(C::RED) << 0 << reason;
    QTest::newRow("done") << FileState::done() << QStringLiteral("✓ 完成") << QString::fromLatin1(C::GREEN) << 100
                          << QString();
    QTest::newRow("a later step") << FileState::running(60, QStringLiteral("正在合成视频..."))
                                  << QStringLiteral("正在合成视频...") << QString::fromLatin1(C::TEXT2) << 60
                                  << QString();
    QTest::newRow("stopped: waiting again")
        << FileState::stopped() << QStringLiteral("等待中") << QString::fromLatin1(C::TEXT2) << 0 << QString();
}

void WorkspaceScreenTest::late_tile_shows_the_latest_state()
{
    QFETCH(FileState, last);
    QFETCH(QString, status);
    QFETCH(QString, colour);
    QFETCH(int, bar);
    QFETCH(QString, reason);

    Workspace w(dialogs_);
    TabSession& session = w.app->workspace().session(Tab::proc);
    const QStringList paths = numbered_paths(dir_.path(), 6);
    const QString late = paths.last();
    dialogs_.files.enqueue(paths);
    // Called on the session directly, and nothing runs the event loop until the wait further down.
    // That keeps the files listed but without tiles while their states arrive.
    session.add_files();
    // Tiles are built a slice at a time once control is back in the event
    // loop: the file's news comes before its tile.
    QVERIFY(!w.card(Tab::proc, late));
    QVERIFY(session.set_file_state(late, FileState::running(30, QStringLiteral("正在处理音频..."))));
    // Replaces the state before it. The tile must later show this one alone, with nothing left of
    // the 30 percent or its text.
    QVERIFY(session.set_file_state(late, last));
    QVERIFY(!w.card(Tab::proc, late));

    QTRY_COMPARE(w.page(Tab::proc)->tiles_waiting(), 0);
    VideoCard* tile = w.card(Tab::proc, late);
    QVERIFY(tile);
    QCOMPARE(tile_parts::plbl(tile)->text(), status);
    QCOMPARE(tile_parts::plbl(tile)->palette().color(QPalette::WindowText), QColor(colour));
    QCOMPARE(tile_parts::pbar(tile)->value(), bar);
    // The window is not shown in this test, so isVisible() would be false for each label.
    // isHidden() tells whether the label itself was hidden.
    QCOMPARE(tile_parts::rlbl(tile)->isHidden(), reason.isEmpty());
    QCOMPARE(tile->toolTip(), reason.isEmpty() ? QString() : Qt::convertFromPlainText(reason, Qt::WhiteSpaceNormal));
    // The files without news wait.
    QCOMPARE(tile_parts::plbl(w.card(Tab::proc, paths.first()))->text(), QStringLiteral("等待中"));
}

void WorkspaceScreenTest::says_what_was_skipped_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("dropped");       // false: chosen in the add dialog
    QTest::addColumn<QStringList>("items");  // in the folder made for the row
    QTest::addColumn<QStringList>("added");  // after "listed.mp4", added first
    QTest::addColumn<QString>("note");

    const QStringList mixed{QStringLiteral("listed.mp4"), QStringLiteral("sound.wav"), QStringLiteral("day"),
                            QStringLiteral("y_已处理.mp4")};
    // On the process tab listed.mp4 is a repeat, sound.wav is no video, and the folder "day" holds
    // two outputs, 1 + 1 + 2 = 4. y_已处理.mp4 is an output as well, but was dropped by itself and so
    // is taken.
    QTest::newRow("process tab: a listed file, a sound, a folder with outputs, an output by itself")
        << false << true << mixed << QStringList{QStringLiteral("day/x.mp4"), QStringLiteral("y_已处理.mp4")}
        << QStringLiteral("已跳过 4 个：1 个重复，1 个不是视频，2 个本系统的输出");
    QTest::newRow("restore tab: the same drop takes the outputs")
        << true << true << mixed
        << QStringList{QStringLiteral("day/x.mp4"), QStringLiteral("day/x_已处理.mp4"),
                       QStringLiteral("day/x_已处理_2.mp4"), QStringLiteral("y_已处理.mp4")}
        << QStringLiteral("已跳过 2 个：1 个重复，1 个不是视频");
    QTest::newRow("one file of another type") << false << true << QStringList{QStringLiteral("sound.wav")}
                                              << QStringList{} << QStringLiteral("已跳过 1 个：1 个不是视频");
    // Outputs picked in the dialog are taken on the process tab just like ones dropped by
    // themselves; only the file that is already listed is left out.
    QTest::newRow("dialog: the same file again")
        << false << false << QStringList{QStringLiteral("listed.mp4"), QStringLiteral("y_已处理.mp4")}
        << QStringList{QStringLiteral("y_已处理.mp4")} << QStringLiteral("已跳过 1 个：1 个重复");
    QTest::newRow("nothing left out") << false << true << QStringList{QStringLiteral("day/x.mp4")}
                                      << QStringList{QStringLiteral("day/x.mp4")} << QString();
}

void WorkspaceScreenTest::says_what_was_skipped()
{
    QFETCH(bool, restore);
    QFETCH(bool, dropped);
    QFETCH(QStringList, items);
    QFETCH(QStringList, added);
    QFETCH(QString, note);

    // A folder of the row's own, with real files, because a drop looks at what is on disk. It is
    // removed with its contents when the row ends.
    QTemporaryDir folder;
    const QDir root(folder.path());
    QVERIFY(root.mkpath(QStringLiteral("day")));
    for (const char* name :
         {"listed.mp4", "sound.wav", "y_已处理.mp4", "day/x.mp4", "day/x_已处理.mp4", "day/x_已处理_2.mp4"}) {
        QFile file(root.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const Tab tab = restore ? Tab::rest : Tab::proc;
    Workspace w(dialogs_);
    w.root()->show();
    // Puts one file in the list beforehand, so that the repeat in the rows is one against the list
    // and not within the same drop.
    w.add(tab, {root.filePath(QStringLiteral("listed.mp4"))});
    auto* label = test_gui::named<ElidedLabel>(w.root(), tab_look(tab).name + QStringLiteral("_note"));
    QVERIFY(label);
    QCOMPARE(label->whole_text(), QString());  // the first add left nothing out

    // Remembered because the first add has already used a dialog; a drop must leave the number
    // unchanged.
    const auto calls = dialogs_.calls.size();
    QList<QUrl> urls;
    QStringList paths;
    for (const QString& item : items) {
        urls.append(QUrl::fromLocalFile(root.filePath(item)));
        paths.append(root.filePath(item));
    }
    if (dropped) {
        w.drop(tab, urls);
        QCOMPARE(dialogs_.calls.size(), calls);  // a drop asks nothing
    } else {
        w.add(tab, paths);
    }
    QStringList expected{root.filePath(QStringLiteral("listed.mp4"))};
    for (const QString& item : added)
        expected.append(root.filePath(item));
    QCOMPARE(w.state(tab).files, expected);
    QCOMPARE(label->whole_text(), note);
    QVERIFY(label->isVisibleTo(w.page(tab)));
    // Without a note there is nothing to wait for: the check below would pass at once and prove
    // nothing.
    if (note.isEmpty())
        return;
    // text() is what is on show, possibly shortened, and whole_text() the full note. The time
    // given below is a limit for the wait, not the expected duration, and the wait ends as soon as
    // the note is gone.
    QVERIFY(!label->text().isEmpty());
    // Shown for a few seconds, then gone.
    QTRY_VERIFY_WITH_TIMEOUT(label->whole_text().isEmpty(), 15000);
}

void WorkspaceScreenTest::empty_grid_hint_and_drop_border_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("colour");
    QTest::newRow("process tab") << false << QString::fromLatin1(C::BLUE);
    QTest::newRow("restore tab") << true << QString::fromLatin1(C::GREEN);
}

void WorkspaceScreenTest::empty_grid_hint_and_drop_border()
{
    QFETCH(bool, restore);
    QFETCH(QString, colour);
    const Tab tab = restore ? Tab::rest : Tab::proc;

    Workspace w(dialogs_);
    // The restore tab starts in the background, where its hint would not be visible, so the tab
    // under test is brought to the front before the window is shown.
    w.notebook()->setCurrentIndex(restore ? 1 : 0);
    w.root()->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.root()));
    CardCanvas* canvas = w.canvas(tab);
    QLabel* hint = canvas->hint();
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("拖放视频或文件夹到这里，或点击 + 添加视频"));
    QCOMPARE(hint->palette().color(QPalette::WindowText), qcolor(C::TEXT2));
    QCOMPARE(hint->alignment(), Qt::AlignCenter);
    QCOMPARE(hint->geometry(), canvas->viewport()->geometry());  // centred over the visible grid

    // The grid's border is the grid's own colour until files are dragged over it.
    const auto corner = [canvas] { return canvas->grab().toImage().pixelColor(1, 1); };
    // Each call of corner() draws the canvas anew and reads a pixel close to its top left corner,
    // so it gives the border as it is at that moment.
    QCOMPARE(corner(), qcolor(C::BG1));
    QMimeData data;
    // The file does not exist; the page has to accept the drag by its URL. `data` must outlive the
    // event, which keeps only a pointer to it.
    data.setUrls({QUrl::fromLocalFile(dir_.filePath(QStringLiteral("a.mp4")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // event() is protected in QWidget but public in QObject, so the cast allows the call, and
    // being virtual it still reaches the page's own handling. The event goes straight to the page,
    // with no real drag.
    static_cast<QObject*>(w.page(tab))->event(&enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(corner(), QColor(colour));
    QDragLeaveEvent leave;
    static_cast<QObject*>(w.page(tab))->event(&leave);
    QCOMPARE(corner(), qcolor(C::BG1));

    // The hint follows the list in both directions: it goes when files arrive and has to come back
    // after a clear, not just be there on a new screen.
    w.add(tab, numbered_paths(dir_.path(), 2));
    QVERIFY(hint->isHidden());
    press(w.button(tab, "_clear_btn"));
    QVERIFY(hint->isVisible());
}

QTEST_MAIN(WorkspaceScreenTest)
#include "tst_workspace_screen.moc"
