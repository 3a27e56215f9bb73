// A disk that fails under orvane-cli while it writes an output, at each step
// of writing it: the header, the middle, the index, the flush, the rename.
// Every failure ends with a clear reason, nothing under the final name and no
// temporary file; a rename another program blocks for a moment is waited out.

#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>

namespace {

const QString CLI = QStringLiteral(ORVANE_CLI_PATH);

// Where the top-level box `type` of an MP4 file starts; -1 when it has none.
qint64 box_offset(const QByteArray& mp4, const char* type)
{
    qint64 at = 0;
    while (at + 8 <= mp4.size()) {
        const auto size = static_cast<qint64>(qFromBigEndian<quint32>(mp4.constData() + at));
        if (mp4.mid(at + 4, 4) == type)
            return at;
        if (size < 8)
            return -1;
        at += size;
    }
    return -1;
}

struct Fault {
    QString at;     // ORVANE_FAIL_WRITE_AT
    int error = 0;  // errno
    int times = -1;
    int unlink_busy = 0;  // ORVANE_FAIL_UNLINK_TIMES
};

}  // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString clip_;
    QString wav_;
    QByteArray video_;   // the clip's output on a sound disk
    QByteArray mirror_;  // the WAV's output on a sound disk

    QString out_folder(const QTemporaryDir& work) const { return QDir(work.path()).filePath(QStringLiteral("out")); }

    // orvane-cli writing into `folder`, with `fault` there. Returns its run.
    test_media::Run run_cli(const QString& command, const QString& folder, const Fault& fault,
                            const QString& log = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_FAIL_WRITE_LIB));
        env.insert(QStringLiteral("ORVANE_FAIL_WRITE_DIR"), QDir(folder).canonicalPath());
        env.insert(QStringLiteral("ORVANE_FAIL_WRITE_AT"), fault.at);
        env.insert(QStringLiteral("ORVANE_FAIL_WRITE_ERRNO"), QString::number(fault.error));
        env.insert(QStringLiteral("ORVANE_FAIL_WRITE_TIMES"), QString::number(fault.times));
        env.insert(QStringLiteral("ORVANE_FAULT_LOG"), log);
        if (fault.unlink_busy != 0)
            env.insert(QStringLiteral("ORVANE_FAIL_UNLINK_TIMES"), QString::number(fault.unlink_busy));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        const QStringList args = command == QStringLiteral("process")
                                     ? QStringList{command, QStringLiteral("-o"), folder, clip_}
                                     : QStringList{command, wav_, QDir(folder).filePath(QStringLiteral("m.wav"))};
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(CLI, args);
        test_media::Run r;
        r.started = p.waitForStarted();
        if (r.started && p.waitForFinished(120000))
            r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        else
            p.kill();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    QString final_name(const QString& command) const
    {
        return command == QStringLiteral("process") ? QStringLiteral("a_已处理.mp4") : QStringLiteral("m.wav");
    }

    QByteArray sound_output(const QString& command) const
    {
        return command == QStringLiteral("process") ? video_ : mirror_;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QFileInfo(CLI).isExecutable());
        clip_ = dir_.filePath(QStringLiteral("a.mp4"));
        test_media::ClipOptions options;
        options.seconds = 4;
        QCOMPARE(test_media::make_clip(clip_, options), QString());
        wav_ = dir_.filePath(QStringLiteral("voice.wav"));
        test_media::Wav wav;
        for (int i = 0; i < 44100 * 4; ++i) {
            wav.samples.push_back((i * 37) % 20000 - 10000);
            wav.samples.push_back((i * 91) % 16000 - 8000);
        }
        QVERIFY(test_media::write_wav(wav_, wav, test_media::pcm16()));

        // The outputs of a disk that fails nothing, through the same library.
        QTemporaryDir work;
        for (const QString& command : {QStringLiteral("process"), QStringLiteral("mirror-wav")}) {
            const QString folder = out_folder(work);
            QDir().mkpath(folder);
            const auto r = run_cli(command, folder, Fault{QStringLiteral("none")});
            QVERIFY2(r.exit_code == 0, r.err.constData());
            const QByteArray bytes = test_media::bytes_of(QDir(folder).filePath(final_name(command)));
            QVERIFY(!bytes.isEmpty());
            (command == QStringLiteral("process") ? video_ : mirror_) = bytes;
            QDir(folder).removeRecursively();
        }
        QVERIFY(box_offset(video_, "moov") > box_offset(video_, "mdat"));
    }

    // The temporary output is on the disk before it gets its name, and the
    // name is on the disk after: flush, rename, flush of the folder.
    void flushed_before_named_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("video") << QStringLiteral("process");
        QTest::newRow("wav") << QStringLiteral("mirror-wav");
    }

    void flushed_before_named()
    {
        QFETCH(QString, command);
        QTemporaryDir work;
        const QString folder = out_folder(work);
        QVERIFY(QDir().mkpath(folder));
        const QString log = work.filePath(QStringLiteral("calls.log"));
        const auto r = run_cli(command, folder, Fault{QStringLiteral("none")}, log);
        QVERIFY2(r.exit_code == 0, r.err.constData());
        const QStringList calls = QString::fromUtf8(test_media::bytes_of(log)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(calls.size(), 3);
        const QString temp = calls[0].section(u' ', 1);
        QVERIFY2(calls[0].startsWith(QStringLiteral("flush .orvane-")), qPrintable(calls.join(u'|')));
        QCOMPARE(calls[1], QStringLiteral("rename %1 %2").arg(temp, final_name(command)));
        QCOMPARE(calls[2], QStringLiteral("flush-folder"));
    }

    // Each step failing in turn: a reason, nothing under the final name, no
    // temporary left. A rename that another program holds up for a moment
    // succeeds, with the very bytes of an undisturbed run.
    void fails_cleanly_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("at");  // "middle" and "index" are placed from the sound output
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("reason");  // empty: the run succeeds

        const QString full = QStringLiteral("磁盘空间不足");
        const QString held = QStringLiteral("文件被其他程序占用");
        const QString io = QStringLiteral("Input/output error");
        const auto row = [](const char* name, const char* command, const char* at, int error, int times,
                            const QString& reason) {
            QTest::newRow(name) << QString::fromLatin1(command) << QString::fromLatin1(at) << error << times << reason;
        };
        row("video header, disk full", "process", "offset:0", ENOSPC, -1, full);
        row("video middle, I/O error", "process", "middle", EIO, -1, io);
        row("video index, disk full", "process", "index", ENOSPC, -1, full);
        row("video flush, disk full", "process", "flush", ENOSPC, -1, full);
        row("video flush, I/O error", "process", "flush", EIO, -1, io);
        row("video rename, I/O error", "process", "rename", EIO, -1, io);
        row("video rename held for a moment", "process", "rename", EBUSY, 3, {});
        row("video rename held on", "process", "rename", EBUSY, -1, held);
        row("wav header, disk full", "mirror-wav", "offset:0", ENOSPC, -1, full);
        row("wav middle, disk full", "mirror-wav", "middle", ENOSPC, -1, full);
        row("wav flush, disk full", "mirror-wav", "flush", ENOSPC, -1, full);
        row("wav rename held for a moment", "mirror-wav", "rename", EBUSY, 2, {});
        row("wav rename held on", "mirror-wav", "rename", EBUSY, -1, held);
    }

    void fails_cleanly()
    {
        QFETCH(QString, command);
        QFETCH(QString, at);
        QFETCH(int, error);
        QFETCH(int, times);
        QFETCH(QString, reason);
        const QByteArray good = sound_output(command);
        if (at == QStringLiteral("middle"))
            at = QStringLiteral("offset:%1").arg(good.size() / 2);
        else if (at == QStringLiteral("index"))
            at = QStringLiteral("offset:%1").arg(box_offset(good, "moov") + 8);

        QTemporaryDir work;
        const QString folder = out_folder(work);
        QVERIFY(QDir().mkpath(folder));
        const auto r = run_cli(command, folder, Fault{at, error, times});
        const QString err = QString::fromUtf8(r.err);
        if (reason.isEmpty()) {
            QVERIFY2(r.exit_code == 0, qPrintable(err));
            QCOMPARE(test_media::entries(folder), QStringList{final_name(command)});
            QVERIFY(test_media::bytes_of(QDir(folder).filePath(final_name(command))) == good);
            return;
        }
        QCOMPARE(r.exit_code, 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY2(err.contains(command == QStringLiteral("process") ? QStringLiteral("合成视频失败: ")
                                                                   : QStringLiteral("m.wav")),
                 qPrintable(err));
        QCOMPARE(test_media::entries(folder), QStringList());
    }

    // A failed job's temporary that another program holds: removed once it
    // lets go within the waits, else left for the next job's sweep.
    void unfinished_output_held_data()
    {
        QTest::addColumn<int>("busy");  // unlink() calls that fail with EBUSY; -1: all
        QTest::addColumn<bool>("left");
        QTest::newRow("for a moment") << 3 << false;
        QTest::newRow("past the waits") << -1 << true;
    }

    void unfinished_output_held()
    {
        QFETCH(int, busy);
        QFETCH(bool, left);
        QTemporaryDir work;
        const QString folder = out_folder(work);
        QVERIFY(QDir().mkpath(folder));
        const auto r = run_cli(QStringLiteral("process"), folder, Fault{QStringLiteral("flush"), EIO, -1, busy});
        QCOMPARE(r.exit_code, 1);
        const QStringList entries = test_media::entries(folder);
        if (!left) {
            QCOMPARE(entries, QStringList());
            return;
        }
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries[0].startsWith(QStringLiteral(".orvane-")), qPrintable(entries[0]));
        // The next job in the folder, on a sound disk, sweeps it away.
        const auto next = run_cli(QStringLiteral("process"), folder, Fault{QStringLiteral("none")});
        QCOMPARE(next.exit_code, 0);
        QCOMPARE(test_media::entries(folder), QStringList{final_name(QStringLiteral("process"))});
    }
};

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_write_faults.moc"
