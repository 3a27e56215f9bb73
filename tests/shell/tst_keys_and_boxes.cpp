/*
 * Drives the custom button and the modal message boxes the way a keyboard user, a screen reader or
 * the end of a batch would. The button tests send keys, focus changes and accessibility actions to
 * a RoundBtn and count what its callback does. The box tests call QtDialogs functions that block
 * until the box closes, so when_a_box_shows has to be armed first; its timer then acts from inside
 * the box's own event loop. The last test records events in a list to prove the order in which a
 * question, its answer and a later summary appear.
 */
#include "gui_events.h"
#include "ui_kit/dialogs.h"
#include "ui_kit/palette.h"
#include "ui_kit/round_btn.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Runs `act` on the next modal box once it shows (the box's own event loop
// runs it), and closes a box still open 5 s later so a test fails instead of hanging.
void when_a_box_shows(std::function<void(QMessageBox&)> act)
{
    // The timer has no parent because it must outlive this function: the box opens only after the
    // caller has gone on. It deletes itself once it has found a box.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        // Gives null when nothing modal is open or the modal widget is not a message box; the
        // timer then just tries again on its next tick.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before `act` runs, since `act` may process events and another tick would call it
        // a second time on the same box.
        poll->stop();
        poll->deleteLater();
        act(*box);
        // With the box as context, the call is dropped if the box is destroyed first. The
        // visibility check covers a box that was closed but still exists.
        QTimer::singleShot(5000, box, [guard = QPointer<QMessageBox>(box)] {
            if (guard && guard->isVisible())
                guard->done(QDialog::Rejected);
        });
    });
    poll->start(20);
}

}  // namespace

class KeysAndBoxesTest : public QObject {
    Q_OBJECT

private slots:
    // Each test closes its own windows. By default, closing the last one asks the application to
    // quit, which could cut short the event loops of later tests.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void button_keys_data();
    void button_keys();
    void focus_ring_only_by_keyboard_data();
    void focus_ring_only_by_keyboard();
    void button_to_screen_readers();
    void escape_closes_boxes_data();
    void escape_closes_boxes();
    void batch_end_closes_only_its_questions_data();
    void batch_end_closes_only_its_questions();
};

// `runs` is the number of callback runs expected, and of pressed signals too. The keypad row
// carries a modifier and still counts, while Ctrl with Space does not, so the button cannot simply
// refuse every modifier.
void KeysAndBoxesTest::button_keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("held");  // the key held down: one press and its repeats
    QTest::addColumn<int>("runs");
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << false << false << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << false << false << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << false << 1;
    QTest::newRow("Space held: once") << int(Qt::Key_Space) << 0 << false << true << 1;
    QTest::newRow("disabled: nothing") << int(Qt::Key_Space) << 0 << true << false << 0;
    QTest::newRow("Ctrl+Space: nothing") << int(Qt::Key_Space) << int(Qt::ControlModifier) << false << false << 0;
    QTest::newRow("a letter: nothing") << int(Qt::Key_A) << 0 << false << false << 0;
    QTest::newRow("Escape: nothing") << int(Qt::Key_Escape) << 0 << false << false << 0;
}

void KeysAndBoxesTest::button_keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, disabled);
    QFETCH(bool, held);
    QFETCH(int, runs);
    QWidget window;
    int count = 0;
    auto* btn = new RoundBtn(&window, QStringLiteral("确定"), [&] { ++count; });
    QSignalSpy pressed(btn, &RoundBtn::pressed);
    btn->set_disabled(disabled);
    // A widget gets keyboard focus only in an active window, so this has to come before setFocus.
    QVERIFY(test_gui::activate(&window));
    btn->setFocus(Qt::TabFocusReason);
    // Holds for the disabled row too: set_disabled has to leave the button able to take focus,
    // which setEnabled(false) on a QWidget would not.
    QVERIFY(btn->hasFocus());
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (held) {
        // One fresh press followed by two auto-repeats, with no release between them. Three events
        // reach the button, but the "Space held" row expects a single run.
        for (const bool repeat : {false, true, true}) {
            QKeyEvent event(QEvent::KeyPress, key, mods, QStringLiteral(" "), repeat);
            QApplication::sendEvent(btn, &event);
        }
    } else {
        QTest::keyClick(btn, Qt::Key(key), mods);
    }
    // The callback and the signal are counted separately, so neither may fire without the other or
    // fire twice.
    QCOMPARE(count, runs);
    QCOMPARE(pressed.size(), runs);
}

void KeysAndBoxesTest::focus_ring_only_by_keyboard_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("ring");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("a click") << int(Qt::MouseFocusReason) << false;
}

void KeysAndBoxesTest::focus_ring_only_by_keyboard()
{
    QFETCH(int, reason);
    QFETCH(bool, ring);
    QWidget window;
    // Two buttons are needed so that focus can move from one to the other: blue takes it first,
    // then grey, and blue has to drop its ring.
    auto* layout = new QVBoxLayout(&window);
    auto* blue = new RoundBtn(&window, QStringLiteral("▶ 开始处理"));
    auto* grey = new RoundBtn(&window, QStringLiteral("清空"), {}, 64, 36, C::BG3, C::BG4, C::TEXT1);
    layout->addWidget(blue);
    layout->addWidget(grey);
    QVERIFY(test_gui::activate(&window));
    // In palette colours that stand out on each: light on blue, blue on grey.
    for (const auto& [button, colour] : {std::pair{blue, C::TEXT0}, std::pair{grey, C::BLUE}}) {
        QVERIFY(!button->focus_ring_shown());
        button->setFocus(Qt::FocusReason(reason));
        QVERIFY(button->hasFocus());
        QCOMPARE(button->focus_ring_shown(), ring);
        // The colour is checked in the mouse row as well, so it has to be right even while no ring
        // is shown.
        QCOMPARE(button->focus_ring_colour(), qcolor(colour));
    }
    // The ring leaves with the focus.
    QVERIFY(!blue->focus_ring_shown());
}

void KeysAndBoxesTest::button_to_screen_readers()
{
    QWidget window;
    int count = 0;
    auto* btn = new RoundBtn(&window, QStringLiteral("▶ 开始处理"), [&] { ++count; });
    // Disables the button, relabels it and sets its tooltip in one call. The name and description
    // read below must be these new texts, not the label given to the constructor.
    btn->cfg(
        {QStringLiteral("disabled"), QStringLiteral("处理中…"), {{QStringLiteral("toolTip"), QStringLiteral("为何")}}});
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(btn);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::Button);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("处理中…"));
    QCOMPARE(access->text(QAccessible::Description), QStringLiteral("为何"));
    QVERIFY(access->state().disabled);
    QAccessibleActionInterface* actions = access->actionInterface();
    QVERIFY(actions);
    // A press through the accessibility interface bypasses mouse and keyboard handling, so the
    // disabled state has to be respected here as well: the count stays 0, then reaches 1 once the
    // button is enabled.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(count, 0);
    btn->set_disabled(false);
    // Read through the interface obtained earlier, so the state has to follow the button rather
    // than be a snapshot.
    QVERIFY(!access->state().disabled);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(count, 1);
}

void KeysAndBoxesTest::escape_closes_boxes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");  // the question: 1 yes, 0 no; the summary: its button's index
    QTest::newRow("notice") << QStringLiteral("info") << 0;
    QTest::newRow("error") << QStringLiteral("error") << 0;
    QTest::newRow("question: no") << QStringLiteral("ask") << 0;
    // Index 0 would mean the "打开输出目录" button, so closing without choosing a button needs a value
    // outside the index range.
    QTest::newRow("summary: 确定") << QStringLiteral("summary") << -1;
}

void KeysAndBoxesTest::escape_closes_boxes()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QtDialogs dialogs;
    QWidget window;
    QVERIFY(test_gui::activate(&window));
    bool shown = false;
    // Armed before the dialog call below, which does not return until its box is closed.
    when_a_box_shows([&shown](QMessageBox& box) {
        shown = true;
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    int result = 0;
    if (kind == QLatin1StringView("info"))
        dialogs.info(&window, QStringLiteral("提示"), QStringLiteral("说明"));
    else if (kind == QLatin1StringView("error"))
        dialogs.error(&window, QStringLiteral("错误"), QStringLiteral("说明"));
    else if (kind == QLatin1StringView("ask"))
        result = dialogs.ask(&window, QStringLiteral("确认"), QStringLiteral("确定？")) ? 1 : 0;
    else
        result = dialogs.summary(&window, {false,
                                           QStringLiteral("完成"),
                                           QStringLiteral("全部处理成功！共 1 个视频"),
                                           {},
                                           {QStringLiteral("打开输出目录")}});
    // The notice and the error return nothing and leave `result` at 0, so for those rows this is
    // the check that a box really appeared.
    QVERIFY(shown);
    QCOMPARE(result, answer);
}

void KeysAndBoxesTest::batch_end_closes_only_its_questions_data()
{
    QTest::addColumn<bool>("about_the_batch");
    QTest::newRow("a question about the batch closes unanswered, then the summary") << true;
    QTest::newRow("a lasting question is answered first, then the summary") << false;
}

void KeysAndBoxesTest::batch_end_closes_only_its_questions()
{
    QFETCH(bool, about_the_batch);
    QtDialogs dialogs;
    QWidget window;
    QVERIFY(test_gui::activate(&window));
    QObject context;
    QStringList seen;  // the boxes shown, in order, and what was open beside each
    // Becomes null if the box is destroyed, so the later callback can ask about it without
    // touching a dead object.
    QPointer<QMessageBox> question;
    when_a_box_shows([&](QMessageBox& box) {
        question = &box;
        // What a batch's end does while the question is open.
        dialogs.close_batch_questions();
        // Registered while the question is still open, so the callback has to wait until it is
        // gone. It notes whether the question is visible at the moment it runs.
        dialogs.when_none_open(&context, [&] {
            seen.append(QStringLiteral("summary, question open: ") +
                        (question && question->isVisible() ? QStringLiteral("yes") : QStringLiteral("no")));
        });
        // The 50 ms pause gives a summary that came too early time to get into the list ahead of
        // "answered".
        if (!about_the_batch)
            QTimer::singleShot(50, &box, [&box, &seen] {
                seen.append(QStringLiteral("answered"));
                box.buttons().value(0)->click();  // "是"
            });
    });
    const bool yes = dialogs.ask(&window, QStringLiteral("确认"), QStringLiteral("确定退出登录？"),
                                 about_the_batch ? Premise::running_batch : Premise::lasting);
    seen.append(QStringLiteral("returned"));
    // The summary never shows beside the question: a moot one is gone at
    // once (before its box's loop has even returned); a lasting one is
    // answered first.
    const QString summary = QStringLiteral("summary, question open: no");
    // For a batch question the summary comes first, while ask() has yet to return. For a lasting
    // one the click is noted, ask() returns, and only then does the summary run.
    const QStringList expected = about_the_batch
                                     ? QStringList{summary, QStringLiteral("returned")}
                                     : QStringList{QStringLiteral("answered"), QStringLiteral("returned"), summary};
    // Retries while processing events, because the summary after a lasting question arrives only
    // once the event loop runs again.
    QTRY_COMPARE(seen, expected);
    // Closed unanswered reads as no; the lasting one has its answer.
    QCOMPARE(yes, !about_the_batch);
}

QTEST_MAIN(KeysAndBoxesTest)
#include "tst_keys_and_boxes.moc"
