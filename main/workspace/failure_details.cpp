/*
 * Formats the failed files of a batch as text blocks, each with the name, the reason and the end
 * of the log as picked by last_lines(). Names, reasons and log lines are cleaned and cut to a
 * length before they are joined.
 */
#include "workspace/failure_details.h"

#include "runtime/outside_text.h"

namespace {

constexpr qsizetype DETAIL_NAME_CHARS = 260;
constexpr qsizetype DETAIL_LINE_CHARS = 300;

}  // namespace

QStringList last_lines(const QString& output, int count)
{
    QStringList lines;
    // Walk back from the end: only the tail of a long output is ever read.
    qsizetype end = output.size();
    while (end > 0 && lines.size() < count) {
        // For "a\nb", end is 3 and start stops at 1, so mid(2, 1) gives "b"; the next round has
        // end 1, start runs to -1 and mid(0, 1) gives "a".
        qsizetype start = end - 1;
        while (start >= 0 && output.at(start) != u'\n' && output.at(start) != u'\r')
            --start;
        const QString line =
            clean_outside_text(QStringView(output).mid(start + 1, end - start - 1), DETAIL_LINE_CHARS).trimmed();
        // The empty piece inside a "\r\n" pair is dropped here and does not use up the count.
        if (!line.isEmpty())
            lines.prepend(line);
        end = start;
    }
    return lines;
}

QString failure_details(const QList<FailedFile>& fails)
{
    QStringList blocks;
    for (const FailedFile& fail : fails) {
        QStringList block{clean_outside_text(fail.name, DETAIL_NAME_CHARS)};
        const QString reason = clean_outside_text(fail.reason, DETAIL_LINE_CHARS).trimmed();
        block.append(QStringLiteral("原因：") + (reason.isEmpty() ? QStringLiteral("未知") : reason));
        const QStringList tail = last_lines(fail.output, DETAIL_LINES);
        if (!tail.isEmpty()) {
            block.append(QStringLiteral("处理日志："));
            for (const QString& line : tail)
                block.append(QStringLiteral("  ") + line);
        }
        blocks.append(block.join(u'\n'));
    }
    return blocks.join(QStringLiteral("\n\n"));
}
