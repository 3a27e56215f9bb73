// orvane-cli, run as a program.

#include "test_media.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef Q_OS_LINUX
#include <signal.h>
#endif

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString CLI = QStringLiteral(ORVANE_CLI_PATH);

test_media::Run cli(const QStringList& args, const QString& working_dir = {})
{
    return test_media::run(CLI, args, working_dir);
}

// What the tool printed, with Windows line ends read as plain ones.
QString text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A path as the tool prints it: with this system's separators.
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

#ifdef Q_OS_UNIX
// The tool started as a terminal starts a job: in a process group of its own,
// so that a signal to the group reaches it as a terminal's Ctrl+C does.
void start_in_own_group(QProcess& p, const QString& program, const QStringList& args)
{
    p.setChildProcessModifier([] { setpgid(0, 0); });
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
}

// The tool has its signal watcher in place: its main thread blocks
// SIGINT and SIGTERM.
bool watching_signals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:")) {
            const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            const qulonglong wanted = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
            return (mask & wanted) == wanted;
        }
    }
    return false;
}

// A thread of the tool waits in the kernel for a writer to open the FIFO it opens.
bool blocked_opening_fifo(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().trimmed() == "wait_for_partner")
            return true;
    }
    return false;
}
#endif

}  // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString clip_;
    QString long_clip_;

    // A clip whose job lasts long enough to be interrupted: made once, on first use.
    QString long_clip()
    {
        if (long_clip_.isEmpty()) {
            test_media::ClipOptions options;
            options.seconds = 180;
            const QString path = dir_.filePath(QStringLiteral("long.mp4"));
            if (test_media::make_clip(path, options).isEmpty())
                long_clip_ = path;
        }
        return long_clip_;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QFileInfo(CLI).isExecutable());
        // A processed clip, so that both commands take it.
        const QString raw = dir_.filePath(QStringLiteral("raw.mp4"));
        QCOMPARE(test_media::make_clip(raw), QString());
        const auto made = cli({QStringLiteral("process"), raw});
        QCOMPARE(made.exit_code, 0);
        clip_ = dir_.filePath(QStringLiteral("a.mp4"));
        QVERIFY(QFile::rename(dir_.filePath(QStringLiteral("raw_已处理.mp4")), clip_));
    }

    void help()
    {
        const auto r = cli({QStringLiteral("--help")});
        QCOMPARE(r.exit_code, 0);
        for (const char* form : {"process [-o DIR] [-j N] FILE...", "restore [-o DIR] [-j N] FILE...",
                                 "mirror-wav IN.wav OUT.wav", "restore-wav IN.wav OUT.wav"})
            QVERIFY2(text(r.out).contains(QLatin1StringView(form)), form);
    }

    // Wrong use: a message on standard error and status 2; nothing written.
    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("no command");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("mirror")}
                                         << QStringLiteral("unknown command 'mirror'");
        QTest::newRow("process without files")
            << QStringList{QStringLiteral("process")} << QStringLiteral("no video files");
        QTest::newRow("-o without folder") << QStringList{QStringLiteral("restore"), QStringLiteral("-o")}
                                           << QStringLiteral("Missing value after '-o'");
        QTest::newRow("-o empty") << QStringList{QStringLiteral("restore"), QStringLiteral("-o"), QString(), clip_}
                                  << QStringLiteral("-o needs a folder");
        QTest::newRow("--output= empty") << QStringList{QStringLiteral("--output="), QStringLiteral("process"), clip_}
                                         << QStringLiteral("-o needs a folder");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("process"), clip_, QStringLiteral("--fast")}
                                        << QStringLiteral("Unknown option 'fast'");
        QTest::newRow("-o with mirror-wav") << QStringList{QStringLiteral("mirror-wav"), QStringLiteral("a.wav"),
                                                           QStringLiteral("b.wav"), QStringLiteral("-o"), dir_.path()}
                                            << QStringLiteral("mirror-wav takes no -o");
        QTest::newRow("files only after --") << QStringList{QStringLiteral("--"), QStringLiteral("--help")}
                                             << QStringLiteral("unknown command '--help'");
        QTest::newRow("-j zero") << QStringList{QStringLiteral("process"), QStringLiteral("-j"), QStringLiteral("0"),
                                                clip_}
                                 << QStringLiteral("-j takes a number of videos from 1 to 64");
        QTest::newRow("-j not a number") << QStringList{QStringLiteral("process"), QStringLiteral("--jobs=two"), clip_}
                                         << QStringLiteral("-j takes a number");
        QTest::newRow("-j with restore-wav") << QStringList{QStringLiteral("restore-wav"), QStringLiteral("-j2"),
                                                            QStringLiteral("a.wav"), QStringLiteral("b.wav")}
                                             << QStringLiteral("restore-wav takes no -j");
        QTest::newRow("mirror-wav with one path") << QStringList{QStringLiteral("mirror-wav"), QStringLiteral("x.wav")}
                                                  << QStringLiteral("mirror-wav takes IN.wav OUT.wav");
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const auto r = cli(args);
        QCOMPARE(r.exit_code, 2);
        QVERIFY2(text(r.err).contains(message), r.err.constData());
        QCOMPARE(r.out, QByteArray());
    }

    // The bare transforms: a bad or missing input fails with a message and
    // leaves no output; a good one writes a stereo file.
    void wav_commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("status");
        for (const QString& command : {QStringLiteral("mirror-wav"), QStringLiteral("restore-wav")}) {
            QTest::addRow("%s good", qPrintable(command)) << command << QStringLiteral("good") << 0;
            QTest::addRow("%s float", qPrintable(command)) << command << QStringLiteral("float") << 1;
            QTest::addRow("%s text", qPrintable(command)) << command << QStringLiteral("text") << 1;
            QTest::addRow("%s missing", qPrintable(command)) << command << QStringLiteral("missing") << 1;
        }
    }

    void wav_commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, input);
        QFETCH(int, status);
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("in.wav"));
        const QString out = work.filePath(QStringLiteral("out.wav"));
        test_media::Wav wav;
        wav.channels = 1;
        wav.samples = {0, 1000, -1000, 32767, -32768};
        if (input == QStringLiteral("good")) {
            QVERIFY(test_media::write_wav(in, wav, test_media::pcm16()));
        } else if (input == QStringLiteral("float")) {
            QVERIFY(test_media::write_wav(in, wav, test_media::float32()));
        } else if (input == QStringLiteral("text")) {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a sound\n");
        }
        const auto r = cli({command, in, out});
        QCOMPARE(r.exit_code, status);
        if (status == 0) {
            QCOMPARE(text(r.out).trimmed(), shown(out));
            const auto result = test_media::read_wav(out);
            QVERIFY(result);
            QCOMPARE(result->channels, 2);
            QCOMPARE(result->frames(), 5);
        } else {
            QVERIFY2(text(r.err).contains(QStringLiteral("in.wav")), r.err.constData());
            QVERIFY(!QFile::exists(out));
        }
    }

    // "./x.wav" is x.wav: refused, and the input keeps every byte.
    void wav_output_is_input()
    {
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("x.wav"));
        test_media::Wav wav;
        wav.samples = {1, 2, 3, 4};
        QVERIFY(test_media::write_wav(in, wav, test_media::pcm16()));
        const qint64 size = QFileInfo(in).size();
        const auto r =
            cli({QStringLiteral("mirror-wav"), QStringLiteral("x.wav"), QStringLiteral("./x.wav")}, work.path());
        QCOMPARE(r.exit_code, 1);
        QVERIFY2(text(r.err).contains(QStringLiteral("x.wav")), r.err.constData());
        QCOMPARE(QFileInfo(in).size(), size);
        QCOMPARE(test_media::read_wav(in)->samples, wav.samples);
    }

    // A disk error in the middle of the input is an error, not the end of the
    // sound: no output, and the system's reason.
    void wav_read_error()
    {
#ifndef ORVANE_FAIL_READ_LIB
        QSKIP("needs the preloadable read-failure library (Linux)");
#else
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("in.wav"));
        const QString out = work.filePath(QStringLiteral("out.wav"));
        test_media::Wav wav;
        wav.samples.assign(44100 * 2 * 10, 1000);
        QVERIFY(test_media::write_wav(in, wav, test_media::pcm16()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_FAIL_READ_LIB));
        env.insert(QStringLiteral("ORVANE_FAIL_READ_PATH"), in);
        env.insert(QStringLiteral("ORVANE_FAIL_READ_AFTER"), QStringLiteral("400000"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(CLI, {QStringLiteral("mirror-wav"), in, out});
        QVERIFY(run.waitForFinished(60000));
        const QString err = text(run.readAllStandardError());
        QCOMPARE(run.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("读取 WAV 文件失败")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Input/output error")), qPrintable(err));
        QCOMPARE(test_media::entries(work.path()), QStringList{QStringLiteral("in.wav")});
#endif
    }

    // Ctrl+C in the middle of a transform: status 130, and neither the output
    // nor a half-written temporary file is left.
    void wav_interrupted()
    {
#ifndef Q_OS_LINUX
        QSKIP("sends SIGINT");
#else
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("long.wav"));
        test_media::Wav wav;
        wav.samples.assign(44100 * 2 * 300, 1000);
        QVERIFY(test_media::write_wav(in, wav, test_media::pcm16()));
        const QString out = work.filePath(QStringLiteral("out.wav"));
        QProcess run;
        run.start(CLI, {QStringLiteral("mirror-wav"), in, out});
        QVERIFY(run.waitForStarted());
        // the output grows under a temporary name first; interrupt as soon as it shows
        const QDeadlineTimer deadline(60000);
        while (test_media::entries(work.path()).size() < 2 && run.state() == QProcess::Running &&
               !deadline.hasExpired())
            QThread::usleep(200);
        QVERIFY2(run.state() == QProcess::Running, "finished before it could be interrupted");
        ::kill(static_cast<pid_t>(run.processId()), SIGINT);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 130);
        QCOMPARE(test_media::entries(work.path()), QStringList{QStringLiteral("long.wav")});
#endif
    }

    // A run killed outright in the middle of a job leaves nothing under the
    // final name, at most a hidden temporary file; a second run writes the
    // output under the name the first one would have used.
    void killed_run_then_a_rerun()
    {
#ifndef Q_OS_LINUX
        QSKIP("kills the tool");
#else
        QTemporaryDir work;
        const QString out = work.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QProcess run;
        run.start(CLI, {QStringLiteral("process"), QStringLiteral("-o"), out, long_clip()});
        QVERIFY(run.waitForStarted());
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += run.readAllStandardError()).contains("% 正在处理音频"), 60000);
        ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        const QStringList left = test_media::entries(out);
        QVERIFY2(!left.contains(QStringLiteral("long_已处理.mp4")), qPrintable(left.join(QLatin1Char(' '))));
        QVERIFY2(left.size() <= 1, qPrintable(left.join(QLatin1Char(' '))));
        if (!left.isEmpty())
            QVERIFY(left.first().startsWith(QLatin1Char('.')));

        const auto again = cli({QStringLiteral("process"), QStringLiteral("-o"), out, long_clip()});
        QCOMPARE(again.exit_code, 0);
        QCOMPARE(test_media::entries(out), QStringList{QStringLiteral("long_已处理.mp4")});
#endif
    }

    // One good clip and two that fail: the good one is written beside its
    // source, progress and errors go to standard error, the failed file's
    // reserved output is gone, and the status is 1.
    void process_videos()
    {
        QTemporaryDir work;
        QVERIFY(QFile::copy(clip_, work.filePath(QStringLiteral("a.mp4"))));
        QFile bad(work.filePath(QStringLiteral("bad.mp4")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no video here");
        bad.close();

        const auto r = cli(
            {QStringLiteral("process"), QStringLiteral("a.mp4"), QStringLiteral("bad.mp4"), QStringLiteral("none.mp4")},
            work.path());
        QCOMPARE(r.exit_code, 1);
        QCOMPARE(text(r.out).trimmed(), shown(work.filePath(QStringLiteral("a_已处理.mp4"))));
        QCOMPARE(test_media::probe_streams(work.filePath(QStringLiteral("a_已处理.mp4"))).size(), 2);
        const QStringList err = text(r.err).split(QLatin1Char('\n'));
        const QStringList progress = err.filter(QStringLiteral("a.mp4: "));
        // Steps in between depend on how the source is laid out; these are always there.
        for (const char* step :
             {"a.mp4: 10% 正在分析视频...", "a.mp4: 30% 正在处理音频...", "a.mp4: 60% 正在合成视频..."})
            QVERIFY2(progress.contains(QString::fromUtf8(step)), qPrintable(progress.join(QLatin1Char('\n'))));
        QCOMPARE(progress.first(), QStringLiteral("a.mp4: 10% 正在分析视频..."));
        QCOMPARE(progress.last(), QStringLiteral("a.mp4: 100% 处理完成！"));
        QVERIFY(!err.filter(QStringLiteral("bad.mp4: 分析视频失败: ")).isEmpty());
        QVERIFY(!err.filter(QStringLiteral("none.mp4: no such file")).isEmpty());
        QCOMPARE(test_media::entries(work.path()),
                 (QStringList{QStringLiteral("a.mp4"), QStringLiteral("a_已处理.mp4"), QStringLiteral("bad.mp4")}));
    }

    // Several videos at once: the outputs are printed in the order of the
    // files given, though the long first clip ends last, and a failing file
    // in between fails alone.
    void jobs_keep_list_order_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("-j 1") << QStringLiteral("1");
        QTest::newRow("-j 2") << QStringLiteral("2");
        QTest::newRow("-j 3") << QStringLiteral("3");
    }

    void jobs_keep_list_order()
    {
        QFETCH(QString, jobs);
        QTemporaryDir work;
        test_media::ClipOptions longer;
        longer.seconds = 20;
        QCOMPARE(test_media::make_clip(work.filePath(QStringLiteral("long.mp4")), longer), QString());
        for (const char* name : {"b.mp4", "c.mp4"})
            QVERIFY(QFile::copy(clip_, work.filePath(QLatin1StringView(name))));
        QFile bad(work.filePath(QStringLiteral("bad.mp4")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no video here");
        bad.close();

        const auto r = cli({QStringLiteral("process"), QStringLiteral("-j"), jobs, QStringLiteral("long.mp4"),
                            QStringLiteral("bad.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")},
                           work.path());
        QCOMPARE(r.exit_code, 1);
        QCOMPARE(text(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{shown(work.filePath(QStringLiteral("long_已处理.mp4"))),
                              shown(work.filePath(QStringLiteral("b_已处理.mp4"))),
                              shown(work.filePath(QStringLiteral("c_已处理.mp4")))}));
        QVERIFY(text(r.err).contains(QStringLiteral("bad.mp4: 分析视频失败: ")));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("bad_已处理.mp4"))));
    }

    void restore_into_folder()
    {
        QTemporaryDir out;
        const auto r = cli({QStringLiteral("restore"), QStringLiteral("-o"), out.path(), clip_});
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(text(r.out).trimmed(), shown(out.filePath(QStringLiteral("a_已还原.mp4"))));
        QCOMPARE(test_media::entries(out.path()), QStringList{QStringLiteral("a_已还原.mp4")});
    }

    // Options stand anywhere among the files, and "--" ends them: "{out}"
    // stands for the output folder, "{clip}" for a copy of the clip named "-o".
    void options_anywhere_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("written");  // relative to the output folder, or "beside:" the clip
        const QString out = QStringLiteral("{out}");
        const QString clip = QStringLiteral("{clip}");
        QTest::newRow("-o after the file") << QStringList{QStringLiteral("restore"), clip, QStringLiteral("-o"), out}
                                           << QStringLiteral("-o_已还原.mp4");
        QTest::newRow("--output= before the command")
            << QStringList{QStringLiteral("--output={out}"), QStringLiteral("restore"), clip}
            << QStringLiteral("-o_已还原.mp4");
        QTest::newRow("file named -o after --")
            << QStringList{QStringLiteral("restore"), QStringLiteral("--"), QStringLiteral("-o")}
            << QStringLiteral("beside:-o_已还原.mp4");
    }

    void options_anywhere()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, written);
        QTemporaryDir work;
        QTemporaryDir out;
        QVERIFY(QFile::copy(clip_, work.filePath(QStringLiteral("-o"))));
        for (QString& a : args)
            a.replace(QStringLiteral("{out}"), out.path())
                .replace(QStringLiteral("{clip}"), work.filePath(QStringLiteral("-o")));
        const auto r = cli(args, work.path());
        QVERIFY2(r.exit_code == 0, r.err.constData());
        const bool beside = written.startsWith(QStringLiteral("beside:"));
        const QString name = beside ? written.mid(7) : written;
        const QString folder = beside ? work.path() : out.path();
        QCOMPARE(text(r.out).trimmed(), shown(QDir(folder).filePath(name)));
        QCOMPARE(test_media::probe_streams(QDir(folder).filePath(name)).size(), 2);
        QCOMPARE(test_media::entries(out.path()), beside ? QStringList{} : QStringList{name});
    }

    // An output path that would move the cursor, colour the terminal or
    // forge a line is printed quoted, with every such character escaped.
    void unprintable_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("escaped");  // the name inside $'...'; empty: printed as is
        QTest::newRow("plain") << QStringLiteral("片段 1.wav") << QString();
#ifndef Q_OS_WIN  // control characters are not allowed in Windows file names
        QTest::newRow("newline") << QStringLiteral("a\nb.wav") << QStringLiteral("a\\nb.wav");
        QTest::newRow("escape code and quote")
            << QStringLiteral("\x1b[31mred's.wav") << QStringLiteral("\\x1b[31mred\\'s.wav");
#endif
        QTest::newRow("direction override") << QStringLiteral("x\u202Evaw.exe") << QStringLiteral("x\\u202evaw.exe");
    }

    void unprintable_names()
    {
        QFETCH(QString, name);
        QFETCH(QString, escaped);
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("in.wav"));
        test_media::Wav wav;
        wav.samples = {0, 0, 100, 100};
        QVERIFY(test_media::write_wav(in, wav, test_media::pcm16()));
        const auto r = cli({QStringLiteral("mirror-wav"), in, work.filePath(name)});
        QCOMPARE(r.exit_code, 0);
        QVERIFY(QFileInfo::exists(work.filePath(name)));
        // Inside $'...' a backslash separator is itself escaped.
        const QString printed =
            escaped.isEmpty()
                ? shown(work.filePath(name))
                : QStringLiteral("$'%1%2'").arg(
                      shown(work.path() + QLatin1Char('/')).replace(QStringLiteral("\\"), QStringLiteral("\\\\")),
                      escaped);
        QCOMPARE(text(r.out), printed + QLatin1Char('\n'));
    }

    // A failed job shows its reason; --verbose adds the libraries' log.
    void verbose_failure_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("plain") << false;
        QTest::newRow("--verbose") << true;
    }

    void verbose_failure()
    {
        QFETCH(bool, verbose);
        QTemporaryDir work;
        QFile bad(work.filePath(QStringLiteral("bad.mp4")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no video here");
        bad.close();
        QStringList args{QStringLiteral("process"), bad.fileName()};
        if (verbose)
            args.append(QStringLiteral("--verbose"));
        const auto r = cli(args);
        QCOMPARE(r.exit_code, 1);
        const QString err = text(r.err);
        QVERIFY2(err.contains(QStringLiteral("bad.mp4: 分析视频失败: 无法读取源文件：文件已损坏或不是视频\n")),
                 r.err.constData());
        QCOMPARE(err.contains(QStringLiteral("moov atom not found")), verbose);
    }

    // A disk error while the source is read fails the job with both lengths
    // of its sound, what was read and what the stream declares.
    void video_read_error()
    {
#ifndef ORVANE_FAIL_READ_LIB
        QSKIP("needs the preloadable read-failure library (Linux)");
#else
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("front.mp4"));
        const auto made =
            test_media::run(test_media::ffmpeg(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                   long_clip(), QStringLiteral("-c"), QStringLiteral("copy"),
                                                   QStringLiteral("-movflags"), QStringLiteral("+faststart"), in});
        QCOMPARE(made.exit_code, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_FAIL_READ_LIB));
        env.insert(QStringLiteral("ORVANE_FAIL_READ_PATH"), in);
        env.insert(QStringLiteral("ORVANE_FAIL_READ_AFTER"), QString::number(QFileInfo(in).size() / 2));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(CLI, {QStringLiteral("process"), QStringLiteral("-o"), work.path(), in});
        QVERIFY(run.waitForFinished(60000));
        const QString err = text(run.readAllStandardError());
        QCOMPARE(run.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("分析视频失败: 读取源文件时出错（")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("音频只读到 ")) && err.contains(QStringLiteral("音频流应有 ")),
                 qPrintable(err));
        QCOMPARE(test_media::entries(work.path()), QStringList{QStringLiteral("front.mp4")});
#endif
    }

    // Ctrl+C or SIGTERM sent to the whole process group, as a terminal does,
    // while a job runs: the run is cancelled and nothing is left behind.
    void signal_to_the_group_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<int>("status");
#ifdef Q_OS_UNIX
        QTest::newRow("Ctrl+C") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
#endif
    }

    void signal_to_the_group()
    {
#ifndef Q_OS_UNIX
        QSKIP("process groups and signals are Unix things");
#else
        QFETCH(int, sig);
        QFETCH(int, status);
        QTemporaryDir out;
        QProcess p;
        start_in_own_group(p, CLI, {QStringLiteral("process"), QStringLiteral("-o"), out.path(), long_clip()});
        QVERIFY(p.waitForStarted());
        const pid_t group = static_cast<pid_t>(p.processId());
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains("% 正在处理音频"), 60000);
        QVERIFY(watching_signals(p.processId()));
        QCOMPARE(::kill(-group, sig), 0);
        const bool ended = p.waitForFinished(60000);
        if (!ended)
            ::kill(-group, SIGKILL);
        QVERIFY(ended);
        err += p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        QVERIFY2(err.contains("已取消"), err.constData());
        QVERIFY2(!err.contains("失败"), err.constData());
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(test_media::entries(out.path()), QStringList());
#endif
    }

    // Blocked opening a FIFO that nobody writes: the first Ctrl+C asks to
    // cancel, the second ends the tool at once.
    void second_ctrl_c_ends_at_once()
    {
#ifndef Q_OS_UNIX
        QSKIP("process groups, signals and FIFOs are Unix things");
#else
        QTemporaryDir work;
        const QString fifo = work.filePath(QStringLiteral("in.wav"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess p;
        start_in_own_group(p, CLI, {QStringLiteral("mirror-wav"), fifo, work.filePath(QStringLiteral("out.wav"))});
        QVERIFY(p.waitForStarted());
        const pid_t group = static_cast<pid_t>(p.processId());
        QTRY_VERIFY(watching_signals(p.processId()));
        // A signal before the open would cancel the job before it blocks.
        QTRY_VERIFY(blocked_opening_fifo(p.processId()));
        QCOMPARE(::kill(-group, SIGINT), 0);
        QByteArray err;
        QTRY_VERIFY((err += p.readAllStandardError()).contains("正在取消"));
        QCOMPARE(p.state(), QProcess::Running);  // still blocked in the open
        QCOMPARE(::kill(-group, SIGINT), 0);
        const bool ended = p.waitForFinished(30000);
        if (!ended)
            ::kill(-group, SIGKILL);
        QVERIFY(ended);
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), int(SIGINT));
#endif
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
