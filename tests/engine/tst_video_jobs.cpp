// Jobs on clips made at test time: what they write, how they fail, their
// progress and their stop.

#include "test_media.h"
#include "video_processor/av/library_log.h"
#include "video_processor/job_error.h"
#include "video_processor/output/disk_space.h"
#include "video_processor/output/pending_output.h"
#include "video_processor/video_processor.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <stdexcept>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Reports = QList<QPair<int, QString>>;

// These literals are compared whole with what the jobs report, so a change of wording in the
// engine has to be made here too. ANALYSE belongs to percents below 30, MERGE to 60 up to 99.
const QString ANALYSE = QStringLiteral("正在分析视频...");
const QString MERGE = QStringLiteral("正在合成视频...");

// `process` picks the direction throughout these helpers: true stands for process_video, false for
// restore_video.
QString transform_text(bool process)
{
    return process ? QStringLiteral("正在处理音频...") : QStringLiteral("正在还原音频...");
}
QString done_text(bool process) { return process ? QStringLiteral("处理完成！") : QStringLiteral("还原完成！"); }

// What a job's reports must look like: 10 first, rising, each with the text
// of its step (from 30 the transform, from 60 the writing), 30 and 60 among
// them, and 100 last with the closing text. Empty when they do; else why not.
QString check_reports(const Reports& reports, bool process)
{
    // The emptiness test has to come first, since first() and last() may not be called on an empty
    // list.
    if (reports.isEmpty() || reports.first() != qMakePair(10, ANALYSE))
        return QStringLiteral("does not start at 10");
    // A job that stopped after its first report passes the test above and is caught here.
    if (reports.last() != qMakePair(100, done_text(process)))
        return QStringLiteral("does not end at 100");
    // Starting from 0 lets the opening 10 through. The comparison is strict, so 42 after 42 is
    // refused just like 41 after 42.
    int last = 0;
    for (const auto& [percent, text] : reports) {
        if (percent <= last)
            return QStringLiteral("%1 after %2").arg(percent).arg(last);
        last = percent;
        // The closing text was compared above, and since percents must rise up to a last 100, a
        // 100 can only pass in the last place.
        if (percent == 100)
            continue;
        // Each limit belongs to the step that begins there: 29 still wants ANALYSE, 30 and 59 the
        // transform text, 60 MERGE.
        const QString wanted = percent < 30 ? ANALYSE : percent < 60 ? transform_text(process) : MERGE;
        if (text != wanted)
            return QStringLiteral("%1 with %2").arg(percent).arg(text);
    }
    // The loop alone would accept 10, 29, 31, 61, 100 with fitting texts. This asks for the exact
    // reports that open the two later steps.
    if (!reports.contains(qMakePair(30, transform_text(process))) || !reports.contains(qMakePair(60, MERGE)))
        return QStringLiteral("a step is missing");
    // An empty string means the reports are good; callers test isEmpty() and print anything else
    // as the reason.
    return {};
}

// What one job left behind. `error` is empty when the job returned normally, and `result` stays
// false when it threw. Reports made before an error are kept, so a test can see how far the job
// came.
struct Outcome {
    Reports reports;
    std::optional<JobError> error;
    bool result = false;
};

// Runs one job in either direction and turns a JobError into a value, so that a test can check the
// error and the reports together. Exceptions of other types pass through to the caller. `also` is
// an optional hook that gets each percent, for tests that act in the middle of a job.
Outcome run_job(const VideoProcessor& vp, bool process, const QString& in, const QString& out,
                const CancelToken* cancel = nullptr, const std::function<void(int)>& also = {})
{
    Outcome o;
    const auto cb = [&](int p, const QString& t) {
        // Stored before the hook runs: if the hook cancels the job, the report it was called for
        // is already the last in the list. stop_within_a_job relies on this order.
        o.reports.append({p, t});
        if (also)
            also(p);
    };
    try {
        o.result = process ? vp.process_video(in, out, cb, cancel) : vp.restore_video(in, out, cb, cancel);
    } catch (const JobError& e) {
        o.error = e;
    }
    return o;
}

// Lists the temporary files of unfinished outputs by their common prefix. Hidden is asked for
// because entryList otherwise skips hidden files, and a leftover could then go unnoticed.
QStringList pending_outputs(const QString& folder)
{
    return QDir(folder).entryList({PENDING_OUTPUT_PREFIX + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

}  // namespace

// Qt Test runs the private slots: initTestCase once at the start, a test once for each row of its
// `_data` partner, and cleanup after each of these runs. The clips are made once and shared, so a
// test that has to endanger a source works on a copy. The helpers stand outside the slots section,
// or they would be taken for tests.
class TestVideoJobs : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    // Short names, as the data rows use them, to full paths inside scratch_. Filled by
    // initTestCase and read through source().
    QMap<QString, QString> sources_;
    int serial_ = 0;

    // The counter gives each call a new name (out1.mp4, out2.mp4, ...), so a file from an earlier
    // row cannot pass for the output of this one.
    QString out_path() { return scratch_.filePath(QStringLiteral("out%1.mp4").arg(++serial_)); }
    QString source(const QString& name) const
    {
        // An unregistered name gives the path of none.mp4, which is not created anywhere. The
        // "missing source" rows rely on that, and a mistyped name in a row shows up as a missing
        // file.
        return sources_.value(name, scratch_.filePath(QStringLiteral("none.mp4")));
    }

private slots:
    // Builds the sources in order of need: clips first, then the processed videos made from them,
    // then the re-encoded one made from a processed one. If a check fails here, Qt Test runs none
    // of the tests.
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        QVERIFY(!test_media::ffmpeg().isEmpty());
        // The name is registered before the clip is made. make_clip returns the reason of a
        // failure as text, so comparing with an empty string prints that reason.
        const auto clip = [&](const QString& name, const test_media::ClipOptions& options) {
            sources_[name] = scratch_.filePath(name);
            return test_media::make_clip(sources_[name], options);
        };
        test_media::ClipOptions plain;
        test_media::ClipOptions no_sound;
        no_sound.audio = false;
        test_media::ClipOptions no_picture;
        no_picture.video = false;
        // Differs from the output form in both channel count and rate, so a job on it has to
        // convert to the stereo 44100 Hz that success() expects.
        test_media::ClipOptions mono;
        mono.channels = 1;
        mono.sample_rate = 22050;
        // Long enough for the tests that need many progress reports or a stop in the middle of a
        // step.
        test_media::ClipOptions longer;
        longer.seconds = 20;
        QCOMPARE(clip(QStringLiteral("clip.mp4"), plain), QString());
        QCOMPARE(clip(QStringLiteral("silent.mp4"), no_sound), QString());
        QCOMPARE(clip(QStringLiteral("sound.m4a"), no_picture), QString());
        QCOMPARE(clip(QStringLiteral("mono.mkv"), mono), QString());
        QCOMPARE(clip(QStringLiteral("long.mp4"), longer), QString());

        // Processed videos, which restores take.
        for (const char* name : {"clip.mp4", "long.mp4"}) {
            const QString processed = QStringLiteral("processed-") + QLatin1StringView(name);
            sources_[processed] = scratch_.filePath(processed);
            // The engine makes the inputs of its own restore tests, so a broken process job
            // already fails here and not in some restore row. No callback is given, and an error
            // would escape as an exception.
            QVERIFY(VideoProcessor().process_video(source(QLatin1StringView(name)), source(processed)));
        }

        // A processed video as a platform hands it back: its sound re-encoded
        // at another bitrate and 48 kHz.
        sources_[QStringLiteral("reencoded.mp4")] = scratch_.filePath(QStringLiteral("reencoded.mp4"));
        QVERIFY(test_media::ffmpeg_ok({QStringLiteral("-i"), source(QStringLiteral("processed-clip.mp4")),
                                       QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
                                       QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                                       QStringLiteral("-ar"), QStringLiteral("48000"),
                                       source(QStringLiteral("reencoded.mp4"))}));

        // FFV1 is a lossless video codec that Matroska can hold. The sound is copied unchanged, so
        // the picture is the one thing that stands in the way of an MP4 output.
        sources_[QStringLiteral("ffv1.mkv")] = scratch_.filePath(QStringLiteral("ffv1.mkv"));
        QVERIFY(test_media::ffmpeg_ok({QStringLiteral("-i"), source(QStringLiteral("clip.mp4")), QStringLiteral("-c:v"),
                                       QStringLiteral("ffv1"), QStringLiteral("-c:a"), QStringLiteral("copy"),
                                       source(QStringLiteral("ffv1.mkv"))}));
        // The name says MP4 but the content does not. The matching row expects "moov atom not
        // found", the complaint of the MP4 reader about a file without an index.
        sources_[QStringLiteral("text.mp4")] = scratch_.filePath(QStringLiteral("text.mp4"));
        QFile text(source(QStringLiteral("text.mp4")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a video\n");
        text.close();

#ifdef Q_OS_LINUX
        // Nobody ever writes to it: opening it to read would wait for good.
        sources_[QStringLiteral("fifo.mp4")] = scratch_.filePath(QStringLiteral("fifo.mp4"));
        // mkfifo takes the path as bytes in the system's file name encoding, which encodeName
        // provides, and returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(source(QStringLiteral("fifo.mp4"))).constData(), 0600), 0);
#endif

        // Copied half-way: the index at the front promises more than the file holds.
        const QString whole = scratch_.filePath(QStringLiteral("whole.mp4"));
        test_media::ClipOptions four;
        // failure() expects the error for cut.mp4 to name 4.00 seconds, so this length and that
        // text change together.
        four.seconds = 4;
        QCOMPARE(test_media::make_clip(whole, four), QString());
        sources_[QStringLiteral("cut.mp4")] = scratch_.filePath(QStringLiteral("cut.mp4"));
        // faststart moves the index to the front. Without it the index would lie at the end and be
        // lost with the cut, and the file would fail as unreadable, not as incomplete.
        QVERIFY(test_media::ffmpeg_ok({QStringLiteral("-i"), whole, QStringLiteral("-c"), QStringLiteral("copy"),
                                       QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                                       source(QStringLiteral("cut.mp4"))}));
        QVERIFY(
            QFile::resize(source(QStringLiteral("cut.mp4")), QFileInfo(source(QStringLiteral("cut.mp4"))).size() / 2));
    }

    // Nothing half-written is ever left beside an output.
    void cleanup() { QCOMPARE(pending_outputs(scratch_.path()), QStringList()); }

    // The output holds the copied picture and the new sound; an existing file
    // at the output path is replaced. A restore gives back, in both channels,
    // the voice of the clip that was processed (`voice_of`).
    void success_data()
    {
        // `callback` false runs the job without reports. `voice_of` is left empty for the process
        // rows, because their output is the mirror track and not the original voice.
        QTest::addColumn<bool>("process");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("callback");
        QTest::addColumn<QString>("voice_of");
        const QString clip = QStringLiteral("clip.mp4");
        QTest::newRow("process") << true << clip << true << QString();
        QTest::newRow("restore") << false << QStringLiteral("processed-clip.mp4") << true << clip;
        QTest::newRow("restore, re-encoded at 48 kHz") << false << QStringLiteral("reencoded.mp4") << true << clip;
        QTest::newRow("process mono 22050 Hz mkv") << true << QStringLiteral("mono.mkv") << true << QString();
        QTest::newRow("process without callback") << true << clip << false << QString();
    }

    void success()
    {
        QFETCH(bool, process);
        QFETCH(QString, source);
        QFETCH(bool, callback);
        QFETCH(QString, voice_of);
        // `this->` is needed because the fetched column `source` hides the member function of that
        // name.
        const QString in = this->source(source);
        const QString out = out_path();
        {
            // The block closes the old file before the job starts, so its text is on disk and no
            // open handle stands in the way of the replacement.
            QFile stale(out);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("an older file of that name");
        }
        const VideoProcessor vp;
        if (callback) {
            const Outcome o = run_job(vp, process, in, out);
            // The conditional keeps the empty optional from being read when the job succeeded.
            QVERIFY2(!o.error, o.error ? qPrintable(o.error->text()) : "");
            QVERIFY(o.result);
            const QString wrong = check_reports(o.reports, process);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        } else {
            // Here the jobs are called directly with two arguments, which covers their default
            // callback. A JobError is not caught and would fail the test as an unexpected
            // exception.
            QVERIFY(process ? vp.process_video(in, out) : vp.restore_video(in, out));
        }
        // The input is probed as well, so codec and picture size are compared with what the source
        // really has and not with fixed values.
        const auto before = test_media::probe_streams(in);
        const auto after = test_media::probe_streams(out);
        // A failed QCOMPARE leaves the function, so this count also guards the indexing of streams
        // 0 and 1 below.
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[0].type, QStringLiteral("video"));
        QCOMPARE(after[0].codec, before[0].codec);
        QCOMPARE(after[0].width, before[0].width);
        QCOMPARE(after[0].height, before[0].height);
        QCOMPARE(after[1].type, QStringLiteral("audio"));
        // The sound has one fixed form whatever the source had: AAC, stereo, 44100 Hz. The mono
        // 22050 Hz row shows that both channels and rate are converted.
        QCOMPARE(after[1].codec, QStringLiteral("aac"));
        QCOMPARE(after[1].channels, 2);
        QCOMPARE(after[1].sample_rate, 44100);
        if (!voice_of.isEmpty()) {
            // Two AAC codings lie between them; a restore that missed the
            // carrier, the offset or the sign comes out far below this.
            const double match = test_media::voice_correlation(test_media::decoded_sound(this->source(voice_of)),
                                                               test_media::decoded_sound(out));
            QVERIFY2(match > 0.95, qPrintable(QStringLiteral("correlation %1").arg(match)));
        }
    }

    // The sound of a processed clip is a mirror track: the voice (a tone)
    // averages out, and the left channel stands 0.18 of full scale (5898)
    // above the right, where the source's channels were equal.
    void processed_sound_is_a_mirror_track()
    {
        const QString out = out_path();
        const VideoProcessor vp;
        QVERIFY(vp.process_video(source(QStringLiteral("clip.mp4")), out));
        // Decoded to 16-bit samples, so the difference comes out on the scale where 0.18 of full
        // scale is 0.18 * 32767 = 5898.
        const QString wav = scratch_.filePath(QStringLiteral("mirror.wav"));
        QVERIFY(test_media::ffmpeg_ok(
            {QStringLiteral("-i"), out, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), wav}));
        const auto track = test_media::read_wav(wav);
        // 40000 frames are about 0.9 s at 44100 Hz: enough for the tone to average out, and a
        // guard against dividing by zero below.
        QVERIFY(track && track->frames() > 40000);
        double difference = 0;
        for (std::int64_t i = 0; i < track->frames(); ++i)
            difference += track->at(i, 0) - track->at(i, 1);
        // The mean of left minus right. What swings around zero cancels over many periods, while a
        // constant offset between the channels remains.
        difference /= static_cast<double>(track->frames());
        // The tolerance is about 2.5 percent, so 5800 passes and 5700 does not. The sign counts:
        // swapped channels would give about -5898 and fail.
        QVERIFY2(std::abs(difference - 5898) < 150, qPrintable(QString::number(difference)));
    }

    // On a longer clip the progress climbs in many small steps as the source
    // is read, not in a few jumps.
    void progress_follows_the_reading()
    {
        const VideoProcessor vp;
        const Outcome o = run_job(vp, true, source(QStringLiteral("long.mp4")), out_path());
        QVERIFY2(!o.error, o.error ? qPrintable(o.error->text()) : "");
        const QString wrong = check_reports(o.reports, true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        int largest_step = 0;
        // check_reports has shown that the list is not empty and rises, so each difference is
        // positive. The step to 100 counts too: a report of 95 or more has to come before it.
        for (qsizetype i = 1; i < o.reports.size(); ++i)
            largest_step = std::max(largest_step, o.reports[i].first - o.reports[i - 1].first);
        QVERIFY2(largest_step <= 5, qPrintable(QString::number(largest_step)));
    }

    // Each failure names its stage and a plain reason; nothing is written.
    void failure_data()
    {
        // `text` is the beginning of the error text, stage first and reason after it. Rows without
        // a log line leave `details` empty, and that check then passes whatever the log holds.
        QTest::addColumn<bool>("process");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("details");  // a line of the libraries' log the details hold
        // These faults lie in the source itself, so both directions must refuse them with the same
        // words. addRow formats the name, for instance "restore, missing source".
        for (const bool process : {true, false}) {
            const char* kind = process ? "process" : "restore";
            QTest::addRow("%s, no sound stream", kind) << process << QStringLiteral("silent.mp4")
                                                       << QStringLiteral("分析视频失败: 源视频没有音频流") << QString();
            QTest::addRow("%s, no picture stream", kind)
                << process << QStringLiteral("sound.m4a") << QStringLiteral("分析视频失败: 源文件没有视频画面")
                << QString();
            QTest::addRow("%s, missing source", kind)
                << process << QStringLiteral("none.mp4") << QStringLiteral("分析视频失败: 无法读取源文件：文件不存在")
                << QString();
        }
        // The clip is sound and gets through the analysis. That is why the error carries the
        // prefix of the restore stage and not that of the analysis.
        QTest::newRow("restore, never processed")
            << false << QStringLiteral("clip.mp4") << QStringLiteral("还原失败: 这个视频没有经过本系统处理，无法还原")
            << QString();
        QTest::newRow("process, not a video") << true << QStringLiteral("text.mp4")
                                              << QStringLiteral("分析视频失败: 无法读取源文件：文件已损坏或不是视频")
                                              << QStringLiteral("moov atom not found");
        QTest::newRow("process, picture MP4 cannot hold")
            << true << QStringLiteral("ffv1.mkv") << QStringLiteral("合成视频失败: 视频编码格式无法放入 MP4 文件")
            << QString();
#ifdef Q_OS_LINUX
        // The pipe has to be recognised before it is opened. If that check were lost, this row
        // would hang and not fail.
        QTest::newRow("process, named pipe")
            << true << QStringLiteral("fifo.mp4") << QStringLiteral("分析视频失败: 源文件不是普通文件") << QString();
#endif
        // The expected text stops before the number of seconds that could be read, since that
        // depends on where the cut fell. failure() checks the end of the message separately.
        QTest::newRow("process, source cut short")
            << true << QStringLiteral("cut.mp4") << QStringLiteral("分析视频失败: 源文件不完整：音频只读到 ")
            << QStringLiteral("partial file");
    }

    void failure()
    {
        QFETCH(bool, process);
        QFETCH(QString, source);
        QFETCH(QString, text);
        QFETCH(QString, details);
        const VideoProcessor vp;
        const QString out = out_path();
        const Outcome o = run_job(vp, process, this->source(source), out);
        QVERIFY(o.error);
        // A failure must not look like a stop by the user, so the cancelled mark is checked apart
        // from the text.
        QVERIFY(!o.error->cancelled());
        QVERIFY2(o.error->text().startsWith(text), qPrintable(o.error->text()));
        if (source == QStringLiteral("cut.mp4"))  // both lengths named
            QVERIFY2(o.error->text().endsWith(QStringLiteral("音频流应有 4.00 秒")), qPrintable(o.error->text()));
        QVERIFY2(o.error->details().contains(details), qPrintable(o.error->details()));
        QVERIFY(!QFile::exists(out));
        // value(0) gives a default pair for an empty list, so a job without reports fails the
        // comparison and does not read out of range. The 10 shows that these errors come after the
        // job has begun.
        QCOMPARE(o.reports.value(0), qMakePair(10, ANALYSE));
        QVERIFY(!o.reports.contains(qMakePair(100, done_text(process))));
    }

    // A disk too small for the job is refused before anything is written; one
    // that fills up while the index is written fails the job, and the output
    // never appears under its name. Needs a small file system of its own.
    void full_disk_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("fill_at_index");
        QTest::addColumn<QString>("text");
        // The refusal before the start has no stage in front of it, while a disk that fills up
        // during the job is reported under the merge stage.
        QTest::newRow("too small to start") << QStringLiteral("16k") << false << QStringLiteral("磁盘空间不足：");
        // 4 MB is enough to pass the check at the start; the filler written by the hook then takes
        // what is left.
        QTest::newRow("full at the index")
            << QStringLiteral("4m") << true << QStringLiteral("合成视频失败: 磁盘空间不足");
    }

    void full_disk()
    {
#ifndef Q_OS_LINUX
        QSKIP("mounts a tmpfs");
#else
        QFETCH(QString, size);
        QFETCH(bool, fill_at_index);
        QFETCH(QString, text);
        QTemporaryDir mount_point;
        // Mounting normally needs root, so a non-zero exit code skips the test and does not fail
        // it.
        const auto mounted = test_media::run(
            QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=") + size, QStringLiteral("tmpfs"), mount_point.path()});
        if (mounted.exit_code != 0)
            QSKIP("cannot mount a tmpfs here (not root?)");
        // Declared after mount_point and so destroyed before it: the file system is unmounted
        // before the temporary folder is removed, also when a failed check leaves the function
        // early.
        const auto unmount = qScopeGuard([&] { test_media::run(QStringLiteral("umount"), {mount_point.path()}); });
        const QString out = QDir(mount_point.path()).filePath(QStringLiteral("out.mp4"));
        const QString filler = QDir(mount_point.path()).filePath(QStringLiteral("filler"));
        const VideoProcessor vp;
        bool filled = false;
        const Outcome o = run_job(vp, true, source(QStringLiteral("long.mp4")), out, nullptr, [&](int percent) {
            // Acts once, on the first report of 99 or more. `filled` is set before the writing, so
            // a later report does not start a second filler.
            if (!fill_at_index || percent < 99 || filled)
                return;
            filled = true;
            QFile f(filler);
            if (!f.open(QIODevice::WriteOnly))
                return;
            const QByteArray block(4096, '\0');
            // Writes until the system refuses. The flush matters: QFile buffers, so without it a
            // write could succeed although the disk is already full.
            while (f.write(block) == block.size() && f.flush()) {}
        });
        // Shows that the job really got as far as 99 before it failed. Without this, an earlier
        // error with the same text would pass.
        QCOMPARE(filled, fill_at_index);
        QVERIFY(o.error);
        QVERIFY2(o.error->text().startsWith(text), qPrintable(o.error->text()));
        // cleanup() looks into scratch_ alone, so leftovers on this file system are checked here:
        // the filler may remain, but neither an output nor a temporary file.
        QCOMPARE(test_media::entries(mount_point.path()),
                 fill_at_index ? QStringList{QStringLiteral("filler")} : QStringList());
#endif
    }

    // A stop ends the job at the next packet: no report after it, a
    // cancelled error, and no output.
    void stop_within_a_job_data()
    {
        // `at` places the stop inside a step: 20 lies between 10 and 30, while the source is
        // analysed, and 70 lies in the writing that begins at 60.
        QTest::addColumn<bool>("process");
        QTest::addColumn<int>("at");
        QTest::newRow("process, reading") << true << 20;
        QTest::newRow("restore, writing") << false << 70;
    }

    void stop_within_a_job()
    {
        QFETCH(bool, process);
        QFETCH(int, at);
        const VideoProcessor vp;
        CancelToken token;
        const QString out = out_path();
        int stopped_at = 0;
        // A restore takes only processed videos, so each direction has its own long source.
        const QString in = source(process ? QStringLiteral("long.mp4") : QStringLiteral("processed-long.mp4"));
        const Outcome o = run_job(vp, process, in, out, &token, [&](int percent) {
            // An exact percent may be skipped, so the first one at or above `at` counts: after 19
            // and 21 the stop for 20 falls at 21. The second condition keeps a later report from
            // overwriting stopped_at.
            if (percent >= at && !token.cancelled()) {
                token.cancel();
                stopped_at = percent;
            }
        });
        QVERIFY(o.error);
        QVERIFY(o.error->cancelled());
        // stopped_at is still 0 if the hook did not act, so this also proves that the stop was
        // requested.
        QVERIFY(stopped_at >= at);
        QCOMPARE(o.reports.last().first, stopped_at);
        QVERIFY(!QFile::exists(out));
    }

    // A token set beforehand is noticed before the first report, so not even the 10 arrives,
    // unlike in failure(), where the job has already begun.
    void cancel_before_start()
    {
        CancelToken token;
        token.cancel();
        const VideoProcessor vp;
        const QString out = out_path();
        const Outcome o = run_job(vp, true, source(QStringLiteral("clip.mp4")), out, &token);
        QVERIFY(o.error);
        QVERIFY(o.error->cancelled());
        QCOMPARE(o.reports, Reports());
        QVERIFY(!QFile::exists(out));
    }

    // An error from the callback ends the job unchanged, with nothing written.
    void callback_error_passes_through()
    {
        const VideoProcessor vp;
        const QString out = out_path();
        int last = 0;
        try {
            // Called directly, since the test is about an exception that is no JobError. It has to
            // travel from the callback through the engine to this caller.
            vp.restore_video(source(QStringLiteral("processed-long.mp4")), out, [&](int percent, const QString&) {
                last = percent;
                if (percent >= 30)
                    throw std::runtime_error("stop at 30");
            });
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            // The text is compared as well as the type, so another runtime_error from inside the
            // job does not pass.
            QCOMPARE(e.what(), "stop at 30");
        }
        // 30 is a report that each complete job makes, so the throw falls exactly there. A
        // callback made after the error would have raised `last`.
        QCOMPARE(last, 30);
        QVERIFY(!QFile::exists(out));
    }

    // Names the libraries would read as a protocol or an option are files.
    void odd_names_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        // On an ffmpeg command line -y and -n are options. In the rows below, "pipe:" would mean a
        // standard stream and "concat:" a list of files to join.
        QTest::newRow("option-like") << QStringLiteral("-y.mp4") << QStringLiteral("-n.mp4");
        QTest::newRow("pipe protocol") << QStringLiteral("pipe:0") << QStringLiteral("pipe:1.mp4");
#ifndef Q_OS_WIN  // '|' cannot be in a Windows file name
        QTest::newRow("concat protocol") << QStringLiteral("concat:a.mp4|b.mp4") << QStringLiteral("file:out.mp4");
#endif
    }

    void odd_names()
    {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        // The copy uses a full path, so the odd name has no special meaning yet. The job below
        // gets the bare name, where it could be misread.
        QVERIFY(QFile::copy(this->source(QStringLiteral("clip.mp4")), here.filePath(source)));
        const QString home = QDir::currentPath();
        QVERIFY(QDir::setCurrent(here.path()));  // the names are relative to the working directory
        const VideoProcessor vp;
        const Outcome o = run_job(vp, true, source, output);
        // The working directory belongs to the whole process. It is set back before the outcome is
        // checked, because a failed check leaves the function and later tests would start in a
        // folder that has been removed.
        QVERIFY(QDir::setCurrent(home));
        QVERIFY2(!o.error, o.error ? qPrintable(o.error->text()) : "");
        // Looks for the file under its literal name. Had "file:" been taken as a protocol, the
        // output would be called out.mp4 and be missing here.
        QCOMPARE(test_media::probe_streams(here.filePath(output)).size(), 2);
    }

    // The output named by another path to the source: refused before any
    // work, and the source keeps every byte.
    void output_is_source_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same text") << QStringLiteral("src.mp4");
        QTest::newRow("dot slash") << QStringLiteral("./src.mp4");
#ifdef Q_OS_LINUX
        // A hard link is a second name for the same file, with nothing in the path to show it.
        // Comparing cleaned or resolved paths would miss it.
        QTest::newRow("hard link") << QStringLiteral("link.mp4");
#endif
    }

    void output_is_source()
    {
        QFETCH(QString, spelling);
        QTemporaryDir work;
        const QDir dir(work.path());
        const QString src = dir.filePath(QStringLiteral("src.mp4"));
        QVERIFY(QFile::copy(source(QStringLiteral("clip.mp4")), src));
#ifdef Q_OS_LINUX
        QCOMPARE(::link(QFile::encodeName(src).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("link.mp4"))).constData()),
                 0);
#endif
        const VideoProcessor vp;
        // src is an unprocessed clip, which a restore refuses anyway with another message.
        // Expecting this text shows that the identity check comes before the content is looked at.
        for (const bool process : {true, false}) {
            const Outcome o = run_job(vp, process, src, dir.filePath(spelling));
            QVERIFY(o.error);
            QVERIFY2(o.error->text().contains(QStringLiteral("就是源文件")), qPrintable(o.error->text()));
            // Not even the opening 10 is reported, so the refusal comes before the analysis
            // begins.
            QCOMPARE(o.reports, Reports());
            QCOMPARE(QFileInfo(src).size(), QFileInfo(source(QStringLiteral("clip.mp4"))).size());
        }
    }

    // Needs on one disk add up; the refusal names the folder.
    void room_checked_before_work()
    {
        const QString folder = scratch_.path();
        const std::int64_t free = disk_space::available(folder);
        QVERIFY(free > 0);
        // Two small needs on the same folder fit, so this call must return without an error.
        disk_space::require({{folder, 1024}, {folder, 1024}});
        // The first list asks for 1 GiB more than is free. The second splits the same excess: with
        // 10 GiB free each need is 5.5 GiB and fits alone, but together they make 11 GiB. The wide
        // margin keeps small changes of free space during the test from mattering.
        for (const QList<disk_space::Need>& needs :
             {QList<disk_space::Need>{{folder, free + (std::int64_t{1} << 30)}},
              QList<disk_space::Need>{{folder, free / 2 + (std::int64_t{1} << 29)},
                                      {folder, free / 2 + (std::int64_t{1} << 29)}}}) {
            try {
                disk_space::require(needs);
                QFAIL("no error");
            } catch (const JobError& e) {
                QVERIFY2(e.text().startsWith(QStringLiteral("磁盘空间不足")), qPrintable(e.text()));
                // The message shows the path in the platform's own spelling, so the expected
                // folder is converted the same way.
                QVERIFY2(e.text().contains(QDir::toNativeSeparators(folder)), qPrintable(e.text()));
            }
        }
    }

    // The libraries' log of a job: only what its own thread logs while it
    // runs, warnings and errors, the first lines and the last ones when
    // there are too many.
    void library_log_is_per_job_and_bounded()
    {
        // Held in an optional so that the log can be ended in the middle of the test and the state
        // after it checked.
        std::optional<LibraryLog> log(std::in_place);
        for (int i = 0; i < 1000; ++i)
            av_log(nullptr, AV_LOG_ERROR, "line %d\n", i);
        av_log(nullptr, AV_LOG_VERBOSE, "chatter\n");
        // One message in two calls: the line ends only at the newline, so the log has to join the
        // pieces into "in two pieces".
        av_log(nullptr, AV_LOG_WARNING, "in ");
        av_log(nullptr, AV_LOG_WARNING, "two pieces\n");
        // Joined before the text is read. Otherwise the missing line might just not have been
        // logged yet, and its absence would prove nothing.
        std::thread([] { av_log(nullptr, AV_LOG_ERROR, "another thread\n"); }).join();
        const QString text = log->text();
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The one line above MAX_LINES leaves room for the note that lines were left out, which is
        // looked for below.
        QVERIFY2(lines.size() <= LibraryLog::MAX_LINES + 1, qPrintable(QString::number(lines.size())));
        QCOMPARE(lines.first(), QStringLiteral("line 0"));
        QCOMPARE(lines.last(), QStringLiteral("in two pieces"));
        QVERIFY(lines.contains(QStringLiteral("line 999")));
        QVERIFY(!lines.contains(QStringLiteral("line 500")));
        QVERIFY(text.contains(QStringLiteral("省略")));
        QVERIFY(!text.contains(QStringLiteral("chatter")));
        QVERIFY(!text.contains(QStringLiteral("another thread")));
        log.reset();
        // Once the log object is gone its thread has no current text, so nothing carries over into
        // the next job.
        QCOMPARE(LibraryLog::current_text(), QString());
    }
};

// A main without a GUI application, so the tests run without a display. The .moc include after it
// brings in the meta-object code that a Q_OBJECT class inside a .cpp file needs.
QTEST_GUILESS_MAIN(TestVideoJobs)
#include "tst_video_jobs.moc"
