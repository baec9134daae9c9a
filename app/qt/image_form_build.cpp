// The main window on Qt: each control of the layout table as a widget of its kind.
#include "form_widgets.h"
#include "image_form_view.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {
QWidget *NewWidget(const TControlPlace &place, QWidget *parent) {
    switch (place.Kind) {
    case TControlKind::Image: {
        auto *logo = new QLabel(parent);
        logo->setPixmap(QPixmap(QStringLiteral(":/plivanto/logo.png")));
        return logo;
    }
    case TControlKind::GroupBox: return new QGroupBox(QString::fromUtf8(place.Caption), parent);
    case TControlKind::Edit: return new QLineEdit(QString::fromUtf8(place.Caption), parent);
    case TControlKind::SpeedButton: {
        auto *button = new QToolButton(parent);
        button->setText(QString::fromUtf8(place.Caption));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    }
    case TControlKind::Button: return new QPushButton(QString::fromUtf8(place.Caption), parent);
    case TControlKind::DropDownList: return new TDropDownComboBox(parent);
    case TControlKind::CheckBox: {
        // Check boxes keep a small indicator, so that their captions fit beside it.
        auto *box = new QCheckBox(QString::fromUtf8(place.Caption), parent);
        auto *style = new TCompactCheckStyle;
        style->setParent(box);
        box->setStyle(style);
        return box;
    }
    case TControlKind::Label:
        if (OnWindow(place)) { // the window's own label is a link
            auto *link = new TClickLabel(QString::fromUtf8(place.Caption), parent);
            link->setCursor(Qt::PointingHandCursor);
            return link;
        }
        return new QLabel(QString::fromUtf8(place.Caption), parent);
    case TControlKind::ProgressBar: {
        auto *bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setValue(0);
        return bar;
    }
    case TControlKind::Memo: {
        auto *memo = new QPlainTextEdit(parent);
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        return memo;
    }
    }
    return nullptr;
}

void SetEditState(QLineEdit *edit, const TControlPlace &place) {
    edit->setReadOnly(place.ReadOnly);
    if (place.MaxLength > 0)
        edit->setMaxLength(place.MaxLength);
    if (place.Centred) {
        edit->setAlignment(Qt::AlignCenter);
        // Not a tab stop: the focus that moves on from a disabled button (Abort at a job's
        // end) would select the amount and scroll it to its end.
        edit->setFocusPolicy(Qt::ClickFocus);
    }
}

// "ISO Image Files (*.iso)" with "*.iso;*.ISO" -> "ISO Image Files (*.iso *.ISO)".
QStringList NameFilters(const TDialogPlace &place) {
    QStringList filters;
    for (const auto &[description, patterns] : place.Filters) {
        QString name = QString::fromUtf8(description);
        if (qsizetype open = name.lastIndexOf(QStringLiteral(" (")); open > 0)
            name.truncate(open);
        filters << name + " (" + QString::fromUtf8(patterns).replace(';', ' ') + ")";
    }
    return filters;
}
} // namespace

QWidget *TImageFormView::CreateControl(const TControlPlace &place, QWidget *parent) {
    QWidget *control = NewWidget(place, parent);
    control->setObjectName(QString::fromUtf8(place.Name));
    control->setGeometry(place.Left, place.Top, place.Width, place.Height);
    control->setEnabled(place.Enabled);
    if (auto *box = qobject_cast<QCheckBox *>(control))
        box->setChecked(place.Checked);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        SetEditState(edit, place);
    return control;
}

void TImageFormView::CreateControls() {
    setObjectName(QStringLiteral("ImageForm"));
    setFixedSize(ClientWidth, ClientHeight);
    Q_INIT_RESOURCE(plivanto);
    // Chosen so that every caption fits its control at 96 dpi.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    setFont(font);

    // A group box comes before its controls in the table.
    for (const TControlPlace &place : FormLayout) {
        QWidget *parent = OnWindow(place) ? this : Control(place.Parent);
        Controls[size_t(place.Id)] = CreateControl(place, parent);
        if (place.Grey)
            SetColour(place.Id, TEditColour::clBtnFace);
    }
    // A path dropped on the field is the window's to take, not text to insert.
    setAcceptDrops(true);
    Control(TControl::ImageEdit)->setAcceptDrops(false);

    const std::span<const TControl> order = TabOrder();
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(Control(order[i - 1]), Control(order[i]));
    CreateTimersAndDialogs();
}

void TImageFormView::CreateTimersAndDialogs() {
    for (TFormTimer id : {TFormTimer::WriteTimer, TFormTimer::EraseTimer}) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QString::fromUtf8(TimerOf(id).Name));
        timer->setInterval(TimerOf(id).IntervalMs);
        Timers[size_t(id)] = timer;
    }
    for (TFileDialog id : {TFileDialog::OpenDialog, TFileDialog::OpenDialog1}) {
        auto *dialog = new QFileDialog(this);
        dialog->setObjectName(QString::fromUtf8(DialogOf(id).Name));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilters(NameFilters(DialogOf(id)));
        Dialogs[size_t(id)] = dialog;
    }
}
