// The desktop shortcut on Windows itself (or Wine): the Desktop folder comes
// from the registry, and PowerShell is started without a console window.
// Windows finds "powershell" in its system folder ahead of the search path, so
// the tests' recording stand-in is put in its place by full path.
#include "child_log.h"
#include "signin/shortcut.h"
#include "signin/shortcut_platform.h"

#include <config.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace {

// With NativeFormat, QSettings takes this as a registry path, not a file name.
const QString SHELL_FOLDERS =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
const QString DESKTOP = QStringLiteral("Desktop");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString stand_in() { return QDir(stand_in_folder()).filePath(QStringLiteral("powershell.exe")); }

// What create_shortcut() does, with the stand-in run in PowerShell's place.
void make_shortcut()
{
    // The desktop folder is looked up on each call, so set_desktop() has to come first.
    create_shortcut_at(shortcut_platform::desktop_folder(), QCoreApplication::applicationFilePath(),
                       QProcessEnvironment::systemEnvironment(), [](ShortcutCommand command) {
                           // On a mismatch QCOMPARE leaves only this lambda, before anything is
                           // started; the caller then finds no record in the log.
                           QCOMPARE(command.program, QStringLiteral("powershell"));
                           command.program = stand_in();
                           shortcut_platform::run_hidden(command);
                       });
}

}  // namespace

class WindowsShortcutTest : public QObject {
    Q_OBJECT

    QVariant saved_desktop_;
    QTemporaryDir work_;
    // Where the child writes, handed to it through ORVANE_CHILD_LOG.
    QString log_;

    // An invalid QVariant removes the value. That serves the "no Desktop value" row and also
    // restores a registry that had none at the start.
    void set_desktop(const QVariant& folder)
    {
        QSettings folders(SHELL_FOLDERS, QSettings::NativeFormat);
        if (folder.isValid())
            folders.setValue(DESKTOP, folder);
        else
            folders.remove(DESKTOP);
        // Writes the change to the registry before the code under test reads it.
        folders.sync();
    }

    // A missing log reads as an empty list, so size 0 means that no child left a record.
    QList<ChildRecord> runs() const { return read_child_log(log_); }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        saved_desktop_ = QSettings(SHELL_FOLDERS, QSettings::NativeFormat).value(DESKTOP);
        QVERIFY(QFile::exists(stand_in()));
        log_ = work_.filePath(QStringLiteral("powershell.log"));
        qputenv("ORVANE_CHILD_LOG", QFile::encodeName(native(log_)));
        // An icon already beside the test program would break the check that ORVANE_ICON is
        // absent, and icon_beside_the_program_is_passed() would delete it.
        QVERIFY(!QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("logo.ico"))));
    }

    void cleanupTestCase()
    {
        set_desktop(saved_desktop_);
        qunsetenv("ORVANE_CHILD_LOG");
    }

    // The child appends to the log, so without this, runs of earlier tests and data rows would add
    // to the counts.
    void init() { QFile::remove(log_); }

    // The names cover non-ASCII text, spaces, and the quote and dollar sign that PowerShell treats
    // specially; each has to reach the child unchanged.
    void made_in_the_registry_desktop_folder_data()
    {
        QTest::addColumn<QString>("folder_name");
        QTest::newRow("plain") << QStringLiteral("Desktop");
        QTest::newRow("Chinese and spaces") << QStringLiteral("我的 桌面");
        QTest::newRow("apostrophe and dollar") << QStringLiteral("O'Brien's $HOME");
    }

    void made_in_the_registry_desktop_folder()
    {
        QFETCH(QString, folder_name);
        const QString desktop = work_.filePath(folder_name);
        QVERIFY(QDir().mkpath(desktop));
        set_desktop(native(desktop));

        make_shortcut();

        const QList<ChildRecord> records = runs();
        // Exactly one start is expected, which also makes first() valid below.
        QCOMPARE(records.size(), 1);
        const ChildRecord& run = records.first();
        // The fourth argument, the command text, is only counted; the values it works with are
        // checked through the environment.
        QCOMPARE(run.arguments.mid(0, 3), (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                                       QStringLiteral("-Command")}));
        QCOMPARE(run.arguments.size(), 4);
        // For the "plain" row this is the Desktop folder inside work_, then the program name with
        // ".lnk", all with backslashes.
        QCOMPARE(run.env.value(QStringLiteral("ORVANE_LNK")),
                 native(desktop + u'/' + config::APP_NAME + QStringLiteral(".lnk")));
        QCOMPARE(run.env.value(QStringLiteral("ORVANE_TARGET")), native(QCoreApplication::applicationFilePath()));
        QCOMPARE(run.env.value(QStringLiteral("ORVANE_WORKDIR")), native(QCoreApplication::applicationDirPath()));
        QCOMPARE(run.env.value(QStringLiteral("ORVANE_DESCRIPTION")), config::APP_NAME);
        QVERIFY(!run.env.contains(QStringLiteral("ORVANE_ICON")));
        QVERIFY2(
            run.hidden_console(),
            qPrintable(
                QStringLiteral("console processes %1, window %2").arg(run.console_processes).arg(run.console_window)));
    }

    void icon_beside_the_program_is_passed()
    {
        set_desktop(native(work_.path()));
        const QString icon = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("logo.ico"));
        QFile file(icon);
        // An empty file is enough, as only the path passed on is checked.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        make_shortcut();
        // Removed ahead of the checks, because a failing QCOMPARE returns at once and would leave
        // the icon for the next run, where initTestCase() refuses it.
        QFile::remove(icon);
        QCOMPARE(runs().size(), 1);
        QCOMPARE(runs().first().env.value(QStringLiteral("ORVANE_ICON")), native(icon));
    }

    // Nothing runs when the link exists or the registry names no desktop.
    void nothing_runs_data()
    {
        QTest::addColumn<bool>("desktop_known");
        QTest::addColumn<bool>("link_exists");
        QTest::newRow("link already there") << true << true;
        QTest::newRow("no Desktop value") << false << false;
    }

    void nothing_runs()
    {
        QFETCH(bool, desktop_known);
        QFETCH(bool, link_exists);
        // A new folder for each row, so a link made for one can't affect the other.
        QTemporaryDir desktop;
        set_desktop(desktop_known ? QVariant(native(desktop.path())) : QVariant());
        if (link_exists) {
            // The block closes the file before make_shortcut() looks for it.
            QFile link(desktop.filePath(config::APP_NAME + QStringLiteral(".lnk")));
            QVERIFY(link.open(QIODevice::WriteOnly));
        }
        make_shortcut();
        QCOMPARE(runs().size(), 0);
    }

    // The console check above can fail: the same child started plainly does
    // not report a console of its own without a window.
    void plain_start_is_told_apart()
    {
        // Qt itself starts every child without a console window when this
        // program has no console window (so under Wine without a display).
        if (GetConsoleWindow() == nullptr)
            QSKIP("no console window here: Qt starts a plain child without one too");
        QProcess plain;
        plain.start(stand_in(), {});
        // Waits without a time limit, so the record is complete before it is read; false also
        // covers a child that failed to start.
        QVERIFY(plain.waitForFinished(-1));
        QCOMPARE(runs().size(), 1);
        // A plain child shares this program's console, so it counts at least 2 processes, while
        // hidden_console() needs exactly 1 and no window.
        QVERIFY2(!runs().first().hidden_console(), qPrintable(QStringLiteral("console processes %1, window %2")
                                                                  .arg(runs().first().console_processes)
                                                                  .arg(runs().first().console_window)));
    }
};

// Supplies the QCoreApplication that applicationFilePath() and applicationDirPath() need, without
// a GUI.
QTEST_GUILESS_MAIN(WindowsShortcutTest)
#include "tst_windows_shortcut.moc"
