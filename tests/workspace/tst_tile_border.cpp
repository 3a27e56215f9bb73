// The tiles' borders at 125 % display scaling, as the window really shows
// them. At a fractional scale a tile can start part-way into a row of the
// window's pixels; its border must still be drawn on the rows and columns
// it covers.

#include "ui_kit/palette.h"
#include "ui_kit/styles.h"
#include "widgets/video_card.h"
#include "workspace/tab_page.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

class TileBorder : public QObject {
    Q_OBJECT
private slots:
    void every_edge_of_every_tile_is_drawn();
};

namespace {

// main() gives this scale to Qt and device() predicts pixels with it; the test first checks that
// the page really got it.
constexpr double SCALE = 1.25;

int device(int logical) { return qRound(logical * SCALE); }

}  // namespace

void TileBorder::every_edge_of_every_tile_is_drawn()
{
    QStringList files;
    for (int i = 1; i <= 12; ++i)
        files.append(QStringLiteral("/v/产品视频_%1.mp4").arg(i));
    TabPage page(Tab::proc, nullptr);
    page.resize(1100, 760);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.devicePixelRatioF(), SCALE);
    page.show_files(files);
    QTRY_COMPARE(page.card_count(), files.size());
    QTRY_COMPARE(page.tiles_waiting(), 0);
    QTest::qWait(50);

    // The picture is in device pixels, so logical positions go through device() before a pixel is
    // read.
    const QImage shot = page.screen()->grabWindow(page.winId()).toImage();
    const QColor border(C::LINE2);
    for (const QString& file : files) {
        const VideoCard* card = page.card(file);
        if (!card->isVisible() || card->visibleRegion().boundingRect() != card->rect())
            continue;  // scrolled out of view
        const QPoint at = card->mapTo(&page, QPoint(0, 0));
        // Both edges are rounded, not the width: a tile at x 1 that is 101 wide covers columns 1
        // to 127, one more than the 126 that rounding its width would give. The corners of a QRect
        // are inclusive, hence the - 1.
        const QRect tile(QPoint(device(at.x()), device(at.y())),
                         QPoint(device(at.x() + card->width()) - 1, device(at.y() + card->height()) - 1));
        const int mid_x = tile.center().x();
        const int mid_y = tile.center().y();
        const QString where = file + QStringLiteral(" at %1,%2").arg(at.x()).arg(at.y());
        QVERIFY2(shot.pixelColor(mid_x, tile.top()) == border, qPrintable(where + QStringLiteral(" top")));
        QVERIFY2(shot.pixelColor(mid_x, tile.bottom()) == border, qPrintable(where + QStringLiteral(" bottom")));
        QVERIFY2(shot.pixelColor(tile.left(), mid_y) == border, qPrintable(where + QStringLiteral(" left")));
        QVERIFY2(shot.pixelColor(tile.right(), mid_y) == border, qPrintable(where + QStringLiteral(" right")));
    }
}

int main(int argc, char* argv[])
{
    // Qt reads the scale factor when the application object is made, so it has to be set before
    // that. QTEST_MAIN would leave no place to do it, which is why main() is written out here.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(SCALE));
    QApplication app(argc, argv);
    install_styles(app);
    TileBorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tile_border.moc"
