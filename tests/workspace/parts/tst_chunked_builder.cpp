#include "workspace/chunked_builder.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Tiles built a slice at a time.
class ChunkedBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void builds_in_order_over_several_turns();
    void dropped_and_cleared_items_are_not_built();
};

void ChunkedBuilderTest::builds_in_order_over_several_turns()
{
    QStringList built;
    // No time to spare: each turn of the event loop builds exactly one item.
    ChunkedBuilder builder(
        nullptr, [&built](const QString& key) { built.append(key); }, 0);
    QSignalSpy slices(&builder, &ChunkedBuilder::slice_built);
    QSignalSpy drained(&builder, &ChunkedBuilder::drained);

    builder.enqueue({u"a"_s, u"b"_s, u"c"_s});
    builder.enqueue({u"b"_s, u"d"_s});  // already waiting: once
    QVERIFY(built.isEmpty());           // nothing before the event loop runs
    QVERIFY(builder.is_waiting(u"c"_s));

    QTRY_COMPARE(drained.size(), 1);
    QCOMPARE(built, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    QCOMPARE(slices.size(), 4);
    for (const QList<QVariant>& slice : slices)
        QCOMPARE(slice.at(0).toInt(), 1);
    QCOMPARE(builder.waiting_count(), 0);
}

void ChunkedBuilderTest::dropped_and_cleared_items_are_not_built()
{
    QStringList built;
    ChunkedBuilder* builder = nullptr;
    ChunkedBuilder owner(
        nullptr,
        [&built, &builder](const QString& key) {
            built.append(key);
            if (key == u"d"_s)  // a tile's building may clear the tab
                builder->clear();
        },
        0);
    builder = &owner;
    QSignalSpy drained(builder, &ChunkedBuilder::drained);

    builder->enqueue({u"a"_s, u"b"_s, u"c"_s});
    QVERIFY(builder->drop(u"b"_s));
    QVERIFY(!builder->drop(u"x"_s));
    QTRY_COMPARE(drained.size(), 1);
    QCOMPARE(built, (QStringList{u"a"_s, u"c"_s}));

    // Cleared half way: the rest never comes, and a later queue starts afresh.
    built.clear();
    builder->enqueue({u"d"_s, u"e"_s, u"f"_s});
    QTRY_COMPARE(drained.size(), 2);
    QCOMPARE(built, QStringList{u"d"_s});
    builder->enqueue({u"g"_s, u"e"_s});
    QTRY_COMPARE(drained.size(), 3);
    QCOMPARE(built, (QStringList{u"d"_s, u"g"_s, u"e"_s}));
}

QTEST_MAIN(ChunkedBuilderTest)
#include "tst_chunked_builder.moc"
