// The guard a file dialog runs inside on Windows, where Qt saves the dialog's
// history in shared user settings: shown here on an INI file of its own.

#include "ui_kit/settings_restore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Reads through a new QSettings each time. Objects on the same file within one process share their
// data, so changes made by another one are seen here.
QVariantMap contents(const QString& file)
{
    QSettings settings(file, QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// Sets values first and removes keys afterwards, so a key in both lists ends up gone.
void write(const QString& file, const QVariantMap& values, const QStringList& removed = {})
{
    QSettings settings(file, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    for (const QString& key : removed)
        settings.remove(key);
}

}  // namespace

// Fills a store, creates the guard, changes the store behind its back, then ends the guard's scope
// and expects the first contents again.
class SettingsRestoreTest : public QObject {
    Q_OBJECT

private slots:
    void store_is_left_as_it_was_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("written");
        QTest::addColumn<QStringList>("removed");

        const QVariantMap dialog{{QStringLiteral("FileDialog/history"), QStringLiteral("file:///素材")},
                                 {QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///素材")}};
        QTest::newRow("nothing before") << QVariantMap() << dialog << QStringList();
        // Covers all three kinds of change at once: lastVisited is overwritten, history is added
        // and Other/size is removed. The values are strings because an INI file would give a
        // number back as text.
        QTest::newRow("another program's values")
            << QVariantMap{{QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///home")},
                           {QStringLiteral("Other/size"), QStringLiteral("3")}}
            << dialog << QStringList{QStringLiteral("Other/size")};
        // The length is passed explicitly because the data contains a zero byte, which would
        // otherwise end it.
        QTest::newRow("bytes") << QVariantMap{{QStringLiteral("FileDialog/treeViewHeader"),
                                               QByteArray("\x00\xff\x10", 3)}}
                               << QVariantMap{{QStringLiteral("FileDialog/treeViewHeader"), QByteArray("\x01\x02", 2)}}
                               << QStringList();
    }

    void store_is_left_as_it_was()
    {
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, written);
        QFETCH(QStringList, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("QtProject.ini"));
        write(file, before);
        QCOMPARE(contents(file), before);
        {
            // The guard needs a name: an unnamed temporary would be destroyed at once, before the
            // write below.
            const SettingsRestore untouched(std::make_unique<QSettings>(file, QSettings::IniFormat));
            // What the dialog does as it closes, through a store of its own.
            write(file, written, removed);
            // Proves the store really changed, since otherwise the final comparison would pass
            // with nothing to restore.
            QVERIFY(contents(file) != before);
        }
        QCOMPARE(contents(file), before);
    }
};

QTEST_GUILESS_MAIN(SettingsRestoreTest)
#include "tst_settings_restore.moc"
