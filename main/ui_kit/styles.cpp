/*
 * Sets the application-wide look and supplies style sheets for progress bars, tabs and scroll
 * bars. install_styles sets style, palette and font, which serve as defaults for the widgets; the
 * sheets add shapes and states a palette cannot express, with colours from C filled into numbered
 * places. The progress functions change the bar they are given, while the notebook and scroll bar
 * functions only return text for the caller to apply.
 */
#include "ui_kit/styles.h"

#include "ui_kit/fonts.h"
#include "ui_kit/palette.h"

#include <QApplication>
#include <QPalette>
#include <QProgressBar>
#include <QStyleFactory>

namespace {

QString progress_sheet(const char* bar)
{
    // The chunk is the filled part of the bar. The 4px limits agree with the fixed height set in
    // apply_progress_style, so change them together.
    return QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 0px;"
                          " min-height: 4px; max-height: 4px; }"
                          "QProgressBar::chunk { background: %2; }")
        .arg(QLatin1StringView(C::BG3), QLatin1StringView(bar));
}

void apply_progress_style(QProgressBar& bar, const char* colour)
{
    bar.setTextVisible(false);
    bar.setFixedHeight(4);
    bar.setStyleSheet(progress_sheet(colour));
    // Keeps the colour readable as a property of the bar; otherwise it would exist only inside the
    // style sheet's text.
    bar.setProperty("orvane_bar_colour", QString::fromLatin1(colour));
}

}  // namespace

void install_styles(QApplication& app)
{
    // A flat base theme in which the palette's colours take full effect.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    // setColor without a group writes the active, inactive and disabled colours alike, so disabled
    // widgets get these same shades from the palette.
    palette.setColor(QPalette::Window, qcolor(C::BG1));
    palette.setColor(QPalette::WindowText, qcolor(C::TEXT0));
    palette.setColor(QPalette::Base, qcolor(C::BG1));
    palette.setColor(QPalette::AlternateBase, qcolor(C::BG2));
    palette.setColor(QPalette::Text, qcolor(C::TEXT0));
    palette.setColor(QPalette::Button, qcolor(C::BG3));
    palette.setColor(QPalette::ButtonText, qcolor(C::TEXT1));
    palette.setColor(QPalette::Highlight, qcolor(C::BLUE));
    palette.setColor(QPalette::HighlightedText, qcolor(C::TEXT0));
    palette.setColor(QPalette::ToolTipBase, qcolor(C::BG2));
    palette.setColor(QPalette::ToolTipText, qcolor(C::TEXT0));
    app.setPalette(palette);
    app.setFont(ui_font(10));
}

void apply_blue_progress_style(QProgressBar& bar) { apply_progress_style(bar, C::BLUE); }

void apply_green_progress_style(QProgressBar& bar) { apply_progress_style(bar, C::GREEN); }

// The numbers follow the order of the arguments, not of appearance: %1 is BG1 for both the pane
// and the selected tab, so that tab runs into its page, and %7 is the family list. The single arg
// call fills all places in one pass, so inserted text is not searched for further markers. Family
// and size repeat ui_font(10) for the tabs.
QString notebook_style_sheet()
{
    // Hover applies to unselected tabs only, so the selected tab keeps its look under the pointer.
    return QStringLiteral("QTabWidget::pane { background: %1; border: none; padding: 0px; margin: 0px; }"
                          "QTabBar { background: %1; }"
                          "QTabBar::tab { background: %2; color: %3; padding: 9px 18px; border: none;"
                          " font-family: %7; font-size: 10pt; }"
                          "QTabBar::tab:hover:!selected { background: %4; color: %5; }"
                          "QTabBar::tab:selected { background: %1; color: %6; }")
        .arg(QLatin1StringView(C::BG1), QLatin1StringView(C::BG2), QLatin1StringView(C::TEXT1),
             QLatin1StringView(C::BG3), QLatin1StringView(C::TEXT0), QLatin1StringView(C::BLUE),
             ui_font_families_css());
}

// The bar is 12px thick and the handle has a 2px margin on each side, which leaves 8px, so a 4px
// radius rounds its ends fully. The 28px minimum keeps the handle large enough to grab when the
// content is very long. The add-line and sub-line parts are the arrow buttons, shrunk to nothing
// here.
QString scrollbar_style_sheet()
{
    // Fusion's own handle is barely darker than its groove; a flat bar without arrows.
    return QStringLiteral(
               "QScrollBar { background: %1; border: none; margin: 0px; }"
               "QScrollBar:vertical { width: 12px; }"
               "QScrollBar:horizontal { height: 12px; }"
               "QScrollBar::handle { background: %2; border-radius: 4px; margin: 2px; }"
               "QScrollBar::handle:vertical { min-height: 28px; }"
               "QScrollBar::handle:horizontal { min-width: 28px; }"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %3; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(QLatin1StringView(C::BG2), QLatin1StringView(C::LINE2), QLatin1StringView(C::TEXT2));
}
