// Jobs with the real ffmpeg on clips made at test time.

#include "child_processes.h"
#include "disk_space.h"
#include "job_error.h"
#include "media_duration.h"
#include "pending_output.h"
#include "test_media.h"
#include "video_processor.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Reports = QList<QPair<int, QString>>;

const QString ANALYSE = QStringLiteral("正在分析视频...");
const QString MERGE = QStringLiteral("正在合成视频...");

Reports reports_of(bool process)
{
    return {{10, ANALYSE},
            {30, process ? QStringLiteral("正在处理音频...") : QStringLiteral("正在还原音频...")},
            {60, MERGE},
            {100, process ? QStringLiteral("处理完成！") : QStringLiteral("还原完成！")}};
}

// The reports with the merge's own taken out: those after the merge's 60,
// with its text, strictly rising and below 100. Empty when they are not so.
std::optional<Reports> steps_of(const Reports& all)
{
    Reports steps;
    int last = -1;
    for (const auto& r : all) {
        const bool in_merge = !steps.isEmpty() && steps.last() == qMakePair(60, MERGE);
        if (in_merge && r.first > 60 && r.first < 100) {
            if (r.second != MERGE || r.first <= last)
                return std::nullopt;
            last = r.first;
            continue;
        }
        steps.append(r);
    }
    return steps;
}

// Runs one job, keeping its reports and its error.
struct Outcome {
    Reports reports;
    std::optional<JobError> error;
    bool result = false;
};

Outcome run_job(const VideoProcessor& vp, bool process, const QString& in, const QString& out,
                const CancelToken* cancel = nullptr)
{
    Outcome o;
    const auto cb = [&](int p, const QString& t) { o.reports.append({p, t}); };
    try {
        o.result = process ? vp.process_video(in, out, cb, cancel) : vp.restore_video(in, out, cb, cancel);
    } catch (const JobError& e) {
        o.error = e;
    }
    return o;
}

}  // namespace

class TestVideoJobs : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    QString temp_root_;   // the jobs' temporary folders land here
    QString clip_;        // picture and sound
    QString silent_;      // picture only
    QString sound_only_;  // sound only
    QString mono_;        // picture and mono sound
    QString ffv1_;        // a picture codec MP4 cannot hold
    QString text_;        // not a video at all
    int serial_ = 0;

    QString out_path() { return scratch_.filePath(QStringLiteral("out%1.mp4").arg(++serial_)); }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        temp_root_ = test_media::use_scratch_temp_folder(scratch_.path());
        QVERIFY(!temp_root_.isEmpty());
        QCOMPARE(QDir::tempPath(), temp_root_);

        QVERIFY(!test_media::ffmpeg().isEmpty());
        clip_ = scratch_.filePath(QStringLiteral("clip.mp4"));
        silent_ = scratch_.filePath(QStringLiteral("silent.mp4"));
        sound_only_ = scratch_.filePath(QStringLiteral("sound.m4a"));
        mono_ = scratch_.filePath(QStringLiteral("mono.mkv"));
        test_media::ClipOptions no_sound;
        no_sound.audio = false;
        test_media::ClipOptions no_picture;
        no_picture.video = false;
        test_media::ClipOptions mono;
        mono.channels = 1;
        mono.sample_rate = 22050;
        QCOMPARE(test_media::make_clip(clip_), QString());
        QCOMPARE(test_media::make_clip(silent_, no_sound), QString());
        QCOMPARE(test_media::make_clip(sound_only_, no_picture), QString());
        QCOMPARE(test_media::make_clip(mono_, mono), QString());
        ffv1_ = scratch_.filePath(QStringLiteral("ffv1.mkv"));
        const auto ffv1 =
            test_media::run(test_media::ffmpeg(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                   clip_, QStringLiteral("-c:v"), QStringLiteral("ffv1"),
                                                   QStringLiteral("-c:a"), QStringLiteral("copy"), ffv1_});
        QCOMPARE(ffv1.exit_code, 0);
        text_ = scratch_.filePath(QStringLiteral("text.mp4"));
        QFile text(text_);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a video\n");
    }

    void cleanup() { QCOMPARE(test_media::entries(temp_root_), QStringList()); }

    // The output holds the copied picture and the new sound; an existing file
    // at the output path is replaced.
    void success_data()
    {
        QTest::addColumn<bool>("process");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("callback");
        QTest::newRow("process") << true << QStringLiteral("clip") << true;
        QTest::newRow("restore") << false << QStringLiteral("clip") << true;
        QTest::newRow("process mono 22050 Hz") << true << QStringLiteral("mono") << true;
        QTest::newRow("process without callback") << true << QStringLiteral("clip") << false;
    }

    void success()
    {
        QFETCH(bool, process);
        QFETCH(QString, source);
        QFETCH(bool, callback);
        const QString in = source == QStringLiteral("mono") ? mono_ : clip_;
        const QString out = out_path();
        {
            QFile stale(out);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("an older file of that name");
        }
        const VideoProcessor vp;
        QVERIFY(vp.check_ffmpeg());
        if (callback) {
            const Outcome o = run_job(vp, process, in, out);
            QVERIFY2(!o.error, o.error ? qPrintable(o.error->text()) : "");
            QVERIFY(o.result);
            QCOMPARE(steps_of(o.reports), std::optional(reports_of(process)));
        } else {
            QVERIFY(process ? vp.process_video(in, out) : vp.restore_video(in, out));
        }

        const auto before = test_media::probe_streams(in);
        const auto after = test_media::probe_streams(out);
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[0].type, QStringLiteral("video"));
        QCOMPARE(after[0].codec, before[0].codec);
        QCOMPARE(after[0].width, before[0].width);
        QCOMPARE(after[0].height, before[0].height);
        QCOMPARE(after[1].type, QStringLiteral("audio"));
        QCOMPARE(after[1].codec, QStringLiteral("aac"));
        QCOMPARE(after[1].channels, 2);
        QCOMPARE(after[1].sample_rate, 44100);
    }

    // The sound of a processed clip is a mirror track: the voice (a tone)
    // averages out, and the left channel stands 0.18 of full scale (5898)
    // above the right, where the source's channels were equal.
    void processed_sound_is_a_mirror_track()
    {
        const QString out = out_path();
        const VideoProcessor vp;
        QVERIFY(vp.process_video(clip_, out));
        const QString wav = scratch_.filePath(QStringLiteral("mirror.wav"));
        const auto r = test_media::run(test_media::ffmpeg(), {QStringLiteral("-v"), QStringLiteral("error"),
                                                              QStringLiteral("-i"), out, QStringLiteral("-c:a"),
                                                              QStringLiteral("pcm_s16le"), QStringLiteral("-y"), wav});
        QCOMPARE(r.exit_code, 0);
        const auto track = test_media::read_wav(wav);
        QVERIFY(track && track->frames() > 40000);
        double difference = 0;
        for (std::int64_t i = 0; i < track->frames(); ++i)
            difference += track->at(i, 0) - track->at(i, 1);
        difference /= static_cast<double>(track->frames());
        QVERIFY2(std::abs(difference - 5898) < 150, qPrintable(QString::number(difference)));
    }

    // The merge reports its way from 60 towards 100 as ffmpeg writes, and
    // runs without the extracted sound, which the transform has read by then.
    void merge_progress()
    {
        const QString longer = scratch_.filePath(QStringLiteral("longer.mp4"));
        test_media::ClipOptions options;
        options.seconds = 20;
        QCOMPARE(test_media::make_clip(longer, options), QString());
        QStringList at_merge;
        const VideoProcessor vp;
        Reports reports;
        QVERIFY(vp.process_video(longer, out_path(), [&](int percent, const QString& text) {
            reports.append({percent, text});
            if (percent == 60) {
                const QStringList folders = test_media::entries(temp_root_);
                if (folders.size() == 1)
                    at_merge = test_media::entries(QDir(temp_root_).filePath(folders.first()));
            }
        }));
        QVERIFY(at_merge.contains(QStringLiteral("processed.wav")));
        QVERIFY(!at_merge.contains(QStringLiteral("temp.wav")));

        QCOMPARE(steps_of(reports), std::optional(reports_of(true)));
        const Reports merge = reports.mid(3, reports.size() - 4);
        QVERIFY2(!merge.isEmpty(), "no progress within the merge");
        QVERIFY2(merge.last().first >= 90, qPrintable(QString::number(merge.last().first)));  // all written
    }

    // A failed run names its stage, a plain reason and ffmpeg's lines that
    // state it, never the job's temporary folder; the whole output stays in
    // the details.
    void failure_data()
    {
        QTest::addColumn<bool>("process");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("reports");
        for (const bool process : {true, false}) {
            const char* kind = process ? "process" : "restore";
            QTest::addRow("%s, no sound stream", kind)
                << process << QStringLiteral("silent") << QStringLiteral("分析视频失败: ")
                << QStringLiteral("源视频没有音频流") << 1;
            QTest::addRow("%s, no picture stream", kind)
                << process << QStringLiteral("sound") << QStringLiteral("合成视频失败: ")
                << QStringLiteral("源文件没有视频画面") << 3;
            QTest::addRow("%s, missing source", kind)
                << process << QStringLiteral("missing") << QStringLiteral("分析视频失败: ")
                << QStringLiteral("无法读取源文件：文件不存在") << 1;
        }
        QTest::newRow("process, picture MP4 cannot hold")
            << true << QStringLiteral("ffv1") << QStringLiteral("合成视频失败: ")
            << QStringLiteral("视频编码格式无法放入 MP4 文件") << 3;
        QTest::newRow("process, not a video") << true << QStringLiteral("text") << QStringLiteral("分析视频失败: ")
                                              << QStringLiteral("无法读取源文件：文件已损坏或不是视频") << 1;
    }

    void failure()
    {
        QFETCH(bool, process);
        QFETCH(QString, source);
        QFETCH(QString, prefix);
        QFETCH(QString, reason);
        QFETCH(int, reports);
        QString in = scratch_.filePath(QStringLiteral("none.mp4"));
        if (source == QStringLiteral("silent"))
            in = silent_;
        else if (source == QStringLiteral("sound"))
            in = sound_only_;
        else if (source == QStringLiteral("ffv1"))
            in = ffv1_;
        else if (source == QStringLiteral("text"))
            in = text_;
        const VideoProcessor vp;
        const Outcome o = run_job(vp, process, in, out_path());
        QVERIFY(o.error);
        QVERIFY(!o.error->cancelled());
        const QString text = o.error->text();
        QVERIFY2(text.startsWith(prefix + reason + QLatin1Char('\n')), qPrintable(text));
        const QStringList lines = text.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2 && lines.size() <= 4, qPrintable(text));  // ffmpeg's own account follows
        QVERIFY2(!text.contains(temp_root_), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Stream #")) && !text.contains(QStringLiteral("add a trailing")),
                 qPrintable(text));
        QVERIFY2(o.error->details().contains(lines.last()), qPrintable(o.error->details()));
        QCOMPARE(steps_of(o.reports), std::optional(reports_of(process).mid(0, reports)));
    }

    // Names that ffmpeg would read as a protocol or an option are files to the engine.
    void odd_names_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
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
        QVERIFY(QFile::copy(clip_, here.filePath(source)));
        const QString home = QDir::currentPath();
        QVERIFY(QDir::setCurrent(here.path()));  // the names are relative to the working directory
        const VideoProcessor vp(home);
        const Outcome o = run_job(vp, true, source, output);
        QVERIFY(QDir::setCurrent(home));
        QVERIFY2(!o.error, o.error ? qPrintable(o.error->text()) : "");
        QCOMPARE(test_media::probe_streams(here.filePath(output)).size(), 2);
    }

    void missing_ffmpeg()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "");
        const VideoProcessor vp(empty.path());
        qputenv("PATH", path);
        QVERIFY(!vp.check_ffmpeg());
        QVERIFY(!vp.ffmpeg_path);
        for (const bool process : {true, false}) {
            const Outcome o = run_job(vp, process, clip_, out_path());
            QVERIFY(o.error);
            QCOMPARE(o.error->text(), QStringLiteral("未找到 ffmpeg，请确保 ffmpeg.exe 在程序目录下"));
            QCOMPARE(o.reports, Reports());
        }
    }

    // ffmpeg located at start-up and gone since: the run cannot start.
    void ffmpeg_gone_since_start()
    {
        QTemporaryDir work;
        const QString exe = work.filePath(QStringLiteral("ffmpeg.exe"));
        {
            QFile f(exe);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        }
        const VideoProcessor vp(work.path());
        QCOMPARE(vp.ffmpeg_path.value_or(QString()), QStringLiteral("ffmpeg.exe"));
        QVERIFY(QFile::remove(exe));
        const Outcome o = run_job(vp, true, clip_, out_path());
        QVERIFY(o.error);
        QVERIFY(!o.error->cancelled());
        QVERIFY(!o.error->text().isEmpty());
        QVERIFY2(!o.error->text().startsWith(QStringLiteral("分析视频失败")), qPrintable(o.error->text()));
        QCOMPARE(o.reports, reports_of(true).mid(0, 1));
    }

    // An error from the callback ends the job unchanged; the folder still goes.
    void callback_error_passes_through()
    {
        const VideoProcessor vp;
        const QString out = out_path();
        int last = 0;
        try {
            vp.restore_video(clip_, out, [&](int percent, const QString&) {
                last = percent;
                if (percent == 30)
                    throw std::runtime_error("stop at 30");
            });
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QCOMPARE(e.what(), "stop at 30");
        }
        QCOMPARE(last, 30);
        QVERIFY(!QFile::exists(out));
    }

    // The output named by another path to the source: refused before any
    // work, and the source keeps every byte.
    void output_is_source_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same text") << QStringLiteral("src.mp4");
        QTest::newRow("dot slash") << QStringLiteral("./src.mp4");
#ifdef Q_OS_LINUX
        QTest::newRow("hard link") << QStringLiteral("link.mp4");
#endif
    }

    void output_is_source()
    {
        QFETCH(QString, spelling);
        QTemporaryDir work;
        const QDir dir(work.path());
        const QString src = dir.filePath(QStringLiteral("src.mp4"));
        QVERIFY(QFile::copy(clip_, src));
#ifdef Q_OS_LINUX
        QCOMPARE(::link(QFile::encodeName(src).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("link.mp4"))).constData()),
                 0);
#endif
        const VideoProcessor vp;
        for (const bool process : {true, false}) {
            const Outcome o = run_job(vp, process, src, dir.filePath(spelling));
            QVERIFY(o.error);
            QVERIFY2(o.error->text().contains(QStringLiteral("就是源文件")), qPrintable(o.error->text()));
            QCOMPARE(o.reports, Reports());
            QCOMPARE(test_media::probe_streams(src).size(), 2);
            QCOMPARE(QFileInfo(src).size(), QFileInfo(clip_).size());
        }
    }

    // The source replaced between the extraction and the merge would join
    // the new picture to the old sound: the job fails instead.
    void source_replaced_before_merge()
    {
        const QString src = scratch_.filePath(QStringLiteral("replaced.mp4"));
        QVERIFY(QFile::copy(clip_, src));
        const QString out = out_path();
        const VideoProcessor vp;
        std::optional<JobError> error;
        try {
            vp.process_video(src, out, [&](int percent, const QString&) {
                if (percent == 30) {
                    QFile::remove(src);
                    QFile::copy(mono_, src);
                }
            });
        } catch (const JobError& e) {
            error = e;
        }
        QVERIFY(error);
        QVERIFY2(error->text().contains(QStringLiteral("被修改或替换")), qPrintable(error->text()));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(test_media::entries(scratch_.path()).filter(PENDING_OUTPUT_PREFIX), QStringList());
    }

    // A track shorter than its header says (a disk error, a file cut) ends the
    // job with an error that names it, not with a video whose sound stops early.
    void short_track_fails_the_job()
    {
        const QString out = out_path();
        const VideoProcessor vp;
        Reports reports;
        std::optional<JobError> error;
        try {
            vp.process_video(clip_, out, [&](int percent, const QString& text) {
                reports.append({percent, text});
                if (percent != 30)
                    return;
                const QStringList jobs = test_media::entries(temp_root_);
                QCOMPARE(jobs.size(), 1);
                const QString wav = QDir(temp_root_).filePath(jobs[0] + QStringLiteral("/temp.wav"));
                QVERIFY(QFile::resize(wav, QFileInfo(wav).size() / 2));
            });
        } catch (const JobError& e) {
            error = e;
        }
        QVERIFY(error);
        QVERIFY2(error->text().contains(QStringLiteral("文件不完整")), qPrintable(error->text()));
        QVERIFY2(error->text().contains(QStringLiteral("temp.wav")), qPrintable(error->text()));
        QCOMPARE(reports, reports_of(true).mid(0, 2));
        QVERIFY(!QFile::exists(out));
    }

    // ffmpeg can report a whole extraction and exit 0 while the WAV holds
    // less: its header wrapped round past 4 GiB, or the disk filled before
    // the trailer. Here an ffmpeg in the program's folder cuts the file it
    // wrote to a consistent third and still reports the whole.
    void extraction_cut_short_fails_the_job()
    {
#ifndef Q_OS_UNIX
        QSKIP("the stand-in ffmpeg is a shell script");
#endif
        const QString program_dir = scratch_.filePath(QStringLiteral("cutting-ffmpeg"));
        const QByteArray real = QFile::encodeName(test_media::ffmpeg());
        QVERIFY(
            test_media::write_script(QDir(program_dir).filePath(QStringLiteral("ffmpeg.exe")),
                                     "case \"$*\" in\n"
                                     "*pcm_s16le*)\n"
                                     "  for out; do :; done\n"
                                     "  \"" +
                                         real +
                                         "\" \"$@\" 2>\"$out.log\" || { cat \"$out.log\" >&2; exit 1; }\n"
                                         "  \"" +
                                         real +
                                         "\" -v error -i \"$out\" -t 0.5 -c copy -y \"$out.cut.wav\" || exit 1\n"
                                         "  mv \"$out.cut.wav\" \"$out\"; cat \"$out.log\" >&2; rm -f \"$out.log\" ;;\n"
                                         "*) exec \"" +
                                         real +
                                         "\" \"$@\" ;;\n"
                                         "esac\n"));
        const VideoProcessor vp(program_dir);
        const QString out = out_path();
        const Outcome o = run_job(vp, true, clip_, out);
        QVERIFY(o.error);
        QVERIFY2(o.error->text().startsWith(QStringLiteral("分析视频失败: 提取的音轨不完整")),
                 qPrintable(o.error->text()));
        QVERIFY2(o.error->text().contains(QStringLiteral("文件中只有 0.5")), qPrintable(o.error->text()));
        QCOMPARE(o.reports, reports_of(true).mid(0, 1));
        QVERIFY(!QFile::exists(out));
    }

    void ffmpeg_sound_count_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<std::optional<std::int64_t>>("bytes");
        QTest::newRow("closing line") << QByteArray(
                                             "size=     517kB time=00:00:03.00\nvideo:0kB audio:517kB subtitle:0kB")
                                      << std::optional<std::int64_t>(517 * 1024);
        QTest::newRow("past 4 GiB") << QByteArray("video:0kB audio:4310712kB subtitle:0kB other streams:0kB")
                                    << std::optional<std::int64_t>(std::int64_t{4310712} * 1024);
        QTest::newRow("the last of two") << QByteArray("video:1kB audio:2kB\nvideo:0kB audio:9kB")
                                         << std::optional<std::int64_t>(9 * 1024);
        QTest::newRow("none") << QByteArray("Stream #0:0: Audio: aac\n") << std::optional<std::int64_t>();
        QTest::newRow("absurd") << QByteArray("audio:99999999999999999999kB") << std::optional<std::int64_t>();
    }

    void ffmpeg_sound_count()
    {
        QFETCH(QByteArray, log);
        QFETCH(std::optional<std::int64_t>, bytes);
        QCOMPARE(audio_bytes_from_ffmpeg_log(log), bytes);
    }

    // The extraction reserves room for an RF64 header (ffmpeg's JUNK chunk),
    // so a track past 4 GiB keeps its length; a short one stays a plain RIFF.
    void extraction_can_grow_past_4_gib()
    {
        const QString wav = scratch_.filePath(QStringLiteral("extracted.wav"));
        const VideoProcessor vp;
        vp._extract_audio(clip_, wav);
        QFile f(wav);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(16);
        QCOMPARE(head.left(4), QByteArray("RIFF"));
        QCOMPARE(head.mid(12, 4), QByteArray("JUNK"));
    }

    void temp_folder_unusable()
    {
        const QString not_a_folder = scratch_.filePath(QStringLiteral("tmp-file"));
        {
            QFile f(not_a_folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        test_media::use_temp_folder(not_a_folder);
        const VideoProcessor vp;
        const Outcome o = run_job(vp, true, clip_, out_path());
        test_media::use_temp_folder(temp_root_);
        QVERIFY(o.error);
        QVERIFY2(o.error->text().contains(QDir::toNativeSeparators(not_a_folder)), qPrintable(o.error->text()));
        QCOMPARE(o.reports, Reports());
    }

    // The source's length as ffmpeg reads it, which sizes the room a job needs.
    void duration_from_log()
    {
        const auto r =
            test_media::run(test_media::ffmpeg(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), clip_});
        const auto seconds = duration_from_ffmpeg_log(r.err);
        QVERIFY(seconds);
        QVERIFY2(std::abs(*seconds - 1.0) < 0.1, qPrintable(QString::number(*seconds)));
        QCOMPARE(duration_from_ffmpeg_log("  Duration: N/A, bitrate: N/A"), std::optional<double>());
        QCOMPARE(duration_from_ffmpeg_log("  Duration: 06:57:03.50, start"), std::optional<double>(25023.5));
        QCOMPARE(duration_from_ffmpeg_log("  Duration: N/A\n  Duration: 00:00:05.25, start"),
                 std::optional<double>(5.25));
        QCOMPARE(duration_from_ffmpeg_log("Duration: 1:02:03"), std::optional<double>(3723.0));
        QCOMPARE(duration_from_ffmpeg_log("Duration: 00:6:03.00"), std::optional<double>());
        QCOMPARE(duration_from_ffmpeg_log("Duration: 00:00:"), std::optional<double>());
    }

    // Needs on one disk add up; the refusal names the folder.
    void room_checked_before_work()
    {
        const std::int64_t free = disk_space::available(temp_root_);
        QVERIFY(free > 0);
        disk_space::require({{temp_root_, 1024}, {scratch_.path(), 1024}});
        for (const QList<disk_space::Need>& needs :
             {QList<disk_space::Need>{{temp_root_, free + (std::int64_t{1} << 30)}},
              QList<disk_space::Need>{{temp_root_, free / 2 + (std::int64_t{1} << 29)},
                                      {scratch_.path(), free / 2 + (std::int64_t{1} << 29)}}}) {
            try {
                disk_space::require(needs);
                QFAIL("no error");
            } catch (const JobError& e) {
                QVERIFY2(e.text().startsWith(QStringLiteral("磁盘空间不足")), qPrintable(e.text()));
                QVERIFY2(e.text().contains(QDir::toNativeSeparators(temp_root_)), qPrintable(e.text()));
            }
        }
    }

    void cancel_before_start()
    {
        CancelToken token;
        token.cancel();
        const VideoProcessor vp;
        const Outcome o = run_job(vp, true, clip_, out_path(), &token);
        QVERIFY(o.error);
        QVERIFY(o.error->cancelled());
    }

    // ffmpeg waiting on a pipe that nobody writes: cancelling from another
    // thread kills it, removes the job's folder and ends with a cancelled error.
    void cancel_while_ffmpeg_runs()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads children from /proc and waits on a named pipe");
#else
        const QString fifo = scratch_.filePath(QStringLiteral("never-written.mp4"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const VideoProcessor vp;
        CancelToken token;
        Outcome outcome;
        std::atomic<bool> finished{false};
        std::thread job([&] {
            outcome = run_job(vp, true, fifo, out_path(), &token);
            finished = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(test_media::child_pids().size(), 1, 30000);
        QCOMPARE(test_media::entries(temp_root_).size(), 1);  // the job's folder
        QVERIFY(!finished);
        token.cancel();
        job.join();
        QVERIFY(outcome.error);
        QVERIFY(outcome.error->cancelled());
        QCOMPARE(outcome.reports, reports_of(true).mid(0, 1));
        QCOMPARE(test_media::child_pids(), QList<int>());
#endif
    }
};

QTEST_GUILESS_MAIN(TestVideoJobs)
#include "tst_video_jobs.moc"
