/*
 * Gives screen readers an interface to RoundBtn, made by a factory that Qt calls with a class name
 * and an object. The interface keeps no state of its own: each query reads the button, and the
 * press action goes through the same click() as mouse and keyboard, so a disabled button ignores
 * it too.
 */
#include "ui_kit/round_btn_access.h"

#include "ui_kit/round_btn.h"

#include <QAccessibleWidget>

namespace {

class RoundBtnAccess : public QAccessibleWidget {
public:
    explicit RoundBtnAccess(RoundBtn* button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("pressed()"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // RoundBtn keeps its own disabled flag and leaves the widget enabled for Qt, so the base
        // state alone would miss it.
        state.disabled = button()->disabled();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description && !button()->toolTip().isEmpty())
            return button()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            button()->click();
    }

private:
    RoundBtn* button() const { return static_cast<RoundBtn*>(widget()); }
};

QAccessibleInterface* round_btn_access(const QString& class_name, QObject* object)
{
    // The name check is what makes the static cast below valid; null tells Qt that this factory
    // does not handle the object.
    if (class_name == QLatin1StringView("RoundBtn") && object && object->isWidgetType())
        return new RoundBtnAccess(static_cast<RoundBtn*>(object));
    return nullptr;
}

}  // namespace

void install_round_btn_access()
{
    // The static's initialiser runs once, so the factory is registered a single time however many
    // buttons are made.
    static const bool installed = [] {
        QAccessible::installFactory(round_btn_access);
        return true;
    }();
    (void)installed;
}
