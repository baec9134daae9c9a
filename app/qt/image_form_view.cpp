// The main window on Qt: the control interface over the widgets, and the user's events.
#include "image_form_view.h"
#include "form_widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {
// The logic's strings are taken as UTF-8; toStdString() is the way back.
QString Q(const std::string &text) { return QString::fromStdString(text); }

// The first local file or folder of a drag; empty when it carries none.
QString DroppedPath(const QMimeData *data) {
    // Non-local URLs are skipped, so a web link followed by a file still yields the file.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return QDir::toNativeSeparators(url.toLocalFile());
    return {};
}
} // namespace

TImageFormView::TImageFormView(QWidget *parent) : QWidget(parent) {
    // Set before the logic is built, so that a question during its start-up can already be
    // answered. No is the default button: a bare Enter declines.
    AskYesNoDialog = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("Plivanto"), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    CreateControls();
    // Logic stays null until the form's constructor has returned, so the handlers that use it are
    // connected only afterwards.
    Logic = std::make_unique<TImageForm>(*this);
    ConnectEvents();
}

// The form goes while the child widgets still exist; QWidget's destructor deletes those later.
// reset() nulls the pointer before deleting, so a late wake-up finds no form.
TImageFormView::~TImageFormView() { Logic.reset(); }

void TImageFormView::ConnectEvents() {
    for (const TControlPlace &place : FormLayout) {
        const TControl id = place.Id;
        QWidget *control = Control(id);
        // Covers push buttons, tool buttons and check boxes. clicked is not emitted by
        // setChecked(), so SetChecked() from the logic does not come back as a click.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            connect(button, &QAbstractButton::clicked, this, [this, id] { Logic->Clicked(id); });
        if (auto *list = dynamic_cast<TDropDownComboBox *>(control)) {
            // activated reports the user's choice only, even of the same item again;
            // SetItemIndex() does not trigger it.
            connect(list, &QComboBox::activated, this, [this, id] { Logic->Changed(id); });
            list->OnDropDown = [this, id] { Logic->DroppingDown(id); };
        }
        if (auto *link = dynamic_cast<TClickLabel *>(control))
            link->OnClick = [this, id] { Logic->Clicked(id); };
        if (place.Kind == TControlKind::Edit)
            control->installEventFilter(this);
    }
    for (TFormTimer id : {TFormTimer::WriteTimer, TFormTimer::EraseTimer})
        connect(Timer(id), &QTimer::timeout, this, [this, id] { Logic->TimerTick(id); });
}

// An edit is left when the focus moves to another control of the window; switching to
// another window or opening a menu is not leaving it.
bool TImageFormView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (const TControlPlace &place : FormLayout)
                if (Control(place.Id) == watched)
                    Logic->Exited(place.Id);
    }
    // The event is only observed: the base returns false, and the edit goes on to handle its own
    // loss of focus.
    return QWidget::eventFilter(watched, event);
}

void TImageFormView::closeEvent(QCloseEvent *event) {
    if (Logic->CloseQuery())
        event->accept();
    else
        event->ignore();
}

void TImageFormView::dragEnterEvent(QDragEnterEvent *event) {
    // A drag not accepted here never reaches dropEvent().
    if (Logic->AcceptsDrop() && !DroppedPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TImageFormView::dropEvent(QDropEvent *event) {
    const QString path = DroppedPath(event->mimeData());
    // Asked again, since the form's state may have changed while the drag was over the window.
    if (!Logic->AcceptsDrop() || path.isEmpty())
        return;
    Logic->Dropped(path.toStdString());
    event->acceptProposedAction();
}

// The widget's class picks the property: the text of edits, buttons and labels, the title of group
// boxes. Other kinds give an empty string.
std::string TImageFormView::Text(TControl control) const {
    QWidget *w = Control(control);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text().toStdString();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text().toStdString();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text().toStdString();
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return box->title().toStdString();
    return {};
}

// Follows the same order of classes as Text(); a control of another kind is left unchanged.
void TImageFormView::SetText(TControl control, const std::string &text) {
    QWidget *w = Control(control);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(Q(text));
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(Q(text));
    else if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(Q(text));
    else if (auto *box = qobject_cast<QGroupBox *>(w))
        box->setTitle(Q(text));
}

void TImageFormView::ShowFromStart(TControl control) {
    if (auto *edit = ControlAs<QLineEdit>(control)) {
        // Moving the cursor to 0 scrolls a long path back to its beginning. The tooltip is a copy
        // of the text as it is now, so it does not follow a later SetText().
        edit->setCursorPosition(0);
        edit->setToolTip(edit->text());
    }
}

bool TImageFormView::Checked(TControl control) const {
    auto *box = ControlAs<QAbstractButton>(control);
    // A control that is no button counts as unchecked.
    return box && box->isChecked();
}

void TImageFormView::SetChecked(TControl control, bool checked) {
    if (auto *box = ControlAs<QAbstractButton>(control))
        box->setChecked(checked);
}

bool TImageFormView::Enabled(TControl control) const {
    // Reads the control's own setting. isEnabled() would also be false for an enabled button
    // inside a disabled group box.
    return !Control(control)->testAttribute(Qt::WA_ForceDisabled);
}

void TImageFormView::SetEnabled(TControl control, bool enabled) {
    Control(control)->setEnabled(enabled);
}

void TImageFormView::SetColour(TControl control, TEditColour colour) {
    QWidget *w = Control(control);
    // The colours come from the window's palette, not the control's, so clWindow restores the
    // normal background after a grey one.
    const QPalette &window = palette();
    QPalette shown = w->palette();
    shown.setColor(
        QPalette::Base,
        window.color(colour == TEditColour::clWindow ? QPalette::Base : QPalette::Button));
    w->setPalette(shown);
    // The memo's text is drawn on an inner viewport, which gets the same palette.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        memo->viewport()->setPalette(shown);
}

// The list functions need a drop-down control: ControlAs() gives null for other kinds.
void TImageFormView::ClearItems(TControl list) { ControlAs<QComboBox>(list)->clear(); }
void TImageFormView::AddItem(TControl list, const std::string &text) {
    ControlAs<QComboBox>(list)->addItem(Q(text));
}
int TImageFormView::ItemCount(TControl list) const { return ControlAs<QComboBox>(list)->count(); }
std::string TImageFormView::ItemText(TControl list, int index) const {
    return ControlAs<QComboBox>(list)->itemText(index).toStdString();
}
// -1 when nothing is selected, as in an empty list.
int TImageFormView::ItemIndex(TControl list) const {
    return ControlAs<QComboBox>(list)->currentIndex();
}
void TImageFormView::SetItemIndex(TControl list, int index) {
    ControlAs<QComboBox>(list)->setCurrentIndex(index);
}

// A maximum below the current position resets the bar.
void TImageFormView::SetBarMax(int max) {
    ControlAs<QProgressBar>(TControl::ProgressBar)->setMaximum(max);
}
int TImageFormView::BarMax() const {
    return ControlAs<QProgressBar>(TControl::ProgressBar)->maximum();
}
// QProgressBar ignores a value outside its range, so raise the maximum before moving past the old
// one.
void TImageFormView::SetBarPosition(int position) {
    ControlAs<QProgressBar>(TControl::ProgressBar)->setValue(position);
}
int TImageFormView::BarPosition() const {
    return ControlAs<QProgressBar>(TControl::ProgressBar)->value();
}

void TImageFormView::AddMemoLine(const std::string &line) {
    ControlAs<QPlainTextEdit>(TControl::MessageMemo)->appendPlainText(Q(line));
}
void TImageFormView::ClearMemo() { ControlAs<QPlainTextEdit>(TControl::MessageMemo)->clear(); }
std::vector<std::string> TImageFormView::MemoLines() const {
    const QString text = ControlAs<QPlainTextEdit>(TControl::MessageMemo)->toPlainText();
    std::vector<std::string> lines;
    // Splitting an empty text would give one empty line; an empty memo must give none.
    if (!text.isEmpty())
        for (const QString &line : text.split('\n'))
            lines.push_back(line.toStdString());
    return lines;
}

void TImageFormView::StartTimer(TFormTimer timer) { Timer(timer)->start(); }
void TImageFormView::StopTimer(TFormTimer timer) { Timer(timer)->stop(); }
bool TImageFormView::TimerRunning(TFormTimer timer) const { return Timer(timer)->isActive(); }

std::string TImageFormView::ChooseFile(TFileDialog dialog, const std::string &start) {
    QFileDialog *chooser = Dialog(dialog);
    if (!start.empty())
        chooser->selectFile(Q(start));
    // exec() blocks in its own event loop until the dialog closes. Cancelling gives an empty
    // string.
    if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(chooser->selectedFiles().constFirst()).toStdString();
}

bool TImageFormView::AskYesNo(const std::string &question) { return AskYesNoDialog(Q(question)); }

void TImageFormView::OpenDocument(const std::string &path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

// Handlers run while the caller is still on the stack, so a click or a timer tick can re-enter the
// logic from here.
void TImageFormView::ProcessEvents() { QCoreApplication::processEvents(); }

void TImageFormView::WakeFromAnyThread() {
    // Queued, so the logic runs in the window's thread and the calling thread does not wait. Qt
    // drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Null while the form is being constructed or destroyed.
            if (Logic)
                Logic->MessagesPosted();
        },
        Qt::QueuedConnection);
}

// Goes through closeEvent(), so CloseQuery() can still refuse.
void TImageFormView::Close() { close(); }
