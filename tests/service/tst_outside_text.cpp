/*
 * Checks two treatments of text that comes from elsewhere. One makes it fit for a single line:
 * runs of breaks become one space, direction controls vanish, other control characters and lone
 * surrogates become U+FFFD, and text over the limit is cut with an ellipsis. The other reports
 * whether control characters are present, and there tabs and line breaks count as findings. Each
 * table method feeds the test method that follows it.
 */
#include "runtime/outside_text.h"

#include <QTest>

class OutsideTextTest : public QObject {
    Q_OBJECT

private slots:
    void cleaned_for_one_line_data();
    void cleaned_for_one_line();
    void control_characters_are_found_data();
    void control_characters_are_found();
};

void OutsideTextTest::cleaned_for_one_line_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QChar fffd(QChar::ReplacementCharacter);
    QTest::newRow("plain Chinese and markup")
        << QStringLiteral("服务维护中 <b>x</b>") << QStringLiteral("服务维护中 <b>x</b>");
    QTest::newRow("CR LF is one space") << QStringLiteral("第一行\r\n第二行") << QStringLiteral("第一行 第二行");
    QTest::newRow("LF, CR, tab") << QStringLiteral("a\nb\rc\td") << QStringLiteral("a b c d");
    QTest::newRow("blank lines") << QStringLiteral("a\n\n\r\nb") << QStringLiteral("a b");
    QTest::newRow("Unicode line and paragraph separators")
        << QString(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029) + QStringLiteral("c"))
        << QStringLiteral("a b c");
    QTest::newRow("right-to-left override taken out")
        << QString(QStringLiteral("invoice") + QChar(0x202e) + QStringLiteral("fdp.exe"))
        << QStringLiteral("invoicefdp.exe");
    QTest::newRow("isolates and marks taken out")
        << QString(QChar(0x2067) + QStringLiteral("ab") + QChar(0x2069) + QChar(0x200f) + QChar(0x061c))
        << QStringLiteral("ab");
    // The length of 11 is given because the embedded NUL would otherwise end the string. The
    // literal is split after \x07, since a following c would be read as another hex digit. Escape
    // becomes U+FFFD while the "[2J" after it stays as ordinary text.
    QTest::newRow("NUL, bell, escape, DEL") << QString::fromUtf16(u"a\0b\x07"
                                                                  u"c\x1b[2Jd\x7f",
                                                                  11)
                                            << QString(QStringLiteral("a") + fffd + QStringLiteral("b") + fffd +
                                                       QStringLiteral("c") + fffd + QStringLiteral("[2Jd") + fffd);
    QTest::newRow("C1 control") << QString(QStringLiteral("a") + QChar(0x9b) + QStringLiteral("b"))
                                << QString(QStringLiteral("a") + fffd + QStringLiteral("b"));
    QTest::newRow("lone surrogate") << QString(QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b"))
                                    << QString(QStringLiteral("a") + fffd + QStringLiteral("b"));
    // The family is several emoji held together by zero-width joiners, so invisible joiners must
    // survive although direction marks are taken out.
    QTest::newRow("emoji sequence kept whole")
        << QStringLiteral("👨‍👩‍👧 小明") << QStringLiteral("👨‍👩‍👧 小明");
    QTest::newRow("empty") << QString() << QString();

    // The limit covers the kept characters; the ellipsis comes on top, so a cut result is one
    // character longer than the limit.
    const QString full(OUTSIDE_TEXT_MAX, u'x');
    const QString ellipsis = QStringLiteral("…");
    QTest::newRow("at the limit, whole") << full << full;
    QTest::newRow("one more, cut") << full + u'y' << full + ellipsis;
    QTest::newRow("megabytes, cut") << QString(9 * 1024 * 1024, u'z') << QString(OUTSIDE_TEXT_MAX, u'z') + ellipsis;
    // Characters are counted, not UTF-16 units: a pair at the edge stays whole.
    QTest::newRow("pair at the edge") << QString(OUTSIDE_TEXT_MAX - 1, u'x') + QStringLiteral("😀😀")
                                      << QString(OUTSIDE_TEXT_MAX - 1, u'x') + QStringLiteral("😀") + ellipsis;
    // Characters taken out do not count; a break counts as the one space it becomes.
    QTest::newRow("overrides do not count") << QString(QString(OUTSIDE_TEXT_MAX, QChar(0x202e)) + full) << full;
    // Four code units collapse to one space, which brings the text exactly to the limit, so no
    // ellipsis follows.
    QTest::newRow("a run of breaks counts once")
        << QString(QString(OUTSIDE_TEXT_MAX - 1, u'x') + QStringLiteral("\r\n\r\n"))
        << QString(QString(OUTSIDE_TEXT_MAX - 1, u'x') + u' ');
}

void OutsideTextTest::cleaned_for_one_line()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(clean_outside_text(text), shown);
}

void OutsideTextTest::control_characters_are_found_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("token") << QStringLiteral("tok-1.2_3~AZ") << false;
    QTest::newRow("non-ASCII") << QStringLiteral("令牌") << false;
    QTest::newRow("space") << QStringLiteral("a b") << false;
    // Unlike in the cleaning table, a line break is not tolerated here: in a header value it would
    // start a new header line.
    QTest::newRow("CR LF") << QStringLiteral("a\r\nX-Injected: 1") << true;
    QTest::newRow("tab") << QStringLiteral("a\tb") << true;
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << true;
    // U+0085 lies above ASCII, so a test for values under 0x20 plus DEL would miss it.
    QTest::newRow("C1") << QString(QStringLiteral("a") + QChar(0x85)) << true;
}

void OutsideTextTest::control_characters_are_found()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(has_control_characters(text), found);
}

QTEST_APPLESS_MAIN(OutsideTextTest)
#include "tst_outside_text.moc"
