/*
 * Flattens text to one line of bounded length in a single pass over its UTF-16 units, and
 * separately tests text for control characters.
 */
#include "runtime/outside_text.h"

namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

bool is_line_break(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Characters that change the direction of the text around them.
bool is_bidi_control(char32_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString clean_outside_text(QStringView text, qsizetype max_chars)
{
    QString clean;
    clean.reserve(qMin(text.size(), max_chars + 1));
    qsizetype kept = 0;
    bool after_break = false;  // a CR LF pair (or any run of breaks) becomes one space
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        // Skipped before the break logic, so CR, U+200E, LF still gives one space.
        if (is_bidi_control(c))
            continue;
        // Tested before is_control, which also matches CR, LF and tab and would give U+FFFD.
        const bool line_break = is_line_break(c);
        if (line_break && after_break)
            continue;
        after_break = line_break;
        // Reached only when a further character is due, so with max_chars 3 "abc" stays whole and
        // "abcd" becomes "abc…".
        if (kept == max_chars) {
            clean += QChar(0x2026);  // "…"
            break;
        }
        ++kept;
        if (line_break)
            clean += u' ';
        else if (is_control(c))
            clean += QChar(QChar::ReplacementCharacter);
        else
            clean += QStringView(QChar::fromUcs4(c));
    }
    return clean;
}

bool has_control_characters(QStringView text)
{
    // Single units are enough: the control characters lie below U+00A0, far from the surrogate
    // range.
    for (const QChar c : text)
        if (is_control(c.unicode()))
            return true;
    return false;
}
