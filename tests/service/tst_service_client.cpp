/*
 * Drives the service client over real TLS connections on the loopback address and checks both
 * sides of each exchange. A helper server is started once before the tests; its first output line
 * gives the listener ports and the CA file that the later tests share. Requests are checked
 * through replies that echo them and through the server's log, while failures are expected as a
 * JSON envelope with success and message. The log spans the whole run, so checks on it look for
 * paths that belong to one test. The last test starts a second server and walks through a complete
 * sign-in.
 */
#include "runtime/background_threads.h"
#include "server_process.h"
#include "service/service_client.h"
#include "service/tls_settings.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <future>
#include <vector>

namespace {

using Data = std::optional<QJsonValue>;

// api() blocks, as it does on the app's background threads: call it on one.
QJsonValue call(const ServiceClient& client, const QString& endpoint, const Data& data = std::nullopt,
                const QString& token = {})
{
    // The immediate get() blocks until the worker is done, so capturing the arguments by reference
    // is sound.
    return std::async(std::launch::async, [&] { return client.api(endpoint, data, token); }).get();
}

QJsonValue parse(const QByteArray& text)
{
    // The text is wrapped in a list so that a bare scalar can be parsed too: 42 becomes [42], and
    // its first element is the value.
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']');
    return document.array().first();
}

// Values of header `name` (any case) in an echoed or logged request.
QStringList header_values(const QJsonObject& request, const QString& name)
{
    // Headers arrive as a list of [name, value] pairs, so a repeated header gives several entries.
    // Comparing with a one-element list therefore also proves that the header was sent once.
    QStringList values;
    for (const QJsonValue& pair : request.value(QLatin1StringView("headers")).toArray())
        if (pair[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            values.append(pair[1].toString());
    return values;
}

// By default a failed check returns from this helper, not from its caller: the test is marked as
// failed, but the caller's next lines still run.
void verify_failure(const QJsonValue& reply, const QString& message_prefix)
{
    const QJsonObject envelope = reply.toObject();
    // QJsonObject returns its keys sorted, hence message before success. The exact list also rules
    // out extra fields.
    QCOMPARE(envelope.keys(), (QStringList{QStringLiteral("message"), QStringLiteral("success")}));
    // Comparing with QJsonValue(false) also rejects a value of another type, which toBool() would
    // turn into false.
    QCOMPARE(envelope.value(QLatin1StringView("success")), QJsonValue(false));
    const QString message = envelope.value(QLatin1StringView("message")).toString();
    QVERIFY2(message.startsWith(message_prefix), qPrintable(message));
    QVERIFY2(message.size() > message_prefix.size(), "the failure has no description");
}

}  // namespace

class ServiceClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void request_carries_endpoint_headers_and_body_data();
    void request_carries_endpoint_headers_and_body();
    void reply_is_decoded_data();
    void reply_is_decoded();
    void transport_failures_become_envelopes_data();
    void transport_failures_become_envelopes();
    void time_out_bounds_each_wait_not_the_exchange();
    void replies_beyond_the_cap_are_refused_data();
    void replies_beyond_the_cap_are_refused();
    void whole_call_has_a_deadline();
    void stop_request_ends_the_wait();
    void shutdown_stops_a_waiting_call();
    void tokens_with_control_characters_are_refused_data();
    void tokens_with_control_characters_are_refused();
    void broken_compression_is_described();
    void server_text_in_failures_is_bounded();
    void redirects_data();
    void redirects();
    void system_proxy_is_used();
    void calls_run_side_by_side();
    void sign_in_against_the_stand_in();

private:
    QString origin(const char* listener, const char* scheme = "https") const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(QLatin1StringView(scheme))
            .arg(ports_.value(QLatin1StringView(listener)).toInt());
    }
    // Asks the server how many "hold" requests it has open. The fallback of -1 keeps a failed
    // query from passing for "none open", which stop_request_ends_the_wait() waits for.
    int held_connections() const
    {
        return call(ServiceClient(origin("main"), trusted_), QStringLiteral("_open"))[QLatin1StringView("hold")].toInt(
            -1);
    }
    // Each entry names at least the listener, the method and the target of one request.
    QJsonArray server_log() const
    {
        return call(ServiceClient(origin("main"), trusted_), QStringLiteral("_log")).toArray();
    }

    ServerProcess odd_;
    // Maps listener names to port numbers; the key "ca" holds the path of the CA file instead.
    QJsonObject ports_;
    // TLS settings that include the helper server's CA, for tests that expect the connection
    // itself to succeed.
    QSslConfiguration trusted_;
};

void ServiceClientTest::initTestCase()
{
    // The proxy test sets its own; anything from the outside would send
    // loopback requests astray.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);

    QString error;
    QVERIFY2(odd_.start(QStringLiteral("tests/service/odd_server.py"), {}, &error), qPrintable(error));
    // The ports are known only once the server runs. If its first line is not valid JSON, the
    // object is empty and the next check prints the raw line.
    ports_ = QJsonDocument::fromJson(odd_.first_line()).object();
    QVERIFY2(ports_.contains(QLatin1StringView("main")), odd_.first_line().constData());
    trusted_ = make_tls_settings(ports_.value(QLatin1StringView("ca")).toString());
}

void ServiceClientTest::request_carries_endpoint_headers_and_body_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<Data>("data");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("body");

    // An absent value means GET, any present value means POST, even an empty object.
    const Data none;
    QTest::newRow("get with a query") << "echo/wx_login_check.php?session_id=ab12" << none << ""
                                      << "GET"
                                      << "";
    // The query must pass through byte for byte. Decoding %26 would turn it into a separator and
    // split the parameter; encoding again would turn %2F into %252F.
    QTest::newRow("query sent as written") << "echo/x.php?session_id=a%2Fb%26c+d&e=f=g;h,i:j@k/l?m" << none << ""
                                           << "GET"
                                           << "";
    QTest::newRow("token as bearer") << "echo/me.php" << none << "tok-1.2_3"
                                     << "GET"
                                     << "";
    QTest::newRow("empty object posts {}") << "echo/save.php" << Data(QJsonObject()) << ""
                                           << "POST"
                                           << "{}";
    // QJsonObject keeps its keys sorted, so "n" comes before "名称" in the body although it is added
    // second.
    QTest::newRow("object as compact UTF-8")
        << "echo/save.php"
        << Data(QJsonObject{{QStringLiteral("名称"), QStringLiteral("视频 1")}, {QStringLiteral("n"), 2}}) << "t"
        << "POST"
        << "{\"n\":2,\"名称\":\"视频 1\"}";
    QTest::newRow("array") << "echo/list.php" << Data(QJsonArray{1, QStringLiteral("a")}) << ""
                           << "POST"
                           << "[1,\"a\"]";
    QTest::newRow("bare string") << "echo/s.php" << Data(QJsonValue(QStringLiteral("x"))) << ""
                                 << "POST"
                                 << "\"x\"";
}

void ServiceClientTest::request_carries_endpoint_headers_and_body()
{
    QFETCH(QString, endpoint);
    QFETCH(Data, data);
    QFETCH(QString, token);
    QFETCH(QString, method);
    QFETCH(QString, body);

    // The base address has a path of its own, and the endpoint is joined to it with a slash rather
    // than replacing its last part.
    const ServiceClient client(origin("main") + QStringLiteral("/shipinxitong/api"), trusted_);
    const QJsonObject seen = call(client, endpoint, data, token).toObject();

    QCOMPARE(seen.value(QLatin1StringView("target")).toString(), QStringLiteral("/shipinxitong/api/") + endpoint);
    QCOMPARE(seen.value(QLatin1StringView("method")).toString(), method);
    QCOMPARE(seen.value(QLatin1StringView("body")).toString(), body);
    QCOMPARE(header_values(seen, QStringLiteral("User-Agent")), QStringList{QStringLiteral("OrvaneVideo/5.0")});
    // This header is expected on GET requests too, as the rows with an empty body pass through the
    // same check.
    QCOMPARE(header_values(seen, QStringLiteral("Content-Type")), QStringList{QStringLiteral("application/json")});
    QCOMPARE(header_values(seen, QStringLiteral("Connection")), QStringList{QStringLiteral("close")});
    // With an empty token the header must be absent altogether, not sent as "Bearer " with nothing
    // after it.
    const QStringList expected_auth = token.isEmpty() ? QStringList() : QStringList{QStringLiteral("Bearer ") + token};
    QCOMPARE(header_values(seen, QStringLiteral("Authorization")), expected_auth);
}

void ServiceClientTest::reply_is_decoded_data()
{
    QTest::addColumn<QString>("endpoint");
    // Either the exact reply expected, or (when empty) a failure envelope
    // whose message starts with `prefix`.
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("prefix");

    // The extra "code" field shows that an envelope sent with an error status is handed on whole
    // and not rebuilt from success and message.
    const QByteArray envelope = R"({"success":false,"message":"服务维护中","code":7})";
    QTest::newRow("400 with an envelope") << "status/400/json" << envelope << "";
    QTest::newRow("500 with an envelope") << "status/500/json" << envelope << "";
    // When an error reply has no JSON body, the status code becomes the message, without the
    // network error prefix.
    QTest::newRow("404 html page") << "status/404/html" << QByteArray(R"({"success":false,"message":"HTTP 404"})")
                                   << "";
    QTest::newRow("404 empty") << "status/404/empty" << QByteArray(R"({"success":false,"message":"HTTP 404"})") << "";
    QTest::newRow("503 empty") << "status/503/empty" << QByteArray(R"({"success":false,"message":"HTTP 503"})") << "";
    // A success status does not excuse an unreadable body: bad JSON, bad UTF-8 and an empty body
    // all end as network errors.
    QTest::newRow("200 html") << "body/html" << QByteArray() << "网络错误: ";
    QTest::newRow("200 invalid UTF-8") << "body/badutf8" << QByteArray() << "网络错误: ";
    QTest::newRow("200 empty") << "body/empty" << QByteArray() << "网络错误: ";
    QTest::newRow("200 array unchanged") << "body/array" << QByteArray(R"([1,"二"])") << "";
    // Valid JSON need not be an object: the caller gets lists and plain numbers as they are.
    QTest::newRow("200 scalar unchanged") << "body/scalar" << QByteArray("42") << "";
}

void ServiceClientTest::reply_is_decoded()
{
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, expected);
    QFETCH(QString, prefix);

    const QJsonValue reply = call(ServiceClient(origin("main"), trusted_), endpoint);
    if (expected.isEmpty())
        verify_failure(reply, prefix);
    else
        QCOMPARE(reply, parse(expected));
}

void ServiceClientTest::transport_failures_become_envelopes_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ca_file");  // "" = system roots only
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("time_out");

    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it should be refused at once.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    const QString ca = ports_.value(QLatin1StringView("ca")).toString();

    QTest::newRow("untrusted certificate") << origin("main") << ""
                                           << "echo/a" << false;
    QTest::newRow("unreadable extra root")
        << origin("main") << odd_.state_path(QStringLiteral("none.pem")) << "echo/a" << false;
    // The CA is trusted in this row, which leaves the host name as the reason for the failure.
    QTest::newRow("certificate for another host") << origin("wrong_host") << ca << "echo/a" << false;
    QTest::newRow("refused port") << refused << ca << "echo/a" << false;
    // The time-out rows stall at three stages: during the TLS handshake, before the reply starts,
    // and in the middle of the body. The same limit has to cover each of them.
    QTest::newRow("handshake never answered") << origin("silent") << ca << "echo/a" << true;
    QTest::newRow("request never answered") << origin("main") << ca << "hang" << true;
    QTest::newRow("body stops half way") << origin("main") << ca << "stall" << true;
}

void ServiceClientTest::transport_failures_become_envelopes()
{
    QFETCH(QString, base);
    QFETCH(QString, ca_file);
    QFETCH(QString, endpoint);
    QFETCH(bool, time_out);

    // The limit of 1000 ms appears in the expected message as "1 s", so the two must be changed
    // together.
    const ServiceClient client(base, make_tls_settings(ca_file), {.wait_ms = 1000});
    const QJsonValue reply = call(client, endpoint);
    verify_failure(reply, QStringLiteral("网络错误: "));
    const QString message = reply[QLatin1StringView("message")].toString();
    // Failures that are not time-outs must not be worded as one, or a bad certificate would look
    // like a slow network.
    if (time_out)
        QCOMPARE(message, QStringLiteral("网络错误: 连接超时 (1 s)"));
    else
        QVERIFY2(!message.contains(QStringLiteral("超时")), qPrintable(message));
}

void ServiceClientTest::time_out_bounds_each_wait_not_the_exchange()
{
    // Twelve waits of 0.3 s each: the whole answer takes longer than the
    // time-out, no single wait does.
    const ServiceClient client(origin("main"), trusted_, {.wait_ms = 3000});
    // 12 gaps of 0.3 s make 3.6 s, more than wait_ms, while one gap is a tenth of it. The limit on
    // the whole call stays at its default here and has to be above those 3.6 s.
    const QJsonValue reply = call(client, QStringLiteral("drip?n=12&gap=0.3"));
    QCOMPARE(reply, parse(R"({"success":true,"dripped":12})"));
}

void ServiceClientTest::replies_beyond_the_cap_are_refused_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<bool>("read");  // false: refused as too large

    const qint64 four_mib = ServiceLimits().max_body_bytes;
    // Pins the default, because the rows rely on it: 4 MiB is 4194304 bytes, so a size of 4194400
    // is 96 over. The 3 GiB row, 3221225472, also exceeds a signed 32-bit integer, so the length
    // needs a wider type.
    QCOMPARE(four_mib, 4 * 1024 * 1024);
    // The declared length is refused before the body: the server never sends most of it.
    QTest::newRow("declared 3 GiB") << "big/declared?size=3221225472" << four_mib << false;
    QTest::newRow("no length, past 4 MiB") << "big/close?size=4194400" << four_mib << false;
    QTest::newRow("chunked, past 4 MiB") << "big/chunked?size=4194400" << four_mib << false;
    // 70000 is over the 65536 cap, and that must win over the status: the expected message is "too
    // large", not "HTTP 500".
    QTest::newRow("error status, past the cap") << "big/close?size=70000&status=500" << qint64(65536) << false;
    // The cap applies to the unpacked bytes, so a small compressed body cannot get round it. The
    // last row unpacks to 60000, which fits under 65536.
    QTest::newRow("gzip unpacking past the cap") << "big/gzip?size=1000000" << qint64(65536) << false;
    QTest::newRow("declared within the cap") << "big/close?size=60000" << qint64(65536) << true;
    QTest::newRow("gzip within the cap") << "big/gzip?size=60000" << qint64(65536) << true;
}

void ServiceClientTest::replies_beyond_the_cap_are_refused()
{
    QFETCH(QString, endpoint);
    QFETCH(qint64, cap);
    QFETCH(bool, read);

    const ServiceClient client(origin("main"), trusted_, {.wait_ms = 5000, .max_body_bytes = cap});
    const QJsonValue reply = call(client, endpoint);
    if (read) {
        QCOMPARE(reply, parse(R"({"success":true})"));
        return;
    }
    verify_failure(reply, QStringLiteral("网络错误: "));
    // The table uses just these two caps. A row with another cap needs its own size text here.
    const QString size = cap == 65536 ? QStringLiteral("64 KiB") : QStringLiteral("4 MiB");
    QCOMPARE(reply[QLatin1StringView("message")].toString(), QStringLiteral("网络错误: 回复过大 (超过 %1)").arg(size));
}

void ServiceClientTest::whole_call_has_a_deadline()
{
    // Every wait is met, the whole answer is not: the call gives up at its deadline.
    const ServiceClient client(origin("main"), trusted_, {.wait_ms = 1000, .call_ms = 1500});
    // 60 gaps of 0.2 s make 12 s. Each gap is well under wait_ms, so the 1500 ms limit on the call
    // is what ends it, and the message shows it as 1.5 s.
    const QJsonValue reply = call(client, QStringLiteral("drip?n=60&gap=0.2"));
    verify_failure(reply, QStringLiteral("网络错误: "));
    QCOMPARE(reply[QLatin1StringView("message")].toString(), QStringLiteral("网络错误: 请求超时 (超过 1.5 s)"));
}

void ServiceClientTest::stop_request_ends_the_wait()
{
    // A server that never answers; the per-wait time-out is far off.
    const ServiceClient client(origin("main"), trusted_, {.wait_ms = 600000, .call_ms = 600000});
    // The future is declared after the client and the stop source, so it is destroyed first, and
    // its destructor waits for the thread that still refers to both.
    std::stop_source stop;
    auto reply = std::async(std::launch::async, [&] {
        return client.api(QStringLiteral("hold/stop-me"), std::nullopt, {}, stop.get_token());
    });
    // Waits until the server really holds the request. A stop sent earlier could end the call
    // before it reached the network and would prove nothing about an ongoing wait.
    QTRY_VERIFY_WITH_TIMEOUT(held_connections() == 1, 10000);
    stop.request_stop();
    const QJsonValue answer = reply.get();
    QCOMPARE(answer[QLatin1StringView("message")].toString(), QStringLiteral("网络错误: 请求已取消"));
    // The call must also drop its connection, not just return: the server has to see it close.
    QTRY_COMPARE(held_connections(), 0);
}

void ServiceClientTest::shutdown_stops_a_waiting_call()
{
    // A server that accepts the connection and never says a word: the call
    // would wait for its whole time-out unless shutdown stops it.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // No CA is given because the handshake never gets as far as a certificate.
    const ServiceClient client(QStringLiteral("https://127.0.0.1:%1/api").arg(silent.serverPort()), make_tls_settings(),
                               {.wait_ms = 3000});
    BackgroundThreads threads;
    QJsonValue reply;
    threads.start([&] { reply = client.api(QStringLiteral("wx_login_start.php")); });
    // The call writes to reply from its own thread, so reading reply below relies on stop_all()
    // returning after that thread has finished.
    threads.stop_all();

    const QString message = reply.toObject().value(QStringLiteral("message")).toString();
    QVERIFY2(message.startsWith(QStringLiteral("网络错误: ")), qPrintable(message));
    // The stop can catch the call at different stages, so the exact wording is left open. The
    // message may not speak of a time-out, though: that would mean the call had sat through its 3
    // s.
    QVERIFY2(!message.contains(QStringLiteral("超时")), qPrintable(message));

    bool ran = false;
    threads.start([&] { ran = true; });  // nothing starts once stopped
    // Stopping a second time must be harmless. It also ends any thread that was started after all
    // before ran is read.
    threads.stop_all();
    QVERIFY(!ran);
}

void ServiceClientTest::tokens_with_control_characters_are_refused_data()
{
    QTest::addColumn<QString>("token");
    // Sent unchecked, the line break would end the Authorization header and turn the rest of the
    // token into a header of its own.
    QTest::newRow("CR LF and a header") << QStringLiteral("abc\r\nX-Injected: 1");
    QTest::newRow("LF alone") << QStringLiteral("abc\nX-Injected: 1");
    // The explicit length of 4 keeps the NUL and the c after it in the token.
    QTest::newRow("NUL") << QString::fromUtf16(u"ab\0c", 4);
    QTest::newRow("DEL") << QStringLiteral("ab\x7f");
    QTest::newRow("C1 next line") << QString(QStringLiteral("ab") + QChar(0x85));
}

void ServiceClientTest::tokens_with_control_characters_are_refused()
{
    QFETCH(QString, token);
    // The counter lives on across the rows and gives each its own path, echo/token-1, echo/token-2
    // and so on, so a match in the shared log can come only from the current row.
    static int call_number = 0;
    const QString endpoint = QStringLiteral("echo/token-%1").arg(++call_number);
    const QJsonValue reply = call(ServiceClient(origin("main"), trusted_), endpoint, std::nullopt, token);
    verify_failure(reply, QStringLiteral("网络错误: "));
    // An error envelope alone could also follow a request that was sent, so the log has to show
    // that nothing reached the server.
    for (const QJsonValue& entry : server_log())
        QVERIFY2(entry[QLatin1StringView("target")].toString() != u'/' + endpoint, "the request went out");
}

void ServiceClientTest::broken_compression_is_described()
{
    const QJsonValue reply = call(ServiceClient(origin("main"), trusted_), QStringLiteral("body/badgzip"));
    verify_failure(reply, QStringLiteral("网络错误: "));
    const QString message = reply[QLatin1StringView("message")].toString();
    // A trailing colon would mean that the reason after it came out empty.
    QVERIFY2(!message.trimmed().endsWith(u':'), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("无法解压")), qPrintable(message));
}

void ServiceClientTest::server_text_in_failures_is_bounded()
{
    // The refused redirect names its target, which the server chose: long,
    // with a right-to-left override in it.
    const QString to = origin("plain", "http") + QStringLiteral("/%E2%80%AE/x?") + QString(5000, u'a');
    const QString endpoint = QStringLiteral("redirect?code=302&to=") + QString::fromLatin1(QUrl::toPercentEncoding(to));
    const QJsonValue reply = call(ServiceClient(origin("main"), trusted_), endpoint);
    verify_failure(reply, QStringLiteral("网络错误: "));
    const QString message = reply[QLatin1StringView("message")].toString();
    QVERIFY2(message.size() <= 220, qPrintable(message.left(300)));
    // The ellipsis shows that the text was cut, and not that the address was left out.
    QVERIFY2(message.endsWith(QStringLiteral("…")), qPrintable(message.left(300)));
    QVERIFY2(!message.contains(QChar(0x202e)), qPrintable(message.left(80)));
}

void ServiceClientTest::redirects_data()
{
    QTest::addColumn<QString>("to");  // Location, {main}/{other}/{plain} replaced
    QTest::addColumn<int>("code");
    QTest::addColumn<Data>("data");
    QTest::addColumn<QString>("landed_on");  // listener that answers; "" = refused
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("token_kept");

    const Data none;
    const Data post = QJsonObject{{QStringLiteral("a"), 1}};
    // A Location without a host stays on the listener that sent it.
    QTest::newRow("same origin keeps the token") << "/echo/r1" << 302 << none << "main"
                                                 << "GET" << true;
    // The port is part of the origin: the same host on another port must not receive the token.
    QTest::newRow("another port drops the token") << "{other}/echo/r2" << 302 << none << "other"
                                                  << "GET" << false;
    // This leads back to the same listener under another name, so the host name alone decides that
    // the token is dropped. The server's certificate has to be valid for localhost as well.
    QTest::newRow("another host name drops the token")
        << "https://localhost:{mainport}/echo/r3" << 301 << none << "main"
        << "GET" << false;
    QTest::newRow("307 keeps the POST") << "/echo/r4" << 307 << post << "main"
                                        << "POST" << true;
    // The body goes away with the POST, but the token stays because the origin is unchanged.
    QTest::newRow("303 turns a POST into GET") << "/echo/r5" << 303 << post << "main"
                                               << "GET" << true;
    QTest::newRow("https to http refused") << "{plain}/echo/r6" << 302 << none << ""
                                           << "" << false;
    QTest::newRow("endless loop stops") << "/loop" << 302 << none << ""
                                        << "" << false;
}

void ServiceClientTest::redirects()
{
    QFETCH(QString, to);
    QFETCH(int, code);
    QFETCH(Data, data);
    QFETCH(QString, landed_on);
    QFETCH(QString, method);
    QFETCH(bool, token_kept);

    if (to.contains(QLatin1StringView("//localhost:")) && QHostInfo::fromName(QStringLiteral("localhost")).error())
        QSKIP("this machine does not resolve the name localhost (no hosts entry)");
    // The order of these replacements does not matter: "{main}" includes its closing brace, so it
    // does not match inside "{mainport}".
    to.replace(QStringLiteral("{main}"), origin("main"))
        .replace(QStringLiteral("{other}"), origin("other"))
        .replace(QStringLiteral("{plain}"), origin("plain", "http"))
        .replace(QStringLiteral("{mainport}"), QString::number(ports_.value(QLatin1StringView("main")).toInt()));
    // The target is encoded so that it stays one query parameter. It is also filled in last,
    // because a later arg() would take a sequence such as %2F in it for a place marker.
    const QString endpoint =
        QStringLiteral("redirect?code=%1&to=%2").arg(code).arg(QString::fromLatin1(QUrl::toPercentEncoding(to)));
    const QJsonValue reply = call(ServiceClient(origin("main"), trusted_), endpoint, data, QStringLiteral("secret"));

    if (landed_on.isEmpty()) {
        verify_failure(reply, QStringLiteral("网络错误: "));
        // Matters for the https to http row: the refusal has to come before the request, as the
        // plain listener would otherwise have seen the path.
        for (const QJsonValue& entry : server_log())
            QVERIFY2(entry[QLatin1StringView("listener")].toString() != QLatin1StringView("plain") ||
                         entry[QLatin1StringView("target")].toString() != QUrl(to).path(),
                     "the plain-HTTP target was requested");
        return;
    }
    const QJsonObject seen = reply.toObject();
    QCOMPARE(seen.value(QLatin1StringView("target")).toString(), QUrl(to).path());
    QCOMPARE(seen.value(QLatin1StringView("method")).toString(), method);
    QCOMPARE(seen.value(QLatin1StringView("body")).toString(),
             method == QLatin1StringView("POST") ? QStringLiteral("{\"a\":1}") : QString());
    // The exact list covers both cases: one bearer value when the token is kept, and no header at
    // all when it is dropped.
    QCOMPARE(header_values(seen, QStringLiteral("Authorization")),
             token_kept ? QStringList{QStringLiteral("Bearer secret")} : QStringList());
    QCOMPARE(header_values(seen, QStringLiteral("User-Agent")), QStringList{QStringLiteral("OrvaneVideo/5.0")});
    // The log tells which listener answered. Each row redirects to its own path, from r1 to r5, so
    // the first match is the right one.
    const QJsonArray log = server_log();
    const auto landed = std::find_if(log.begin(), log.end(), [&](const QJsonValue& entry) {
        return entry[QLatin1StringView("target")].toString() == QUrl(to).path();
    });
    QVERIFY(landed != log.end());
    QCOMPARE((*landed)[QLatin1StringView("listener")].toString(), landed_on);
}

void ServiceClientTest::system_proxy_is_used()
{
    // The variable applies to the whole process, so it is removed right after the call and before
    // any check. A failed check returns at once and would leave the later tests going through the
    // proxy.
    qputenv("https_proxy", origin("plain", "http").toLatin1());
    const QJsonValue reply = call(ServiceClient(origin("main"), trusted_), QStringLiteral("echo/through-proxy"));
    qunsetenv("https_proxy");

    QCOMPARE(reply[QLatin1StringView("target")].toString(), QStringLiteral("/echo/through-proxy"));
    // For an HTTPS address the client asks the proxy for a tunnel with CONNECT, whose target is
    // host and port without a scheme or path.
    const QString tunnel = QStringLiteral("127.0.0.1:%1").arg(ports_.value(QLatin1StringView("main")).toInt());
    const QJsonArray log = server_log();
    QVERIFY(std::any_of(log.begin(), log.end(), [&](const QJsonValue& entry) {
        return entry[QLatin1StringView("listener")].toString() == QLatin1StringView("plain") &&
               entry[QLatin1StringView("method")].toString() == QLatin1StringView("CONNECT") &&
               entry[QLatin1StringView("target")].toString() == tunnel;
    }));
}

void ServiceClientTest::calls_run_side_by_side()
{
    // One slow call holds its thread while the others come and go.
    const ServiceClient client(origin("main"), trusted_, {.wait_ms = 5000});
    // Four gaps of 0.3 s keep this call busy for about 1.2 s. All nine calls use the same client
    // object, so api() must allow calls from several threads at once.
    auto slow = std::async(std::launch::async, [&] { return client.api(QStringLiteral("drip?n=4&gap=0.3")); });
    std::vector<std::future<QJsonValue>> quick;
    // The index is captured by value because the loop changes it while the thread may still be
    // running.
    for (int i = 0; i < 8; ++i)
        quick.push_back(std::async(std::launch::async, [&client, i] {
            return client.api(QStringLiteral("echo/call-%1").arg(i), QJsonObject{{QStringLiteral("i"), i}});
        }));
    for (int i = 0; i < 8; ++i) {
        const QJsonValue reply = quick[static_cast<size_t>(i)].get();
        // Path and body both carry the index, so a reply handed to the wrong call would show up.
        QCOMPARE(reply[QLatin1StringView("target")].toString(), QStringLiteral("/echo/call-%1").arg(i));
        QCOMPARE(reply[QLatin1StringView("body")].toString(), QStringLiteral("{\"i\":%1}").arg(i));
    }
    QCOMPARE(slow.get(), parse(R"({"success":true,"dripped":4})"));
}

void ServiceClientTest::sign_in_against_the_stand_in()
{
    ServerProcess standin;
    QString error;
    // With port 0 the server chooses a free port and reports it in its first line. The quote, the
    // spaces and $HOME in the nickname would be altered by any shell-like expansion on the way.
    QVERIFY2(standin.start(QStringLiteral("tools/standin/standin.py"),
                           {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control"),
                            QStringLiteral("--nickname"), QStringLiteral("小橙 ' $HOME")},
                           &error),
             qPrintable(error));
    QVERIFY2(standin.first_line().startsWith("READY https://127.0.0.1:"), standin.first_line().constData());
    // Cuts off "READY ", which is six characters, and leaves the address. From here on the local
    // name hides the member function origin().
    const QString origin = QString::fromLatin1(standin.first_line().mid(6));
    const QSslConfiguration tls = make_tls_settings(standin.state_path(QStringLiteral("ca.pem")));
    // Two clients for one server: the first uses the service's base path, the second reaches the
    // control endpoints at the root.
    const ServiceClient api(origin + QStringLiteral("/shipinxitong/api"), tls);
    const ServiceClient control(origin, tls);

    const QJsonValue start = call(api, QStringLiteral("wx_login_start.php"));
    QCOMPARE(start[QLatin1StringView("success")], QJsonValue(true));
    const QString session = start[QLatin1StringView("session_id")].toString();
    QVERIFY(!session.isEmpty());
    QCOMPARE(start[QLatin1StringView("qr_url")].toString(), origin + QStringLiteral("/scan?session_id=") + session);

    const QString check = QStringLiteral("wx_login_check.php?session_id=") + session;
    QCOMPARE(call(api, check), parse(R"({"success":true,"status":"waiting"})"));
    // The empty object makes this a POST. It stands for the user's confirmation, so the same check
    // that said "waiting" must now say "confirmed".
    QCOMPARE(call(control, QStringLiteral("_control/confirm?session_id=") + session, QJsonObject()),
             parse(R"({"success":true})"));
    const QJsonValue confirmed = call(api, check);
    QCOMPARE(confirmed[QLatin1StringView("status")].toString(), QStringLiteral("confirmed"));
    QVERIFY(!confirmed[QLatin1StringView("token")].toString().isEmpty());
    QCOMPARE(confirmed[QLatin1StringView("user")][QLatin1StringView("nickname")].toString(),
             QStringLiteral("小橙 ' $HOME"));
    QCOMPARE(confirmed[QLatin1StringView("user")][QLatin1StringView("avatar")].toString(),
             origin + QStringLiteral("/avatar.png"));

    // Unknown sessions fail without a status; a configured failure reaches the caller.
    QCOMPARE(call(api, QStringLiteral("wx_login_check.php?session_id=nope"))
                 .toObject()
                 .contains(QLatin1StringView("status")),
             false);
    // Set only now, since it makes every later start fail and the sign-in above needs one that
    // works.
    call(control, QStringLiteral("_control/config"),
         QJsonObject{{QStringLiteral("fail_start"), QStringLiteral("维护中")}});
    QCOMPARE(call(api, QStringLiteral("wx_login_start.php")), parse(R"({"success":false,"message":"维护中"})"));

    // What the stand-in saw: the client's headers, no credential.
    const QJsonArray log = call(control, QStringLiteral("_control/log")).toArray();
    // The five entries are the start, the two checks of the session, the check of the unknown one
    // and the failed start. Control calls are not in this log, so a further call through api above
    // changes the count.
    QCOMPARE(log.size(), 5);
    for (const QJsonValue& entry : log) {
        // Here the headers are an object, not the list of pairs that header_values() reads.
        const QJsonObject headers = entry[QLatin1StringView("headers")].toObject();
        QCOMPARE(headers.value(QLatin1StringView("User-Agent")).toString(), QStringLiteral("OrvaneVideo/5.0"));
        QVERIFY(!headers.contains(QLatin1StringView("Authorization")));
    }
    // Entry 0 is the start, so entry 1 is the first check, with its query string intact.
    QCOMPARE(log[1][QLatin1StringView("path")].toString(), QStringLiteral("/shipinxitong/api/") + check);
}

QTEST_GUILESS_MAIN(ServiceClientTest)
#include "tst_service_client.moc"
