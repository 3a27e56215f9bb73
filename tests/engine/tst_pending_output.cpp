// Outputs written under a temporary name and put in place at the end: the
// rename that never replaces, claiming a reserved name, and the sweep of the
// temporaries killed jobs leave.

#include "test_media.h"
#include "video_processor/job_error.h"
#include "video_processor/output/file_moves.h"
#include "video_processor/output/held_file.h"
#include "video_processor/output/output_name.h"
#include "video_processor/output/pending_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <QScopeGuard>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using test_media::bytes_of;
using test_media::write_file;

// What occupies a name: "file" (holding "theirs"), "folder", "dangling link",
// "link" (to a file holding "theirs" elsewhere), or "" for nothing.
bool occupy(const QString& path, const QString& kind, const QString& scratch)
{
    if (kind == QStringLiteral("file"))
        return write_file(path, "theirs");
    if (kind == QStringLiteral("folder"))
        return QDir().mkdir(path);
    // Nothing in this file ever creates "nowhere", so the link dangles for as long as the test
    // runs.
    if (kind == QStringLiteral("dangling link"))
        return QFile::link(QDir(scratch).filePath(QStringLiteral("nowhere")), path);
    if (kind == QStringLiteral("link")) {
        const QString target = QDir(scratch).filePath(QStringLiteral("target"));
        return write_file(target, "theirs") && QFile::link(target, path);
    }
    // Only the empty kind succeeds without making anything. An unknown kind gives false, so the
    // QVERIFY around the call stops a row with a misspelt kind instead of letting it run against a
    // free name.
    return kind.isEmpty();
}

// The name still holds what occupy() put there.
bool unchanged(const QString& path, const QString& kind)
{
    // QFileInfo follows links: isFile() and isDir() are true for a link to a file or a folder as
    // well. The plain kinds therefore also demand !isSymLink(), or a link put in place of the
    // entry would pass.
    const QFileInfo info(path);
    if (kind == QStringLiteral("file"))
        return info.isFile() && !info.isSymLink() && bytes_of(path) == "theirs";
    if (kind == QStringLiteral("folder"))
        return info.isDir() && !info.isSymLink();
    // exists() looks through the link at its target, so a dangling link is the case where
    // isSymLink() is true and exists() is false.
    if (kind == QStringLiteral("dangling link"))
        return info.isSymLink() && !info.exists();
    // The bytes are read through the link, so this catches both a replaced link and a write that
    // went through it into the target.
    if (kind == QStringLiteral("link"))
        return info.isSymLink() && bytes_of(path) == "theirs";
    return false;
}

// Lists whatever carries the temporary prefix, of any type. Hidden is needed for names that start
// with a dot, and System for links whose target is missing. QDir gives an empty list for a folder
// that does not exist too, so an empty result alone does not show that the folder is there.
QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({PENDING_OUTPUT_PREFIX + QLatin1Char('*')},
                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

// QtTest calls each _data slot first and then runs the slot of the same name once per row. Every
// test makes its own temporary folders, so none depends on the order of the others or on what they
// left.
class TestPendingOutput : public QObject {
    Q_OBJECT

private slots:
    void rename_noreplace_data()
    {
        QTest::addColumn<QString>("occupant");
        QTest::newRow("free") << QString();
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("dangling link") << QStringLiteral("dangling link");
        QTest::newRow("link to a file") << QStringLiteral("link");
    }

    // Source and destination share one folder, so the rename stays within one file system. Link
    // targets live in a second folder, where they cannot be mistaken for results.
    void rename_noreplace()
    {
        QFETCH(QString, occupant);
#ifdef Q_OS_WIN
        // Matches both "dangling link" and "link", the two kinds that occupy() makes with
        // QFile::link.
        if (occupant.contains(QStringLiteral("link")))
            QSKIP("symbolic links need rights a Windows test may not have");
#endif
        QTemporaryDir dir;
        QTemporaryDir scratch;
        const QString from = dir.filePath(QStringLiteral(".orvane-0000001.mp4"));
        const QString to = dir.filePath(QStringLiteral("a_已处理.mp4"));
        QVERIFY(write_file(from, "ours"));
        QVERIFY(occupy(to, occupant, scratch.path()));

        // The leading :: is required: inside this class the plain name finds the test slot, which
        // hides the free function.
        const std::error_code error = ::rename_noreplace(from, to);
        if (occupant.isEmpty()) {
            QVERIFY2(!error, error.message().c_str());
            QCOMPARE(bytes_of(to), QByteArray("ours"));
            QVERIFY(!QFileInfo::exists(from));
        } else {
            // Comparing two error codes compares the category as well as the number, so the
            // function has to report a collision in the generic category, not as a raw system
            // code.
            QCOMPARE(error, std::make_error_code(std::errc::file_exists));
            QVERIFY(unchanged(to, occupant));
            // After a refusal the source must still be whole, since the caller needs it for
            // another try under a different name.
            QCOMPARE(bytes_of(from), QByteArray("ours"));
        }
    }

    // With no source the error must name that cause rather than a collision, and the attempt must
    // not leave an empty entry at the destination.
    void rename_noreplace_missing_source()
    {
        QTemporaryDir dir;
        const std::error_code error =
            ::rename_noreplace(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("b")));
        QCOMPARE(error, std::make_error_code(std::errc::no_such_file_or_directory));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("b"))));
    }

    // Between the choice of the name and the end of the job another program
    // writes under it: the output takes the next free name, says so, and
    // leaves the other program's entry alone.
    void commit_claims_a_free_name_data()
    {
        QTest::addColumn<QStringList>("occupants");  // put at the plain name, then _1, ...
        QTest::addColumn<QString>("claimed");
        QTest::newRow("nobody") << QStringList{} << QStringLiteral("a_已处理.mp4");
        QTest::newRow("a file") << QStringList{QStringLiteral("file")} << QStringLiteral("a_已处理_1.mp4");
        QTest::newRow("a folder") << QStringList{QStringLiteral("folder")} << QStringLiteral("a_已处理_1.mp4");
#ifndef Q_OS_WIN
        QTest::newRow("a dangling link") << QStringList{QStringLiteral("dangling link")}
                                         << QStringLiteral("a_已处理_1.mp4");
#endif
        // Here the file takes the plain name and the folder takes _1, so the claim has to go on
        // past two collisions and ends at _2.
        QTest::newRow("two names") << QStringList{QStringLiteral("file"), QStringLiteral("folder")}
                                   << QStringLiteral("a_已处理_2.mp4");
    }

    void commit_claims_a_free_name()
    {
        QFETCH(QStringList, occupants);
        QFETCH(QString, claimed);
        QTemporaryDir out;
        QTemporaryDir scratch;
        // Declared outside the inner block, so the reservation outlives the output that uses it
        // and can be asked for its path after the commit.
        output_name::Reservation name =
            output_name::reserve(QStringLiteral("/v/a.mp4"), out.path(), output_name::PROCESSED_SUFFIX);
        QCOMPARE(name.path(), out.filePath(QStringLiteral("a_已处理.mp4")));
        {
            PendingOutput output(name);
            QCOMPARE(output.final_path(), name.path());
            QVERIFY(write_file(output.path(), "ours"));
            // Occupant i goes to taken[i], so a row can hold at most two occupants; a longer row
            // needs more names here.
            const QStringList taken{QStringLiteral("a_已处理.mp4"), QStringLiteral("a_已处理_1.mp4")};
            // The occupants arrive only after the name was reserved and the output opened, so it
            // is commit() that meets them. The folder row also relies on the reservation leaving
            // nothing on disk under its name, as mkdir fails on an existing entry.
            for (int i = 0; i < occupants.size(); ++i)
                QVERIFY(occupy(out.filePath(taken[i]), occupants[i], scratch.path()));
            output.commit(false);
            QCOMPARE(output.final_path(), out.filePath(claimed));
            // The reservation has to follow the output to the new name; otherwise code that kept
            // only the reservation would point at the other program's entry.
            QCOMPARE(name.path(), out.filePath(claimed));
            for (int i = 0; i < occupants.size(); ++i)
                QVERIFY2(unchanged(out.filePath(taken[i]), occupants[i]), qPrintable(taken[i]));
        }
        // Checked after the block, when the output's destructor has run: that destructor must not
        // take away a file that was committed.
        QCOMPARE(bytes_of(out.filePath(claimed)), QByteArray("ours"));
        QCOMPARE(temporaries(out.path()), QStringList());
    }

    // A caller naming its output itself gets it there, over an older file.
    void commit_to_a_given_name_replaces()
    {
        QTemporaryDir out;
        const QString final_path = out.filePath(QStringLiteral("out.mp4"));
        QVERIFY(write_file(final_path, "older"));
        {
            PendingOutput output(final_path);
            QVERIFY(write_file(output.path(), "newer"));
            // Until the commit the older file stays readable and complete, as the new bytes go to
            // the temporary name only.
            QCOMPARE(bytes_of(final_path), QByteArray("older"));
            output.commit(false);
            QCOMPARE(output.final_path(), final_path);
        }
        QCOMPARE(bytes_of(final_path), QByteArray("newer"));
        QCOMPARE(temporaries(out.path()), QStringList());
    }

    // An output never committed leaves nothing, under either name.
    void abandoned_output_leaves_nothing()
    {
        QTemporaryDir out;
        output_name::Reservation name =
            output_name::reserve(QStringLiteral("/v/a.mp4"), out.path(), output_name::PROCESSED_SUFFIX);
        {
            PendingOutput output(name);
            QVERIFY(write_file(output.path(), "half"));
        }
        // The reservation is still alive here and the folder is already empty, so neither it nor
        // the abandoned output has left an entry.
        QCOMPARE(test_media::entries(out.path()), QStringList());
    }

    // The sweep removes exactly the temporaries nobody holds: left by a job
    // that was killed. One that a live job holds through another descriptor,
    // and anything not of our making, stays.
    void sweep_data()
    {
        // The names fix the pattern: the prefix, then exactly seven lower-case letters or digits,
        // then the end or an extension. ".orvane-0abc123" passes with seven, while "0abc12" has
        // six and "0abc1234" has eight. A matching name is not enough either, as the folder and
        // link rows show.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");  // "left", "held", "pending", or an occupant for occupy()
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a killed job")
            << QStringLiteral(".orvane-0abc123.mp4") << QStringLiteral("left") << true;
        QTest::newRow("left, other extension")
            << QStringLiteral(".orvane-zzzzzzz.wav") << QStringLiteral("left") << true;
        QTest::newRow("held by a live job") << QStringLiteral(".orvane-0abc123.mp4") << QStringLiteral("held") << false;
        // The name is empty because PendingOutput picks its own; sweep() takes the path from the
        // object.
        QTest::newRow("being written") << QString() << QStringLiteral("pending") << false;
        QTest::newRow("left, no extension") << QStringLiteral(".orvane-0abc123") << QStringLiteral("left") << true;
        QTest::newRow("not our pattern") << QStringLiteral(".orvane-notes.txt") << QStringLiteral("left") << false;
        QTest::newRow("six characters") << QStringLiteral(".orvane-0abc12.mp4") << QStringLiteral("left") << false;
        QTest::newRow("eight characters") << QStringLiteral(".orvane-0abc1234") << QStringLiteral("left") << false;
        QTest::newRow("capitals") << QStringLiteral(".orvane-0ABC123.mp4") << QStringLiteral("left") << false;
        QTest::newRow("a folder") << QStringLiteral(".orvane-0abc123.mp4") << QStringLiteral("folder") << false;
#ifndef Q_OS_WIN
        QTest::newRow("a link to a file") << QStringLiteral(".orvane-0abc123.mp4") << QStringLiteral("link") << false;
#endif
    }

    void sweep()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir out;
        QTemporaryDir scratch;
        QString path = out.filePath(name);
        // Both holders are declared before the branches so that the hold lasts through the sweep
        // below. They are destroyed before the temporary folders, being declared after them.
        HeldFile hold;
        std::optional<PendingOutput> pending;
        if (kind == QStringLiteral("left")) {
            QVERIFY(write_file(path, "half"));
        } else if (kind == QStringLiteral("held")) {
            std::error_code error;
            // The file does not exist yet, so taking the hold also creates it. The hold must then
            // survive the file being opened a second time for writing.
            hold = HeldFile(path, error);
            QVERIFY2(!error && hold.held(), error.message().c_str());
            QVERIFY(write_file(path, "half"));  // written through a descriptor of its own, as a job does
        } else if (kind == QStringLiteral("pending")) {
            pending.emplace(out.filePath(QStringLiteral("a.mp4")));
            path = pending->path();
            QVERIFY(write_file(path, "half"));
        } else {
            QVERIFY(occupy(path, kind, scratch.path()));
        }

        // The return value counts removed files, so a sweep that reports a file it left in place
        // fails here.
        QCOMPARE(remove_abandoned_outputs(out.path()), removed ? 1 : 0);
        // exists() is false for a link whose target is gone, so the link itself is asked for as
        // well. Without that, a sweep that deleted the target would look like one that removed the
        // link.
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        if (kind == QStringLiteral("link"))
            QVERIFY(unchanged(path, kind));
        if (pending) {
            // the job it belongs to still finishes
            pending->commit(false);
            QCOMPARE(bytes_of(out.filePath(QStringLiteral("a.mp4"))), QByteArray("half"));
        }
    }

    // A job of another running instance holds its temporary: the sweep leaves
    // it while that process lives, and removes it once it was killed.
    void held_by_another_process()
    {
#ifndef Q_OS_UNIX
        QSKIP("forks a holder");
#else
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral(".orvane-2222222.mp4"));
        // The pipe carries one byte from the child once it has tried to take the hold. Without it
        // the sweep could run before the hold exists, and the result would depend on timing.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t holder = ::fork();
        QVERIFY(holder >= 0);
        // The child leaves through _exit() or a signal, so its copies of the parent's objects are
        // never destroyed. An ordinary return would run the destructor of `out` and delete the
        // folder the parent is testing.
        if (holder == 0) {
            std::error_code error;
            const HeldFile hold(path, error);
            const char news = error ? 'n' : 'y';
            if (::write(ready[1], &news, 1) != 1)
                ::_exit(1);
            ::pause();  // until killed
            ::_exit(0);
        }
        // Set up before the next check that can return early, so a failure does not leave the
        // child paused forever.
        auto end_holder = qScopeGuard([&] {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        });
        ::close(ready[1]);
        // The parent closed its own write end first, so if the child dies without a word, read()
        // returns 0 instead of blocking, and the comparison with 1 fails.
        char news = 0;
        QCOMPARE(::read(ready[0], &news, 1), ssize_t{1});
        ::close(ready[0]);
        QCOMPARE(news, 'y');

        QCOMPARE(remove_abandoned_outputs(out.path()), 0);
        QVERIFY(QFileInfo::exists(path));
        // From here the test ends the child itself. With the guard still active, it would later
        // signal a process id that has been reaped and may belong to another process.
        end_holder.dismiss();
        QCOMPARE(::kill(holder, SIGKILL), 0);
        // Waiting comes before the sweep because kill() only sends the signal; once the child is
        // reaped its descriptors are closed and the hold is gone.
        QCOMPARE(::waitpid(holder, nullptr, 0), holder);
        QCOMPARE(remove_abandoned_outputs(out.path()), 1);
        QVERIFY(!QFileInfo::exists(path));
#endif
    }

    // A new output clears what killed jobs left in its folder before it
    // writes there, and keeps what live ones hold.
    void new_output_sweeps_its_folder()
    {
        // The second output is what makes this more than one sweep: its constructor runs while
        // `live` holds a temporary in the same folder. Neither output is written to, so the
        // temporaries must exist from construction on.
        QTemporaryDir out;
        const QString left = out.filePath(QStringLiteral(".orvane-1111111.mp4"));
        QVERIFY(write_file(left, "half"));
        PendingOutput live(out.filePath(QStringLiteral("b.mp4")));
        PendingOutput next(out.filePath(QStringLiteral("c.mp4")));
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(live.path()));
        QVERIFY(QFileInfo::exists(next.path()));
    }

    // Reserving a name in a missing folder succeeds; the failure comes as a JobError when the
    // output is opened. The folder must not be created on the way.
    void missing_folder()
    {
        QTemporaryDir dir;
        output_name::Reservation name = output_name::reserve(
            QStringLiteral("/v/a.mp4"), dir.filePath(QStringLiteral("gone")), output_name::PROCESSED_SUFFIX);
        QVERIFY_THROWS_EXCEPTION(JobError, PendingOutput{name});
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    }
};

QTEST_GUILESS_MAIN(TestPendingOutput)
#include "tst_pending_output.moc"
