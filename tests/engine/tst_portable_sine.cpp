#include "portable_sine.h"

#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

std::uint64_t bits_of(double x)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

}  // namespace

// The expected values are the correctly rounded sines, worked out apart from
// this code with 100-digit decimal arithmetic. Several are ones where glibc's
// sin is one unit in the last place off, and Windows' further.
class TestPortableSine : public QObject {
    Q_OBJECT

private slots:
    void correctly_rounded_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("tiny: sin x rounds to x") << 0x1p-30 << 0x1p-30;
        QTest::newRow("below pi/4") << 0x1.921fb54442d18p-1 << 0x1.6a09e667f3bccp-1;
        QTest::newRow("just above pi/4") << 0x1.9p-1 << 0x1.6888a4e134b2fp-1;
        QTest::newRow("carrier frame 2786 at 44100 Hz") << 0x1.0ef9e5cde2265p-3 << 0x1.0e2fab5c73de1p-3;
        QTest::newRow("carrier frame 2889") << 0x1.18fe8ac917138p-3 << 0x1.181d0f4cfd0bdp-3;
        QTest::newRow("carrier frame 3082") << 0x1.2bc42357b862ap-3 << 0x1.2ab26a3c4c71fp-3;
        QTest::newRow("crest, frame 33075") << 0x1.921fb54442d18p+0 << 1.0;
        QTest::newRow("trough, frame 99225") << 0x1.2d97c7f3321d2p+2 << -1.0;
        QTest::newRow("double nearest pi") << 0x1.921fb54442d18p+1 << 0x1.1a62633145c07p-53;
        QTest::newRow("carrier one period in") << 0x1.921fb54442d18p+2 << -0x1.1a62633145c07p-52;
        QTest::newRow("carrier after 10 min") << 0x1.3a28c4d6221b2p+10 << -0x1.8e64311c61aefp-15;
        QTest::newRow("carrier after 10 h, next to a zero") << 0x1.268639437ef07p+16 << -0x1.1ed30fa696967p-38;
        QTest::newRow("355, next to 113 pi") << 355.0 << -0x1.f9bd0307d1de3p-16;
        QTest::newRow("large, third quadrant") << 0x1.a85815cdc318p+15 << -0x1.bb67ae857e055p-1;
        QTest::newRow("large, 2^17") << 0x1.5133a2bfb6352p+17 << -0x1.bb67ae85604cfp-1;
        QTest::newRow("2^20 pi/2") << 0x1.921fb54442d18p+20 << -0x1.1a62633145c07p-34;
        QTest::newRow("1e9") << 0x1.dcd65p+29 << 0x1.1778cae83c69bp-1;
        QTest::newRow("just below the reduction limit") << 0x1.fffffffcp+30 << -0x1.7328434159860p-1;
    }

    void correctly_rounded()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(bits_of(portable_sin(x)), bits_of(expected));
        QCOMPARE(bits_of(portable_sin(-x)), bits_of(-expected));
    }

    void not_a_number_for_non_finite_arguments()
    {
        QVERIFY(std::isnan(portable_sin(std::numeric_limits<double>::infinity())));
        QVERIFY(std::isnan(portable_sin(-std::numeric_limits<double>::infinity())));
        QVERIFY(std::isnan(portable_sin(std::numeric_limits<double>::quiet_NaN())));
    }
};

QTEST_APPLESS_MAIN(TestPortableSine)
#include "tst_portable_sine.moc"
