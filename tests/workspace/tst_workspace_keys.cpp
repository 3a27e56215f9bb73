/*
 * Drives the workspace with simulated keys and checks where the focus goes, which dialogs open and
 * which files remain listed. A test builds its own workspace, activates the window, settles where
 * the focus is, then sends keys; a helper turns the focused widget into a name that tables can
 * compare. Dialog results are queued in the shared scripted dialogs before the key that opens a
 * dialog, and those dialogs are reset before each test. Afterwards, an unexpected dialog or one
 * left open fails the test.
 */
#include "workspace_fixture.h"

#include "gui_events.h"
#include "tile_parts.h"
#include "ui_kit/round_btn.h"
#include "widgets/video_card.h"
#include "workspace/tab_page.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(Tab)

namespace {

// What has the focus, as the test names it: a widget's object name, "tabs"
// for the notebook's tab bar, "tile {name}" for a tile.
QString focused()
{
    QWidget* widget = QApplication::focusWidget();
    if (!widget)
        return QStringLiteral("(none)");
    if (qobject_cast<QTabBar*>(widget))
        return QStringLiteral("tabs");
    if (auto* tile = qobject_cast<VideoCard*>(widget))
        return QStringLiteral("tile ") + tile->accessibleName();
    return widget->objectName();
}

// The focus after each of `steps` presses of `key` to whatever has the focus.
QStringList walk(int steps, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QStringList seen;
    for (int i = 0; i < steps; ++i) {
        // The focus widget is looked up again for each press, since the press before may have
        // moved it. One must exist when walk is called.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        seen.append(focused());
    }
    return seen;
}

}  // namespace

class WorkspaceKeysTest : public QObject {
    Q_OBJECT

private slots:
    // Tests destroy one workspace window after another, and none of these may end the application.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { dialogs_.reset(); }
    void cleanup();
    void tab_walks_the_controls_in_reading_order_data();
    void tab_walks_the_controls_in_reading_order();
    void keys_press_the_focused_button_data();
    void keys_press_the_focused_button();
    void ctrl_o_adds_to_the_tab_on_show_data();
    void ctrl_o_adds_to_the_tab_on_show();
    void tiles_by_keyboard_data();
    void tiles_by_keyboard();
    void locked_tiles_stay_on_delete();
    void opens_with_the_focus_on_add();

private:
    // Numbers run from 1 and do not depend on count, so paths(1).first() names the same clip as
    // the first of paths(7). Only names are made here; no files are written.
    QStringList paths(int count) const
    {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list.append(QStringLiteral("%1/clip%2.mp4").arg(dir_.path()).arg(i));
        return list;
    }

    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
};

void WorkspaceKeysTest::cleanup()
{
    QVERIFY2(dialogs_.unexpected.isEmpty(), qPrintable(dialogs_.unexpected.value(0).text));
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void WorkspaceKeysTest::tab_walks_the_controls_in_reading_order_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<int>("files");
    QTest::newRow("process tab, empty") << Tab::proc << 0;
    QTest::newRow("process tab, tiles: one stop") << Tab::proc << 3;
    QTest::newRow("restore tab, tiles: one stop") << Tab::rest << 2;
}

void WorkspaceKeysTest::tab_walks_the_controls_in_reading_order()
{
    QFETCH(Tab, tab);
    QFETCH(int, files);
    Workspace w(dialogs_);
    if (files > 0)
        w.add(tab, paths(files));
    QVERIFY(test_gui::activate(w.root()));
    w.notebook()->setCurrentWidget(w.page(tab));
    // logout_btn is the last stop in the order, so the first Tab wraps round to the tab bar and
    // the walk covers one full circle.
    test_gui::named<QWidget>(w.root(), QStringLiteral("logout_btn"))->setFocus(Qt::TabFocusReason);

    const QString name = tab_look(tab).name;
    QStringList order{QStringLiteral("tabs"), name + QStringLiteral("_add_btn"), name + QStringLiteral("_clear_btn"),
                      name + QStringLiteral("_sel_btn"), name + QStringLiteral("_btn")};
    // However many tiles there are, the grid takes a single stop: three files give seven presses,
    // an empty list gives six.
    if (files > 0)
        order.append(QStringLiteral("tile clip1.mp4"));
    order.append(QStringLiteral("logout_btn"));
    QCOMPARE(walk(int(order.size()), Qt::Key_Tab), order);

    // Shift+Tab goes back the same way.
    QStringList back = order;
    std::reverse(back.begin(), back.end());
    // The walk back starts on logout_btn, so that name moves from the front to the end: the last
    // tile stop or the start button comes first, then the rest up to the tab bar, then logout_btn.
    back.removeFirst();
    back.append(QStringLiteral("logout_btn"));
    QCOMPARE(walk(int(back.size()), Qt::Key_Tab, Qt::ShiftModifier), back);
}

void WorkspaceKeysTest::keys_press_the_focused_button_data()
{
    QTest::addColumn<QString>("button");  // the control's name after "proc"
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("asked");  // the dialog the press opens
    QTest::newRow("Space on add: the open dialog")
        << QStringLiteral("_add_btn") << int(Qt::Key_Space) << int(ScriptedDialogs::Kind::OpenFiles);
    QTest::newRow("Enter on add") << QStringLiteral("_add_btn") << int(Qt::Key_Return)
                                  << int(ScriptedDialogs::Kind::OpenFiles);
    QTest::newRow("keypad Enter on choose: the folder picker")
        << QStringLiteral("_sel_btn") << int(Qt::Key_Enter) << int(ScriptedDialogs::Kind::PickFolder);
    QTest::newRow("Space on start: the question")
        << QStringLiteral("_btn") << int(Qt::Key_Space) << int(ScriptedDialogs::Kind::Ask);
    // -1 matches no dialog kind and makes the test check that no call was recorded.
    QTest::newRow("Escape on start: nothing") << QStringLiteral("_btn") << int(Qt::Key_Escape) << -1;
}

void WorkspaceKeysTest::keys_press_the_focused_button()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, asked);
    Workspace w(dialogs_);
    w.add_proc(paths(1));
    QVERIFY(test_gui::activate(w.root()));
    // One result of each kind is queued, so the same body serves whichever dialog the row's key
    // opens.
    dialogs_.files.enqueue(paths(2));
    dialogs_.folders.enqueue(dir_.path());
    dialogs_.answers.enqueue(false);
    const qsizetype before = dialogs_.calls.size();

    RoundBtn* target = test_gui::named<RoundBtn>(w.root(), QStringLiteral("proc") + button);
    // Setting the focus on a widget that already has it changes nothing, and a fresh workspace
    // opens on the add button. Going by way of logout_btn makes target receive the focus with the
    // Tab reason, which the ring check below relies on.
    test_gui::named<QWidget>(w.root(), QStringLiteral("logout_btn"))->setFocus(Qt::TabFocusReason);
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->focus_ring_shown());
    QTest::keyClick(target, Qt::Key(key));
    if (asked < 0) {
        QCOMPARE(dialogs_.calls.size(), before);
    } else {
        QCOMPARE(dialogs_.calls.size(), before + 1);
        QCOMPARE(int(dialogs_.calls.last().kind), asked);
    }
    dialogs_.reset();  // what the row's key did not use
}

void WorkspaceKeysTest::ctrl_o_adds_to_the_tab_on_show_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::newRow("process tab") << Tab::proc;
    QTest::newRow("restore tab") << Tab::rest;
}

void WorkspaceKeysTest::ctrl_o_adds_to_the_tab_on_show()
{
    QFETCH(Tab, tab);
    Workspace w(dialogs_);
    QVERIFY(test_gui::activate(w.root()));
    w.notebook()->setCurrentWidget(w.page(tab));
    dialogs_.files.enqueue(paths(2));
    // Sent to the root rather than a button, so the shortcut has to work for the window and pick
    // the tab itself.
    QTest::keyClick(w.root(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.state(tab).files, paths(2));
    const Tab other = tab == Tab::proc ? Tab::rest : Tab::proc;
    QCOMPARE(w.state(other).files, QStringList());
    QTRY_COMPARE(w.page(tab)->card_count(), 2);
}

void WorkspaceKeysTest::tiles_by_keyboard_data()
{
    // Seven tiles, four in the first row at this width.
    QTest::addColumn<QList<int>>("keys");  // pressed on the tile that has the focus, from the first
    QTest::addColumn<QString>("focus");    // the tile focused after them
    QTest::addColumn<int>("left");         // tiles left
    QTest::newRow("right, right") << QList<int>{Qt::Key_Right, Qt::Key_Right} << QStringLiteral("tile clip3.mp4") << 7;
    // Clips 1 to 4 fill row 0 and clips 5 to 7 row 1, so down from clip1 lands on clip5.
    QTest::newRow("down a row") << QList<int>{Qt::Key_Down} << QStringLiteral("tile clip5.mp4") << 7;
    // The second press finds no tile below clip5 and goes to clip7.
    QTest::newRow("down past the last row: the last")
        << QList<int>{Qt::Key_Down, Qt::Key_Down} << QStringLiteral("tile clip7.mp4") << 7;
    QTest::newRow("left off the edge stays") << QList<int>{Qt::Key_Left} << QStringLiteral("tile clip1.mp4") << 7;
    // End goes to clip7, third in its row; up gives the third of the first row, clip3.
    QTest::newRow("end, then up") << QList<int>{Qt::Key_End, Qt::Key_Up} << QStringLiteral("tile clip3.mp4") << 7;
    // Right moves to clip2, and deleting it hands the focus to clip3 with six left.
    QTest::newRow("delete: the next takes the place")
        << QList<int>{Qt::Key_Right, Qt::Key_Delete} << QStringLiteral("tile clip3.mp4") << 6;
    QTest::newRow("backspace on the last: the one before")
        << QList<int>{Qt::Key_End, Qt::Key_Backspace} << QStringLiteral("tile clip6.mp4") << 6;
}

void WorkspaceKeysTest::tiles_by_keyboard()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, focus);
    QFETCH(int, left);
    Workspace w(dialogs_);
    w.add_proc(paths(7));
    QVERIFY(test_gui::activate(w.root()));
    // Up and Down depend on the number of columns, so this waits until the last tile sits in row
    // 1, column 2, counted from 0: four tiles above and two before it make it the seventh.
    QTRY_COMPARE(grid_position(w.card(Tab::proc, paths(7).last())), qMakePair(1, 2));
    w.button(Tab::proc, "_btn")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("tile clip1.mp4"));
    VideoCard* first = w.card(Tab::proc, paths(1).first());
    QVERIFY(first->focus_ring_shown());

    for (const int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_COMPARE(focused(), focus);
    QCOMPARE(w.state(Tab::proc).files.size(), left);
    auto* tile = qobject_cast<VideoCard*>(QApplication::focusWidget());
    QVERIFY(tile->focus_ring_shown());
    // No row removes clip1, so first still points to a live tile. Its ring must be gone unless the
    // focus ended on it.
    QVERIFY(first == tile || !first->focus_ring_shown());
    // Tab from the grid leaves it; Shift+Tab comes back to the same tile.
    QCOMPARE(walk(1, Qt::Key_Tab), QStringList{QStringLiteral("logout_btn")});
    QCOMPARE(walk(1, Qt::Key_Tab, Qt::ShiftModifier), QStringList{focus});
    // A mark alone says nothing to a screen reader: the remove mark has a name.
    QCOMPARE(tile_parts::xbtn(tile)->accessibleName(), QStringLiteral("移除 ") + focus.mid(5));
}

void WorkspaceKeysTest::locked_tiles_stay_on_delete()
{
    Workspace w(dialogs_);
    w.add_proc(paths(2));
    QVERIFY(test_gui::activate(w.root()));
    // A list locked as during a batch: its tiles have no remove mark.
    w.page(Tab::proc)->show_locked(true, true, false);
    // The focus goes to a tile after the lock, so that Delete reaches a tile and not some other
    // control.
    w.card(Tab::proc, paths(1).first())->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(w.state(Tab::proc).files, paths(2));
    QCOMPARE(w.page(Tab::proc)->card_count(), 2);
}

// A fresh workspace takes Enter as "add videos", never as "sign out".
void WorkspaceKeysTest::opens_with_the_focus_on_add()
{
    Workspace w(dialogs_);
    w.root()->show();
    QApplication::setActiveWindow(w.root());
    QVERIFY(QTest::qWaitForWindowActive(w.root()));
    QCOMPARE(focused(), tab_look(Tab::proc).name + QStringLiteral("_add_btn"));
    // The starting focus did not come from the Tab key, so the ring stays off, unlike in the tests
    // above.
    QVERIFY(!test_gui::named<RoundBtn>(w.root(), QStringLiteral("proc_add_btn"))->focus_ring_shown());
    // An empty choice lets the dialog return without adding files.
    dialogs_.files.enqueue({});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialogs_.calls.size(), 1);
    QCOMPARE(int(dialogs_.calls.last().kind), int(ScriptedDialogs::Kind::OpenFiles));
}

QTEST_MAIN(WorkspaceKeysTest)
#include "tst_workspace_keys.moc"
