#pragma once

#include <QString>
#include <QStringView>

// Text that came from outside (the service's replies, network error
// descriptions that quote addresses) made safe to lay out in a one-line label.

// Longest outside text shown, in characters (code points); longer text is cut
// and ends in "…". A few hundred is plenty for a status line or a nickname,
// and keeps text layout cheap whatever the service sends.
inline constexpr qsizetype OUTSIDE_TEXT_MAX = 200;

// `text` cut to `max_chars` characters (the cut marked with "…"), with line
// breaks and tabs turned into spaces, other control characters and unpaired
// surrogates into U+FFFD, and bidirectional embeddings, overrides, isolates
// and marks taken out, so that no outside text can break a line or turn the
// text around it. Only the first part of a long text is looked at.
QString clean_outside_text(QStringView text, qsizetype max_chars = OUTSIDE_TEXT_MAX);

// True when `text` holds a control character (C0, DEL or C1), which no
// header value or one-line text may carry.
bool has_control_characters(QStringView text);
