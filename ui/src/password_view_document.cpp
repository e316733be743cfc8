#include "veilnote/ui/password_view_document.h"

#include "keys_typed_meanwhile.h"
#include "password_field.h"
#include "veilnote/document/strings.h"
#include "veilnote/ui/clean_marker.h"
#include "veilnote/ui/editor_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace veilnote {

PasswordViewDocument::PasswordViewDocument(Binding<VeilnoteDocument> document,
                                           Binding<bool> unlocked, bool isNew, QWidget* parent,
                                           SecretCodec codec, Purpose purpose)
    // A transient dialog of its window: a title, no minimize or maximize.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      logic_(std::move(document), std::move(unlocked), isNew,
             {[this] { accept(); },
              [purpose] {
                  if (purpose == Purpose::open) {
                      markDocumentClean();
                  }
              }},
             codec, purpose == Purpose::changePassword),
      enter_(makePasswordField(
          localized(purpose == Purpose::changePassword ? keys::newPassword : keys::password), this,
          QWIDGETSIZE_MAX)),
      message_(makeMessageLine(this)), statusLine_(new QStackedWidget(this)),
      busyRow_(new QWidget(this)),
      busyText_(
          new QLabel(localized(isNew || purpose == Purpose::changePassword ? keys::settingPassword
                                                                           : keys::unlocking),
                     busyRow_)),
      cancel_(makeSheetButton(localized(keys::cancel), this)),
      submit_(makeSheetButton(localized(isNew ? keys::set : keys::decrypt), this)),
      typed_(new KeysTypedMeanwhile(this)) {
    setWindowModality(Qt::WindowModal);

    // Where the message goes, or, while the password is checked, what the sheet is doing.
    auto* busy = new QHBoxLayout(busyRow_);
    busy->setContentsMargins(0, 0, 0, 0);
    auto* indicator = new QProgressBar(busyRow_);
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setMaximumWidth(4 * fontMetrics().height());
    indicator->setMaximumHeight(fontMetrics().height());
    busy->addWidget(indicator);
    busy->addWidget(busyText_);
    statusLine_->addWidget(message_);
    statusLine_->addWidget(busyRow_);
    showBusy_.setSingleShot(true);
    showBusy_.setInterval(busyShownAfterMs);
    connect(&showBusy_, &QTimer::timeout, this,
            [this] { statusLine_->setCurrentWidget(busyRow_); });
    connect(typed_, &KeysTypedMeanwhile::escapePressed, this, &PasswordViewDocument::stopWork);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new FieldLabel(enter_, this), 0, Qt::AlignHCenter);
    layout->addWidget(enter_, 0, Qt::AlignHCenter);
    enter_->installEventFilter(this);
    // The sheet is a column as wide as its fields: longer texts wrap within it.
    int column = enter_->width();
    std::vector<QLabel*> notes;
    if (isNew) {
        const bool changing = purpose == Purpose::changePassword;
        confirm_ = makePasswordField(localized(changing ? keys::repeatNewPassword : keys::repeat),
                                     this, QWIDGETSIZE_MAX);
        layout->addWidget(new FieldLabel(confirm_, this), 0, Qt::AlignHCenter);
        layout->addWidget(confirm_, 0, Qt::AlignHCenter);
        confirm_->installEventFilter(this);
        // A new document starts in the format the settings choose; a changed password keeps
        // the document's own unless the box is changed.
        stronger_ = new QCheckBox(localized(keys::strongerProtection), this);
        stronger_->setChecked(changing ? logic_.format.has_value() : strongFormatForNewFiles());
        stronger_->installEventFilter(this);
        column = std::max(column, stronger_->sizeHint().width());
        layout->addWidget(stronger_, 0, Qt::AlignHCenter);
        notes.push_back(makeNote(localized(keys::strongerProtectionDetail)));
        layout->addWidget(notes.back(), 0, Qt::AlignHCenter);
        if (changing) {
            // Nothing on disk changes until then: the old password still opens the file.
            notes.push_back(makeNote(localized(keys::passwordAtNextSave)));
            layout->addWidget(notes.back(), 0, Qt::AlignHCenter);
        }
    }
    for (QLabel* note : notes) {
        // The sheet takes its size hints, which know nothing of wrapping: the lines it wraps
        // into are given their height here.
        note->setFixedWidth(column);
        note->setMinimumHeight(note->heightForWidth(column));
    }
    message_->setWordWrap(true);
    message_->setFixedWidth(column);
    statusLine_->setFixedWidth(column);
    layout->addWidget(statusLine_, 0, Qt::AlignHCenter);
    // What the last attempt was told no longer holds once a field changes.
    for (QLineEdit* field : {enter_, confirm_}) {
        if (field != nullptr) {
            connect(field, &QLineEdit::textEdited, this, [this] {
                setMessage(QString());
                logic_.message.clear();
            });
        }
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_, 0, Qt::AlignVCenter);
    buttons->addWidget(submit_, 0, Qt::AlignVCenter);
    layout->addLayout(buttons);
    // As wide as its title needs, so the window manager does not cut it (setDocumentName).
    titleRoom_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addItem(titleRoom_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    orderTabs(enter_, confirm_, cancel_, submit_);
    if (stronger_ != nullptr) {
        setTabOrder(confirm_, stronger_);
        setTabOrder(stronger_, cancel_);
    }
    connect(cancel_, &QPushButton::clicked, this, &PasswordViewDocument::cancelClicked);
    connect(submit_, &QPushButton::clicked, this, &PasswordViewDocument::submit);
}

void PasswordViewDocument::setDocumentName(const QString& name) {
    const char* title = logic_.isChanging() ? keys::changePasswordOf
                        : logic_.isNew()    ? keys::setPasswordFor
                                            : keys::unlockDocument;
    setWindowTitle(localized(title).arg(name));
    // The title bar's font, and room for its icon and buttons; never wider than most of the
    // screen (a long name is then cut, as everywhere).
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    constexpr int titleBarControls = 140;
    int wanted = titleFont.horizontalAdvance(windowTitle()) + titleBarControls;
    if (const QScreen* where = screen()) {
        wanted = std::min(wanted, where->availableGeometry().width() * 4 / 5);
    }
    const QMargins margins = layout()->contentsMargins();
    titleRoom_->changeSize(std::max(0, wanted - margins.left() - margins.right()), 0,
                           QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout()->invalidate();
}

// The sheet takes its size from hints that know nothing of wrapping: a message of several
// lines is given their height here.
void PasswordViewDocument::setMessage(const QString& text) {
    message_->setText(text);
    statusLine_->setMinimumHeight(text.isEmpty() ? 0 : message_->heightForWidth(message_->width()));
}

QLabel* PasswordViewDocument::makeNote(const QString& text) {
    auto* note = new QLabel(text, this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    note->setForegroundRole(QPalette::PlaceholderText);
    return note;
}

// Return in a field (or on the check box) submits, and goes no further: keys typed after it
// are the text's.
bool PasswordViewDocument::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == enter_ || watched == confirm_ || (watched == stronger_ && stronger_))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == 0) {
            if (!key->isAutoRepeat()) {
                submit();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PasswordViewDocument::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    enter_->setFocus(Qt::OtherFocusReason);
}

void PasswordViewDocument::clearFields() {
    stopWork();
    clearPasswordFields(enter_, confirm_, logic_);
}

void PasswordViewDocument::submit() {
    if (isBusy()) {
        return;
    }
    logic_.password = enter_->text();
    logic_.repeatedPassword = confirm_ != nullptr ? confirm_->text() : QString();
    const auto before = focusedFieldOf(enter_, confirm_);
    logic_.focusedField = before;
    if (stronger_ != nullptr && !stronger_->isChecked()) {
        logic_.format.reset();
    } else if (stronger_ != nullptr && !logic_.format) {
        logic_.format = StrongFormat{}; // checked: the document's own cost, or the default
    }

    auto slowPart = logic_.begin();
    if (!slowPart) {
        showOutcome(before);
        return;
    }
    setBusy(true);
    work_ = startWork(this, std::move(*slowPart), [this, before](PasswordAttempt attempt) {
        setBusy(false);
        logic_.finish(std::move(attempt));
        if (isVisible()) {
            typed_->forget(); // a failure: they were no text of the document
            showOutcome(before);
            return;
        }
        // Succeeded and dismissed: what was typed meanwhile goes into the text once the
        // success has settled (the text in, the clean marker run), so that it counts as an edit.
        if (text_ != nullptr && !typed_->isEmpty()) {
            QMetaObject::invokeMethod(
                text_, [text = text_, keys = typed_->take()] { replayKeys(keys, text); },
                Qt::QueuedConnection);
        }
        typed_->forget();
    });
}

void PasswordViewDocument::showOutcome(std::optional<FocusedField> before) {
    setMessage(logic_.message);
    // While the fields rested the focus went elsewhere; it comes back where it was.
    if (before == FocusedField::confirm && confirm_ != nullptr) {
        confirm_->setFocus(Qt::OtherFocusReason);
    } else if (before == FocusedField::enter) {
        enter_->setFocus(Qt::OtherFocusReason);
    }
    moveFocus(before, logic_.focusedField, enter_, confirm_);
    selectFocusedField(enter_, confirm_);
}

void PasswordViewDocument::setBusy(bool busy) {
    for (QWidget* resting : std::initializer_list<QWidget*>{enter_, confirm_, stronger_, submit_}) {
        if (resting != nullptr) {
            resting->setEnabled(!busy);
        }
    }
    if (busy) {
        setMessage(QString());
        setCursor(Qt::BusyCursor);
        typed_->start();
        showBusy_.start();
    } else {
        unsetCursor();
        typed_->stop();
        showBusy_.stop();
        statusLine_->setCurrentWidget(message_);
    }
}

void PasswordViewDocument::stopWork() {
    if (!isBusy()) {
        return;
    }
    work_.abandon();
    typed_->forget();
    setBusy(false);
    enter_->setFocus(Qt::OtherFocusReason);
    selectFocusedField(enter_, confirm_);
}

void PasswordViewDocument::cancelClicked() {
    if (isBusy()) {
        stopWork();
    } else {
        reject();
    }
}

void PasswordViewDocument::done(int result) {
    // Closed whatever way while busy: the work's result is not wanted any more.
    stopWork();
    QDialog::done(result);
}

} // namespace veilnote
