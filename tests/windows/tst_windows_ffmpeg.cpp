// ffmpeg.exe on Windows itself (or Wine): found in the program's folder, run
// without a console window, and a real job done with it.
#include "child_log.h"
#include "test_media.h"
#include "video_processor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class WindowsFfmpegTest : public QObject {
    Q_OBJECT

    QTemporaryDir work_;
    QString program_folder_;
    QString clip_;

    // The program's folder holding `exe` as ffmpeg.exe.
    bool place_ffmpeg(const QString& exe)
    {
        const QString target = QDir(program_folder_).filePath(QStringLiteral("ffmpeg.exe"));
        QFile::remove(target);
        return QFile::copy(exe, target);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        QVERIFY(!test_media::ffmpeg().isEmpty());
        program_folder_ = work_.filePath(QStringLiteral("程序 目录"));
        QVERIFY(QDir().mkpath(program_folder_));
        // The clip is made by the Windows ffmpeg.exe itself.
        clip_ = work_.filePath(QStringLiteral("片段 one.mp4"));
        const QString error = test_media::make_clip(clip_);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void real_job_with_ffmpeg_exe_in_the_program_folder()
    {
        QVERIFY(place_ffmpeg(test_media::ffmpeg()));
        const VideoProcessor vp(program_folder_);
        QCOMPARE(vp.ffmpeg_path.value_or(QString()), QStringLiteral("ffmpeg.exe"));

        const QString processed = work_.filePath(QStringLiteral("片段 one_已处理.mp4"));
        QVERIFY(vp.process_video(clip_, processed));
        const QList<test_media::Stream> streams = test_media::probe_streams(processed);
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams[0].type, QStringLiteral("video"));
        QCOMPARE(streams[0].codec, test_media::probe_streams(clip_).value(0).codec);  // copied, not re-encoded
        QCOMPARE(streams[1].codec, QStringLiteral("aac"));
        QCOMPARE(streams[1].channels, 2);
        QCOMPARE(streams[1].sample_rate, 44100);

        const QString restored = work_.filePath(QStringLiteral("片段 one_已还原.mp4"));
        QVERIFY(vp.restore_video(processed, restored));
        QCOMPARE(test_media::probe_streams(restored).size(), 2);
    }

    void ffmpeg_runs_without_a_console_window()
    {
        QVERIFY(place_ffmpeg(stand_in_folder() + QStringLiteral("/powershell.exe")));
        const QString log = work_.filePath(QStringLiteral("ffmpeg.log"));
        qputenv("ORVANE_CHILD_LOG", QFile::encodeName(QDir::toNativeSeparators(log)));
        const VideoProcessor vp(program_folder_);
        // The stand-in writes no sound file, so the job stops after reading
        // the source (its length, then the sound).
        QVERIFY_THROWS_EXCEPTION(JobError, vp.process_video(clip_, work_.filePath(QStringLiteral("out.mp4"))));
        qunsetenv("ORVANE_CHILD_LOG");

        const QList<ChildRecord> runs = read_child_log(log);
        QVERIFY(!runs.isEmpty());
        for (const ChildRecord& run : runs) {
            const qsizetype input = run.arguments.indexOf(QStringLiteral("-i"));
            QVERIFY2(input >= 0, qPrintable(run.arguments.join(QLatin1Char(' '))));
            QCOMPARE(QDir::fromNativeSeparators(run.arguments.value(input + 1)), clip_);  // Chinese and a space intact
            QVERIFY2(run.hidden_console(),
                     qPrintable(QStringLiteral("console processes %1").arg(run.console_processes)));
        }
    }
};

QTEST_GUILESS_MAIN(WindowsFfmpegTest)
#include "tst_windows_ffmpeg.moc"
