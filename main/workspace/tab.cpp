/*
 * Keeps the fixed texts and colours of both tabs in one table and builds the notebook title from
 * it, with the batch's count while there is one.
 */
#include "workspace/tab.h"

#include "ui_kit/palette.h"

#include "video_processor/output/output_name.h"

#include <array>

const TabLook& tab_look(Tab which)
{
    // Rows stand in the order of the Tab enumerators, because the lookup below indexes by the
    // enum's value: proc is 0, rest is 1.
    static const std::array<TabLook, 2> LOOKS{{
        {QStringLiteral("proc"), QStringLiteral("  🎬  视频处理  "), C::BLUE, C::BLUE_H, C::TEXT0, false,
         QStringLiteral("▶ 开始处理"), QStringLiteral("处理中…"), QStringLiteral("处理 %1 个视频？"),
         QStringLiteral("选择处理输出目录"), output_name::PROCESSED_SUFFIX},
        {QStringLiteral("rest"), QStringLiteral("  ↩️  视频还原  "), C::GREEN, C::GREEN_H, C::WHITE, true,
         QStringLiteral("↩️ 开始还原"), QStringLiteral("还原中…"), QStringLiteral("还原 %1 个视频？"),
         QStringLiteral("选择还原输出目录"), output_name::RESTORED_SUFFIX},
    }};
    return LOOKS[static_cast<std::size_t>(which)];
}

QString tab_title(Tab which, int finished, int total)
{
    const QString& title = tab_look(which).title;
    if (total <= 0)
        return title;
    return QStringLiteral("  %1 %2/%3  ").arg(title.trimmed()).arg(finished).arg(total);
}
