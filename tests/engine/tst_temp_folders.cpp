// The jobs' temporary folders: named in their errors, kept while their owner
// lives, removed with what they recorded once it is gone.

#include "job_error.h"
#include "pending_output.h"
#include "temp_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Opening for writing truncates an older file. Empty bytes succeed as well, since 0 written equals
// size 0, and leave the empty file that stands for a reservation below.
bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList job_folders(const QString& root)
{
    return QDir(root).entryList({temp_folders::JOB_FOLDER_PREFIX + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
}

}  // namespace

class TestTempFolders : public QObject {
    Q_OBJECT

private slots:
    void unusable_root_named_data()
    {
        // The reasons are parts of the Chinese messages, "it is not a folder" and "the folder does
        // not exist"; rewording those messages means changing these rows too.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("它不是文件夹");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("文件夹不存在");
    }

    void unusable_root_named()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir work;
        // The space and the Chinese characters check that the path reaches the message undamaged.
        const QString root = work.filePath(QStringLiteral("临时 tmp"));
        if (kind == QStringLiteral("file"))
            QVERIFY(write_file(root, "not a folder"));
        try {
            temp_folders::JobFolder folder(root);
            QFAIL("no error");
        } catch (const JobError& e) {
            // The message shows the path with the platform's separators, so the expected text is
            // converted in the same way.
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(root)), qPrintable(e.text()));
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
    }

    // A folder in use survives a clean-up and goes when its job ends.
    void live_owner_kept()
    {
        QTemporaryDir root;
        QString path;
        {
            temp_folders::JobFolder folder(root.path());
            path = folder.path();
            QVERIFY(write_file(folder.file_path(QStringLiteral("temp.wav")), "sound"));
            // The clean-up runs in the very process that owns the folder, so ownership must be
            // recognised there too and not only across processes.
            QCOMPARE(temp_folders::remove_abandoned(root.path()), 0);
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QFile::exists(folder.file_path(QStringLiteral("temp.wav"))));
        }
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(job_folders(root.path()), QStringList());
    }

    // A process that died with its job running: its folder and temporary
    // output go, and so does its reservation while it is still empty; a
    // finished output stays.
    void dead_owner_removed_data()
    {
        QTest::addColumn<QByteArray>("reserved");
        QTest::addColumn<bool>("reservation_kept");
        QTest::newRow("died before the output was in place") << QByteArray() << false;
        QTest::newRow("died after the output was in place") << QByteArray("finished video") << true;
    }

    void dead_owner_removed()
    {
#ifndef Q_OS_UNIX
        QSKIP("forks a process that dies holding the folder");
#else
        QFETCH(QByteArray, reserved);
        QFETCH(bool, reservation_kept);
        QTemporaryDir root;
        QTemporaryDir out;
        const QString output = out.filePath(QStringLiteral("a_已处理.mp4"));
        // Stands for the reserved name: still empty in the first row, already holding the finished
        // video in the second.
        QVERIFY(write_file(output, reserved));
        const QString pending = out.filePath(PENDING_OUTPUT_PREFIX + QStringLiteral("x.mp4"));
        QVERIFY(write_file(pending, "half a video"));
        // This file is empty like an unused reservation but was never recorded, so its survival
        // shows that clean-up goes by the record and not by size.
        const QString other = out.filePath(QStringLiteral("unrelated.mp4"));
        QVERIFY(write_file(other, QByteArray()));

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The folder object is never deleted and _exit() skips destructors, so the folder stays
        // behind as after a crash. It also keeps the child's copies of `root` and `out` from
        // deleting folders the parent still uses.
        if (child == 0) {
            // the owner: makes its folder and dies without cleaning up
            auto* folder = new temp_folders::JobFolder(root.path());
            folder->record_outputs(output, pending);
            ::_exit(write_file(folder->file_path(QStringLiteral("temp.wav")), "sound") ? 0 : 1);
        }
        int status = 0;
        // Waiting makes sure the owner is really gone before the clean-up; the exit status then
        // tells whether it managed to write its file.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Confirms that the dead process left its folder; otherwise the checks after the clean-up
        // could pass with nothing to remove.
        QCOMPARE(job_folders(root.path()).size(), 1);

        QCOMPARE(temp_folders::remove_abandoned(root.path()), 1);
        QCOMPARE(job_folders(root.path()), QStringList());
        QVERIFY(!QFile::exists(pending));
        QCOMPARE(QFile::exists(output), reservation_kept);
        QVERIFY(QFile::exists(other));
#endif
    }

    // Folders without an owner's mark (from older versions) go after a day
    // untouched, not before: one may be in the middle of being made.
    void unmarked_folders()
    {
#ifndef Q_OS_UNIX
        QSKIP("sets a folder's time with utimes");
#else
        QTemporaryDir root;
        const QDir dir(root.path());
        QVERIFY(dir.mkdir(temp_folders::JOB_FOLDER_PREFIX + QStringLiteral("young")));
        QVERIFY(dir.mkdir(temp_folders::JOB_FOLDER_PREFIX + QStringLiteral("old")));
        QVERIFY(dir.mkdir(QStringLiteral("someone-elses")));
        const QString old = dir.filePath(temp_folders::JOB_FOLDER_PREFIX + QStringLiteral("old"));
        // Written before the time is set back, because creating a file inside the folder updates
        // the folder's modification time.
        QVERIFY(write_file(QDir(old).filePath(QStringLiteral("temp.wav")), "sound"));
        timeval two_days_ago[2]{};
        // Entry 0 is the access time and entry 1 the modification time. Two days are 172,800
        // seconds, well past the one-day limit.
        two_days_ago[0].tv_sec = two_days_ago[1].tv_sec = ::time(nullptr) - 2 * 24 * 60 * 60;
        QCOMPARE(::utimes(QFile::encodeName(old).constData(), two_days_ago), 0);

        QCOMPARE(temp_folders::remove_abandoned(root.path()), 1);
        // QDir sorts by name, so this order holds only while the job prefix sorts before
        // "someone-elses".
        QCOMPARE(
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            (QStringList{temp_folders::JOB_FOLDER_PREFIX + QStringLiteral("young"), QStringLiteral("someone-elses")}));
#endif
    }
};

QTEST_GUILESS_MAIN(TestTempFolders)
#include "tst_temp_folders.moc"
