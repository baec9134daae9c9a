// The Qt view builds the layout table: every control a widget of its kind, named, placed,
// captioned and in its first state; the captions fit in the window's font.
#include "app/qt/form_widgets.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>

namespace {
// Whether the widget is of the class the kind asks for.
bool OfItsKind(const TControlPlace &place, QWidget *w) {
    // There is no default label, so a kind without a case drops out of the switch to the return
    // false below and fails the test for its entry.
    switch (place.Kind) {
    case TControlKind::Image: return qobject_cast<QLabel *>(w) != nullptr;
    case TControlKind::GroupBox: return qobject_cast<QGroupBox *>(w) != nullptr;
    case TControlKind::Edit: return qobject_cast<QLineEdit *>(w) != nullptr;
    // A speed button also has to refuse the focus, so that a click on it leaves the focus in the
    // edit the user was in.
    case TControlKind::SpeedButton:
        return qobject_cast<QToolButton *>(w) != nullptr && w->focusPolicy() == Qt::NoFocus;
    case TControlKind::Button: return qobject_cast<QPushButton *>(w) != nullptr;
    case TControlKind::DropDownList: return dynamic_cast<TDropDownComboBox *>(w) != nullptr;
    // style() returns the widget's own style if it has one, else the application's, so the cast
    // fails for a box that was left with the default style.
    case TControlKind::CheckBox:
        return qobject_cast<QCheckBox *>(w) != nullptr &&
               dynamic_cast<TCompactCheckStyle *>(w->style()) != nullptr;
    case TControlKind::Label:
        // A label placed straight on the window has to be the clickable class; one inside a group
        // box may be a plain QLabel.
        return OnWindow(place) ? dynamic_cast<TClickLabel *>(w) != nullptr
                               : qobject_cast<QLabel *>(w) != nullptr;
    case TControlKind::ProgressBar: return qobject_cast<QProgressBar *>(w) != nullptr;
    case TControlKind::Memo: {
        auto *memo = qobject_cast<QPlainTextEdit *>(w);
        return memo && memo->isReadOnly() && memo->lineWrapMode() == QPlainTextEdit::NoWrap;
    }
    }
    return false;
}

// QAbstractButton covers push buttons, tool buttons and check boxes alike. A widget of none of the
// four classes gives an empty text, so its table entry passes only with an empty caption.
QString CaptionOf(QWidget *w) {
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return box->title();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return {};
}

TEST_F(WindowTest, EveryLayoutEntryIsAWidgetOfItsKindAtItsPlace) {
    Open();
    EXPECT_EQ(Window->objectName(), "ImageForm");
    EXPECT_EQ(Window->size(), QSize(ClientWidth, ClientHeight));
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize()) << "the window has a fixed size";
    EXPECT_EQ(Window->font().family(), "Liberation Sans");
    // pixelSize() is -1 for a font whose size was set in points, so this also requires the size to
    // be given in pixels.
    EXPECT_EQ(Window->font().pixelSize(), 10);
    for (const TControlPlace &place : FormLayout) {
        SCOPED_TRACE(place.Name);
        QWidget *w = Window->Control(place.Id);
        // The lines below dereference the widget, so a missing one ends the test here.
        ASSERT_NE(w, nullptr);
        // The search by name goes through all descendants. If two controls shared a name, it would
        // find the same one for both and fail for the other.
        EXPECT_EQ(Window->findChild<QWidget *>(place.Name), w);
        EXPECT_TRUE(OfItsKind(place, w));
        EXPECT_EQ(w->parentWidget(), OnWindow(place) ? Window.get() : W(place.Parent));
        // geometry() is relative to the parent, so the numbers mean something only together with
        // the parent check above.
        EXPECT_EQ(w->geometry(), QRect(place.Left, place.Top, place.Width, place.Height));
        // The form sets the texts of three edits from the component.
        if (place.Kind != TControlKind::Image && place.Id != C::CacheSizeEdit &&
            place.Id != C::VolumeIDEdit && place.Id != C::BootImageEdit) {
            EXPECT_EQ(CaptionOf(w).toStdString(), place.Caption);
        }
        // isEnabled() is also false when only an ancestor is disabled. This attribute tells
        // whether the widget itself was disabled, which is what the table states.
        EXPECT_EQ(!w->testAttribute(Qt::WA_ForceDisabled), place.Enabled);
        // The form sets the first five boxes from the component.
        if (auto *box = qobject_cast<QCheckBox *>(w); box && place.Id >= C::ImportSessionCheckBox) {
            // The comparison of ids relies on their order: boxes declared before
            // ImportSessionCheckBox are passed over.
            EXPECT_EQ(box->isChecked(), place.Checked);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            EXPECT_EQ(edit->isReadOnly(), place.ReadOnly);
            EXPECT_EQ(edit->alignment() == Qt::AlignCenter, place.Centred);
            // 32767 is QLineEdit's own default, so a table value of 0 means that no limit was set,
            // while 4 has to come back as 4.
            EXPECT_EQ(edit->maxLength(), place.MaxLength > 0 ? place.MaxLength : 32767);
            // A grey edit takes the window's button colour as its background, the others the
            // normal input colour.
            const QPalette::ColorRole shown = place.Grey ? QPalette::Button : QPalette::Base;
            EXPECT_EQ(edit->palette().color(QPalette::Base), Window->palette().color(shown));
        }
    }
    // The text area of a memo is painted by its viewport, so the grey has to be in the viewport's
    // palette.
    EXPECT_EQ(W<QPlainTextEdit>(C::MessageMemo)->viewport()->palette().color(QPalette::Base),
              Window->palette().color(QPalette::Button));
    EXPECT_FALSE(W<QLabel>(C::LogoImage)->pixmap().isNull()) << "the logo resource is linked in";
}

// The focus chain, from the image field on, meets the controls of the tab order in its order.
TEST_F(WindowTest, TheFocusChainFollowsTheTabOrder) {
    Open();
    const auto order = TabOrder();
    QList<QWidget *> expected, met;
    for (TControl control : order)
        expected << W(control);
    QWidget *w = W(order.front());
    // The chain is a ring that also holds widgets outside the tab order, such as group boxes;
    // these are stepped over. The limit of 500 steps ends the walk when an expected control is not
    // in the ring.
    for (int step = 0; step < 500 && met.size() < expected.size();
         ++step, w = w->nextInFocusChain())
        if (expected.contains(w) && !met.contains(w))
            met << w;
    // Comparing the lists checks order and completeness at once: a control never met leaves the
    // list short.
    EXPECT_EQ(met, expected);
}

TEST_F(WindowTest, TimersAndFileDialogsFollowTheTable) {
    Open();
    EXPECT_EQ(Window->Timer(TFormTimer::WriteTimer)->interval(), 50);
    EXPECT_EQ(Window->Timer(TFormTimer::EraseTimer)->interval(), 200);
    EXPECT_EQ(Window->Timer(TFormTimer::EraseTimer)->objectName(), "EraseTimer");
    // The order counts as well, since a file dialog starts with its first filter selected.
    EXPECT_EQ(Window->Dialog(TFileDialog::OpenDialog)->nameFilters(),
              QStringList({"ISO Image Files (*.iso *.ISO)", "All Files (*)"}));
    EXPECT_EQ(Window->Dialog(TFileDialog::OpenDialog1)->nameFilters(),
              QStringList({"All Files (*)"}));
    EXPECT_EQ(Window->Dialog(TFileDialog::OpenDialog1)->objectName(), "OpenDialog1");
}

// Each caption fits the size its control is given, in the window's own font, at 96 dpi.
TEST_F(WindowTest, EveryCaptionFitsItsControl) {
    Open();
    for (QWidget *w : Window->findChildren<QWidget *>()) {
        SCOPED_TRACE(w->objectName().toStdString());
        QFontMetrics metrics(w->font());
        if (auto *box = qobject_cast<QCheckBox *>(w)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            // The style works out the room left beside the check mark, so the text is measured
            // against that and not against the whole box.
            QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_LE(metrics.horizontalAdvance(box->text()), text.width());
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            // Eight pixels are kept for the frame: a button 60 wide may hold a text of at most 52.
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, button->width());
        } else if (auto *label = qobject_cast<QLabel *>(w); label && label->pixmap().isNull()) {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
            EXPECT_LE(metrics.height(), label->height() + 1);
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            EXPECT_LE(metrics.horizontalAdvance(group->title()) + 16, group->width());
        }
    }
}
} // namespace
