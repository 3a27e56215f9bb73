// orvane-cli: the media engine without the window, for scripts and checks.

#include "interrupt.h"
#include "terminal_text.h"
#include "video_processor/job_error.h"
#include "video_processor/jobs/job_queue.h"
#include "video_processor/output/output_name.h"
#include "video_processor/video_processor.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <mutex>

namespace {

// EXIT_FAILED means that a job or file failed, EXIT_USAGE that the command line was refused before
// any work began.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int MAX_JOBS = 64;

// The text repeats by hand what the code decides elsewhere, such as the option names and the exit
// statuses 130 (128 + 2) and 143 (128 + 15), so a change there has to be made here too.
const char USAGE[] = "Usage:\n"
                     "  orvane-cli process [-o DIR] [-j N] FILE...  write the mirror-track version of each video\n"
                     "  orvane-cli restore [-o DIR] [-j N] FILE...  restore each processed video\n"
                     "  orvane-cli mirror-wav IN.wav OUT.wav  mirror transform of a WAV file\n"
                     "  orvane-cli restore-wav IN.wav OUT.wav inverse transform of a WAV file\n"
                     "  orvane-cli --help                     show this text\n"
                     "\n"
                     "Options may stand anywhere among the files; '--' ends them, so a file\n"
                     "named '-o' can be given after it.\n"
                     "  -o, --output DIR   write the videos into DIR\n"
                     "  -v, --verbose      print the media libraries' log when a job fails\n"
                     "  -j, --jobs N       work on up to N videos at once (default: the number of\n"
                     "                     cores, at most 4)\n"
                     "\n"
                     "Videos are written as {name}_已处理.mp4 / {name}_已还原.mp4 (then _1, _2, ...)\n"
                     "in DIR, or beside each source. Progress goes to standard error, and each\n"
                     "finished output path to standard output. The exit status is 0 only when\n"
                     "every file succeeded. Output paths come in the order of the files given.\n"
                     "Ctrl+C cancels the running files and ends with status 130 (SIGTERM: 143);\n"
                     "a second Ctrl+C ends at once.\n";

// The parsed command line. A null out_dir means that -o was not given; main refuses an empty
// value, so the two cases stay apart.
struct Options {
    QString out_dir;
    bool verbose = false;
    int jobs = 0;  // 0: not given
};

// The text and its newline go out in a single fwrite, so that lines printed by different threads
// do not mix. The flush lets a script that reads a pipe see each line at once.
void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Escapes the message, since it can quote arguments as the user typed them, and returns the status
// so that callers can write "return usage_error(...)".
int usage_error(const QString& message)
{
    print(stderr, QStringLiteral("orvane-cli: ") + terminal_text::message(message));
    print(stderr, QStringLiteral("Try 'orvane-cli --help'."));
    return EXIT_USAGE;
}

QString shown(const QString& path) { return terminal_text::path(QDir::toNativeSeparators(path)); }

// A failed or cancelled job's message, and with --verbose the libraries' log behind it.
void print_failure(const QString& name, const JobError& e, const Options& options)
{
    // Further lines of the message are indented under the name they belong to.
    QString text = terminal_text::message(e.text(), true);
    // For example "a\nb" under the name "x" prints as "x: a" and then "  b".
    text.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
    // The name is printed as it comes, so callers pass it through shown() first when it is a path.
    print(stderr, name + QStringLiteral(": ") + text);
    if (options.verbose && !e.details().isEmpty())
        print(stderr, terminal_text::message(e.details(), true));
}

// Converts one WAV file on the calling thread, without the job queue. The options that make sense
// only for videos are refused rather than ignored.
int run_wav(bool forward, const QStringList& args, const Options& options)
{
    const QLatin1StringView command = forward ? QLatin1StringView("mirror-wav") : QLatin1StringView("restore-wav");
    if (args.size() != 2)
        return usage_error(QStringLiteral("%1 takes IN.wav OUT.wav").arg(command));
    if (!options.out_dir.isNull())
        return usage_error(QStringLiteral("%1 takes no -o: OUT.wav names the output").arg(command));
    if (options.jobs > 0)
        return usage_error(QStringLiteral("%1 takes no -j: it is one file").arg(command));
    try {
        if (forward)
            VideoProcessor::process_audio(args[0], args[1], interrupt::token());
        else
            VideoProcessor::restore_audio(args[0], args[1], interrupt::token());
    } catch (const JobError& e) {
        print_failure(QStringLiteral("orvane-cli"), e, options);
        // A cancelled conversion takes its status from the signal, any other failure is
        // EXIT_FAILED.
        return e.cancelled() ? interrupt::exit_status() : EXIT_FAILED;
    }
    print(stdout, shown(args[1]));
    return 0;
}

// Prints each finished output on standard output in the order of the files,
// as soon as every file before it has ended; jobs end in any order.
class OutputsInOrder {
public:
    // Makes one empty line per file, so ended() may store at any index from 0 to count - 1.
    explicit OutputsInOrder(qsizetype count) : lines_(count) {}

    void ended(int index, const QString& line)
    {
        // Held while printing as well, so that two jobs ending together cannot swap their lines.
        const std::lock_guard lock(mutex_);
        lines_[index] = line;
        ended_.insert(index);
        // Stops at the first file that has not ended. After the last file next_ equals the count,
        // which is never in the set, so lines_ is not read past its end.
        for (; ended_.contains(next_); ++next_) {
            if (!lines_[next_].isEmpty())
                print(stdout, lines_[next_]);
        }
    }

private:
    std::mutex mutex_;
    QStringList lines_;
    QSet<int> ended_;
    // The first file whose turn has not come yet; the files before it have been printed or
    // skipped.
    int next_ = 0;
};

// Runs the files through a JobQueue and reports through its events. Returns the signal's status if
// one came, otherwise 0 or EXIT_FAILED.
int run_videos(bool process, const QStringList& files, const Options& options)
{
    if (files.isEmpty())
        return usage_error(QStringLiteral("no video files given"));

    const VideoProcessor processor;

    int failed = 0;
    QStringList present;
    for (const QString& file : files) {
        // A missing file or a folder counts as a failure but does not stop the others. From here
        // on, indexes refer to the files present, not to the arguments.
        if (QFileInfo(file).isFile()) {
            present.append(file);
        } else {
            print(stderr, QStringLiteral("%1: no such file").arg(shown(file)));
            ++failed;
        }
    }
    JobQueue::Plan plan;
    plan.kind = process ? JobQueue::Kind::Process : JobQueue::Kind::Restore;
    plan.files = present;
    plan.out_dir = options.out_dir;
    plan.suffix = process ? output_name::PROCESSED_SUFFIX : output_name::RESTORED_SUFFIX;
    // Without -j the plan keeps its own default.
    if (options.jobs > 0)
        plan.jobs = options.jobs;

    OutputsInOrder outputs(present.size());
    JobQueue::Events events;
    events.progress = [&](int index, int percent, const QString& text) {
        print(stderr, QStringLiteral("%1: %2% %3").arg(shown(present[index])).arg(percent).arg(text));
    };
    // A job that failed or was cancelled still reports to outputs, with an empty line, so that the
    // files after it can be printed.
    events.finished = [&](int index, const JobResult& result) {
        if (result.state != JobResult::State::Done)
            print_failure(shown(present[index]),
                          JobError(result.error, result.state == JobResult::State::Cancelled, result.details), options);
        outputs.ended(index, result.state == JobResult::State::Done ? shown(result.output) : QString());
    };
    // Adds 1 for each failed job. Cancelled ones are not counted here; the signal check below
    // deals with them.
    for (const JobResult& result : JobQueue(processor, plan).run(events, interrupt::token()))
        failed += result.state == JobResult::State::Failed;
    // Checked before the failure count, so a run that was interrupted returns 130 or 143 even if
    // some file also failed.
    if (interrupt::received() != 0)
        return interrupt::exit_status();
    return failed == 0 ? 0 : EXIT_FAILED;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Comes before QCoreApplication, because threads started earlier would not inherit the blocked
    // signals.
    interrupt::install();
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption help_option(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption out_option(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                        QStringLiteral("DIR"));
    const QCommandLineOption verbose_option(QStringList{QStringLiteral("v"), QStringLiteral("verbose")});
    const QCommandLineOption jobs_option(QStringList{QStringLiteral("j"), QStringLiteral("jobs")}, QString(),
                                         QStringLiteral("N"));
    parser.addOptions({help_option, out_option, verbose_option, jobs_option});
    // parse() leaves errors to the caller, whereas process() would print its own message and exit.
    // This way each mistake gets the same wording and EXIT_USAGE.
    if (!parser.parse(QCoreApplication::arguments()))
        return usage_error(parser.errorText());
    // Looked at before the command, so --help works without one.
    if (parser.isSet(help_option)) {
        std::fputs(USAGE, stdout);
        return 0;
    }

    Options options;
    options.verbose = parser.isSet(verbose_option);
    if (parser.isSet(out_option)) {
        options.out_dir = parser.value(out_option);
        if (options.out_dir.isEmpty())
            return usage_error(QStringLiteral("-o needs a folder"));
    }
    if (parser.isSet(jobs_option)) {
        bool number = false;
        options.jobs = parser.value(jobs_option).toInt(&number);
        // Refuses "3x" (not a number), "0" (below 1) and "65" (above MAX_JOBS). The 0 in Options
        // can therefore only mean that -j was not given.
        if (!number || options.jobs < 1 || options.jobs > MAX_JOBS)
            return usage_error(QStringLiteral("-j takes a number of videos from 1 to %1").arg(MAX_JOBS));
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usage_error(QStringLiteral("no command given"));
    // Takes the command off the list; what remains are its files.
    const QString command = args.takeFirst();
    if (command == QStringLiteral("process") || command == QStringLiteral("restore"))
        return run_videos(command == QStringLiteral("process"), args, options);
    if (command == QStringLiteral("mirror-wav") || command == QStringLiteral("restore-wav"))
        return run_wav(command == QStringLiteral("mirror-wav"), args, options);
    return usage_error(QStringLiteral("unknown command '%1'").arg(command));
}
