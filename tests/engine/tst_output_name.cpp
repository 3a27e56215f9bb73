// Output names: "{name}_已处理.mp4", then _1, _2, ... while the name is taken
// on disk or held by a reservation.

#include "video_processor/output/output_name.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <thread>
#include <vector>

class TestOutputName : public QObject {
    Q_OBJECT

private slots:
    void base_name_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("/v/a.mp4") << QStringLiteral("a");
        QTest::newRow("last dot only") << QStringLiteral("/v/clip.final.mov") << QStringLiteral("clip.final");
        QTest::newRow("no extension") << QStringLiteral("/v/movie") << QStringLiteral("movie");
        QTest::newRow("leading dot") << QStringLiteral("/v/.mp4") << QStringLiteral(".mp4");
        QTest::newRow("leading dots") << QStringLiteral("/v/..mp4") << QStringLiteral("..mp4");
        QTest::newRow("hidden with extension") << QStringLiteral("/v/.clip.mkv") << QStringLiteral(".clip");
        QTest::newRow("trailing dot") << QStringLiteral("/v/a.") << QStringLiteral("a");
        QTest::newRow("dot in folder") << QStringLiteral("/v.d/movie") << QStringLiteral("movie");
        QTest::newRow("chinese and spaces") << QStringLiteral("/v/我的 视频.webm") << QStringLiteral("我的 视频");
    }

    void base_name()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QCOMPARE(output_name::base_name(source), name);
    }

    // Entries already in the folder (a trailing "/" makes a folder), and the name chosen.
    // Names taken for earlier outputs, so that a drop of a folder can leave them out.
    void looks_like_output_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("output");
        QTest::newRow("processed") << QStringLiteral("/v/a_已处理.mp4") << true;
        QTest::newRow("processed, numbered") << QStringLiteral("/v/a_已处理_12.mp4") << true;
        QTest::newRow("processed, case aside") << QStringLiteral("/v/A_已处理.MP4") << true;
        QTest::newRow("restored, any ending") << QStringLiteral("/v/a_已还原_3.mkv") << true;
        QTest::newRow("processed as mkv") << QStringLiteral("/v/a_已处理.mkv") << false;
        QTest::newRow("processed, not a number") << QStringLiteral("/v/a_已处理_x.mp4") << false;
        QTest::newRow("processed, renamed after") << QStringLiteral("/v/a_已处理.mp4.bak") << false;
        QTest::newRow("a source") << QStringLiteral("/v/a.mp4") << false;
        QTest::newRow("only the folder") << QStringLiteral("/v_已处理.mp4/a.mp4") << false;
    }

    void looks_like_output()
    {
        QFETCH(QString, path);
        QFETCH(bool, output);
        QCOMPARE(output_name::looks_like_output(path), output);
    }

    // Whatever name a job is given, numbered or shortened, reads as an output.
    void chosen_names_look_like_outputs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList sources{QStringLiteral("a.mov")};
#ifndef Q_OS_WIN
        // A name cut to fit. (Under Wine a Windows name of 120 ideographs lands
        // on a Linux file system that takes 255 bytes, not 255 UTF-16 units.)
        sources.append(QString(120, QChar(0x6c49)) + QStringLiteral(".mp4"));
#endif
        for (const QString& source : std::as_const(sources)) {
            for (const QString& suffix : {output_name::PROCESSED_SUFFIX, output_name::RESTORED_SUFFIX}) {
                for (int n = 0; n < 3; ++n) {
                    const QString name = output_name::choose(dir.filePath(source), {}, suffix);
                    QVERIFY2(output_name::looks_like_output(name), qPrintable(name));
                    QFile taken(name);
                    QVERIFY(taken.open(QIODevice::WriteOnly));
                }
            }
        }
    }

    void choose_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("chosen");
        const QString a = QStringLiteral("a.mp4");
        QTest::newRow("free") << a << QStringList{} << false << QStringLiteral("a_已处理.mp4");
        QTest::newRow("restore suffix") << a << QStringList{} << true << QStringLiteral("a_已还原.mp4");
        QTest::newRow("taken twice") << a
                                     << QStringList{QStringLiteral("a_已处理.mp4"), QStringLiteral("a_已处理_1.mp4")}
                                     << false << QStringLiteral("a_已处理_2.mp4");
        QTest::newRow("gap at _1") << a << QStringList{QStringLiteral("a_已处理.mp4"), QStringLiteral("a_已处理_2.mp4")}
                                   << false << QStringLiteral("a_已处理_1.mp4");
        QTest::newRow("folder in the way")
            << a << QStringList{QStringLiteral("a_已处理.mp4/")} << false << QStringLiteral("a_已处理_1.mp4");
        QTest::newRow("other suffix does not count")
            << a << QStringList{QStringLiteral("a_已还原.mp4")} << false << QStringLiteral("a_已处理.mp4");
        QTest::newRow("any input extension")
            << QStringLiteral("clip.final.mov") << QStringList{} << false << QStringLiteral("clip.final_已处理.mp4");
        QTest::newRow("no extension") << QStringLiteral("movie") << QStringList{} << false
                                      << QStringLiteral("movie_已处理.mp4");
        QTest::newRow("dot file") << QStringLiteral(".mp4") << QStringList{} << false
                                  << QStringLiteral(".mp4_已处理.mp4");
    }

    void choose()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, existing);
        QFETCH(bool, restore);
        QFETCH(QString, chosen);
        const QString suffix = restore ? output_name::RESTORED_SUFFIX : output_name::PROCESSED_SUFFIX;
        QTemporaryDir src;
        QTemporaryDir out;
        for (const QTemporaryDir* dir : {&src, &out}) {
            for (const QString& e : existing) {
                if (e.endsWith(QLatin1Char('/'))) {
                    QVERIFY(QDir(dir->path()).mkdir(e.chopped(1)));
                } else {
                    QFile f(dir->filePath(e));
                    QVERIFY(f.open(QIODevice::WriteOnly));
                }
            }
        }
        const QString source_path = src.filePath(source);
        // beside the source, and in a chosen folder
        QCOMPARE(output_name::choose(source_path, QString(), suffix), src.filePath(chosen));
        QCOMPARE(output_name::choose(source_path, out.path(), suffix), out.filePath(chosen));

        const QStringList before = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        {
            const output_name::Reservation first = output_name::reserve(source_path, out.path(), suffix);
            QCOMPARE(first.path(), out.filePath(chosen));
            // held in memory: the next reservation skips it, and nothing is written
            const output_name::Reservation second = output_name::reserve(source_path, out.path(), suffix);
            QVERIFY(second.path() != first.path());
            QVERIFY(!QFileInfo(second.path()).exists());
            QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        }
        // released with its reservation
        QCOMPARE(output_name::reserve(source_path, out.path(), suffix).path(), out.filePath(chosen));
    }

    // A reserved name that something else took on disk gives way to the first
    // name of the numbering that is neither on disk nor held.
    void advance_data()
    {
        QTest::addColumn<QStringList>("on_disk");  // written after the reservation was made
        QTest::addColumn<bool>("hold_next");       // another reservation holds the next name
        QTest::addColumn<QString>("chosen");
        const QString plain = QStringLiteral("a_已处理.mp4");
        QTest::newRow("taken") << QStringList{plain} << false << QStringLiteral("a_已处理_1.mp4");
        QTest::newRow("next held") << QStringList{plain} << true << QStringLiteral("a_已处理_2.mp4");
        QTest::newRow("next on disk too")
            << QStringList{plain, QStringLiteral("a_已处理_1.mp4")} << false << QStringLiteral("a_已处理_2.mp4");
    }

    void advance()
    {
        QFETCH(QStringList, on_disk);
        QFETCH(bool, hold_next);
        QFETCH(QString, chosen);
        QTemporaryDir out;
        const QString source = QStringLiteral("/v/a.mp4");
        output_name::Reservation reservation = output_name::reserve(source, out.path(), output_name::PROCESSED_SUFFIX);
        output_name::Reservation other;
        if (hold_next)
            other = output_name::reserve(source, out.path(), output_name::PROCESSED_SUFFIX);
        for (const QString& name : on_disk) {
            QFile f(out.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        reservation.advance();
        QCOMPARE(reservation.path(), out.filePath(chosen));
        // the name given up is free in memory again: only the file holds it
        QFile::remove(out.filePath(on_disk.first()));
        QCOMPARE(output_name::reserve(source, out.path(), output_name::PROCESSED_SUFFIX).path(),
                 out.filePath(on_disk.first()));
    }

    // One file, one key: another spelling of the same folder gets no second copy of a held name.
    void same_folder_spelled_differently()
    {
        QTemporaryDir out;
        const QString source = QStringLiteral("/v/a.mp4");
        const output_name::Reservation first = output_name::reserve(source, out.path(), output_name::PROCESSED_SUFFIX);
        const QString other_spelling = out.path() + QStringLiteral("/./sub/..");
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("sub")));
        const output_name::Reservation second =
            output_name::reserve(source, other_spelling, output_name::PROCESSED_SUFFIX);
        QCOMPARE(second.path(), out.filePath(QStringLiteral("a_已处理_1.mp4")));
    }

    // A name past the file system's 255 bytes loses characters at the end of
    // its stem, whole ones, and keeps the suffix, the number and the extension.
    void long_names_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<int>("taken");
        QTest::addColumn<QString>("chosen");
        const QString han(82, QChar(0x6C49));
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes, 2 UTF-16 units
        const QString accented = QStringLiteral("e\u0301");          // one character of two code points
        QTest::newRow("82 Chinese characters") << han << 0 << han.left(80) + QStringLiteral("_已处理.mp4");
        QTest::newRow("82 Chinese characters, _1") << han << 1 << han.left(79) + QStringLiteral("_已处理_1.mp4");
        QTest::newRow("emoji kept whole") << QString(236, QLatin1Char('a')) + face + face + face << 0
                                          << QString(236, QLatin1Char('a')) + face + QStringLiteral("_已处理.mp4");
        QTest::newRow("accent kept with its letter")
            << QString(239, QLatin1Char('a')) + accented + QStringLiteral("bbbbb") << 0
            << QString(239, QLatin1Char('a')) + QStringLiteral("_已处理.mp4");
        QTest::newRow("fits as it is") << QString(241, QLatin1Char('a')) << 0
                                       << QString(241, QLatin1Char('a')) + QStringLiteral("_已处理.mp4");
    }

    void long_names()
    {
#ifdef Q_OS_WIN
        QSKIP("counts the name in bytes of UTF-8");
#endif
        QFETCH(QString, stem);
        QFETCH(int, taken);
        QFETCH(QString, chosen);
        QTemporaryDir out;
        const QString source = QStringLiteral("/v/") + stem + QStringLiteral(".mp4");
        std::vector<output_name::Reservation> held;
        for (int i = 0; i < taken; ++i)
            held.push_back(output_name::reserve(source, out.path(), output_name::PROCESSED_SUFFIX));
        const output_name::Reservation reserved =
            output_name::reserve(source, out.path(), output_name::PROCESSED_SUFFIX);
        QCOMPARE(QFileInfo(reserved.path()).fileName(), chosen);
        QVERIFY(chosen.toUtf8().size() <= 255);
        // a name of that length can really be created
        QFile file(reserved.path());
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(file.errorString()));
    }

    // Reservations racing for the same name each get a name of their own,
    // and none of them writes anything.
    void concurrent_reservations()
    {
        QTemporaryDir dir;
        constexpr int n = 8;
        std::mutex mutex;
        QStringList names;
        std::vector<output_name::Reservation> held;
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) {
            threads.emplace_back([&] {
                output_name::Reservation r = output_name::reserve(dir.filePath(QStringLiteral("clip.mp4")), QString(),
                                                                  output_name::PROCESSED_SUFFIX);
                const std::lock_guard lock(mutex);
                names << r.path();
                held.push_back(std::move(r));
            });
        }
        for (auto& t : threads)
            t.join();
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), n);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestOutputName)
#include "tst_output_name.moc"
