// The merge's percentages from ffmpeg's progress output.

#include "merge_progress.h"

#include <QTest>

#include <optional>

// Registers the optional with Qt's meta-type system, so that it can be a column of test data; an
// empty one stands for an unknown duration.
Q_DECLARE_METATYPE(std::optional<double>)

class TestMergeProgress : public QObject {
    Q_OBJECT

private slots:
    // `chunks` are fed one after another, cut where ffmpeg's pipe might cut them.
    void percentages_data()
    {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QList<int>>("expected");
        const std::optional<double> ten = 10.0;
        QTest::newRow("half, then all") << ten
                                        << QByteArrayList{"frame=1\nout_time_us=5000000\nprogress=continue\n"
                                                          "out_time_us=10000000\nprogress=end\n"}
                                        << QList<int>{79, 99};
        // Both lines read 2500000, a quarter of ten seconds, so 69 is expected once: a repeated
        // percentage is not reported again.
        QTest::newRow("line cut across chunks")
            << ten << QByteArrayList{"out_ti", "me_us=2500000\nout_time_us=25", "00000\n"} << QList<int>{69};
        QTest::newRow("a value without its line end waits")
            << ten << QByteArrayList{"out_time_us=5000000"} << QList<int>{};
        QTest::newRow("CRLF line ends") << ten << QByteArrayList{"out_time_us=5000000\r\n"} << QList<int>{79};
        // Neither a value that is not a number nor a negative time may produce a report.
        QTest::newRow("no time yet") << ten << QByteArrayList{"out_time_us=N/A\nout_time_us=-23220\n"} << QList<int>{};
        // Three seconds after five would lower the percentage, so it is skipped; six seconds then
        // moves 79 up to 83.
        QTest::newRow("never falls back")
            << ten << QByteArrayList{"out_time_us=5000000\nout_time_us=3000000\nout_time_us=6000000\n"}
            << QList<int>{79, 83};
        QTest::newRow("less than a step above the start")
            << ten << QByteArrayList{"out_time_us=100000\n"} << QList<int>{};
        // Both times are beyond ten seconds and are held at 99, so the second adds nothing.
        QTest::newRow("past the duration stops at 99")
            << ten << QByteArrayList{"out_time_us=12000000\nout_time_us=13000000\n"} << QList<int>{99};
        QTest::newRow("unknown duration")
            << std::optional<double>() << QByteArrayList{"out_time_us=5000000\n"} << QList<int>{};
        QTest::newRow("zero duration") << std::optional<double>(0.0) << QByteArrayList{"out_time_us=5000000\n"}
                                       << QList<int>{};
        // The 5000 bytes have no line end, so the 9000000 that follows still belongs to the
        // dropped line. Were it counted, a higher percentage would come first and 79 would never
        // be reported.
        QTest::newRow("overlong line is dropped, the next one counts")
            << ten << QByteArrayList{QByteArray(5000, 'x'), "out_time_us=9000000\nout_time_us=5000000\n"}
            << QList<int>{79};
    }

    void percentages()
    {
        QFETCH(std::optional<double>, duration);
        QFETCH(QByteArrayList, chunks);
        QFETCH(QList<int>, expected);
        QList<int> seen;
        // The callback appends to `seen` by reference, so the list is declared first and outlives
        // the object.
        MergeProgress progress(duration, [&](int percent) { seen.append(percent); });
        for (const QByteArray& chunk : chunks)
            progress.feed(chunk);
        // Compares the whole list, so an extra, missing or reordered report fails too.
        QCOMPARE(seen, expected);
    }
};

QTEST_GUILESS_MAIN(TestMergeProgress)
#include "tst_merge_progress.moc"
