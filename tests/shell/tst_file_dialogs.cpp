#include "app/app.h"
#include "gui_events.h"
#include "signin/signin_session.h"
#include "ui_kit/dialogs.h"
#include "workspace/workspace_session.h"

#include "video_processor/video_processor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// The run's home and configuration folders, set before Qt starts.
QString home_dir;
QString config_dir;

// Answers the next file dialog once it shows: `act` looks at it, then accepts or rejects it.
void answer_next_dialog(std::function<void(QFileDialog&)> act)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
        // A dialog that did not take the answer would wait for a person forever;
        // closing it lets the test fail on what it checks instead of hanging.
        QTimer::singleShot(5000, dialog, [guard = QPointer<QFileDialog>(dialog)] {
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
    poll->start(20);
}

// Enters `path` in the name field, as a user typing it would. selectFile()
// leaves that field alone once it has the focus, which the dialog gives it at
// a moment that depends on timing.
void type_path(QFileDialog& dialog, const QString& path)
{
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
}

QStringList entries_below(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    return found;
}

// A text a user reads in the dialog, with its keyboard mnemonic "(&N)" / "&N" taken out.
QString shown(QString text)
{
    static const QRegularExpression mnemonic(QStringLiteral("\\(&[A-Za-z]\\)|&(?=[A-Za-z])"));
    return text.remove(mnemonic);
}

// An English word; upper-case names and units ("MPEG", "KB") are no words to translate.
bool has_latin_word(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[a-z]{2,}|[A-Z][a-z]"));
    return text.contains(word);
}

// The detail view's rows for the folder it shows, once they are all listed.
QTreeView* detail_view(QFileDialog& dialog, int rows)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return nullptr;
    // Types, sizes and dates arrive after the names: wait for every row's type and date.
    const auto described = [view, rows] {
        QAbstractItemModel* model = view->model();
        const int listed = model->rowCount(view->rootIndex());
        if (listed < rows)
            return false;
        for (int row = 0; row < listed; ++row)
            for (int column : {2, 3})
                if (model->index(row, column, view->rootIndex()).data().toString().isEmpty())
                    return false;
        return true;
    };
    if (!QTest::qWaitFor(described, 5000))
        return nullptr;
    return view;
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogs_leave_nothing_on_disk();
    void dialogs_read_chinese_and_show_their_columns_data();
    void dialogs_read_chinese_and_show_their_columns();

private:
    std::unique_ptr<QtDialogs> dialogs_;
    // Presses the workspace's button of `name` (the dialog it opens is answered by then).
    void press(const QString& name) const { QTest::mousePress(test_gui::named(app_->window(), name), Qt::LeftButton); }

    std::unique_ptr<App> app_;
    QTemporaryDir folder_;
};

void FileDialogsTest::init()
{
    dialogs_ = std::make_unique<QtDialogs>();
    AppOptions options;
    options.dialogs = dialogs_.get();
    options.show_first_screen = false;
    options.welcome_delay_ms = 0;
    options.processor = std::make_unique<VideoProcessor>();
    app_ = std::make_unique<App>(std::move(options));
    app_->signin().sign_in(QStringLiteral("token"), {});  // the workspace screen follows
    app_->window()->show();
    QTRY_VERIFY(test_gui::named(app_->window(), QStringLiteral("notebook")));

    // What the dialogs open on: a sub-folder and a video of a few kilobytes.
    QVERIFY(folder_.isValid());
    QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("素材")));
    QFile video(folder_.filePath(QStringLiteral("clip.mp4")));
    QVERIFY(video.open(QIODevice::WriteOnly));
    video.write(QByteArray(3000, 'x'));
    video.close();
    QVERIFY(QDir::setCurrent(folder_.path()));
}

void FileDialogsTest::cleanup()
{
    // Every dialog a test opened was answered and closed.
    QCOMPARE(test_gui::open_dialogs(), QStringList());
    app_.reset();
    dialogs_.reset();
}

void FileDialogsTest::dialogs_leave_nothing_on_disk()
{
    QVERIFY(entries_below(config_dir).isEmpty());
    const QString video = folder_.filePath(QStringLiteral("clip.mp4"));
    const QString sub = folder_.filePath(QStringLiteral("素材"));

    answer_next_dialog([&](QFileDialog& dialog) {
        type_path(dialog, video);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    press(QStringLiteral("proc_add_btn"));
    QCOMPARE(app_->workspace().tab(Tab::proc).files, QStringList{video});

    answer_next_dialog([&](QFileDialog& dialog) {
        dialog.setDirectory(sub);
        type_path(dialog, sub);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    press(QStringLiteral("rest_sel_btn"));
    QCOMPARE(app_->workspace().tab(Tab::rest).out.value_or(QString()), sub);

    // A dialog that is cancelled saves its history as well.
    answer_next_dialog([](QFileDialog& dialog) { dialog.reject(); });
    press(QStringLiteral("rest_add_btn"));
    QVERIFY(app_->workspace().tab(Tab::rest).files.isEmpty());

    app_.reset();
    dialogs_.reset();
    QCOMPARE(entries_below(config_dir), QStringList());
    QCOMPARE(entries_below(home_dir), QStringList());
}

void FileDialogsTest::dialogs_read_chinese_and_show_their_columns_data()
{
    QTest::addColumn<QString>("opener");  // the button that opens the dialog
    QTest::addColumn<bool>("folder_picker");
    QTest::newRow("add videos") << QStringLiteral("proc_add_btn") << false;
    QTest::newRow("output folder") << QStringLiteral("proc_sel_btn") << true;
}

void FileDialogsTest::dialogs_read_chinese_and_show_their_columns()
{
    QFETCH(QString, opener);
    QFETCH(bool, folder_picker);
    QStringList english;
    QStringList clipped;
    QString folder_type, video_size, video_type, video_date;

    answer_next_dialog([&](QFileDialog& dialog) {
        // Qt reopens where the last dialog of the run was accepted; look at the fixture.
        dialog.setDirectory(folder_.path());
        QTreeView* view = detail_view(dialog, folder_picker ? 1 : 2);
        if (!view) {
            english << QStringLiteral("(no detail view)");
            dialog.reject();
            return;
        }
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->isVisible())
                texts << button->text() << button->toolTip();
        QAbstractItemModel* model = view->model();
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->headerData(column, Qt::Horizontal).toString();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex name = model->index(row, 0, view->rootIndex());
            const QString file = name.data().toString();
            for (int column = 1; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column, view->rootIndex());
                texts << cell.data().toString();
                if (view->visualRect(cell).width() < view->sizeHintForIndex(cell).width())
                    clipped << QStringLiteral("%1 column %2").arg(file).arg(column);
            }
            if (file == QStringLiteral("素材"))
                folder_type = model->index(row, 2, view->rootIndex()).data().toString();
            if (file == QStringLiteral("clip.mp4")) {
                video_size = model->index(row, 1, view->rootIndex()).data().toString();
                video_type = model->index(row, 2, view->rootIndex()).data().toString();
                video_date = model->index(row, 3, view->rootIndex()).data().toString();
            }
        }
        if (view->header()->length() > view->viewport()->width())
            clipped << QStringLiteral("columns %1 px wide in %2 px")
                           .arg(view->header()->length())
                           .arg(view->viewport()->width());
        for (const QString& text : texts)
            if (has_latin_word(shown(text)))
                english << text;
        dialog.reject();
    });
    press(opener);

    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(" | "))));
    QCOMPARE(folder_type, QStringLiteral("文件夹"));
    if (!folder_picker) {
        QVERIFY2(video_type.contains(QStringLiteral("视频")), qPrintable(video_type));
        QVERIFY2(QRegularExpression(QStringLiteral("^2[.]93? [kK]B$")).match(video_size).hasMatch(),
                 qPrintable(video_size));
        QVERIFY2(video_date.startsWith(QString::number(QDate::currentDate().year()) + QLatin1Char('/')),
                 qPrintable(video_date));
    }
}

int main(int argc, char* argv[])
{
    // A fresh home and configuration folder for this run, before Qt looks them up.
    QTemporaryDir home;
    QTemporaryDir config;
    QTemporaryDir cache;
    if (!home.isValid() || !config.isValid() || !cache.isValid())
        return 1;
    home_dir = home.path();
    config_dir = config.path();
    qputenv("HOME", QFile::encodeName(home_dir));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_dir));
    // Font caches are not the app's state.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

    QApplication app(argc, argv);
    FileDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_dialogs.moc"
