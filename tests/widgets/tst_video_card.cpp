/*
 * Checks the tile widget by building VideoCard objects, driving their public calls and reading
 * back the child widgets through the tile_parts accessors. The tests are table-driven: a data slot
 * lists inputs with the expected text, colour, bar value or cut, and the matching test builds a
 * fresh tile for each row, so no state passes from one row to the next. No tile here is given a
 * thumbnail pool, so the thumbnail area keeps its placeholder. Tests that only read texts and
 * colours leave the tile unshown; those that depend on layout or visibility put it inside a host
 * widget and show that first.
 */
#include "widgets_fixture.h"

#include "gui_events.h"
#include "tile_parts.h"
#include "ui_kit/palette.h"
#include "widgets/video_card.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// Test table cells are stored as QVariant, so FileState must be a known metatype before it can be
// a column type or be read back with QFETCH.
Q_DECLARE_METATYPE(FileState)

class VideoCardTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name. One ending in _data is not a test itself: it fills the
    // table for the slot of the same name without the suffix, which then runs once per row.
    // Renaming only one of a pair leaves the test without its rows.
    void names_data();
    void names();
    void starts_waiting_with_placeholder();
    void update_progress_data();
    void update_progress();
    void show_state_data();
    void show_state();
    void remove_mark();
    void remove_mark_may_drop_the_tile();
    void lines_stay_put_data();
    void lines_stay_put();
    void geometry_data();
    void geometry();
    void failure_reason_data();
    void failure_reason();
};

namespace {

// Reads the colour from the palette's WindowText role, so the colour checks below hold only while
// the tile colours its labels through the palette.
QColor fg(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

// Counts pieces, not UTF-16 units: an emoji stored as a surrogate pair and repeated 24 times gives
// 24 code points but a QString of size 48.
QString repeated(const QString& piece, int times) { return piece.repeated(times); }

}  // namespace

// The limit is 24 code points. A longer name keeps its first 21 and gets three dots, which makes
// 24 again. Each limit is tested from both sides, with characters of one and of two UTF-16 units.
void VideoCardTest::names_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("folder");  // under the name in its tooltip

    const QString ascii24 = QStringLiteral("abcdefghijklmnopqrst.mp4");
    const QString ascii25 = QStringLiteral("abcdefghijklmnopqrstu.mp4");
    const QString han = QStringLiteral("视");
    const QString film = QStringLiteral("🎬");  // one code point, two UTF-16 units

    QTest::newRow("24 ASCII whole") << u"/videos/"_s + ascii24 << ascii24 << ascii24 << u"/videos"_s;
    // 21 letters plus ".mp4" make 25, one too many, so the extension is lost: the 21 letters stay
    // and "..." takes its place.
    QTest::newRow("25 ASCII shortened to 24")
        << u"/videos/"_s + ascii25 << ascii25 << QStringLiteral("abcdefghijklmnopqrstu...") << u"/videos"_s;
    QTest::newRow("24 Chinese whole") << u"/v/"_s + repeated(han, 24) << repeated(han, 24) << repeated(han, 24)
                                      << u"/v"_s;
    QTest::newRow("25 Chinese shortened")
        << u"/v/"_s + repeated(han, 25) << repeated(han, 25) << repeated(han, 21) + u"..."_s << u"/v"_s;
    QTest::newRow("24 astral whole") << u"/v/"_s + repeated(film, 24) << repeated(film, 24) << repeated(film, 24)
                                     << u"/v"_s;
    // The 25 emoji take 50 units. Keeping 21 points means keeping 42 units; counting 21 units
    // instead would end in the middle of the eleventh pair.
    QTest::newRow("25 astral shortened") << u"/v/"_s + repeated(film, 25) << repeated(film, 25)
                                         << repeated(film, 21) + u"..."_s << u"/v"_s;
    // 25 code points but 36 UTF-16 units: the cut after 21 points falls inside
    // the units' count, never inside a pair.
    QTest::newRow("astral then ASCII") << u"/v/"_s + repeated(film, 11) + repeated(u"a"_s, 14)
                                       << repeated(film, 11) + repeated(u"a"_s, 14)
                                       << repeated(film, 11) + repeated(u"a"_s, 10) + u"..."_s << u"/v"_s;
    // 24 code points in 30 units: whole.
    QTest::newRow("astral 24 points whole")
        << u"/v/"_s + repeated(film, 6) + repeated(u"b"_s, 18) << repeated(film, 6) + repeated(u"b"_s, 18)
        << repeated(film, 6) + repeated(u"b"_s, 18) << u"/v"_s;
    // A backslash separates folders whatever platform the test runs on, so the name is not simply
    // what QDir or QFileInfo would return on Unix.
    QTest::newRow("Windows separators") << u"C:\\Users\\me\\clip one.mp4"_s << u"clip one.mp4"_s << u"clip one.mp4"_s
                                        << u"C:\\Users\\me"_s;
    // The last separator of either kind ends the folder, and the separators inside the folder stay
    // mixed. The test passes the folder through toNativeSeparators before comparing, because the
    // tooltip shows it in native form.
    QTest::newRow("mixed separators") << u"D:/work\\sub/a.mkv"_s << u"a.mkv"_s << u"a.mkv"_s << u"D:/work\\sub"_s;
    // Qt guesses whether a tooltip is rich text, so the expected tooltip goes through
    // convertFromPlainText, which escapes the angle brackets. Without that step this name would be
    // read as an image tag.
    QTest::newRow("markup is shown as text")
        << u"/v/<img src=\"x\">.mp4"_s << u"<img src=\"x\">.mp4"_s << u"<img src=\"x\">.mp4"_s << u"/v"_s;
}

// A name is shortened in two stages: short_name limits the code points without knowing the font,
// then the label limits the width in pixels. The first is checked on its own, the second on a real
// tile with the font it uses.
void VideoCardTest::names()
{
    QFETCH(QString, path);
    QFETCH(QString, filename);
    QFETCH(QString, shown);
    QFETCH(QString, folder);

    QCOMPARE(VideoCard::short_name(filename), shown);
    VideoCard card(nullptr, path);
    QLabel* name = tile_parts::name_lbl(&card);
    // Shown whole when it fits the tile, else cut further with "…"; a name
    // cut either way is whole in the tooltip, as plain text.
    const QFontMetrics metrics = name->fontMetrics();
    // Which branch runs depends on the font of the machine, so the test measures the text rather
    // than fixing the outcome in the table.
    if (metrics.horizontalAdvance(shown) <= VideoCard::THUMB_W) {
        QCOMPARE(name->text(), shown);
    } else {
        QVERIFY(name->text().endsWith(u'…'));
        // chopped(1) takes off the single "…" character. What is left must be the beginning of the
        // already shortened name, so the second cut may only drop characters from the end.
        QVERIFY(shown.startsWith(name->text().chopped(1)));
    }
    QVERIFY(metrics.horizontalAdvance(name->text()) <= VideoCard::THUMB_W);
    // The whole name and its folder, whether or not the line shows it whole.
    QCOMPARE(name->toolTip(),
             Qt::convertFromPlainText(filename + u'\n' + QDir::toNativeSeparators(folder), Qt::WhiteSpaceNormal));
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(fg(name), qcolor(C::TEXT1));
    // No label of the tile guesses rich text.
    for (auto* label : card.findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void VideoCardTest::starts_waiting_with_placeholder()
{
    VideoCard card(nullptr, u"/v/a.mp4"_s);
    QCOMPARE(tile_parts::plbl(&card)->text(), u"等待中"_s);
    QCOMPARE(fg(tile_parts::plbl(&card)), qcolor(C::TEXT2));
    QCOMPARE(tile_parts::pbar(&card)->minimum(), 0);
    QCOMPARE(tile_parts::pbar(&card)->maximum(), 100);
    QCOMPARE(tile_parts::pbar(&card)->value(), 0);
    // The bar's colour is held in a dynamic property. The progress test expects this same value
    // after an update, whatever the outcome.
    QCOMPARE(tile_parts::pbar(&card)->property("orvane_bar_colour").toString(), QString::fromLatin1(C::BLUE));
    QCOMPARE(tile_parts::thumb_lbl(&card)->text(), u"🎬"_s);
    QCOMPARE(fg(tile_parts::thumb_lbl(&card)), qcolor(C::TEXT2));
    QCOMPARE(tile_parts::thumb_lbl(&card)->font().pointSize(), 28);
    QVERIFY(tile_parts::thumb_lbl(&card)->pixmap().isNull());
    QCOMPARE(tile_parts::xbtn(&card)->text(), u"✕"_s);
    QCOMPARE(tile_parts::xbtn(&card)->font().pointSize(), 10);
    QCOMPARE(tile_parts::xbtn(&card)->cursor().shape(), Qt::PointingHandCursor);
}

// A given text is shown as it stands; without one the label shows the truncated percentage, or the
// done text from 100 up. Green needs a value of at least 100, red needs a failure text at exactly
// 0, and the rest is muted.
void VideoCardTest::update_progress_data()
{
    QTest::addColumn<double>("val");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("bar");

    const QString green = QString::fromLatin1(C::GREEN);
    const QString red = QString::fromLatin1(C::RED);
    const QString muted = QString::fromLatin1(C::TEXT2);

    QTest::newRow("turn comes") << 5.0 << u"准备…"_s << u"准备…"_s << muted << 5;
    QTest::newRow("engine step") << 30.0 << u"正在处理音频..."_s << u"正在处理音频..."_s << muted << 30;
    QTest::newRow("engine done") << 100.0 << u"处理完成！"_s << u"处理完成！"_s << green << 100;
    QTest::newRow("file failed") << 0.0 << u"✗ 失败"_s << u"✗ 失败"_s << red << 0;
    QTest::newRow("failure text above 0") << 50.0 << u"部分失败"_s << u"部分失败"_s << muted << 50;
    // The bar holds whole numbers and shows 0 for 0.5, yet the label stays muted: the test for red
    // looks at the value before it is truncated.
    QTest::newRow("failure text just above 0") << 0.5 << u"✗ 失败"_s << u"✗ 失败"_s << muted << 0;
    // At 100 the value wins over the wording, so even a failure text is green.
    QTest::newRow("failure text at 100") << 100.0 << u"失败"_s << u"失败"_s << green << 100;
    QTest::newRow("text at 0 without failure") << 0.0 << u"准备…"_s << u"准备…"_s << muted << 0;
    QTest::newRow("no text at 100") << 100.0 << QString() << u"✓ 完成"_s << green << 100;
    // The bar's range ends at 100, so 120 must be shown as 100 and still count as done.
    QTest::newRow("no text above 100") << 120.0 << QString() << u"✓ 完成"_s << green << 100;
    QTest::newRow("no text, fraction truncated") << 42.9 << QString() << u"42%"_s << muted << 42;
    // Rounding would give 100% for an unfinished file. Truncation gives 99 in both the label and
    // the bar.
    QTest::newRow("no text, just below 100") << 99.99 << QString() << u"99%"_s << muted << 99;
    QTest::newRow("no text at 0") << 0.0 << QString() << u"0%"_s << muted << 0;
}

void VideoCardTest::update_progress()
{
    QFETCH(double, val);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, colour);
    QFETCH(int, bar);

    VideoCard card(nullptr, u"/v/a.mp4"_s);
    // Start from a state that differs in colour and value, so a stale one shows.
    if (colour == QString::fromLatin1(C::RED))
        card.update_progress(77, {});
    else
        card.update_progress(0, u"✗ 失败"_s);
    card.update_progress(val, text);
    QCOMPARE(tile_parts::plbl(&card)->text(), shown);
    // The table carries colours as text, so the expected one is parsed back into a QColor before
    // comparing.
    QCOMPARE(fg(tile_parts::plbl(&card)), QColor(colour));
    QCOMPARE(tile_parts::pbar(&card)->value(), bar);
    // Only the label tells the outcome: the bar keeps its style.
    QCOMPARE(tile_parts::pbar(&card)->property("orvane_bar_colour").toString(), QString::fromLatin1(C::BLUE));
}

// Unlike update_progress, which has to judge by value and text, show_state is told the outcome.
// The row at 0 with a failure word in its text is therefore muted here, while the failed rows are
// red.
void VideoCardTest::show_state_data()
{
    QTest::addColumn<FileState>("state");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("reason");  // beside the status; empty: hidden

    const QString green = QString::fromLatin1(C::GREEN);
    const QString red = QString::fromLatin1(C::RED);
    const QString muted = QString::fromLatin1(C::TEXT2);

    QTest::newRow("waiting") << FileState{} << u"等待中"_s << muted << 0 << QString();
    QTest::newRow("turn comes") << FileState::running(5, u"准备…"_s) << u"准备…"_s << muted << 5 << QString();
    // The outcome decides the colour, never the words of a step.
    QTest::newRow("step with a failure's word")
        << FileState::running(0, u"读取失败，正在重试"_s) << u"读取失败，正在重试"_s << muted << 0 << QString();
    // Still a running state, but its value of 100 already makes it green, with the engine's own
    // text kept instead of the done text.
    QTest::newRow("engine's last step") << FileState::running(100, u"处理完成！"_s) << u"处理完成！"_s << green << 100
                                        << QString();
    QTest::newRow("done") << FileState::done() << u"✓ 完成"_s << green << 100 << QString();
    QTest::newRow("failed") << FileState::failed(u"磁盘空间不足"_s) << u"✗ 失败"_s << red << 0 << u"磁盘空间不足"_s;
    // An empty reason must hide the reason label rather than leave an empty one beside the status.
    QTest::newRow("failed without a reason") << FileState::failed({}) << u"✗ 失败"_s << red << 0 << QString();
    // Expects the same text, colour and bar as the default-constructed state in the first row, so
    // a stopped file cannot be told from one that never started.
    QTest::newRow("stopped: waiting again") << FileState::stopped() << u"等待中"_s << muted << 0 << QString();
}

void VideoCardTest::show_state()
{
    QFETCH(FileState, state);
    QFETCH(QString, shown);
    QFETCH(QString, colour);
    QFETCH(int, bar);
    QFETCH(QString, reason);

    VideoCard card(nullptr, u"/v/a.mp4"_s);
    // Start from a state that differs in colour, value and reason, so a stale one shows.
    if (state.outcome == FileState::Outcome::failed)
        card.show_state(FileState::running(40, u"正在处理音频..."_s));
    else
        card.show_state(FileState::failed(u"找不到文件"_s));
    card.show_state(state);
    QCOMPARE(tile_parts::plbl(&card)->text(), shown);
    QCOMPARE(fg(tile_parts::plbl(&card)), QColor(colour));
    QCOMPARE(tile_parts::pbar(&card)->value(), bar);
    // isHidden tells whether the label itself was hidden. isVisible would be false in every row,
    // because this tile is never shown.
    QCOMPARE(tile_parts::rlbl(&card)->isHidden(), reason.isEmpty());
    QCOMPARE(tile_parts::rlbl(&card)->text(), reason);
    QCOMPARE(card.toolTip(), reason.isEmpty() ? QString() : Qt::convertFromPlainText(reason, Qt::WhiteSpaceNormal));
}

void VideoCardTest::remove_mark()
{
    VideoCard card(nullptr, u"/v/a.mp4"_s);
    QSignalSpy removed(&card, &VideoCard::remove_requested);

    test_gui::hover(tile_parts::xbtn(&card), true);
    QCOMPARE(fg(tile_parts::xbtn(&card)), qcolor(C::RED));
    test_gui::hover(tile_parts::xbtn(&card), false);
    QCOMPARE(fg(tile_parts::xbtn(&card)), qcolor(C::TEXT2));

    // Only the left button asks for removal. The request is sent on the press, without waiting for
    // a release, and each press below is a press alone.
    QTest::mousePress(tile_parts::xbtn(&card), Qt::RightButton);
    QVERIFY(removed.isEmpty());
    QTest::mousePress(tile_parts::xbtn(&card), Qt::LeftButton);
    // The spy is a list of emissions, each a list of arguments. Comparing the whole list proves
    // that there was exactly one signal and that it carried the path the tile was built with.
    QCOMPARE(removed, (QList<QList<QVariant>>{{u"/v/a.mp4"_s}}));
    QCOMPARE(fg(tile_parts::xbtn(&card)), qcolor(C::TEXT2));
}

// The owner may answer the signal by dropping the tile that sent it. The tile is on the heap
// because deleteLater ends in a delete, which a stack object would not survive.
void VideoCardTest::remove_mark_may_drop_the_tile()
{
    QWidget host;
    auto* card = new VideoCard(&host, u"/v/a.mp4"_s);
    // deleteLater waits for the event loop, so the tile is still alive while its own mouse
    // handler, which emits the signal, returns.
    connect(card, &VideoCard::remove_requested, card, &QObject::deleteLater);
    // QPointer becomes null when its object is destroyed. A plain pointer could not show that the
    // tile is gone.
    QPointer<VideoCard> watch(card);
    host.show();
    QTest::mouseClick(tile_parts::xbtn(card), Qt::LeftButton);
    QTRY_VERIFY(watch.isNull());
}

// Whatever a tile shows, its name and status lines stay where a waiting
// tile has them, so the names of a row stay on one line.
void VideoCardTest::lines_stay_put_data()
{
    QTest::addColumn<FileState>("state");
    QTest::newRow("running") << FileState::running(42, u"正在处理音频..."_s);
    QTest::newRow("done") << FileState::done();
    QTest::newRow("failed") << FileState::failed(u"无法读取视频文件：文件已损坏或格式不受支持"_s);
    QTest::newRow("stopped") << FileState::stopped();
}

// Puts a waiting tile and one in the row's state side by side in one host and compares the two, so
// no pixel positions have to be written down.
void VideoCardTest::lines_stay_put()
{
    QFETCH(FileState, state);
    QWidget host;
    auto& waiting = *new VideoCard(&host, u"/v/产品视频_第一个.mp4"_s);
    auto& shown = *new VideoCard(&host, u"/v/产品视频_第二个.mp4"_s);
    // The shift only keeps the tiles from overlapping. Child geometry is relative to the parent,
    // so it does not affect the comparisons.
    shown.move(VideoCard::TILE_W + 16, 0);
    shown.show_state(state);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(tile_parts::name_lbl(&shown)->geometry(), tile_parts::name_lbl(&waiting)->geometry());
    // Only the top and the height are compared for the status line: its text differs between
    // states, so its width may too.
    QCOMPARE(tile_parts::plbl(&shown)->geometry().top(), tile_parts::plbl(&waiting)->geometry().top());
    QCOMPARE(tile_parts::plbl(&shown)->height(), tile_parts::plbl(&waiting)->height());
}

void VideoCardTest::geometry_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short name") << u"/v/a.mp4"_s << false;
    // 24 code points pass the first limit whole, but are expected to be wider than the 200 px of
    // the thumbnail, so the cut comes from the pixel width alone.
    QTest::newRow("24 Chinese characters keep the width") << u"/v/"_s + u"视频"_s.repeated(12) << true;
    // Cut twice: 60 letters first become 21 and "...", and that is still too wide, so the line
    // ends with "…".
    QTest::newRow("long name without spaces") << u"/v/"_s + u"W"_s.repeated(60) << true;
}

// QRect's right() and bottom() name the last pixel inside, not the one after it, hence the "+ 1"
// terms. With a 1-px border, the inside starts at 1, the thumbnail covers rows 2 to 114, and the
// name starts at 114 + 1 + 4 = 119.
void VideoCardTest::geometry()
{
    QFETCH(QString, path);
    QFETCH(bool, cut);

    QWidget host;  // as in a grid: the tile is a child, not a window
    auto& card = *new VideoCard(&host, path);
    host.show();
    const QRect inside = card.contentsRect();
    QCOMPARE(inside, card.rect().adjusted(1, 1, -1, -1));  // 1-px border
    QCOMPARE(card.width(), VideoCard::TILE_W);             // 202 inside the border, whatever the name
    QCOMPARE(tile_parts::name_lbl(&card)->text().endsWith(u'…'), cut);

    // Thumbnail area: exactly 200 x 113, 1 px below the top and centred (1 px
    // in from each side when it sets the width).
    const QRect thumb = tile_parts::thumb_frame(&card)->geometry();
    QCOMPARE(thumb.size(), QSize(VideoCard::THUMB_W, VideoCard::THUMB_H));
    QCOMPARE(thumb.top(), inside.top() + 1);
    QVERIFY(qAbs((thumb.left() - inside.left()) - (inside.right() - thumb.right())) <= 1);
    QCOMPARE(thumb.left(), inside.left() + 1);
    // The label's geometry is relative to the frame, so being equal to the frame's rect means that
    // it fills the frame completely.
    QCOMPARE(tile_parts::thumb_lbl(&card)->geometry(), tile_parts::thumb_frame(&card)->rect());

    // Name 4 px under the thumbnail, bar row 2 px under the name, 8 px in from
    // each side; status 2 px under the bar and 6 px above the bottom.
    QLabel* name = tile_parts::name_lbl(&card);
    QCOMPARE(name->geometry().top(), thumb.bottom() + 1 + 4);
    // geometry() would be relative to the bar's direct parent, which need not be the tile, so the
    // position is mapped to the tile before it is compared with the other parts.
    const QRect bar(tile_parts::pbar(&card)->mapTo(&card, QPoint(0, 0)), tile_parts::pbar(&card)->size());
    QCOMPARE(bar.top(), name->geometry().bottom() + 1 + 2);
    QCOMPARE(bar.left(), inside.left() + 8);
    QCOMPARE(bar.right(), inside.right() - 8);
    // With 202 px inside the border, the bar runs from 9 to 194, which is 186 px and above the
    // minimum of 200 - 16 = 184.
    QVERIFY(bar.width() >= VideoCard::THUMB_W - 16);
    QCOMPARE(tile_parts::plbl(&card)->geometry().top(), bar.bottom() + 1 + 2);
    QCOMPARE(tile_parts::plbl(&card)->geometry().bottom() + 1 + 6, inside.bottom() + 1);

    // Remove mark: top-right corner 6 px in from the right, 4 px down, over the thumbnail.
    const QRect mark = tile_parts::xbtn(&card)->geometry();
    QCOMPARE(mark.right(), inside.right() - 6);
    QCOMPARE(mark.top(), inside.top() + 4);
    // Only the top-right corner has to lie over the thumbnail; the mark's own size is left open.
    QVERIFY(thumb.contains(mark.topRight()));
    // childAt returns the child that a click at that point would reach, so this fails if the
    // thumbnail is stacked above the mark.
    QCOMPARE(card.childAt(mark.center()), tile_parts::xbtn(&card));

    // What is painted: border, tile background, thumbnail area.
    const QImage shot = card.grab().toImage();
    // Widget coordinates are used directly as image pixels, which matches at a device pixel ratio
    // of 1.
    QCOMPARE(shot.pixelColor(0, card.height() / 2), qcolor(C::LINE2));
    QCOMPARE(shot.pixelColor(card.width() - 1, card.height() - 1), qcolor(C::LINE2));
    // Three pixels from the bottom lies in the 6-px gap under the status line, so nothing but the
    // tile's background is painted there.
    QCOMPARE(shot.pixelColor(inside.left(), card.height() - 3), qcolor(C::BG2));
    QCOMPARE(shot.pixelColor(thumb.left() + 3, thumb.bottom() - 3), qcolor(C::BG3));
}

void VideoCardTest::failure_reason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("whole");  // as the tooltip has it
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << u"找不到文件"_s << u"找不到文件"_s << false;
    // The carriage return and line feed together become one space, while the tags stay as literal
    // characters.
    QTest::newRow("markup and line breaks stay text") << u"<b>坏</b>\r\n文件"_s << u"<b>坏</b> 文件"_s << false;
    const QString long_reason = u"无法读取视频流，"_s.repeated(40);  // 320 characters
    // The tooltip keeps the first 260 of the 320 characters and adds "…". The label is cut
    // separately, by the width left beside the status.
    QTest::newRow("long: cut to the tile, bounded in the tooltip")
        << long_reason << long_reason.left(260) + u"…"_s << true;
}

// Follows one tile through failure, the same failure again, a new run, a second failure and a
// reset. The order matters: each hiding step is checked only after a reason has been on show.
void VideoCardTest::failure_reason()
{
    QFETCH(QString, reason);
    QFETCH(QString, whole);
    QFETCH(bool, cut);

    QWidget host;
    auto& card = *new VideoCard(&host, u"/v/a.mp4"_s);
    host.show();
    // Taken before any reason is set, as the height that the tile must keep through the later
    // steps.
    const int waiting_height = card.height();
    QVERIFY(tile_parts::rlbl(&card)->isHidden());

    card.update_progress(0, u"✗ 失败"_s);
    card.show_reason(reason);
    QCOMPARE(tile_parts::plbl(&card)->text(), u"✗ 失败"_s);
    QVERIFY(tile_parts::rlbl(&card)->isVisible());
    QCOMPARE(tile_parts::rlbl(&card)->textFormat(), Qt::PlainText);
    QCOMPARE(tile_parts::rlbl(&card)->text().endsWith(u'…'), cut);
    // Where a long reason is cut depends on the font, so the exact text is compared only in the
    // rows that are shown whole.
    QCOMPARE(tile_parts::rlbl(&card)->text(), cut ? tile_parts::rlbl(&card)->text() : whole);
    // The status label and the tile carry the whole reason in every row; the reason label has a
    // tooltip only when its own text is cut.
    QCOMPARE(tile_parts::plbl(&card)->toolTip(), Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal));
    QCOMPARE(tile_parts::rlbl(&card)->toolTip(),
             cut ? Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal) : QString());
    QCOMPARE(card.toolTip(), Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal));
    // On the status's line, inside the tile, and the tile keeps its size.
    card.layout()->activate();
    // The layout has just been activated by hand, so the geometry read from here on already takes
    // the new label into account without waiting for the event loop.
    QCOMPARE(card.size(), QSize(VideoCard::TILE_W, waiting_height));
    QCOMPARE(tile_parts::rlbl(&card)->geometry().center().y(), tile_parts::plbl(&card)->geometry().center().y());
    QVERIFY(tile_parts::plbl(&card)->geometry().right() < tile_parts::rlbl(&card)->geometry().left());
    QVERIFY(tile_parts::rlbl(&card)->geometry().right() < card.contentsRect().right());
    // Fitting inside the tile is not enough: the text must also fit its label, or the end, with
    // its "…", would be clipped.
    QVERIFY(tile_parts::rlbl(&card)->fontMetrics().horizontalAdvance(tile_parts::rlbl(&card)->text()) <=
            tile_parts::rlbl(&card)->width());
    // The failure shown again (as a rebuilt tile does) keeps the reason.
    card.update_progress(0, u"✗ 失败"_s);
    QVERIFY(tile_parts::rlbl(&card)->isVisible());
    QCOMPARE(tile_parts::plbl(&card)->toolTip(), Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal));

    // A new run of the file hides it ...
    card.update_progress(5, u"准备…"_s);
    // Progress that is no failure clears the reason in all its places: the label is hidden and the
    // tooltips of the status and the tile are emptied, so an old reason cannot stay beside a
    // running file.
    QVERIFY(tile_parts::rlbl(&card)->isHidden());
    QVERIFY(tile_parts::plbl(&card)->toolTip().isEmpty());
    QVERIFY(card.toolTip().isEmpty());
    QCOMPARE(card.height(), waiting_height);

    // ... and so does going back to waiting, which is how a new tile looks.
    card.update_progress(0, u"✗ 失败"_s);
    // The reason was cleared by the step above and has to be set again, or the checks after the
    // reset would pass with nothing to clear.
    card.show_reason(reason);
    card.reset_waiting();
    QCOMPARE(tile_parts::plbl(&card)->text(), u"等待中"_s);
    QCOMPARE(tile_parts::plbl(&card)->palette().color(QPalette::WindowText), qcolor(C::TEXT2));
    QCOMPARE(tile_parts::pbar(&card)->value(), 0);
    QVERIFY(tile_parts::rlbl(&card)->isHidden());
    QVERIFY(tile_parts::plbl(&card)->toolTip().isEmpty());
}
// The test class with Q_OBJECT is defined in this .cpp file, so the code moc generates for it must
// be included after the class, as done at the end.
ORVANE_WIDGETS_TEST_MAIN(VideoCardTest)
#include "tst_video_card.moc"
