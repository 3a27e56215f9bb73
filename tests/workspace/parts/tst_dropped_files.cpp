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
          u"drop/a b/x.webm"_s, u"drop/top.mp4"_s, u"drop/noext"_s, u"drop/.mp4"_s, u"single.avi"_s, u"readme.txt"_s}) {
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
    QTest::addColumn<QStringList>("added");

    QTest::newRow("folder: videos at any depth, by path, others left out")
        << QStringList{u"drop"_s}
        << QStringList{u"drop/a/clip1.mkv"_s, u"drop/a/nested/deep/Clip3.MOV"_s, u"drop/a b/x.webm"_s,
                       u"drop/b/clip2.mp4"_s, u"drop/top.mp4"_s};
    QTest::newRow("items in drop order") << QStringList{u"single.avi"_s, u"drop/b"_s, u"readme.txt"_s}
                                         << QStringList{u"single.avi"_s, u"drop/b/clip2.mp4"_s};
    QTest::newRow("a path met twice once")
        << QStringList{u"drop/b"_s, u"drop/b/clip2.mp4"_s, u"drop/b/"_s} << QStringList{u"drop/b/clip2.mp4"_s};
    QTest::newRow("not local, missing") << QStringList{u"https://example.invalid/a.mp4"_s, u"gone.mp4"_s}
                                        << QStringList{};
}

void DroppedFilesTest::collect()
{
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, added);

    QStringList expected;
    for (const QString& path : added)
        expected.append(dir_.path() + u'/' + path);
    QCOMPARE(collect_dropped_videos(local_urls(dir_.path(), dropped)), expected);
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
    const std::atomic<bool> stop{true};
    QVERIFY(collect_dropped_videos(local_urls(dir_.path(), {u"drop"_s, u"single.avi"_s}), &stop).isEmpty());
}

QTEST_MAIN(DroppedFilesTest)
#include "tst_dropped_files.moc"
