/*
 * Checks the texts a batch shows: the count with its estimate of the time left, the wording of
 * that estimate alone, and the details of failed files. The count and estimate tests take their
 * rows from the _data functions, while the two details tests build their input in place. Expected
 * strings are mostly compared whole, so a change of wording, spacing or punctuation in the tested
 * code has to be matched here.
 */
#include "workspace/batch_count.h"
#include "workspace/failure_details.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Texts shown while and after a batch runs.
class BatchTextsTest : public QObject {
    Q_OBJECT
private slots:
    void count_text_data();
    void count_text();
    void remaining_text_data();
    void remaining_text();
    void details_list_each_failure();
    void details_keep_the_end_of_long_output();
};

void BatchTextsTest::count_text_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<double>>("progress");  // per file; 100 ends it
    QTest::addColumn<qint64>("elapsed_ms");
    QTest::addColumn<QString>("text");

    // 40 files, 3 ended after 90 s: 37 more at 30 s each is 18.5 minutes.
    QList<double> three_done(40, 0.0);
    three_done[0] = three_done[1] = three_done[2] = 100;
    QTest::newRow("three of forty") << 40 << three_done << qint64(90'000) << u"3/40 · 剩余约 19 分钟"_s;
    // Two files side by side, each half way after 50 s: as much again is left.
    QTest::newRow("two halves of two") << 2 << QList<double>{50, 50} << qint64(50'000) << u"0/2 · 剩余不到 1 分钟"_s;
    // The shares add up to 200 of 400, so half the work took 120 s and another 120 s is left: 2
    // minutes.
    QTest::newRow("half of four, two minutes")
        << 4 << QList<double>{100, 60, 40, 0} << qint64(120'000) << u"1/4 · 剩余约 2 分钟"_s;
    // Without any progress there is no rate to reckon with, so the text is the count alone.
    QTest::newRow("too early to tell") << 40 << QList<double>(40, 0.0) << qint64(5'000) << u"0/40"_s;
    // 5 of 1000 points after 1 s would work out at 199 s left, yet this early only the count is
    // expected.
    QTest::newRow("just started") << 10 << QList<double>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0} << qint64(1'000) << u"0/10"_s;
    QTest::newRow("all ended") << 2 << QList<double>{100, 100} << qint64(9'000) << u"2/2"_s;
}

void BatchTextsTest::count_text()
{
    QFETCH(int, total);
    QFETCH(QList<double>, progress);
    QFETCH(qint64, elapsed_ms);
    QFETCH(QString, text);

    BatchCount count(total);
    for (int i = 0; i < progress.size(); ++i) {
        count.set_progress(i, progress.at(i));
        if (progress.at(i) >= 100)
            count.set_finished(i);
    }
    QCOMPARE(count.text(elapsed_ms), text);

    // An ended file stays ended: a late report does not take its share back.
    if (progress.at(0) >= 100) {
        count.set_progress(0, 10);
        // Ending the same file twice must not raise the count either: 3/40 has to stay 3/40.
        count.set_finished(0);
        QCOMPARE(count.text(elapsed_ms), text);
    }
}

void BatchTextsTest::remaining_text_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a minute") << 59.0 << u"剩余不到 1 分钟"_s;
    QTest::newRow("one minute") << 60.0 << u"剩余约 1 分钟"_s;
    // 149 s are 2.48 minutes and 151 s are 2.52, one on each side of the rounding point.
    QTest::newRow("rounded down") << 149.0 << u"剩余约 2 分钟"_s;
    QTest::newRow("rounded up") << 151.0 << u"剩余约 3 分钟"_s;
    QTest::newRow("an hour") << 3600.0 << u"剩余约 60 分钟"_s;
}

void BatchTextsTest::remaining_text()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(BatchCount::remaining_text(seconds), text);
}

void BatchTextsTest::details_list_each_failure()
{
    // The first output mixes CRLF, an empty line and a closing line feed: the empty line goes and
    // the others are indented by two spaces. The second name holds tags, which stay as plain text,
    // and a line break, which becomes a space. Without a reason the text says unknown, and without
    // output there is no log section.
    const QString details = failure_details({
        {u"b.mp4"_s, u"视频文件无法读取"_s,
         u"ffmpeg version 5.1\r\nInput #0\n\n[mov] moov atom not found\nb.mp4: Invalid data\n"_s},
        {u"<i>c</i>\n.mkv"_s, QString(), QString()},
    });
    QCOMPARE(details, u"b.mp4\n"
                      "原因：视频文件无法读取\n"
                      "处理日志：\n"
                      "  ffmpeg version 5.1\n"
                      "  Input #0\n"
                      "  [mov] moov atom not found\n"
                      "  b.mp4: Invalid data\n"
                      "\n"
                      "<i>c</i> .mkv\n"
                      "原因：未知"_s);
}

void BatchTextsTest::details_keep_the_end_of_long_output()
{
    QString output;
    for (int i = 1; i <= 500; ++i)
        output += u"frame %1\r"_s.arg(i);  // a status line redrawn in place
    // The escape character comes out as U+FFFD and the direction override U+202E vanishes, so
    // neither can act on the text shown. The long line is cut to 300 characters plus the mark.
    output += u"\x1b[31merror\u202e end\n"_s + QString(5000, u'x');
    const QStringList lines = last_lines(output, DETAIL_LINES);
    QCOMPARE(lines.size(), DETAIL_LINES);
    // A carriage return ends a line too, so there are 500 frames, the error line and the long
    // line, 502 in all. The last eight begin at frame 495.
    QCOMPARE(lines.first(), u"frame 495"_s);
    QCOMPARE(lines.at(DETAIL_LINES - 2), u"\ufffd[31merror end"_s);
    QCOMPARE(lines.last().size(), 301);  // bounded, marked with "…"
    QVERIFY(lines.last().endsWith(u'…'));
}

QTEST_MAIN(BatchTextsTest)
#include "tst_batch_texts.moc"
