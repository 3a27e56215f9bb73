/*
 * Checks how a user's picture is fetched, limited, cut to a circle and shown. The fetch tests
 * mostly run avatar::fetch() on a worker thread while LocalHttp, or a Python server in its own
 * process, answers. The decode tests hand over bytes directly, and the last two tests go through a
 * whole Workspace. Several tests rely on the red picture that initTestCase() puts on the local
 * server. After each test cleanup() demands that no unexpected dialog came up and none is still
 * open.
 */
#include "local_http.h"
#include "workspace/avatar.h"
#include "workspace/jpeg_scans.h"
#include "workspace_fixture.h"

#include "gui_events.h"

#include "service/tls_settings.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Quality -1 leaves the compression to Qt, while 100 asks for the least, which noise_png() uses to
// get a large file.
QByteArray png(const QImage& image, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", quality);
    return bytes;
}

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A blank 1-bit image: a few kilobytes of PNG whatever its size.
QByteArray blank_png(int side)
{
    // At one bit a pixel, 4096 x 4096 takes 2 MiB of memory here; at 32 bits it would take 64 MiB.
    QImage image(side, side, QImage::Format_Mono);
    image.fill(0);
    return png(image);
}

// Noise compresses to nothing: a PNG of more than 4 MiB with a small declared size.
QByteArray noise_png()
{
    // 1300 x 1300 pixels at three colour bytes each are 5 070 000 bytes, well above the 4 194 304
    // of 4 MiB.
    QImage image(1300, 1300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 wants the top byte of every pixel at 0xff, so the random number fills only
        // the colours.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = QRandomGenerator::global()->generate() | 0xff000000u;
    }
    return png(image, 100);
}

QByteArray jpeg(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // This decides whether the picture is stored in several scans or in one, the difference that
    // the scan-counting rows depend on.
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// `progressive` with its last scan (a refinement of every block) repeated
// until the file has `scans` scans: each repeat makes the decoder walk over
// the whole picture once more, for a few bytes of file.
QByteArray with_scans(const QByteArray& progressive, qsizetype scans)
{
    // FF D9 ends a JPEG and FF DA starts a scan. Inside coded data a literal FF is followed by 00,
    // so the last match of each is a real marker.
    const qsizetype end = progressive.lastIndexOf("\xff\xd9");
    const qsizetype last = progressive.lastIndexOf("\xff\xda");
    const QByteArray scan = progressive.mid(last, end - last);
    QByteArray crafted = progressive.left(end);
    // Counting starts from the scans already there: a file with 10 and a goal of 12 gets two more
    // copies. The end marker was cut off above and is put back once, after the last copy.
    for (qsizetype n = count_jpeg_scans(progressive); n < scans; ++n)
        crafted += scan;
    return crafted + "\xff\xd9";
}

// The fetch blocks; the server answers on this thread meanwhile.
QImage fetch_on_thread(const QUrl& url, const QSslConfiguration& tls, int timeout_ms = avatar::TIMEOUT_MS)
{
    // Only the flag is shared while the worker runs. The image is read after join(), so it needs
    // no lock.
    std::atomic<bool> done{false};
    QImage image;
    std::thread worker([&] {
        image = avatar::fetch(url, tls, timeout_ms);
        done = true;
    });
    // The fetch ends by its own time-out at the latest.
    [[maybe_unused]] const bool finished = QTest::qWaitFor([&] { return done.load(); }, 60000);
    // Joined only after the wait above: joining at once would stop this thread's event loop, and
    // the local server on it could not answer.
    worker.join();
    return image;
}

}  // namespace

// Lets an Answer be a column of the refused_answers() table.
Q_DECLARE_METATYPE(LocalHttp::Answer)

class AvatarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test, so dialogs noted in one test do not count against the next.
    void init() { dialogs_.reset(); }
    void cleanup();
    void only_web_addresses_are_fetched_data();
    void only_web_addresses_are_fetched();
    void fetched_avatar_is_round();
    void refused_answers_data();
    void refused_answers();
    void decode_bounds_its_work_data();
    void decode_bounds_its_work();
    void https_is_verified();
    void info_bar_shows_the_avatar();
    void avatar_of_a_gone_screen_is_dropped();

private:
    QTemporaryDir dir_;
    LocalHttp http_;
    ScriptedDialogs dialogs_;
};

void AvatarTest::cleanup()
{
    QVERIFY(dialogs_.unexpected.isEmpty());
    QCOMPARE(test_gui::open_dialogs(), QStringList());
}

void AvatarTest::initTestCase()
{
    // Otherwise Qt would ask the application to quit once the last window of a test closes.
    QApplication::setQuitOnLastWindowClosed(false);
    http_.routes.insert("/red.png", {200, png(solid(QSize(64, 64), Qt::red))});
}

void AvatarTest::only_web_addresses_are_fetched_data()
{
    // Each of these names a real, decodable image: only the scheme keeps it out.
    const QString file = dir_.filePath(QStringLiteral("local.png"));
    QVERIFY(solid(QSize(40, 40), Qt::blue).save(file));
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << QUrl::fromLocalFile(file).toString();
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,") +
                                 QString::fromLatin1(png(solid(QSize(8, 8), Qt::blue)).toBase64());
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.png");
    QTest::newRow("no scheme") << file;
}

void AvatarTest::only_web_addresses_are_fetched()
{
    QFETCH(QString, address);
    // Called on this thread without a worker, since an address that is refused needs no answer
    // from the local server.
    QVERIFY(avatar::fetch(QUrl(address), make_tls_settings()).isNull());

    // A screen given the same address has to keep its placeholder and get no picture.
    Workspace w(dialogs_, QJsonObject{{QStringLiteral("avatar"), address}});
    QCOMPARE(w.avatar_lbl()->text(), QStringLiteral("👤"));
    QVERIFY(w.avatar_lbl()->pixmap().isNull());
}

void AvatarTest::fetched_avatar_is_round()
{
    // The list is shared by all tests, so it is emptied for the count of one request at the end to
    // hold.
    http_.requests.clear();
    const QImage image = fetch_on_thread(http_.url(QStringLiteral("/red.png")), make_tls_settings());
    QCOMPARE(image.size(), QSize(avatar::SIDE, avatar::SIDE));
    QVERIFY(image.hasAlphaChannel());
    // Inside the circle opaque and red, the corners transparent.
    for (const QPoint inside : {QPoint(16, 16), QPoint(0, 16), QPoint(31, 16), QPoint(16, 0), QPoint(16, 31)}) {
        QCOMPARE(qAlpha(image.pixel(inside)), 255);
        // The limits leave a little room for rounding when the picture is scaled.
        QVERIFY(qRed(image.pixel(inside)) > 240 && qGreen(image.pixel(inside)) < 15);
    }
    // (3, 3) is not a corner but still outside the circle: its centre is 12.5 px from the middle
    // both ways, about 17.7 px off, beyond the radius of 16.
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31), QPoint(3, 3)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    // A round mask of 0 and 255 only, the same seen from every side.
    for (int y = 0; y < avatar::SIDE; ++y) {
        for (int x = 0; x < avatar::SIDE; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            QVERIFY(alpha == 0 || alpha == 255);
            // Mirroring left to right and swapping x with y together produce all the other
            // mirrorings and quarter turns, so these two comparisons cover every side.
            QCOMPARE(qAlpha(image.pixel(avatar::SIDE - 1 - x, y)), alpha);
            QCOMPARE(qAlpha(image.pixel(y, x)), alpha);
        }
    }

    QCOMPARE(http_.requests.size(), 1);
    QCOMPARE(http_.requests.first().headers.value("user-agent"), QByteArrayLiteral("Mozilla"));
}

void AvatarTest::refused_answers_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<LocalHttp::Answer>("answer");
    QTest::addColumn<int>("timeout_ms");
    QTest::addColumn<bool>("shown");
    const int normal = avatar::TIMEOUT_MS;
    // The body is a good picture, so only the status can be the reason for refusing it.
    QTest::newRow("error status") << QByteArray("/e.png") << LocalHttp::Answer{404, png(solid(QSize(8, 8), Qt::red))}
                                  << normal << false;
    QTest::newRow("not an image") << QByteArray("/t.png") << LocalHttp::Answer{200, QByteArrayLiteral("<html>")}
                                  << normal << false;
    QTest::newRow("body over 4 MiB") << QByteArray("/big.png") << LocalHttp::Answer{200, noise_png()} << normal
                                     << false;
    // This row and the next stand on both sides of the limit of 4096 pixels a side.
    QTest::newRow("declared 4097 x 4097")
        << QByteArray("/huge.png") << LocalHttp::Answer{200, blank_png(4097)} << normal << false;
    QTest::newRow("4096 x 4096 is still taken")
        << QByteArray("/edge.png") << LocalHttp::Answer{200, blank_png(4096)} << normal << true;
    // Minutes of decoding for the unbounded decoder; refused unread.
    const QByteArray many_scans = with_scans(jpeg(solid(QSize(2048, 2048), Qt::gray), true), 50000);
    // A file above the byte limit would be refused for its size, and the row would say nothing
    // about scans.
    QVERIFY(many_scans.size() < avatar::MAX_BYTES);
    QTest::newRow("JPEG of 50 000 scans")
        << QByteArray("/scans.jpg") << LocalHttp::Answer{200, many_scans} << normal << false;
    // The server holds this request open, so the fetch has to end by itself; 300 ms keeps the row
    // short.
    QTest::newRow("no answer within the time-out")
        << QByteArray("/slow.png") << LocalHttp::Answer{200, {}, true} << 300 << false;
}

void AvatarTest::refused_answers()
{
    QFETCH(QByteArray, path);
    QFETCH(LocalHttp::Answer, answer);
    QFETCH(int, timeout_ms);
    QFETCH(bool, shown);
    // The noise is random, so its size is checked here: it has to exceed the byte limit for that
    // row to test it. Other rows pass by their path.
    QVERIFY(answer.body.size() > avatar::MAX_BYTES || path != "/big.png");
    http_.routes.insert(path, answer);
    const QImage image = fetch_on_thread(http_.url(QString::fromLatin1(path)), make_tls_settings(), timeout_ms);
    QCOMPARE(!image.isNull(), shown);
}

void AvatarTest::decode_bounds_its_work_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("scans");
    QTest::addColumn<bool>("shown");

    const QImage picture = solid(QSize(64, 64), Qt::darkCyan);
    const QByteArray progressive = jpeg(picture, true);
    // The number of scans is up to the JPEG writer, so it is measured. The check below makes sure
    // that the file really has several, but not unusually many.
    const qsizetype usual = count_jpeg_scans(progressive);
    QVERIFY2(usual > 1 && usual < 20, qPrintable(QString::number(usual)));
    QTest::newRow("PNG") << png(picture) << qsizetype(0) << true;
    QTest::newRow("baseline JPEG") << jpeg(picture, false) << qsizetype(1) << true;
    QTest::newRow("progressive JPEG") << progressive << usual << true;
    // The limit itself is still taken and one scan more is refused, so an error of one in either
    // direction shows up.
    QTest::newRow("the most scans taken")
        << with_scans(progressive, avatar::MAX_JPEG_SCANS) << avatar::MAX_JPEG_SCANS << true;
    QTest::newRow("one scan more") << with_scans(progressive, avatar::MAX_JPEG_SCANS + 1) << avatar::MAX_JPEG_SCANS + 1
                                   << false;
}

void AvatarTest::decode_bounds_its_work()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, scans);
    QFETCH(bool, shown);
    QCOMPARE(count_jpeg_scans(bytes), scans);
    const QImage image = avatar::decode(bytes);
    QCOMPARE(!image.isNull(), shown);
    // decode() leaves a picture at its own size; the cut to avatar::SIDE is seen only in what
    // fetch() returns.
    if (shown)
        QCOMPARE(image.size(), QSize(64, 64));
}

void AvatarTest::https_is_verified()
{
    // Declared before the process, so the folder is removed only after the process using it is
    // gone, even when a failed check returns early.
    QTemporaryDir state;
    QProcess standin;
    standin.setProgram(QStringLiteral("python3"));
    // Port 0 lets the server choose a free port, which it reports in its first line of output. The
    // environment variable has to name the source folder.
    standin.setArguments({qEnvironmentVariable("ORVANE_TEST_SOURCE_DIR") + QStringLiteral("/tools/standin/standin.py"),
                          QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state-dir"), state.path()});
    standin.setStandardInputFile(QProcess::nullDevice());
    standin.start();
    // The first line is the sign that the server is ready, so nothing is fetched before it
    // arrives.
    QTRY_VERIFY_WITH_TIMEOUT(standin.canReadLine(), 60000);
    const QString ready = QString::fromUtf8(standin.readLine()).trimmed();
    QVERIFY2(ready.startsWith(QLatin1StringView("READY https://")), qPrintable(ready));
    // "READY " is six characters long, so mid(6) leaves the address with its port.
    const QUrl address(ready.mid(6) + QStringLiteral("/avatar.png"));

    // Its private CA is no system root: refused. Trusted as an extra root: shown.
    QVERIFY(fetch_on_thread(address, make_tls_settings()).isNull());
    // The certificate file comes from the server's state folder, so it can be read only once the
    // server has started.
    const QImage image = fetch_on_thread(address, make_tls_settings(state.filePath(QStringLiteral("ca.pem"))));
    QCOMPARE(image.size(), QSize(avatar::SIDE, avatar::SIDE));

    standin.kill();
    standin.waitForFinished();
}

void AvatarTest::info_bar_shows_the_avatar()
{
    Workspace w(dialogs_, QJsonObject{{QStringLiteral("avatar"), http_.url(QStringLiteral("/red.png")).toString()}});
    QLabel* label = w.avatar_lbl();
    QCOMPARE(label->text(), QStringLiteral("👤"));  // until the picture arrives
    // The repeated check keeps the event loop running, which both the local server and the
    // arriving picture need.
    QTRY_VERIFY(!label->pixmap().isNull());
    QCOMPARE(label->pixmap().size(), QSize(avatar::SIDE, avatar::SIDE));
    // A QLabel shows either text or a picture, so the placeholder has to be gone.
    QVERIFY(label->text().isEmpty());
}

void AvatarTest::avatar_of_a_gone_screen_is_dropped()
{
    http_.requests.clear();
    Workspace w(dialogs_, QJsonObject{{QStringLiteral("avatar"), http_.url(QStringLiteral("/red.png")).toString()}});
    // QPointer turns null when the label is deleted, which shows that the first screen is really
    // gone.
    QPointer<QLabel> first = w.avatar_lbl();
    w.sign_in_again();  // the first screen goes before its picture can arrive
    QTRY_VERIFY(first.isNull());
    // One request for each screen: the first was sent as well, so its picture had a label to miss.
    // The second screen still has to get its own.
    QTRY_COMPARE(http_.requests.size(), 2);
    QTRY_VERIFY(!w.avatar_lbl()->pixmap().isNull());
}

QTEST_MAIN(AvatarTest)
#include "tst_avatar.moc"
