// Where the engine finds ffmpeg, and what it starts it with.

#include "pending_output.h"
#include "test_media.h"
#include "video_processor.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using test_media::write_script;

// Paths are pasted into generated shell text, so each one goes through the quoting first; a space
// or quote mark in a temporary folder's name would otherwise split or end the word.
QByteArray quoted(const QString& path) { return test_media::shell_quoted(path); }

}  // namespace

// Both tests put shell scripts in ffmpeg's place and read back what the scripts wrote down. They
// change state of the whole process, the PATH variable and the current folder, so each change has
// to be undone before the next row or test runs.
class TestFfmpegDiscovery : public QObject {
    Q_OBJECT

    QByteArray saved_path_;

private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        // A skip in initTestCase skips every test of the class, not just this function.
        QSKIP("uses shell scripts as stand-ins for ffmpeg");
#endif
        saved_path_ = qgetenv("PATH");
    }

    // Qt Test runs this after each data row, also when a check in the row failed, so a replaced
    // PATH never reaches the next row. The row with the real ffmpeg depends on that, as it leaves
    // PATH alone.
    void cleanup() { qputenv("PATH", saved_path_); }

    // What lies in the program's folder ("prog/"), the working folder
    // ("cwd/") and on the search path; what is found, where, and whether the
    // search path was asked at all. A name ending in "/" is a folder, one
    // ending in "!" a file without execute permission.
    void discovery_data()
    {
        QTest::addColumn<QStringList>("files");
        // "answers" and "fails" make PATH one folder with a script that exits 0 or 1, "none"
        // empties PATH, and "real" keeps the PATH the test was started with.
        QTest::addColumn<QString>("on_path");  // "answers", "fails", "real", "none"
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>(
            "started");  // the file started, relative to the test folder; "" for the search path's
        // True means the script on PATH left its marker file. Most rows put an answering script
        // there, so false shows that the search ended before PATH was tried.
        QTest::addColumn<bool>("probed");
        const QString exe = QStringLiteral("ffmpeg.exe");
        const QString nested = QStringLiteral("ffmpeg/ffmpeg.exe");
        const QString on_path = QStringLiteral("ffmpeg");
        const QString answers = QStringLiteral("answers");
        QTest::newRow("ffmpeg.exe") << QStringList{QStringLiteral("prog/ffmpeg.exe")} << answers << exe
                                    << QStringLiteral("prog/ffmpeg.exe") << false;
        QTest::newRow("ffmpeg/ffmpeg.exe") << QStringList{QStringLiteral("prog/ffmpeg/ffmpeg.exe")} << answers << nested
                                           << QStringLiteral("prog/ffmpeg/ffmpeg.exe") << false;
        QTest::newRow("both: ffmpeg.exe wins")
            << QStringList{QStringLiteral("prog/ffmpeg/ffmpeg.exe"), QStringLiteral("prog/ffmpeg.exe")} << answers
            << exe << QStringLiteral("prog/ffmpeg.exe") << false;
        QTest::newRow("folder named ffmpeg.exe: passed over")
            << QStringList{QStringLiteral("prog/ffmpeg.exe/")} << answers << on_path << QString() << true;
        // An unusable first candidate must not end the search: the nested file is still found, and
        // PATH stays untouched.
        QTest::newRow("ffmpeg.exe not executable: passed over")
            << QStringList{QStringLiteral("prog/ffmpeg.exe!"), QStringLiteral("prog/ffmpeg/ffmpeg.exe")} << answers
            << nested << QStringLiteral("prog/ffmpeg/ffmpeg.exe") << false;
        QTest::newRow("program folder before working folder")
            << QStringList{QStringLiteral("cwd/ffmpeg.exe"), QStringLiteral("prog/ffmpeg/ffmpeg.exe")} << answers
            << nested << QStringLiteral("prog/ffmpeg/ffmpeg.exe") << false;
#ifdef Q_OS_WIN
        QTest::newRow("working folder") << QStringList{QStringLiteral("cwd/ffmpeg.exe")} << answers << exe
                                        << QStringLiteral("cwd/ffmpeg.exe") << false;
#else
        QTest::newRow("working folder: not on this system")
            << QStringList{QStringLiteral("cwd/ffmpeg.exe"), QStringLiteral("cwd/ffmpeg/ffmpeg.exe")} << answers
            << on_path << QString() << true;
#endif
        QTest::newRow("on the search path") << QStringList{} << answers << on_path << QString() << true;
        // The real program writes no marker, so this row expects false whether or not it was
        // started.
        QTest::newRow("real one on the search path")
            << QStringList{} << QStringLiteral("real") << on_path << QString() << false;
        // The script writes its marker before it exits, so the probe is seen although nothing
        // counts as found.
        QTest::newRow("probe exits 1") << QStringList{} << QStringLiteral("fails") << QString() << QString() << true;
        QTest::newRow("empty search path")
            << QStringList{} << QStringLiteral("none") << QString() << QString() << false;
    }

    void discovery()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, on_path);
        QFETCH(QString, expected);
        QFETCH(QString, started);
        QFETCH(bool, probed);
        // Two separate folders, so the script for PATH never lies where the program or working
        // folder is searched.
        QTemporaryDir work;
        QTemporaryDir bin;
        const QString marker = bin.filePath(QStringLiteral("probed"));
        // Taken by value, because the "!" mark is cut off the name below.
        for (QString f : files) {
            if (f.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(work.path()).mkpath(f));
            } else if (f.endsWith(QLatin1Char('!'))) {
                f.chop(1);
                QVERIFY(write_script(work.filePath(f), "exit 0\n"));
                // Sets exactly these two permissions, which leaves the script without execute
                // permission.
                QVERIFY(QFile::setPermissions(work.filePath(f), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            } else {
                QVERIFY(write_script(work.filePath(f), "exit 0\n"));
            }
        }
        if (on_path == QStringLiteral("answers") || on_path == QStringLiteral("fails")) {
            const QByteArray code = on_path == QStringLiteral("answers") ? "0" : "1";
            // The marker's existence shows that the script ran, and its content is the arguments
            // it got, joined by spaces.
            QVERIFY(write_script(bin.filePath(QStringLiteral("ffmpeg")),
                                 "echo \"$@\" > " + quoted(marker) + "\nexit " + code + "\n"));
            qputenv("PATH", QFile::encodeName(bin.path()));
        } else if (on_path == QStringLiteral("none")) {
            qputenv("PATH", "");
        }

        // In rows without files neither of these folders has been created, so the search also has
        // to cope with folders that don't exist.
        const VideoProcessor vp(work.filePath(QStringLiteral("prog")), work.filePath(QStringLiteral("cwd")));
        QCOMPARE(vp.ffmpeg_path.value_or(QString()), expected);
        QCOMPARE(vp.check_ffmpeg(), !expected.isEmpty());
        // Looked at after check_ffmpeg(), so a probe made by the constructor or by that call
        // counts alike.
        QCOMPARE(QFile::exists(marker), probed);
        if (probed) {
            QFile m(marker);
            QVERIFY(m.open(QIODevice::ReadOnly));
            QCOMPARE(m.readAll(), QByteArray("-version\n"));
        }
        // Three cases: nothing found gives an empty program, a find on PATH is compared with Qt's
        // own lookup while the row's PATH still holds, and a find in a folder must be the full
        // path of that file.
        if (expected.isEmpty())
            QCOMPARE(vp.ffmpeg_program(), QString());
        else if (started.isEmpty())
            QCOMPARE(vp.ffmpeg_program(), QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
        else
            QCOMPARE(vp.ffmpeg_program(), work.filePath(started));
    }

    // The located file is what runs (by its absolute path), with the arguments
    // of the two runs exactly, paths made absolute; the merge sends its
    // progress to its standard output.
    void runs_located_ffmpeg_with_its_arguments()
    {
        // Looked up before PATH is emptied, since the script below needs the absolute path to hand
        // over to.
        const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY(!real.isEmpty());
        QTemporaryDir work;
        const QString log = work.filePath(QStringLiteral("calls.log"));
        // Logs one argument per line and closes each call with "--". The exec then makes the real
        // ffmpeg take the script's place, so its output and exit code reach the engine unchanged.
        QVERIFY(write_script(work.filePath(QStringLiteral("ffmpeg.exe")),
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " + quoted(log) + "; done\necho -- >> " +
                                 quoted(log) + "\nexec " + quoted(real) + " \"$@\"\n"));
        // The space and the non-ASCII letters would show up in the log if the name were split or
        // badly encoded on its way.
        const QString clip = work.filePath(QStringLiteral("片段 one.mp4"));
        QCOMPARE(test_media::make_clip(clip), QString());
        qputenv("PATH", "");  // nothing else could be started

        const VideoProcessor vp(work.path());
        QCOMPARE(vp.ffmpeg_path.value_or(QString()), QStringLiteral("ffmpeg.exe"));
        const QString home = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        const bool ok = vp.process_video(QStringLiteral("片段 one.mp4"), QStringLiteral("out.mp4"));
        // Goes back before the result is checked: a failed QVERIFY returns at once and would leave
        // the process in a folder about to be deleted.
        QVERIFY(QDir::setCurrent(home));
        QVERIFY(ok);

        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QList<QStringList> runs = [&] {
            QList<QStringList> all{{}};
            for (const QString& l : lines) {
                if (l == QStringLiteral("--"))
                    all.append(QStringList());
                else
                    all.last().append(l);
            }
            // Each "--" opens a new list, so three calls give four lists, the last one empty.
            all.removeLast();
            return all;
        }();
        QCOMPARE(runs.size(), 3);
        // the source's length, for the room the job needs
        QCOMPARE(runs[0], (QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-i"), clip}));
        // The banner (version, build options) says nothing about a failure.
        QList<QString> hide_banner;
        // Taking the first argument off shifts the rest, so the positions used below count from
        // the argument after it.
        for (QStringList& r : runs)
            hide_banner.append(r.takeFirst());
        QCOMPARE(hide_banner, QList<QString>(3, QStringLiteral("-hide_banner")));
        // The file names differ from job to job, so they are read from their places in the log,
        // checked by themselves, and then put into the expected lists. With value(), a run that is
        // too short gives an empty string instead of a crash.
        const QString temp_wav = runs[1].value(12);
        const QString processed_wav = runs[2].value(5);
        QCOMPARE(QFileInfo(temp_wav).fileName(), QStringLiteral("temp.wav"));
        QCOMPARE(QFileInfo(processed_wav).fileName(), QStringLiteral("processed.wav"));
        QCOMPARE(QFileInfo(temp_wav).absolutePath(), QFileInfo(processed_wav).absolutePath());
        QVERIFY(!QFileInfo::exists(QFileInfo(temp_wav).absolutePath()));  // the job's folder is gone
        QCOMPARE(runs[1], (QStringList{QStringLiteral("-i"), clip, QStringLiteral("-vn"), QStringLiteral("-acodec"),
                                       QStringLiteral("pcm_s16le"), QStringLiteral("-ar"), QStringLiteral("44100"),
                                       QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-rf64"),
                                       QStringLiteral("auto"), QStringLiteral("-y"), temp_wav}));
        // the merge writes beside the output under a temporary name, renamed into place
        const QFileInfo merged(runs[2].value(17));
        QCOMPARE(merged.absolutePath(), work.path());
        // The suffix matters because the merge passes no -f: ffmpeg picks the container by the
        // output's extension.
        QVERIFY2(merged.fileName().startsWith(PENDING_OUTPUT_PREFIX) && merged.suffix() == QStringLiteral("mp4"),
                 qPrintable(merged.fileName()));
        QVERIFY(!merged.exists());
        QCOMPARE(runs[2], (QStringList{QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-i"),
                                       clip, QStringLiteral("-i"), processed_wav, QStringLiteral("-c:v"),
                                       QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                       QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-map"),
                                       QStringLiteral("0:v:0"), QStringLiteral("-map"), QStringLiteral("1:a:0"),
                                       QStringLiteral("-y"), merged.absoluteFilePath()}));
        // size() is 0 for a missing file too, so this covers both a missing and an empty output.
        QVERIFY(QFileInfo(work.filePath(QStringLiteral("out.mp4"))).size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestFfmpegDiscovery)
#include "tst_ffmpeg_discovery.moc"
