/*
 * Rewrites text so that each character a terminal would act on or hide shows as an escape. Both
 * public functions walk the text by code point and share the printable test and the escape table;
 * they differ in quoting and in how they treat backslashes and line breaks.
 */
#include "terminal_text.h"

#include <QList>

namespace terminal_text {

namespace {

// Control, format (direction overrides, zero-width), private-use, unassigned
// and lone surrogate characters: all that QChar does not call printable.
bool printable(char32_t c) { return QChar::isPrint(c); }

QString escape(char32_t c)
{
    switch (c) {
    case U'\n': return QStringLiteral("\\n");
    case U'\r': return QStringLiteral("\\r");
    case U'\t': return QStringLiteral("\\t");
    default: break;
    }
    if (c < 0x80)
        return QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
    if (c <= 0xffff)
        return QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(static_cast<uint>(c), 8, 16, QLatin1Char('0'));
}

template <typename Visit>
void for_each_code_point(const QString& text, Visit visit)
{
    for (const char32_t c : text.toUcs4())
        visit(c);
}

}  // namespace

QString path(const QString& path)
{
    bool clean = true;
    for_each_code_point(path, [&](char32_t c) { clean = clean && printable(c); });
    if (clean)
        return path;
    QString quoted = QStringLiteral("$'");
    for_each_code_point(path, [&](char32_t c) {
        // Inside $'...' these two would start an escape or end the quote.
        if (c == U'\\' || c == U'\'')
            quoted += QLatin1Char('\\') + QString::fromUcs4(&c, 1);
        else if (printable(c))
            quoted += QString::fromUcs4(&c, 1);
        else
            quoted += escape(c);
    });
    return quoted + QLatin1Char('\'');
}

// Backslashes stay as they are, so the result is for reading, not for pasting back.
QString message(const QString& text, bool keep_lines)
{
    QString shown;
    shown.reserve(text.size());
    for_each_code_point(text, [&](char32_t c) {
        if (printable(c) || (keep_lines && c == U'\n'))
            shown += QString::fromUcs4(&c, 1);
        else
            shown += escape(c);
    });
    return shown;
}

}  // namespace terminal_text
