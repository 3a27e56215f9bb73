#include "signin/qr_image.h"

#include <QColor>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QRgb LIGHT = qRgb(0x1c, 0x20, 0x30);
const QRgb DARK = qRgb(0xff, 0xff, 0xff);

// Reads a QR code the way a phone would see it printed: dark on light, with
// a wide light margin. Returns zbarimg's text, or an error note.
QString read_back(const QImage& image, const QString& folder)
{
    QImage printed = image.convertToFormat(QImage::Format_RGB32);
    printed.invertPixels();
    QImage page(printed.width() + 80, printed.height() + 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(40, 40, printed);
    }
    const QString file = folder + QStringLiteral("/qr.png");
    if (!page.save(file))
        return QStringLiteral("<could not save>");

    QProcess zbar;
    zbar.setStandardInputFile(QProcess::nullDevice());
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(60000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0)
        return QStringLiteral("<zbarimg read nothing>");
    QByteArray text = zbar.readAllStandardOutput();
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromUtf8(text);
}

}  // namespace

class QrImageTest : public QObject {
    Q_OBJECT

private slots:
    void reads_back_as_the_text_data();
    void reads_back_as_the_text();
    void draws_light_on_dark_at_the_asked_size();
    void text_beyond_the_largest_version_gives_no_image_data();
    void text_beyond_the_largest_version_gives_no_image();
};

void QrImageTest::reads_back_as_the_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");

    QTest::newRow("short URL") << "https://127.0.0.1:8443/scan?session_id=1" << 180;
    QTest::newRow("sign-in URL")
        << "https://api.example.invalid/shipinxitong/scan?session_id=9f86d081884c7d659a2feaa0c55ad015&t=1718000000"
        << 180;
    QTest::newRow("Chinese and symbols") << "https://例子.invalid/登录?名=张三&x='$\"<>" << 180;
    QTest::newRow("long URL, larger image")
        << QStringLiteral("https://127.0.0.1:8443/scan?session_id=") + QString(260, u'7') + QStringLiteral("&end=1")
        << 600;
}

void QrImageTest::reads_back_as_the_text()
{
#ifdef Q_OS_WIN
    QSKIP("the QR reader, zbarimg, is a Linux program");
#endif
    QFETCH(QString, text);
    QFETCH(int, size);

    const QImage image = make_qr_image(text, size);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(size, size));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QCOMPARE(read_back(image, folder.path()), text);
}

void QrImageTest::draws_light_on_dark_at_the_asked_size()
{
    // 40 bytes at level M need version 3: 29 modules across, 33 with the
    // quiet zone, so about 5.45 px a module at 180 px.
    const QString text = QStringLiteral("https://127.0.0.1:8443/scan?session_id=1");
    const QImage image = make_qr_image(text, 180);
    QCOMPARE(image.size(), QSize(180, 180));

    // Quiet zone in the box colour at every corner.
    for (const QPoint corner : {QPoint(0, 0), QPoint(179, 0), QPoint(0, 179), QPoint(179, 179)})
        QCOMPARE(image.pixel(corner), LIGHT);
    // Top-left finder pattern, starting at module (2, 2): dark outer ring,
    // light ring, dark 3 x 3 centre; the separator beyond it is light. The
    // pixels are those at the centres of the modules named.
    QCOMPARE(image.pixel(13, 13), DARK);   // module (2, 2)
    QCOMPARE(image.pixel(46, 13), DARK);   // module (8, 2)
    QCOMPARE(image.pixel(19, 19), LIGHT);  // module (3, 3)
    QCOMPARE(image.pixel(30, 30), DARK);   // module (5, 5)
    QCOMPARE(image.pixel(51, 30), LIGHT);  // module (9, 5)
    QCOMPARE(image.pixel(8, 30), LIGHT);   // module (1, 5)

    // Nearest-neighbour scaling: only the two colours, no blend.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(image.pixel(x, y) == LIGHT || image.pixel(x, y) == DARK);

    // At its natural size, 132 px (4 px a module), the same code is drawn 1:1:
    // the finder's dark ring starts at pixel 8, its light ring at pixel 12.
    const QImage natural = make_qr_image(text, 132);
    QCOMPARE(natural.pixel(8, 8), DARK);
    QCOMPARE(natural.pixel(7, 7), LIGHT);
    QCOMPARE(natural.pixel(11, 11), DARK);
    QCOMPARE(natural.pixel(15, 15), LIGHT);
}

void QrImageTest::text_beyond_the_largest_version_gives_no_image_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    // Version 40 at level M holds 2331 bytes of 8-bit data.
    QTest::newRow("2331 bytes fit") << QString(2331, u'x') << true;
    QTest::newRow("2332 bytes do not") << QString(2332, u'x') << false;
    QTest::newRow("777 Chinese characters, 2331 bytes, fit") << QString(777, u'登') << true;
    QTest::newRow("778 Chinese characters, 2334 bytes, do not") << QString(778, u'登') << false;
    QTest::newRow("long URL") << QStringLiteral("https://127.0.0.1/scan?session_id=") + QString(3000, u'a') << false;
    // Refused before encoding: the encoder would take minutes over it.
    QTest::newRow("4 M characters") << QString(4'000'000, u'a') << false;
    QTest::newRow("empty text") << QString() << false;
}

void QrImageTest::text_beyond_the_largest_version_gives_no_image()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);

    const QImage image = make_qr_image(text, 180);
    QCOMPARE(!image.isNull(), fits);
    if (fits)
        QCOMPARE(image.size(), QSize(180, 180));
}

QTEST_GUILESS_MAIN(QrImageTest)
#include "tst_qr_image.moc"
