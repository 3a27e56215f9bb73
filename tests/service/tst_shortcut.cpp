/*
 * Checks how a desktop shortcut request becomes a PowerShell command: the script text stays the
 * same for every input here, and the paths travel in environment variables. One test builds real
 * folders with awkward names, passes them through shortcut_paths and build_shortcut_command, and
 * compares the script with the one from reference_script. Another matches the variables the script
 * reads against those the command sets. The last gives create_shortcut_at a callback that records
 * commands instead of running them, and looks at what already lies at the link path. Files are
 * made in a fresh temporary folder for each data row.
 */
#include "signin/shortcut.h"

#include <config.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Leaves exactly one byte, "x", in the file, which existing_link_is_left_alone reads back to see
// that the file was not changed. False means the file could not be opened or the byte was not
// taken.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Stands in for the parent's environment. It already holds an ORVANE_ICON, so the rows without an
// icon show that an inherited value is removed, not merely that none was added.
QProcessEnvironment base_environment()
{
    QProcessEnvironment base;
    base.insert(QStringLiteral("PATH"), QStringLiteral("C:\\Windows\\System32"));
    base.insert(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
    base.insert(QStringLiteral("ORVANE_ICON"), QStringLiteral("C:\\stale\\evil.ico"));  // must not leak through
    return base;
}

// The command for a shortcut with plain paths: the reference script.
QString reference_script()
{
    // The icon stays unset here. Rows with an icon are compared with this same script, so the
    // script may not vary with the icon either.
    ShortcutPaths plain;
    plain.link = QStringLiteral("C:/Desktop/a.lnk");
    plain.target = QStringLiteral("C:/app/a.exe");
    plain.working_dir = QStringLiteral("C:/app");
    plain.description = QStringLiteral("a");
    return build_shortcut_command(plain, {}).arguments.last();
}

}  // namespace

class ShortcutTest : public QObject {
    Q_OBJECT

private slots:
    void values_reach_powershell_only_as_environment_data();
    void values_reach_powershell_only_as_environment();
    void script_reads_every_value_it_is_given();
    void existing_link_is_left_alone_data();
    void existing_link_is_left_alone();
};

// Each row names folders that are really created. A slash in program_folder gives nested folders:
// "Program Files/Orvane Video" makes two levels.
void ShortcutTest::values_reach_powershell_only_as_environment_data()
{
    QTest::addColumn<QString>("desktop_name");
    QTest::addColumn<QString>("program_folder");
    QTest::addColumn<bool>("with_icon");

    QTest::newRow("plain") << "Desktop"
                           << "app" << true;
    QTest::newRow("spaces") << "My Desktop"
                            << "Program Files/Orvane Video" << true;
    // An apostrophe would end a single-quoted PowerShell string if a path were pasted into the
    // script.
    QTest::newRow("apostrophes") << "O'Brien's Desktop"
                                 << "it's here" << false;
    // PowerShell would expand these inside a double-quoted string, and $(...) would even run a
    // command.
    QTest::newRow("dollar signs") << "$env:TEMP $(calc)"
                                  << "${HOME};$x" << true;
    QTest::newRow("Chinese letters") << "桌面"
                                     << "程序/视频 处理" << true;
#ifndef Q_OS_WIN  // '"' cannot be in a Windows file name
    QTest::newRow("quotes, backticks, percent") << "a\"b`c"
                                                << "%PATH% & del" << false;
#endif
}

void ShortcutTest::values_reach_powershell_only_as_environment()
{
    QFETCH(QString, desktop_name);
    QFETCH(QString, program_folder);
    QFETCH(bool, with_icon);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString desktop = root.filePath(desktop_name);
    const QString folder = root.filePath(program_folder);
    const QString program = folder + QStringLiteral("/orvane.exe");
    QVERIFY(QDir().mkpath(desktop) && QDir().mkpath(folder));
    QVERIFY(touch(program));
    // The icon file has to exist before shortcut_paths is called: its presence beside the program
    // is the only difference between rows that expect ORVANE_ICON and rows that do not.
    if (with_icon)
        QVERIFY(touch(folder + QStringLiteral("/logo.ico")));

    const ShortcutCommand command = build_shortcut_command(shortcut_paths(desktop, program), base_environment());

    QCOMPARE(command.program, QStringLiteral("powershell"));
    // Comparing the whole list also fixes the order: the script has to come last, right after
    // -Command, where reference_script picks it up.
    QCOMPARE(command.arguments, (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                             QStringLiteral("-Command"), reference_script()}));
    // The search is for plain, case-sensitive text. Adding a word such as "app" or "Desktop" to
    // the script would therefore fail the "plain" row even if no path had got in.
    for (const QString& argument : command.arguments)
        for (const QString& value : {desktop_name, program_folder, root.path()})
            QVERIFY2(!argument.contains(value), qPrintable(argument));

    const QProcessEnvironment& env = command.env;
    QCOMPARE(env.value(QStringLiteral("ORVANE_LNK")),
             QDir::toNativeSeparators(desktop + u'/' + config::APP_NAME + QStringLiteral(".lnk")));
    QCOMPARE(env.value(QStringLiteral("ORVANE_TARGET")), QDir::toNativeSeparators(program));
    QCOMPARE(env.value(QStringLiteral("ORVANE_WORKDIR")), QDir::toNativeSeparators(folder));
    QCOMPARE(env.value(QStringLiteral("ORVANE_DESCRIPTION")), QStringLiteral("Orvane电商视频处理系统"));
    // Without an icon the variable must be absent altogether, although base_environment supplied
    // one.
    QCOMPARE(env.contains(QStringLiteral("ORVANE_ICON")), with_icon);
    if (with_icon)
        QCOMPARE(env.value(QStringLiteral("ORVANE_ICON")),
                 QDir::toNativeSeparators(folder + QStringLiteral("/logo.ico")));
    // The rest of the environment is the parent's, so PowerShell starts normally.
    QCOMPARE(env.value(QStringLiteral("PATH")), QStringLiteral("C:\\Windows\\System32"));
    QCOMPARE(env.value(QStringLiteral("SystemRoot")), QStringLiteral("C:\\Windows"));
}

void ShortcutTest::script_reads_every_value_it_is_given()
{
    // All five fields are filled, the icon included, so that each optional variable is present for
    // the comparison.
    ShortcutPaths paths;
    paths.link = QStringLiteral("l");
    paths.target = QStringLiteral("t");
    paths.working_dir = QStringLiteral("w");
    paths.description = QStringLiteral("d");
    paths.icon = QStringLiteral("i");
    const ShortcutCommand command = build_shortcut_command(paths, {});
    const QString script = command.arguments.last();

    // Every value put into the environment is read by the script, and the
    // script reads nothing that is not put there.
    QStringList given;
    // Only the given side is filtered by prefix. If the script read something like $env:TEMP, that
    // name would be in `read` but not in `given`, and the comparison would fail.
    for (const QString& key : command.env.keys())
        if (key.startsWith(QLatin1StringView("ORVANE_")))
            given.append(key);
    QStringList read;
    const QRegularExpression env_read(QStringLiteral("\\$env:(\\w+)"));
    for (auto it = env_read.globalMatch(script); it.hasNext();) {
        const QString name = it.next().captured(1);
        // ORVANE_ICON occurs twice in the script, once in the condition and once in the
        // assignment, but counts once here.
        if (!read.contains(name))
            read.append(name);
    }
    // The environment's key order and the order of use in the script are unrelated, so both lists
    // are sorted first.
    given.sort();
    read.sort();
    QCOMPARE(read, given);
    QCOMPARE(given.size(), 5);
    // The icon is set only when its variable holds something.
    QVERIFY(script.contains(QStringLiteral("if ($env:ORVANE_ICON) { $link.IconLocation = $env:ORVANE_ICON }")));
}

void ShortcutTest::existing_link_is_left_alone_data()
{
    QTest::addColumn<QString>("occupant");  // what lies at the link path beforehand
    QTest::addColumn<bool>("known_desktop");
    QTest::addColumn<bool>("runs");

    QTest::newRow("nothing there") << "" << true << true;
    QTest::newRow("a file") << "file" << true << false;
    QTest::newRow("a folder") << "folder" << true << false;
    // A link whose target is missing needs its own row, because QFile::exists follows links and
    // reports false for it.
    QTest::newRow("a dangling link") << "dangling" << true << false;
    QTest::newRow("no desktop value") << "" << false << false;
}

void ShortcutTest::existing_link_is_left_alone()
{
    QFETCH(QString, occupant);
    QFETCH(bool, known_desktop);
    QFETCH(bool, runs);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString desktop = root.filePath(QStringLiteral("桌面 O'Neil"));
    QVERIFY(QDir().mkpath(desktop));
    // This must be the same path that create_shortcut_at works out from the desktop folder;
    // otherwise the occupant would lie somewhere else and not be met.
    const QString link = desktop + u'/' + config::APP_NAME + QStringLiteral(".lnk");
    if (occupant == QLatin1StringView("file"))
        QVERIFY(touch(link));
    else if (occupant == QLatin1StringView("folder"))
        QVERIFY(QDir().mkpath(link));
    else if (occupant == QLatin1StringView("dangling"))
        QVERIFY(QFile::link(root.filePath(QStringLiteral("gone.exe")), link));

    QList<ShortcutCommand> ran;
    // The program path is never created, so the "nothing there" row also shows that a command is
    // issued without the target existing. An empty desktop string stands for an unknown desktop.
    create_shortcut_at(known_desktop ? desktop : QString(), root.filePath(QStringLiteral("app/orvane.exe")),
                       base_environment(), [&](const ShortcutCommand& command) { ran.append(command); });

    // Checked straight after the call, so the callback has to run before create_shortcut_at
    // returns.
    QCOMPARE(ran.size(), runs ? 1 : 0);
    if (runs)
        QCOMPARE(ran.first().env.value(QStringLiteral("ORVANE_LNK")), QDir::toNativeSeparators(link));
    if (occupant == QLatin1StringView("file")) {
        QFile kept(link);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("x"));
    }
}

QTEST_GUILESS_MAIN(ShortcutTest)
#include "tst_shortcut.moc"
