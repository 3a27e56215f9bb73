/*
 * Checks how a desktop shortcut's PowerShell command is put together: the script text stays the
 * same and the paths travel beside it as environment variables. One test sends awkward folder
 * names through shortcut_paths and build_shortcut_command, another compares the variables set with
 * those the script reads, and the last calls create_shortcut_at with a runner that only records
 * the commands. Folders and files are created in a temporary directory first, because the icon and
 * the occupied link path depend on what is on disk.
 */
#include "signin/shortcut.h"

#include <config.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Creates or truncates the file and writes one byte, so that a test comparing contents later can
// tell it from an empty or missing file. The folder must exist already; callers check the result
// because a failed open or write only returns false.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// A fixed parent environment, so that results do not depend on the machine running the tests. It
// already holds an ORVANE_ICON, so a builder that merely skips setting the icon would pass this
// old value on.
QProcessEnvironment base_environment()
{
    QProcessEnvironment base;
    base.insert(QStringLiteral("PATH"), QStringLiteral("C:\\Windows\\System32"));
    base.insert(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
    base.insert(QStringLiteral("ORVANE_ICON"), QStringLiteral("C:\\stale\\evil.ico"));  // must not leak through
    return base;
}

// The one script for every shortcut: the values come as environment variables.
const QString SCRIPT = QStringLiteral("$ErrorActionPreference = 'Stop'; "
                                      "$link = (New-Object -ComObject WScript.Shell).CreateShortcut($env:ORVANE_LNK); "
                                      "$link.TargetPath = $env:ORVANE_TARGET; "
                                      "$link.WorkingDirectory = $env:ORVANE_WORKDIR; "
                                      "$link.Description = $env:ORVANE_DESCRIPTION; "
                                      "if ($env:ORVANE_ICON) { $link.IconLocation = $env:ORVANE_ICON }; "
                                      "$link.Save()");

// Puts something at the link's path before the shortcut step runs; false when it could not.
using Occupy = std::function<bool(const QString& link, const QString& root)>;

}  // namespace

// Lets the test table store a std::function in a QVariant. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Occupy)

class ShortcutTest : public QObject {
    Q_OBJECT

private slots:
    void values_reach_powershell_only_as_environment_data();
    void values_reach_powershell_only_as_environment();
    void script_reads_every_value_it_is_given();
    void existing_link_is_left_alone_data();
    void existing_link_is_left_alone();
};

void ShortcutTest::values_reach_powershell_only_as_environment_data()
{
    QTest::addColumn<QString>("desktop_name");
    QTest::addColumn<QString>("program_folder");
    QTest::addColumn<bool>("with_icon");

    QTest::newRow("plain") << "Desktop"
                           << "app" << true;
    QTest::newRow("spaces") << "My Desktop"
                            << "Program Files/Orvane Video" << true;
    // An apostrophe would end a single-quoted PowerShell string, and a dollar sign, as in the next
    // row, would be expanded in a double-quoted one. Both have to arrive unchanged.
    QTest::newRow("apostrophes") << "O'Brien's Desktop"
                                 << "it's here" << false;
    QTest::newRow("dollar signs") << "$env:TEMP $(calc)"
                                  << "${HOME};$x" << true;
    QTest::newRow("Chinese letters") << "桌面"
                                     << "程序/视频 处理" << true;
#ifndef Q_OS_WIN  // '"' cannot be in a Windows file name
    QTest::newRow("quotes, backticks, percent") << "a\"b`c"
                                                << "%PATH% & del" << false;
#endif
}

// Creates the row's folders for real, builds the command and compares every part of it. The icon
// file exists only in rows with with_icon, which is how the builder is led to either case.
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
    if (with_icon)
        QVERIFY(touch(folder + QStringLiteral("/logo.ico")));

    const ShortcutCommand command = build_shortcut_command(shortcut_paths(desktop, program), base_environment());

    QCOMPARE(command.program, QStringLiteral("powershell"));
    QCOMPARE(command.arguments, (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                             QStringLiteral("-Command"), SCRIPT}));
    // Searches each argument for the raw names, so a row's names must not be text that the fixed
    // script contains anyway: a folder called "Save" would fail here although nothing had leaked.
    for (const QString& argument : command.arguments)
        for (const QString& value : {desktop_name, program_folder, root.path()})
            QVERIFY2(!argument.contains(value), qPrintable(argument));

    const QProcessEnvironment& env = command.env;
    // toNativeSeparators turns slashes into backslashes on Windows and changes nothing elsewhere,
    // so the same expectation holds on both.
    QCOMPARE(env.value(QStringLiteral("ORVANE_LNK")),
             QDir::toNativeSeparators(desktop + u'/' + config::APP_NAME + QStringLiteral(".lnk")));
    QCOMPARE(env.value(QStringLiteral("ORVANE_TARGET")), QDir::toNativeSeparators(program));
    QCOMPARE(env.value(QStringLiteral("ORVANE_WORKDIR")), QDir::toNativeSeparators(folder));
    QCOMPARE(env.value(QStringLiteral("ORVANE_DESCRIPTION")), QStringLiteral("Orvane电商视频处理系统"));
    // Without an icon the variable has to be absent, which means the value inherited from
    // base_environment was removed.
    QCOMPARE(env.contains(QStringLiteral("ORVANE_ICON")), with_icon);
    if (with_icon)
        QCOMPARE(env.value(QStringLiteral("ORVANE_ICON")),
                 QDir::toNativeSeparators(folder + QStringLiteral("/logo.ico")));
    // The rest of the environment is the parent's, so PowerShell starts normally.
    QCOMPARE(env.value(QStringLiteral("PATH")), QStringLiteral("C:\\Windows\\System32"));
    QCOMPARE(env.value(QStringLiteral("SystemRoot")), QStringLiteral("C:\\Windows"));
}

// Fills all five fields, the optional icon included, and starts from an empty environment, so that
// the two lists compared below can be complete.
void ShortcutTest::script_reads_every_value_it_is_given()
{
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
    for (const QString& key : command.env.keys())
        if (key.startsWith(QLatin1StringView("ORVANE_")))
            given.append(key);
    // ORVANE_ICON occurs twice in the script, in the condition and in the assignment, so repeated
    // names are kept once. The pattern takes any variable name, not just those with the prefix:
    // reading PATH would show up as a difference.
    QStringList read;
    const QRegularExpression env_read(QStringLiteral("\\$env:(\\w+)"));
    for (auto it = env_read.globalMatch(script); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!read.contains(name))
            read.append(name);
    }
    // The keys and the script's reads come in different orders; sorting leaves only a real
    // difference to fail the comparison.
    given.sort();
    read.sort();
    QCOMPARE(read, given);
    QCOMPARE(given.size(), 5);
    // The icon is set only when its variable holds something.
    QVERIFY(script.contains(QStringLiteral("if ($env:ORVANE_ICON) { $link.IconLocation = $env:ORVANE_ICON }")));
}

void ShortcutTest::existing_link_is_left_alone_data()
{
    QTest::addColumn<Occupy>("occupy");  // what lies at the link path beforehand
    QTest::addColumn<bool>("known_desktop");
    QTest::addColumn<bool>("runs");

    // Each lambda is turned into an Occupy before it goes into the row, because the value's type
    // has to match the column's.
    const Occupy nothing = [](const QString&, const QString&) { return true; };
    QTest::newRow("nothing there") << nothing << true << true;
    QTest::newRow("a file") << Occupy([](const QString& link, const QString&) { return touch(link); }) << true << false;
    QTest::newRow("a folder") << Occupy([](const QString& link, const QString&) { return QDir().mkpath(link); }) << true
                              << false;
    // The target is not created, so QFileInfo::exists() is false for this link although the link
    // itself is there. A check by exists() alone would take the path for free.
    QTest::newRow("a dangling link") << Occupy([](const QString& link, const QString& root) {
        return QFile::link(QDir(root).filePath(QStringLiteral("gone.exe")), link);
    }) << true << false;
    QTest::newRow("no desktop value") << nothing << false << false;
}

void ShortcutTest::existing_link_is_left_alone()
{
    QFETCH(Occupy, occupy);
    QFETCH(bool, known_desktop);
    QFETCH(bool, runs);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString desktop = root.filePath(QStringLiteral("桌面 O'Neil"));
    QVERIFY(QDir().mkpath(desktop));
    const QString link = desktop + u'/' + config::APP_NAME + QStringLiteral(".lnk");
    QVERIFY(occupy(link, root.path()));
    // Describes the link path by link target, folder flag and content. Nothing there gives "",
    // "0", ""; a touched file gives "", "0", "x"; a folder has "1" in the middle. A new QFileInfo
    // is made on each call because the class caches what it read.
    const auto occupant = [&link] {
        const QFileInfo info(link);
        QFile file(link);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return QStringList{info.symLinkTarget(), QString::number(info.isDir()), QString::fromUtf8(content)};
    };
    const QStringList before = occupant();

    QList<ShortcutCommand> ran;
    // The runner stores the command instead of starting it, so even the row that runs leaves the
    // path empty. It has to be called before create_shortcut_at returns, since the count is
    // checked straight away.
    create_shortcut_at(known_desktop ? desktop : QString(), root.filePath(QStringLiteral("app/orvane.exe")),
                       base_environment(), [&](const ShortcutCommand& command) { ran.append(command); });

    QCOMPARE(ran.size(), runs ? 1 : 0);
    for (const ShortcutCommand& command : ran)
        QCOMPARE(command.env.value(QStringLiteral("ORVANE_LNK")), QDir::toNativeSeparators(link));
    // Whatever was there is there as it was.
    QCOMPARE(occupant(), before);
}

QTEST_GUILESS_MAIN(ShortcutTest)
#include "tst_shortcut.moc"
