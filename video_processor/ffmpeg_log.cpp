/*
 * Turns the bytes ffmpeg wrote to standard error into text for a person. summary() splits the log
 * into lines, drops the noise, cleans the rest, keeps the last few and puts the answer of reason()
 * on top. reason() goes through the uncleaned lines, because about_source() compares them with the
 * real input path, which a renaming could have replaced. received_signal() and details() work on
 * the log without splitting it.
 */
#include "ffmpeg_log.h"

#include "log_scan.h"

#include <QStringList>

#include <algorithm>

namespace ffmpeg_log {

namespace {

// Counts the ellipsis that marks a cut.
constexpr int MAX_LINE = 240;
constexpr int FFMPEG_SIGNAL_EXIT = 255;

const QString NO_SOUND = QStringLiteral("源视频没有音频流");
const QString NO_PICTURE = QStringLiteral("源文件没有视频画面");
const QString CODEC_NOT_IN_MP4 = QStringLiteral("视频编码格式无法放入 MP4 文件");
const QString DISK_FULL = QStringLiteral("磁盘空间不足");
const QString SOURCE_DAMAGED = QStringLiteral("无法读取源文件：文件已损坏或不是视频");
const QString SOURCE_DENIED = QStringLiteral("无法读取源文件：没有权限");
const QString SOURCE_MISSING = QStringLiteral("无法读取源文件：文件不存在");
const QString OUTPUT_DENIED = QStringLiteral("无法写入输出文件：没有权限");
const QString OUTPUT_FOLDER_MISSING = QStringLiteral("无法写入输出文件：文件夹不存在");

// Lines that describe streams, progress or the run's end, or give hints:
// never the cause.
bool is_noise(const QString& line)
{
    static const QStringList starts = {
        QStringLiteral("Input #"),          QStringLiteral("Output #"),
        QStringLiteral("Stream mapping:"),  QStringLiteral("Press [q]"),
        QStringLiteral("frame="),           QStringLiteral("size="),
        QStringLiteral("video:"),           QStringLiteral("Guessed Channel Layout"),
        QStringLiteral("To ignore this"),   QStringLiteral("Conversion failed!"),
        QStringLiteral("Exiting normally"),
    };
    // The blank test comes first because front() needs a non-empty string. Indented lines go too,
    // as ffmpeg indents the details of its stream listings.
    if (line.trimmed().isEmpty() || line.front().isSpace())
        return true;
    for (const QString& s : starts) {
        if (line.startsWith(s))
            return true;
    }
    // "Error initializing output stream 0:1 -- " names no cause of its own;
    // the encoder's quality average is a statistic.
    return line.trimmed().endsWith(QStringLiteral("--")) || line.contains(QStringLiteral("Qavg:"));
}

QStringList split_lines(const QByteArray& log)
{
    QString text = QString::fromUtf8(log);
    // Progress lines end in a bare carriage return, so it counts as a line break. The empty piece
    // this leaves inside each "\r\n" is dropped by SkipEmptyParts.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool is_hex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// "[aac @ 0x55d4c1a2b3c0]" -> "[aac]": the address differs on every run.
QString without_addresses(const QString& line)
{
    static const QString mark = QStringLiteral(" @ 0x");
    QString out;
    qsizetype from = 0;
    // `from` marks the start of the text not copied yet. In "[aac @ 0x55]" the mark is found at 4
    // and the digits end at 11, so "[aac" is copied and `from` becomes 11, which leaves "]" for
    // the last append.
    for (qsizetype at = line.indexOf(mark); at >= 0; at = line.indexOf(mark, at + 1)) {
        qsizetype end = at + mark.size();
        while (end < line.size() && is_hex(line[end]))
            ++end;
        // Without a hex digit and a closing bracket right behind the digits this is ordinary text.
        // `from` stays put, so it is copied with the next piece.
        if (end == at + mark.size() || end >= line.size() || line[end] != QLatin1Char(']'))
            continue;
        out += QStringView(line).sliced(from, at - from);
        from = end;
        at = end - 1;
    }
    out += QStringView(line).sliced(from);
    return out;
}

QString cleaned(QString line, const Context& context)
{
    // Renamings run before the cut to MAX_LINE, so a long path is still whole when it is searched
    // for. Each one sees the result of those before it.
    line = without_addresses(line);
    for (const Renaming& r : context.renamings) {
        // Replacing an empty text would insert `to` at every position.
        if (!r.from.isEmpty())
            line.replace(r.from, r.to);
    }
    QString shown;
    for (const QChar c : std::as_const(line)) {
        if (c.isPrint() || c == QLatin1Char(' '))
            shown += c;
    }
    shown = shown.trimmed();
    // A line of 241 characters becomes its first 239 and the ellipsis; one of exactly 240 stays
    // whole.
    if (shown.size() > MAX_LINE)
        shown = shown.left(MAX_LINE - 1) + QChar(0x2026);
    return shown;
}

// A "<path>: <system error>" line about the source rather than the output or
// the job's own files. ffmpeg shows most control characters of a name as '?'.
bool about_source(const QString& line, const Context& context)
{
    // With an empty path, the prefix compared below would be just ": ".
    if (context.input.isEmpty())
        return false;
    QString shown = context.input;
    for (QChar& c : shown) {
        // Codes 0x08 to 0x0d, backspace to carriage return, are left as they are.
        if (c.unicode() < 0x08 || (c.unicode() > 0x0d && c.unicode() < 0x20))
            c = QLatin1Char('?');
    }
    return line.startsWith(shown + QStringLiteral(": "));
}

}  // namespace

QString reason(const QByteArray& log, const Context& context)
{
    // The tests run in a fixed order and the first that holds decides, wherever its line stands in
    // the log. A log that shows both a missing sound stream and a full disk gives NO_SOUND.
    const QStringList lines = split_lines(log);
    const auto any = [&](auto test) { return std::any_of(lines.begin(), lines.end(), test); };
    const auto contains = [&](const QString& text) { return any([&](const QString& l) { return l.contains(text); }); };
    if (contains(QStringLiteral("does not contain any stream")))
        return NO_SOUND;
    // Both texts must stand in the same line, so that an unmatched map of another stream is not
    // taken for a missing picture.
    if (any([](const QString& l) {
            return l.contains(QStringLiteral("'0:v")) && l.contains(QStringLiteral("matches no streams"));
        }))
        return NO_PICTURE;
    if (contains(QStringLiteral("codec not currently supported in container")) ||
        contains(QStringLiteral("Could not find tag for codec")))
        return CODEC_NOT_IN_MP4;
    if (contains(QStringLiteral("No space left on device")))
        return DISK_FULL;
    // "<path>: <system error>": which reason depends on whose path it is.
    const auto system_error = [&](const QString& text, const QString& on_source, const QString& on_other) {
        // The first line with this ending decides and later ones are not looked at. With the input
        // "in.mp4", the line "out.mp4: Permission denied" gives OUTPUT_DENIED.
        for (const QString& l : lines) {
            if (l.endsWith(QStringLiteral(": ") + text))
                return about_source(l, context) ? on_source : on_other;
        }
        return QString();
    };
    // All three are worked out, then the first non-empty one in this order is returned. Invalid
    // data in a file other than the source has no text of its own, so the next error gets its
    // chance.
    for (const QString& r :
         {system_error(QStringLiteral("Invalid data found when processing input"), SOURCE_DAMAGED, {}),
          system_error(QStringLiteral("Permission denied"), SOURCE_DENIED, OUTPUT_DENIED),
          system_error(QStringLiteral("No such file or directory"), SOURCE_MISSING, OUTPUT_FOLDER_MISSING)}) {
        if (!r.isEmpty())
            return r;
    }
    return {};
}

QString summary(const QByteArray& log, const Context& context)
{
    QStringList cause;
    for (const QString& line : split_lines(log)) {
        if (is_noise(line))
            continue;
        const QString kept = cleaned(line, context);
        // Only neighbours are compared, and after cleaning, so repeats that differed just in an
        // address become one line while A, B, A stays three.
        if (!kept.isEmpty() && (cause.isEmpty() || cause.last() != kept))
            cause.append(kept);
    }
    // Five lines start at 2 and keep the last three; with two lines the start is 0 instead of -1.
    cause = cause.mid(std::max<qsizetype>(0, cause.size() - MAX_CAUSE_LINES));
    // The whole log is searched, so a cause whose line was cut above is still named. The reason is
    // added after the cut and can make a fourth line.
    const QString why = reason(log, context);
    if (!why.isEmpty())
        cause.prepend(why);
    return cause.join(QLatin1Char('\n'));
}

int received_signal(const QByteArray& log, int exit_code)
{
    if (exit_code != FFMPEG_SIGNAL_EXIT)
        return 0;
    // Only the last 4096 bytes are searched, since ffmpeg reports the signal as it ends.
    const QByteArray tail = log.right(4096);
    static constexpr QByteArrayView said("received signal ");
    // A match without a number and a full stop behind it is passed over and the search goes on;
    // "received signal 2." returns 2.
    for (qsizetype at = tail.indexOf(said); at >= 0; at = tail.indexOf(said, at + 1)) {
        qsizetype end = at + said.size();
        const auto number = log_scan::digits(tail, end, 1, 9);
        if (number && end < tail.size() && tail[end] == '.')
            return static_cast<int>(*number);
    }
    return 0;
}

QString details(const QByteArray& log)
{
    QString text = QString::fromUtf8(log);
    // The pairs must go first, or each would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // One character is given up for the ellipsis, so the result is exactly MAX_DETAILS long.
    if (text.size() > MAX_DETAILS)
        text = QChar(0x2026) + text.right(MAX_DETAILS - 1);
    return text;
}

}  // namespace ffmpeg_log
