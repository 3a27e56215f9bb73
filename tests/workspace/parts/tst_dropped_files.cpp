/*
 * Builds a real folder tree in a temporary directory once and checks how dropped items turn into a
 * list of video paths. Rows name items relative to that tree; local_urls() makes them URLs,
 * collect_dropped_videos() walks them, and the tests compare the paths it took and its counts of
 * what it left out. Two smaller tests need no tree: the text made from those counts, and the check
 * of a path's extension. The tests that walk the tree share it and only read it, so a new file or
 * folder can change the expected lists and entry counts of several rows.
 */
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
    // Qt Test runs this once before the other slots, and a failure here keeps them from running,
    // so they can count on the whole tree being there.
    void initTestCase();
    void collect_data();
    void collect();
    void skipped_text_data();
    void skipped_text();
    void extension_data();
    void extension();
    void stop_ends_the_walk();
    void bound_stops_the_walk_data();
    void bound_stops_the_walk();

private:
    // Created with the test object and removed, with everything in it, when that object goes, so
    // no test deletes its files by hand.
    QTemporaryDir dir_;
};

namespace {

// An entry with a colon is taken as a complete URL; anything else is a path below `root`. A tree
// name containing a colon would therefore not reach the disk. A trailing slash, as in "drop/b/",
// is passed on.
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
          u"outs/c_已处理.mov"_s, u"outs/d_已处理_x.mp4"_s, u"outs/e.mp4"_s,
          // Nothing but videos: any bound below six takes exactly that many.
          u"flat/1.mp4"_s, u"flat/2.mp4"_s, u"flat/3.mp4"_s, u"flat/4.mp4"_s, u"flat/5.mp4"_s, u"flat/6.mp4"_s}) {
        // open() creates a file but not its folders, so these come first. The files stay empty:
        // the rows expect them to be taken as videos by name alone.
        QVERIFY(root.mkpath(QFileInfo(root.filePath(file)).path()));
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A link back up the tree: followed, it would never end.
    QVERIFY(QFile::link(root.filePath(u"drop"_s), root.filePath(u"drop/a/loop"_s)));
    // Folders with nothing in them are entries too.
    for (const QString& folder : {u"empty/1"_s, u"empty/2"_s, u"empty/3"_s})
        QVERIFY(root.mkpath(folder));
}

void DroppedFilesTest::collect_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("leave_out_outputs");
    QTest::addColumn<QStringList>("added");
    // Counted as left out: met twice, dropped files of other types, outputs in folders.
    QTest::addColumn<QList<int>>("skipped");

    // A plain string comparison would put "drop/a b/" before "drop/a/", as a space sorts before a
    // slash. The expected order goes folder by folder instead, "a" before "a b". Zero repeats also
    // show that the link drop/a/loop was not followed, since it would lead to the same clips
    // again.
    QTest::newRow("folder: videos at any depth, by path, others neither taken nor counted")
        << QStringList{u"drop"_s} << true
        << QStringList{u"drop/a/clip1.mkv"_s, u"drop/a/nested/deep/Clip3.MOV"_s, u"drop/a b/x.webm"_s,
                       u"drop/b/clip2.mp4"_s, u"drop/top.mp4"_s}
        << QList<int>{0, 0, 0};
    QTest::newRow("items in drop order, a dropped file of another type counted")
        << QStringList{u"single.avi"_s, u"drop/b"_s, u"readme.txt"_s, u"drop/noext"_s} << true
        << QStringList{u"single.avi"_s, u"drop/b/clip2.mp4"_s} << QList<int>{0, 2, 0};
    // The folder takes the clip; the clip by itself and the folder again, spelled with a slash,
    // each meet it once more, which makes 2 repeats.
    QTest::newRow("a path met twice once") << QStringList{u"drop/b"_s, u"drop/b/clip2.mp4"_s, u"drop/b/"_s} << true
                                           << QStringList{u"drop/b/clip2.mp4"_s} << QList<int>{2, 0, 0};
    QTest::newRow("not local, missing") << QStringList{u"https://example.invalid/a.mp4"_s, u"gone.mp4"_s} << true
                                        << QStringList{} << QList<int>{0, 0, 0};
    // Four names count as outputs: the marker ends the stem or is followed by a number, in an .mp4
    // or .mkv. c_已处理.mov stays in although it has the marker, and so does d_已处理_x.mp4, where a
    // letter follows instead of a number.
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
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{found.skipped.repeated, found.skipped.not_videos, found.skipped.outputs}), skipped);
}

void DroppedFilesTest::skipped_text_data()
{
    QTest::addColumn<QList<int>>("skipped");
    QTest::addColumn<QString>("text");
    // Repeated, not videos, outputs, and the entries a cut walk looked at.
    QTest::newRow("nothing") << QList<int>{0, 0, 0, 0} << QString();
    QTest::newRow("duplicate and non-video") << QList<int>{1, 1, 0, 0} << u"已跳过 2 个：1 个重复，1 个不是视频"_s;
    QTest::newRow("outputs only") << QList<int>{0, 0, 3, 0} << u"已跳过 3 个：3 个本系统的输出"_s;
    // The total is the sum of the three kinds, 2 + 1 + 4 = 7, and a kind with a count of 0 gets no
    // words. The entries a cut walk looked at stay out of the sum: the last row says 2, not 5.
    QTest::newRow("every kind") << QList<int>{2, 1, 4, 0} << u"已跳过 7 个：2 个重复，1 个不是视频，4 个本系统的输出"_s;
    QTest::newRow("walk cut short") << QList<int>{0, 0, 0, 100000}
                                    << u"文件夹内容太多，只查看了 100000 项，其余未添加"_s;
    QTest::newRow("walk cut short, outputs left out")
        << QList<int>{0, 0, 2, 3} << u"文件夹内容太多，只查看了 3 项，其余未添加；已跳过 2 个：2 个本系统的输出"_s;
}

void DroppedFilesTest::skipped_text()
{
    QFETCH(QList<int>, skipped);
    QFETCH(QString, text);
    // Filled by position, so the fields of SkippedFiles must keep the order of the numbers in the
    // rows.
    QCOMPARE((SkippedFiles{skipped.at(0), skipped.at(1), skipped.at(2), skipped.at(3)}.text()), text);
}

void DroppedFilesTest::extension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("video");
    QTest::newRow("each dialog type") << u"/v/a.mp4"_s << true;
    QTest::newRow("upper case") << u"/v/A.WMV"_s << true;
    // What follows the last dot decides, so the "b" in the middle does not matter.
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
    // The stop check says yes from its first call, so even single.avi, which is dropped as a file
    // and needs no walk, must not be taken.
    QVERIFY(collect_dropped_videos(local_urls(dir_.path(), {u"drop"_s, u"single.avi"_s}), true, [] {
                return true;
            }).paths.isEmpty());
}

void DroppedFilesTest::bound_stops_the_walk_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<int>("bound");
    // What may be added, in order: the files taken are some of these, in this order.
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("cut");

    const QStringList tree{u"drop/a/clip1.mkv"_s, u"drop/a/nested/deep/Clip3.MOV"_s, u"drop/a b/x.webm"_s,
                           u"drop/b/clip2.mp4"_s, u"drop/top.mp4"_s};
    const QStringList flat{u"flat/1.mp4"_s, u"flat/2.mp4"_s, u"flat/3.mp4"_s,
                           u"flat/4.mp4"_s, u"flat/5.mp4"_s, u"flat/6.mp4"_s};
    // "drop" holds 14 entries, folders and the link included; "drop/a" 6.
    QTest::newRow("a tree well within the bound") << QStringList{u"drop"_s} << 1000 << tree << 5 << false;
    QTest::newRow("a tree of exactly the bound") << QStringList{u"drop"_s} << 14 << tree << 5 << false;
    QTest::newRow("a folder one entry over the bound") << QStringList{u"flat"_s} << 5 << flat << 5 << true;
    QTest::newRow("a flat folder cut short: what was found") << QStringList{u"flat"_s} << 3 << flat << 3 << true;
    QTest::newRow("empty folders count") << QStringList{u"empty"_s} << 2 << QStringList{} << 0 << true;
    // The six entries of drop/a use up the bound, so flat, which would just fit by itself, is cut
    // before its first file.
    QTest::newRow("one bound for the whole drop")
        << QStringList{u"drop/a"_s, u"flat"_s} << 6
        << QStringList{u"drop/a/clip1.mkv"_s, u"drop/a/nested/deep/Clip3.MOV"_s} << 2 << true;
    QTest::newRow("items dropped after the cut are not looked at")
        << QStringList{u"flat"_s, u"single.avi"_s} << 2 << flat << 2 << true;
    // single.avi does not use up the bound, which counts entries found inside folders: with a
    // bound of 2 it comes out together with two files of flat, 3 in all.
    QTest::newRow("a file dropped before it is taken")
        << QStringList{u"single.avi"_s, u"flat"_s} << 2 << (QStringList{u"single.avi"_s} + flat) << 3 << true;
}

void DroppedFilesTest::bound_stops_the_walk()
{
    QFETCH(QStringList, dropped);
    QFETCH(int, bound);
    QFETCH(QStringList, candidates);
    QFETCH(int, taken);
    QFETCH(bool, cut);

    const DroppedVideos found = collect_dropped_videos(local_urls(dir_.path(), dropped), true, {}, bound);
    QCOMPARE(found.paths.size(), taken);
    qsizetype next = 0;
    // A folder may hand out its entries in any order, so which files a cut walk takes is not known
    // beforehand, but they must come out in the candidates' order. Searching from `next` checks
    // that: flat/2 and then flat/5 move it from 0 to 2 to 5, and a flat/3 or a second flat/5 after
    // them would not be found.
    for (const QString& path : found.paths) {
        const QString relative = QDir(dir_.path()).relativeFilePath(path);
        const qsizetype at = candidates.indexOf(relative, next);
        QVERIFY2(at >= 0, qPrintable(relative + u" taken out of place or not a candidate"_s));
        next = at + 1;
    }
    // A cut walk reports how many entries it looked at, which is the bound itself; 0 means the
    // walk was complete.
    QCOMPARE(found.skipped.walk_cut_at, cut ? bound : 0);
}

QTEST_MAIN(DroppedFilesTest)
#include "tst_dropped_files.moc"
