#include "ui_kit/glyph_check.h"

#include <QRawFont>
#include <QStringList>

namespace {

// Whether one of the font's own families has a glyph for `code`. The system's
// further fallback is left out on purpose: asked through a text layout, Windows'
// font engine reports a glyph even for a character no font has.
bool family_has(const QFont& font, char32_t code)
{
    const QStringList families = font.families().isEmpty() ? QStringList{font.family()} : font.families();
    for (const QString& family : families) {
        QFont one(font);
        one.setFamilies({family});
        const QRawFont raw = QRawFont::fromFont(one);
        if (raw.isValid() && raw.familyName().compare(family, Qt::CaseInsensitive) == 0 && raw.supportsCharacter(code))
            return true;
    }
    return false;
}

}  // namespace

bool has_glyphs(const QFont& font, const QString& text)
{
    for (const char32_t code : text.toUcs4()) {
        if (!family_has(font, code))
            return false;
    }
    return true;
}
