// Controls of the main window that Qt has no exact match for: a drop-down list that announces
// its opening, a label that reacts to a click, and check boxes with a compact indicator.
#pragma once
#include <QComboBox>
#include <QLabel>
#include <QProxyStyle>

#include <functional>

class TDropDownComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    // Runs before the list opens, so the list may be refilled first.
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TClickLabel : public QLabel {
  public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

  protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TCompactCheckStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
