// The sign-in card on fonts other than ours: whatever its texts need, nothing
// is drawn over anything else, and a mark no font can draw takes no room.

#include "signin/login_screen.h"
#include "ui_kit/fonts.h"
#include "ui_kit/glyph_check.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

constexpr int WAIT_MS = 5000;

// Two visible children of the card's content that overlap, or a label that
// got less height than its text needs; empty when there is none.
QString overlap(const QWidget& content)
{
    QList<QWidget*> shown;
    for (QWidget* widget : content.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->isVisible())
            shown.append(widget);
    }
    for (int i = 0; i < shown.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(shown[i]);
        if (label && !label->wordWrap() && label->height() < label->sizeHint().height())
            return label->text() + QStringLiteral(" is squeezed");
        if (!content.rect().contains(shown[i]->geometry()))
            return shown[i]->objectName() + QStringLiteral(" leaves the card");
        for (int j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                return QStringLiteral("%1 (%2) overlaps %3 (%4)")
                    .arg(QString::fromLatin1(shown[i]->metaObject()->className()), shown[i]->objectName(),
                         QString::fromLatin1(shown[j]->metaObject()->className()), shown[j]->objectName());
        }
    }
    return {};
}

QWidget* content_of(LoginScreen& screen)
{
    return screen.findChild<QWidget*>(QStringLiteral("login_qr_frame"))->parentWidget();
}

}  // namespace

class TestLoginCard : public QObject {
    Q_OBJECT

private slots:
    void glyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("latin") << QStringLiteral("Orvane") << true;
        QTest::newRow("chinese") << QStringLiteral("视频处理") << true;
        // a private-use character of the last plane: no font has a glyph for it
        QTest::newRow("no font has it") << QString::fromUcs4(U"\U0010FFFD") << false;
        QTest::newRow("one of several missing") << QString::fromUcs4(U"视\U0010FFFD频") << false;
    }

    void glyphs()
    {
        QFETCH(QString, text);
        QFETCH(bool, drawn);
#ifdef Q_OS_WIN
        // The Windows build's tests run on the offscreen platform without a
        // font folder of their own: its font engine reports a glyph for a
        // character no font has.
        if (!drawn)
            QEXPECT_FAIL("", "the offscreen platform's fonts on Windows", Continue);
#endif
        QCOMPARE(has_glyphs(ui_font(10), text), drawn);
    }

    // A status whose mark no font has shows its words alone; marks that can
    // be drawn, and texts without a mark, stay as they are.
    void status_marks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("mark no font has")
            << QString::fromUcs4(U"\U0010FFFD 打开微信，扫描上方二维码") << QStringLiteral("打开微信，扫描上方二维码");
        QTest::newRow("mark drawn") << QStringLiteral("* 打开微信") << QStringLiteral("* 打开微信");
        QTest::newRow("no mark") << QStringLiteral("打开微信，扫描上方二维码")
                                 << QStringLiteral("打开微信，扫描上方二维码");
        QTest::newRow("leading space") << QStringLiteral(" 打开微信") << QStringLiteral(" 打开微信");
    }

    void status_marks()
    {
        QFETCH(QString, status);
        QFETCH(QString, shown);
        LoginScreen screen(nullptr);
        screen.show_status(status, SignInStatus::prompt);
#ifdef Q_OS_WIN
        if (status != shown)
            QEXPECT_FAIL("", "the offscreen platform's fonts on Windows", Continue);
#endif
        QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("login_status"))->text(), shown);
    }

    // A text that needs more room than ours does (a larger font, or one with
    // taller lines) makes the card grow instead of drawing over its neighbours.
    void taller_texts_data()
    {
        QTest::addColumn<QString>("name");  // the label made taller, by its object name or its text
        QTest::addColumn<int>("points");
        QTest::newRow("as built") << QString() << 0;
        QTest::newRow("title") << QStringLiteral("Orvane") << 48;
        QTest::newRow("status") << QStringLiteral("login_status") << 40;
        QTest::newRow("subtitle") << QStringLiteral("微信扫码") << 36;
    }

    void taller_texts()
    {
        QFETCH(QString, name);
        QFETCH(int, points);
        LoginScreen screen(nullptr);
        screen.show_status(QStringLiteral("请使用微信扫描二维码"), SignInStatus::prompt);
        if (!name.isEmpty()) {
            QLabel* label = screen.findChild<QLabel*>(name);
            for (QLabel* candidate : screen.findChildren<QLabel*>()) {
                if (!label && candidate->text().startsWith(name))
                    label = candidate;
            }
            QVERIFY(label);
            QFont font = label->font();
            font.setPointSize(points);
            label->setFont(font);
        }
        // as the window does when it shows the screen
        screen.resize(screen.sizeHint().expandedTo(QSize(520, 640)));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QWidget* content = content_of(screen);
        QTRY_VERIFY2_WITH_TIMEOUT(overlap(*content).isEmpty(), qPrintable(overlap(*content)), WAIT_MS);
        QVERIFY(content->parentWidget()->height() >= 560);
        QVERIFY(content->parentWidget()->width() >= 420);
    }
};

QTEST_MAIN(TestLoginCard)
#include "tst_login_card.moc"
