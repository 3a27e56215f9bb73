#include "workspace_fixture.h"

#include "card_canvas.h"
#include "palette.h"
#include "round_btn.h"
#include "video_card.h"

#include <config.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

QStringList label_texts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) || !root->isVisible())
            texts.append(label->text());
    return texts;
}

QStringList numbered_paths(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths.append(QStringLiteral("%1/clip%2.mp4").arg(folder).arg(i));
    return paths;
}

QLabel* nickname_label(const App& app)
{
    // The label after the avatar in the info bar.
    const auto labels = app.avatar_lbl->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    const qsizetype at = labels.indexOf(app.avatar_lbl.data());
    return at >= 0 && at + 1 < labels.size() ? labels.at(at + 1) : nullptr;
}

// A wheel turn over `target` that travels up the widget tree like a real one.
void turn_wheel(QWidget* target, int delta)
{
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
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void screen_has_its_bars_tabs_and_controls();
    void tiles_fill_rows_of_four_and_close_gaps();
    void same_path_keeps_one_tile();
    void clearing_empties_one_tab();
    void folder_label_data();
    void folder_label();
    void nickname_data();
    void nickname();
    void outside_text_is_never_markup();
    void wheel_scrolls_only_the_tab_on_show();
    void new_screen_shows_the_surviving_lists();

private:
    QTemporaryDir dir_;
};

void WorkspaceScreenTest::screen_has_its_bars_tabs_and_controls()
{
    Workspace w;
    App& app = *w.app;
    app.root->show();
    QCOMPARE(app.root->size(), QSize(1060, 760));
    QCOMPARE(app.root->minimumSize(), QSize(900, 680));
    QVERIFY(app._login_closed);

    QCOMPARE(app.notebook->count(), 2);
    QCOMPARE(app.notebook->tabText(0), QStringLiteral("  🎬  视频处理  "));
    QCOMPARE(app.notebook->tabText(1), QStringLiteral("  ↩️  视频还原  "));

    const QStringList texts = label_texts(app.root);
    for (const QString& text : {QStringLiteral("🎬"), config::APP_NAME, QStringLiteral("👤"), QStringLiteral("用户"),
                                QStringLiteral("客服微信：") + config::WECHAT_ID, QStringLiteral("退出登录")})
        QVERIFY2(texts.contains(text), qPrintable(text));

    struct Expected {
        RoundBtn* btn;
        QLabel* cnt;
        QLabel* out;
        QString text;
        const char* colour;
    };
    for (const Expected& tab : {Expected{app.proc_btn, app.proc_cnt, app.proc_out_lbl, QStringLiteral("▶ 开始处理"), C::BLUE},
                                Expected{app.rest_btn, app.rest_cnt, app.rest_out_lbl, QStringLiteral("↩️ 开始还原"), C::GREEN}}) {
        QCOMPARE(tab.btn->_lbl->text(), tab.text);
        QCOMPARE(tab.btn->_c1, qcolor(tab.colour));
        QCOMPARE(tab.btn->size(), QSize(120, 38));
        QVERIFY(!tab.btn->_dis);
        QCOMPARE(tab.cnt->text(), QStringLiteral("0 个文件"));
        QCOMPARE(tab.out->text(), QStringLiteral("（同原目录）"));
        QCOMPARE(tab.out->palette().color(QPalette::WindowText), qcolor(C::CYAN));
    }
    // The tab's other buttons, in order from the left: add, clear, choose.
    const auto buttons = app.proc_btn->parentWidget()->findChildren<RoundBtn*>();
    QStringList button_texts;
    for (const RoundBtn* button : buttons)
        button_texts.append(button->_lbl->text());
    QCOMPARE(button_texts, (QStringList{QStringLiteral("➕ 添加视频"), QStringLiteral("清空"), QStringLiteral("选择"),
                                        QStringLiteral("▶ 开始处理")}));
    QVERIFY(w.dialogs.calls.isEmpty());
}

void WorkspaceScreenTest::tiles_fill_rows_of_four_and_close_gaps()
{
    Workspace w;
    App& app = *w.app;
    const QStringList paths = numbered_paths(dir_.path(), 9);
    w.add_proc(paths);
    QCOMPARE(app.proc_files, paths);
    QCOMPARE(app.proc_cnt->text(), QStringLiteral("9 个文件"));
    for (int i = 0; i < 9; ++i)
        QCOMPARE(grid_position(app.proc_cards.value(paths.at(i))), qMakePair(i / 4, i % 4));

    // The second tile's remove mark: the tile leaves at once and is destroyed afterwards.
    QPointer<VideoCard> second = app.proc_cards.value(paths.at(1));
    QTest::mousePress(second->xbtn, Qt::LeftButton);
    QVERIFY(second->isHidden());
    QTRY_VERIFY(second.isNull());

    QStringList left = paths;
    left.removeAt(1);
    QCOMPARE(app.proc_files, left);
    QCOMPARE(app.proc_cards.size(), 8);
    QCOMPARE(app.proc_cnt->text(), QStringLiteral("8 个文件"));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(grid_position(app.proc_cards.value(left.at(i))), qMakePair(i / 4, i % 4));
    QVERIFY(app.rest_files.isEmpty());
}

void WorkspaceScreenTest::same_path_keeps_one_tile()
{
    Workspace w;
    App& app = *w.app;
    const QString a = dir_.filePath(QStringLiteral("a.mp4"));
    const QString b = dir_.filePath(QStringLiteral("b.mp4"));
    const QString a_again = dir_.path() + QStringLiteral("/./a.mp4");  // same file, other spelling
    w.add_rest({a, b, a});
    w.add_rest({b, a_again});
    w.add_rest({});  // cancelled
    QCOMPARE(app.rest_files, (QStringList{a, b, a_again}));
    QCOMPARE(app.rest_cards.size(), 3);
    QCOMPARE(app.rest_cnt->text(), QStringLiteral("3 个文件"));
    for (const QString& path : app.rest_files) {
        QCOMPARE(app.rest_cards.value(path)->filepath, path);
        // Restore-tab tiles get the green bar.
        QCOMPARE(app.rest_cards.value(path)->pbar->property("orvane_bar_colour").toString(), QLatin1StringView(C::GREEN));
    }

    const auto opens = w.dialogs.calls;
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
    Workspace w;
    App& app = *w.app;
    w.add_proc(numbered_paths(dir_.path(), 3));
    w.add_rest(numbered_paths(dir_.path(), 2));
    QList<QPointer<VideoCard>> tiles(app.proc_cards.cbegin(), app.proc_cards.cend());
    app._clear_proc();
    QVERIFY(app.proc_files.isEmpty());
    QVERIFY(app.proc_cards.isEmpty());
    QCOMPARE(app.proc_cnt->text(), QStringLiteral("0 个文件"));
    for (const auto& tile : tiles)
        QTRY_VERIFY(tile.isNull());
    QCOMPARE(app.rest_files.size(), 2);
    QCOMPARE(app.rest_cnt->text(), QStringLiteral("2 个文件"));
}

void WorkspaceScreenTest::folder_label_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    const QString p23 = QStringLiteral("/home/user/videos/out23");
    const QString p24 = QStringLiteral("/home/user/videos/output");
    QTest::newRow("23 characters: whole") << false << p23 << p23;
    QTest::newRow("24 characters: tail") << false << p24 << QStringLiteral("…") + p24.right(20);
    QTest::newRow("restore tab") << true << p24 << QStringLiteral("…") + p24.right(20);
    // Characters, not bytes or UTF-16 units: 23 CJK characters, and 23 with an emoji.
    const QString cjk23 = QStringLiteral("/视频/输出目录视频输出目录视频输出目录视频输");
    QTest::newRow("23 CJK characters: whole") << false << cjk23 << cjk23;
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
    QCOMPARE(folder.toUcs4().size() == 23, shown == folder);  // the rows mean what they say

    Workspace w;
    App& app = *w.app;
    w.dialogs.folders.enqueue(folder);
    w.dialogs.folders.enqueue(QString());  // cancelled: nothing changes
    for (int i = 0; i < 2; ++i)
        restore ? app._sel_rest_out() : app._sel_proc_out();
    QLabel* label = restore ? app.rest_out_lbl : app.proc_out_lbl;
    QCOMPARE(label->text(), shown);
    QCOMPARE(restore ? app.rest_out : app.proc_out, std::optional<QString>(folder));
    QCOMPARE(restore ? app.proc_out : app.rest_out, std::nullopt);
    QCOMPARE(w.dialogs.calls.first().title, restore ? QStringLiteral("选择还原输出目录") : QStringLiteral("选择处理输出目录"));
    QVERIFY(w.dialogs.unexpected.isEmpty());
}

void WorkspaceScreenTest::nickname_data()
{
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
    Workspace w(user);
    QLabel* label = nickname_label(*w.app);
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(w.app->avatar_lbl->text(), QStringLiteral("👤"));
}

void WorkspaceScreenTest::outside_text_is_never_markup()
{
    // A nickname, file names and a folder that would render as rich text.
    const QString image = QStringLiteral("<img src=\"%1/x.png\">").arg(dir_.path());
    Workspace w(QJsonObject{{QStringLiteral("nickname"), image}});
    App& app = *w.app;
    w.add_proc({dir_.path() + QStringLiteral("/<b>bold</b>.mp4")});
    w.add_rest({dir_.path() + QStringLiteral("/<i>x</i>.mp4")});
    w.dialogs.folders.enqueue(QStringLiteral("/<u>u</u>"));
    app._sel_proc_out();
    QCOMPARE(app.proc_out_lbl->text(), QStringLiteral("/<u>u</u>"));
    const auto labels = app.root->findChildren<QLabel*>();
    QVERIFY(labels.size() > 10);
    for (const QLabel* label : labels)
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
}

void WorkspaceScreenTest::wheel_scrolls_only_the_tab_on_show()
{
    Workspace w;
    App& app = *w.app;
    w.add_proc(numbered_paths(dir_.path(), 24));
    w.add_rest(numbered_paths(dir_.path(), 24));
    app.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.root));
    QScrollBar* proc_bar = app._proc_canvas->verticalScrollBar();
    QScrollBar* rest_bar = app._rest_canvas->verticalScrollBar();
    QTRY_VERIFY(proc_bar->maximum() > 5 * app._proc_canvas->viewport()->height() / 10);
    const int unit = app._proc_canvas->viewport()->height() / 10;
    QVERIFY(unit > 0);

    VideoCard* proc_tile = app.proc_cards.value(app.proc_files.at(5));
    turn_wheel(proc_tile->plbl, -120);  // one notch toward the user: one unit down
    QCOMPARE(proc_bar->value(), unit);
    turn_wheel(proc_tile, 60);  // less than a notch: nothing
    QCOMPARE(proc_bar->value(), unit);
    turn_wheel(app.proc_btn, -240);  // over the control row
    QCOMPARE(proc_bar->value(), 3 * unit);
    turn_wheel(proc_bar, 120);  // over the scrollbar
    QCOMPARE(proc_bar->value(), 2 * unit);
    QCOMPARE(rest_bar->value(), 0);

    app.notebook->setCurrentIndex(1);
    VideoCard* rest_tile = app.rest_cards.value(app.rest_files.at(0));
    QTRY_VERIFY(rest_tile->isVisible());
    turn_wheel(rest_tile, -360);
    const int rest_unit = app._rest_canvas->viewport()->height() / 10;
    QCOMPARE(rest_bar->value(), 3 * rest_unit);
    QCOMPARE(proc_bar->value(), 2 * unit);

    // Over the tab headers the wheel scrolls the grid on show and never switches tabs;
    // over the bars and the footer likewise.
    turn_wheel(app.notebook->tabBar(), 120);
    QCOMPARE(app.notebook->currentIndex(), 1);
    QCOMPARE(rest_bar->value(), 2 * rest_unit);
    turn_wheel(app.avatar_lbl, 120);
    QCOMPARE(rest_bar->value(), rest_unit);
    QCOMPARE(proc_bar->value(), 2 * unit);
}

void WorkspaceScreenTest::new_screen_shows_the_surviving_lists()
{
    Workspace w;
    App& app = *w.app;
    const QStringList paths = numbered_paths(dir_.path(), 5);
    w.add_proc(paths);
    w.add_rest(paths.first(1));
    w.dialogs.folders.enqueue(QStringLiteral("/a/folder/of/more/than/23/characters"));
    app._sel_rest_out();
    QList<QPointer<VideoCard>> old_tiles(app.proc_cards.cbegin(), app.proc_cards.cend());
    old_tiles.append(app.rest_cards.value(paths.first()));

    app._show_main();  // as after signing out and in again
    for (const auto& tile : old_tiles)
        QTRY_VERIFY(tile.isNull());
    QCOMPARE(app.proc_files, paths);
    QCOMPARE(app.proc_cnt->text(), QStringLiteral("5 个文件"));
    QCOMPARE(app.rest_cnt->text(), QStringLiteral("1 个文件"));
    QCOMPARE(app.rest_out_lbl->text(), QStringLiteral("…e/than/23/characters"));
    QCOMPARE(app.proc_out_lbl->text(), QStringLiteral("（同原目录）"));
    for (int i = 0; i < paths.size(); ++i) {
        VideoCard* tile = app.proc_cards.value(paths.at(i));
        QVERIFY(tile);
        QCOMPARE(tile->parentWidget(), app.proc_grid.data());
        QCOMPARE(grid_position(tile), qMakePair(i / 4, i % 4));
    }
    QCOMPARE(app.rest_cards.value(paths.first())->pbar->property("orvane_bar_colour").toString(),
             QLatin1StringView(C::GREEN));
}

QTEST_MAIN(WorkspaceScreenTest)
#include "tst_workspace_screen.moc"
