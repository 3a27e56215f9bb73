#include "workspace/dropped_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
#include <QUrl>

// Files a drop adds: real folders on disk.
class DroppedFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void collect_data();
    void collect();
    void skipped_text_data();
    void skipped_text();
    void extension_data();
    void extension();
    void stop_ends_the_walk();

private:
    QTemporaryDir dir_;
};

namespace {

QList<QUrl> local_urls(const QString& root, const QStringList& relative)
{
    QList<QUrl> urls;
    for (const QString& path : relative)
        urls.append(path.contains(u':') ? QUrl(path) : QUrl::fromLocalFile(root + u'/' + path));
    return urls;
}

}  // namespace

void DroppedFilesTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QDir root(dir_.path());
    for (const QString& file :
         {u"drop/b/clip2.mp4"_s, u"drop/a/nested/deep/Clip3.MOV"_s, u"drop/a/clip1.mkv"_s, u"drop/a/notes.txt"_s,
          u"drop/a b/x.webm"_s, u"drop/top.mp4"_s, u"drop/noext"_s, u"drop/.mp4"_s, u"single.avi"_s, u"readme.txt"_s,
          // Outputs of earlier batches beside their sources, and names that only look alike.
          u"outs/a_已处理.mp4"_s, u"outs/a_已处理_2.MP4"_s, u"outs/a_已还原.mp4"_s, u"outs/b_已还原_1.mkv"_s,
          u"outs/c_已处理.mov"_s, u"outs/d_已处理_x.mp4"_s, u"outs/e.mp4"_s}) {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(file)).path()));
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A link back up the tree: followed, it would never end.
    QVERIFY(QFile::link(root.filePath(u"drop"_s), root.filePath(u"drop/a/loop"_s)));
}

void DroppedFilesTest::collect_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("leave_out_outputs");
    QTest::addColumn<QStringList>("added");
    // Counted as left out: met twice, dropped files of other types, outputs in folders.
    QTest::addColumn<QList<int>>("skipped");

    QTest::newRow("folder: videos at any depth, by path, others neither taken nor counted")
        << QStringList{u"drop"_s} << true
        << QStringList{u"drop/a/clip1.mkv"_s, u"drop/a/nested/deep/Clip3.MOV"_s, u"drop/a b/x.webm"_s,
                       u"drop/b/clip2.mp4"_s, u"drop/top.mp4"_s}
        << QList<int>{0, 0, 0};
    QTest::newRow("items in drop order, a dropped file of another type counted")
        << QStringList{u"single.avi"_s, u"drop/b"_s, u"readme.txt"_s, u"drop/noext"_s} << true
        << QStringList{u"single.avi"_s, u"drop/b/clip2.mp4"_s} << QList<int>{0, 2, 0};
    QTest::newRow("a path met twice once") << QStringList{u"drop/b"_s, u"drop/b/clip2.mp4"_s, u"drop/b/"_s} << true
                                           << QStringList{u"drop/b/clip2.mp4"_s} << QList<int>{2, 0, 0};
    QTest::newRow("not local, missing") << QStringList{u"https://example.invalid/a.mp4"_s, u"gone.mp4"_s} << true
                                        << QStringList{} << QList<int>{0, 0, 0};
    QTest::newRow("process tab: outputs in a folder left out")
        << QStringList{u"outs"_s} << true
        << QStringList{u"outs/c_已处理.mov"_s, u"outs/d_已处理_x.mp4"_s, u"outs/e.mp4"_s} << QList<int>{0, 0, 4};
    QTest::newRow("process tab: an output dropped by itself is taken")
        << QStringList{u"outs/a_已处理.mp4"_s, u"outs/b_已还原_1.mkv"_s} << true
        << QStringList{u"outs/a_已处理.mp4"_s, u"outs/b_已还原_1.mkv"_s} << QList<int>{0, 0, 0};
    QTest::newRow("restore tab: a folder's outputs taken")
        << QStringList{u"outs"_s} << false
        << QStringList{u"outs/a_已处理.mp4"_s,   u"outs/a_已处理_2.MP4"_s, u"outs/a_已还原.mp4"_s,
                       u"outs/b_已还原_1.mkv"_s, u"outs/c_已处理.mov"_s,   u"outs/d_已处理_x.mp4"_s,
                       u"outs/e.mp4"_s}
        << QList<int>{0, 0, 0};
}

void DroppedFilesTest::collect()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, leave_out_outputs);
    QFETCH(QStringList, added);
    QFETCH(QList<int>, skipped);

    QStringList expected;
    for (const QString& path : added)
        expected.append(dir_.path() + u'/' + path);
    const DroppedVideos found = collect_dropped_videos(local_urls(dir_.path(), dropped), leave_out_outputs);
    QCOMPARE(found.paths, expected);
    QCOMPARE((QList<int>{found.skipped.repeated, found.skipped.not_videos, found.skipped.outputs}), skipped);
}

void DroppedFilesTest::skipped_text_data()
{
    QTest::addColumn<QList<int>>("skipped");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QList<int>{0, 0, 0} << QString();
    QTest::newRow("duplicate and non-video") << QList<int>{1, 1, 0} << u"已跳过 2 个：1 个重复，1 个不是视频"_s;
    QTest::newRow("outputs only") << QList<int>{0, 0, 3} << u"已跳过 3 个：3 个本系统的输出"_s;
    QTest::newRow("every kind") << QList<int>{2, 1, 4} << u"已跳过 7 个：2 个重复，1 个不是视频，4 个本系统的输出"_s;
}

void DroppedFilesTest::skipped_text()
{
    QFETCH(QList<int>, skipped);
    QFETCH(QString, text);
    QCOMPARE((SkippedFiles{skipped.at(0), skipped.at(1), skipped.at(2)}.text()), text);
}

void DroppedFilesTest::extension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("video");
    QTest::newRow("each dialog type") << u"/v/a.mp4"_s << true;
    QTest::newRow("upper case") << u"/v/A.WMV"_s << true;
    QTest::newRow("flv") << u"/v/a.b.flv"_s << true;
    QTest::newRow("other type") << u"/v/a.mp3"_s << false;
    QTest::newRow("type in the folder only") << u"/v.mp4/readme"_s << false;
    QTest::newRow("leading dot only") << u"/v/.mkv"_s << false;
    QTest::newRow("type as a prefix") << u"/v/a.mp4x"_s << false;
}

void DroppedFilesTest::extension()
{
    QFETCH(QString, path);
    QFETCH(bool, video);
    QCOMPARE(has_video_extension(path), video);
}

void DroppedFilesTest::stop_ends_the_walk()
{
    QVERIFY(collect_dropped_videos(local_urls(dir_.path(), {u"drop"_s, u"single.avi"_s}), true, [] {
                return true;
            }).paths.isEmpty());
}

QTEST_MAIN(DroppedFilesTest)
#include "tst_dropped_files.moc"
