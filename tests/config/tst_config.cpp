/*
 * Compares constants from config.h with the exact text they should hold, one data row per
 * constant, so the header must have been generated from these same values for the test to pass.
 */
#include <config.h>

#include <QTest>

// config.h as written from deployment values with quotes and backslashes.
class ConfigTest : public QObject {
    Q_OBJECT

private slots:
    void values_arrive_as_written_data();
    void values_arrive_as_written();
};

void ConfigTest::values_arrive_as_written_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quote and backslash") << config::WECHAT_ID << QStringLiteral(R"(we"chat\id)");
    QTest::newRow("quote") << config::API_BASE_URL << QStringLiteral(R"(https://x.invalid/a"b)");
    // Left unescaped in an ordinary literal, the final backslash would swallow the closing quote.
    QTest::newRow("trailing backslash") << config::EXTRA_CA_FILE << QStringLiteral(R"(C:\certs\)");
    QTest::newRow("version of the project") << config::APP_VERSION << QStringLiteral("5.0");
    QTest::newRow("name") << config::APP_NAME << QStringLiteral("Orvane电商视频处理系统");
}

void ConfigTest::values_arrive_as_written()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(value, expected);
}

QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
