// Main window unit: the drop-down list and the clickable label.
#include "form_widgets.h"

#include <QMouseEvent>

void TDropDownComboBox::showPopup() {
    // The callback runs while the popup is still closed, so the base class lays it out with the
    // refilled items.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event) {
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick();
    QLabel::mouseReleaseEvent(event);
}

int TCompactCheckStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                    const QWidget *widget) const {
    // These sizes are fixed pixels; every other metric comes from the proxied style.
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight: return 13;
    case PM_CheckBoxLabelSpacing: return 4;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
