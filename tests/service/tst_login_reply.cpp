/*
 * Checks how three helpers read one value out of a decoded JSON reply: whether it counts as true,
 * which text it holds, and how it is shown. The table method supplies JSON snippets with the three
 * expected results, and the test method wraps each snippet in an object, reads it back and asks
 * all three helpers about the same value.
 */
#include "service/login_reply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Reading the sign-in service's loosely typed replies.
class LoginReplyTest : public QObject {
    Q_OBJECT

private slots:
    void reply_reading_data();
    void reply_reading();
};

void LoginReplyTest::reply_reading_data()
{
    QTest::addColumn<QByteArray>("json");  // the value, or empty for a missing key
    QTest::addColumn<bool>("truthy");
    QTest::addColumn<bool>("has_text");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");

    const QString fb = QStringLiteral("FALLBACK");
    QTest::newRow("missing") << QByteArray() << false << false << QString() << fb;
    QTest::newRow("null") << QByteArray("null") << false << false << QString() << fb;
    QTest::newRow("false") << QByteArray("false") << false << false << QString() << QStringLiteral("false");
    QTest::newRow("true") << QByteArray("true") << true << false << QString() << QStringLiteral("true");
    QTest::newRow("zero") << QByteArray("0") << false << true << QStringLiteral("0") << QStringLiteral("0");
    // Plain digits are expected here; a default six-digit number format would give 1e+06 instead.
    QTest::newRow("whole number") << QByteArray("1000000") << true << true << QStringLiteral("1000000")
                                  << QStringLiteral("1000000");
    QTest::newRow("long id") << QByteArray("12345678901234") << true << true << QStringLiteral("12345678901234")
                             << QStringLiteral("12345678901234");
    QTest::newRow("fraction") << QByteArray("12.5") << true << true << QStringLiteral("12.5") << QStringLiteral("12.5");
    // An empty string has text but is not truthy. QString() and "" compare equal, so has_text is
    // what separates this row from null.
    QTest::newRow("empty text") << QByteArray("\"\"") << false << true << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("markup") << QByteArray("\"<b>x</b>\"") << true << true << QStringLiteral("<b>x</b>")
                            << QStringLiteral("<b>x</b>");
    QTest::newRow("empty list") << QByteArray("[]") << false << false << QString() << QStringLiteral("[]");
    QTest::newRow("list") << QByteArray("[1]") << true << false << QString() << QStringLiteral("[1]");
    QTest::newRow("empty object") << QByteArray("{}") << false << false << QString() << QStringLiteral("{}");
    QTest::newRow("object") << QByteArray("{\"a\":1}") << true << false << QString() << QStringLiteral("{\"a\":1}");
}

void LoginReplyTest::reply_reading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, truthy);
    QFETCH(bool, has_text);
    QFETCH(QString, text);
    QFETCH(QString, display);

    // A snippet of 12.5 becomes {"v":12.5}. An empty snippet becomes {}, so looking up "v" yields
    // an undefined value, which is how a missing key differs from null.
    const QJsonObject reply =
        QJsonDocument::fromJson(json.isEmpty() ? QByteArray("{}") : "{\"v\":" + json + "}").object();
    const QJsonValue value = reply.value(QLatin1StringView("v"));
    QCOMPARE(reply_truthy(value), truthy);
    QCOMPARE(reply_text(value).has_value(), has_text);
    // Without text the optional is empty and must not be dereferenced.
    if (has_text)
        QCOMPARE(*reply_text(value), text);
    QCOMPARE(reply_display(value, QStringLiteral("FALLBACK")), display);
}

QTEST_GUILESS_MAIN(LoginReplyTest)
#include "tst_login_reply.moc"
