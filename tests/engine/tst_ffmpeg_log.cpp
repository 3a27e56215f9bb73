// What a failed ffmpeg run's output is boiled down to. The logs under
// ffmpeg_logs/ are ffmpeg's standard error from real failing runs with the
// engine's arguments (only the capture machine's media folder is renamed).

#include "ffmpeg_log.h"

#include <QFile>
#include <QTest>

namespace {

// Held without a trailing slash because it serves two checks: context_for() adds the slash to
// build a prefix to remove, while details() looks for the bare folder. It has to match the path
// inside the captured logs.
const QString JOB_FOLDER = QStringLiteral("/tmp/orvane-job-Xq3Zt9");

// A log that cannot be opened comes back as an empty array, not as an error, so the tests using it
// must make sure they got some text.
QByteArray captured(const QString& name)
{
    // FFMPEG_LOGS has to be a string literal macro, since it is joined to the rest of the path at
    // compile time.
    QFile f(QStringLiteral(FFMPEG_LOGS "/%1.log").arg(name));
    // Opened without the Text flag, so carriage returns and line ends reach the parser as they
    // were captured.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ffmpeg_log::Context context_for(const QString& input)
{
    ffmpeg_log::Context c;
    c.input = input;
    // The slash belongs to the renamed prefix: /tmp/orvane-job-Xq3Zt9/processed.wav becomes
    // processed.wav, where the bare folder would leave /processed.wav.
    c.renamings.append({JOB_FOLDER + QLatin1Char('/'), QString()});
    return c;
}

}  // namespace

// Qt Test runs each slot once per row of the _data slot with the same name. No slot starts ffmpeg
// or leaves state for another, so rows can be added or reordered freely.
class TestFfmpegLog : public QObject {
    Q_OBJECT

private slots:
    // The reason first (when the cause is a common one), then ffmpeg's own
    // last lines that state it: no stream listing, progress, hint, memory
    // address or temporary folder.
    void summary_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no sound stream") << QStringLiteral("extract_no_sound")
                                         << QStringLiteral("/srv/media/silent.mp4")
                                         << QStringLiteral(
                                                "源视频没有音频流\nOutput file #0 does not contain any stream");
        QTest::newRow("no picture stream")
            << QStringLiteral("merge_no_picture") << QStringLiteral("/srv/media/sound.m4a")
            << QStringLiteral("源文件没有视频画面\nStream map '0:v:0' matches no streams.");
        // The address in the bracketed prefix is dropped, leaving [mp4]. The second line starts
        // just as in the disk full row, so that shared part cannot decide the reason.
        QTest::newRow("codec MP4 cannot hold")
            << QStringLiteral("merge_ffv1") << QStringLiteral("/srv/media/ffv1.mkv")
            << QStringLiteral(
                   "视频编码格式无法放入 MP4 文件\n"
                   "[mp4] Could not find tag for codec ffv1 in stream #0, codec not currently supported in container\n"
                   "Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument");
        QTest::newRow("disk full")
            << QStringLiteral("merge_disk_full") << QStringLiteral("/srv/media/clip.mp4")
            << QStringLiteral(
                   "磁盘空间不足\n"
                   "Could not write header for output file #0 (incorrect codec parameters ?): No space left on device");
        QTest::newRow("not a video") << QStringLiteral("extract_not_video") << QStringLiteral("/srv/media/text.mp4")
                                     << QStringLiteral("无法读取源文件：文件已损坏或不是视频\n"
                                                       "[mov,mp4,m4a,3gp,3g2,mj2] Format mov,mp4,m4a,3gp,3g2,mj2 "
                                                       "detected only with low score of 1, misdetection possible!\n"
                                                       "[mov,mp4,m4a,3gp,3g2,mj2] moov atom not found\n"
                                                       "/srv/media/text.mp4: Invalid data found when processing input");
        // The same system error as in the output folder row. Here the path in the message equals
        // the input, so the source is blamed; there it is another file, so the output is.
        QTest::newRow("source missing")
            << QStringLiteral("extract_missing") << QStringLiteral("/srv/media/none.mp4")
            << QStringLiteral("无法读取源文件：文件不存在\n/srv/media/none.mp4: No such file or directory");
        QTest::newRow("source not readable")
            << QStringLiteral("extract_permission") << QStringLiteral("/srv/media/secret.mp4")
            << QStringLiteral("无法读取源文件：没有权限\n/srv/media/secret.mp4: Permission denied");
        QTest::newRow("output folder missing")
            << QStringLiteral("merge_no_folder") << QStringLiteral("/srv/media/clip.mp4")
            << QStringLiteral("无法写入输出文件：文件夹不存在\n/srv/media/nodir/out.mp4: No such file or directory");
        // The job's own track is broken: not the source's fault, and its
        // folder is not shown.
        QTest::newRow("bad track in the job folder")
            << QStringLiteral("merge_bad_track") << QStringLiteral("/srv/media/clip.mp4")
            << QStringLiteral("processed.wav: Invalid data found when processing input");
        // ffmpeg shows the escape character of the name as '?'.
        QTest::newRow("escape code in the source name")
            << QStringLiteral("extract_escape_name") << QStringLiteral("/srv/media/red\x1b[31m name.mp4")
            << QStringLiteral("无法读取源文件：文件已损坏或不是视频\n"
                              "[mov,mp4,m4a,3gp,3g2,mj2] Format mov,mp4,m4a,3gp,3g2,mj2 detected only with low score "
                              "of 1, misdetection possible!\n"
                              "[mov,mp4,m4a,3gp,3g2,mj2] moov atom not found\n"
                              "/srv/media/red?[31m name.mp4: Invalid data found when processing input");
    }

    void summary()
    {
        QFETCH(QString, log);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QByteArray text = captured(log);
        // Stops on a missing capture and names it, before an empty text can show up as a puzzling
        // difference in the summary.
        QVERIFY2(!text.isEmpty(), qPrintable(log));
        QCOMPARE(ffmpeg_log::summary(text, context_for(input)), expected);
    }

    // Output that is not ffmpeg's usual: control characters go, a flood of
    // one line counts once, an endless line is cut, nothing at all says nothing.
    void hostile_output_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << QString();
        // Progress updates end in a carriage return, with no newline at all, so the parser has to
        // treat that as a line end too.
        QTest::newRow("only progress") << QByteArray(
                                              "size=       4kB time=00:00:00.02\rsize=     176kB time=00:00:01.02\r")
                                       << QString();
        // Escape, bell and the right-to-left override (the three bytes e2 80 ae) vanish, while the
        // printable rest of the title sequence stays. No input path is given, so no reason line is
        // put in front.
        QTest::newRow("control characters") << QByteArray("a\x1b]0;title\x07 b: \xe2\x80\xae"
                                                          "Invalid data found when processing input\n")
                                            << QStringLiteral("a]0;title b: Invalid data found when processing input");
        // All 5000 copies shrink to one line without its address, and the different line before
        // them still survives.
        QTest::newRow("repeated warning")
            << QByteArray("first\n") + QByteArray("[h264 @ 0x55d0] no frame!\n").repeated(5000)
            << QStringLiteral("first\n[h264] no frame!");
        // 239 letters plus the ellipsis make 240 characters, so the mark counts towards the cut
        // length.
        QTest::newRow("endless line") << QByteArray(100000, 'x') << QString(239, QLatin1Char('x')) + QChar(0x2026);
    }

    void hostile_output()
    {
        QFETCH(QByteArray, log);
        QFETCH(QString, expected);
        QCOMPARE(ffmpeg_log::summary(log), expected);
    }

    // Zero stands for no signal. The rows show that both signs are needed: exit code 255 and
    // ffmpeg's own line about the signal. Either one alone gives 0.
    void received_signal_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<int>("expected");
        // The 2 is SIGINT, the number in the log's closing line "received signal 2."; it is not
        // derived from the exit code.
        QTest::newRow("Ctrl+C during the merge") << captured(QStringLiteral("merge_interrupted")) << 255 << 2;
        QTest::newRow("same text, other exit code") << captured(QStringLiteral("merge_interrupted")) << 1 << 0;
        QTest::newRow("plain failure") << captured(QStringLiteral("merge_ffv1")) << 255 << 0;
    }

    void received_signal()
    {
        QFETCH(QByteArray, log);
        QFETCH(int, exit_code);
        QFETCH(int, expected);
        // Captures are loaded while the table is built, where nothing checks them. Without this
        // line a missing file could let the rows expecting 0 pass for the wrong reason.
        QVERIFY(!log.isEmpty());
        QCOMPARE(ffmpeg_log::received_signal(log, exit_code), expected);
    }

    // The details keep everything, progress lines included, up to a bound
    // that keeps the end.
    void details()
    {
        const QByteArray log = captured(QStringLiteral("merge_interrupted"));
        const QString d = ffmpeg_log::details(log);
        // Called without renamings, so unlike the summary the temporary folder stays visible.
        QVERIFY(d.contains(JOB_FOLDER));
        QVERIFY(!d.contains(QLatin1Char('\r')));
        QVERIFY(d.endsWith(QStringLiteral("Exiting normally, received signal 2.\n")));

        // Six bytes before and six after the filler make the log 12 over the bound. Cutting from
        // the front therefore has to remove the whole "start" line, while the cause at the end
        // stays.
        const QByteArray flood = QByteArray("start\n") + QByteArray(ffmpeg_log::MAX_DETAILS, 'y') + "cause\n";
        const QString bounded = ffmpeg_log::details(flood);
        QCOMPARE(bounded.size(), ffmpeg_log::MAX_DETAILS);
        QVERIFY(bounded.endsWith(QStringLiteral("cause\n")));
        QVERIFY(!bounded.contains(QStringLiteral("start")));
    }
};

// Guiless, so the test needs no display. The moc include after it is required because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestFfmpegLog)
#include "tst_ffmpeg_log.moc"
