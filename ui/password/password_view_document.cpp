#include "password/password_view_document.h"

#include "common/clean_marker.h"
#include "common/editor_settings.h"
#include "common/keyboard_focus.h"
#include "common/window_texts.h"
#include "password/password_presenter.h"
#include "veilnote/document/password_strength.h"
#include "veilnote/document/strength_words.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace veilnote {
namespace {

PasswordPresenter::Texts textsFor(bool isNew, PasswordViewDocument::Purpose purpose) {
    const bool changing = purpose == PasswordViewDocument::Purpose::changePassword;
    return {localized(changing ? keys::newPassword : keys::password),
            isNew ? localized(changing ? keys::repeatNewPassword : keys::repeat) : QString(),
            localized(isNew ? keys::set : keys::decrypt)};
}

} // namespace

PasswordViewDocument::PasswordViewDocument(Binding<VeilnoteDocument> document,
                                           Binding<bool> unlocked, bool isNew, QWidget* parent,
                                           SecretCodec codec, Purpose purpose)
    // A transient dialog of its window: a title, no minimize or maximize.
    : PasswordDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowCloseButtonHint),
      logic_(std::move(document), std::move(unlocked), isNew,
             {[this] { accept(); },
              [this, purpose] {
                  // The window the sheet is over, told explicitly: by the time the marker runs,
                  // another window may be the active one.
                  if (purpose == Purpose::open && parentWidget() != nullptr) {
                      markDocumentClean(parentWidget()->window());
                  }
              }},
             codec, purpose == Purpose::changePassword),
      statusLine_(new QStackedWidget(this)), busyRow_(new QWidget(this)),
      busyText_(
          new QLabel(localized(isNew || purpose == Purpose::changePassword ? keys::settingPassword
                                                                           : keys::unlocking),
                     busyRow_)),
      typed_(new KeysTypedMeanwhile(parent != nullptr ? parent->window() : this)) {
    typed_->setParent(this);
    form_ = new PasswordPresenter(this, logic_, textsFor(isNew, purpose), QWIDGETSIZE_MAX);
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
    statusLine_->addWidget(messageLine());
    statusLine_->addWidget(busyRow_);
    showBusy_.setSingleShot(true);
    showBusy_.setInterval(busyShownAfterMs);
    connect(&showBusy_, &QTimer::timeout, this,
            [this] { statusLine_->setCurrentWidget(busyRow_); });
    connect(typed_, &KeysTypedMeanwhile::escapePressed, this, &PasswordViewDocument::stopWork);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(form_->enterLabel(), 0, Qt::AlignHCenter);
    layout->addWidget(enterField(), 0, Qt::AlignHCenter);
    // The sheet is a column as wide as its fields: longer texts wrap within it.
    int column = enterField()->width();
    std::vector<QLabel*> notes;
    if (isNew) {
        const bool changing = purpose == Purpose::changePassword;
        // How long the password would hold, as it is typed, right under it.
        strength_ = new QLabel(this);
        strength_->setWordWrap(true);
        strength_->setAlignment(Qt::AlignHCenter);
        layout->addWidget(strength_, 0, Qt::AlignHCenter);
        layout->addWidget(form_->confirmLabel(), 0, Qt::AlignHCenter);
        layout->addWidget(confirmField(), 0, Qt::AlignHCenter);
        // A new document starts in the format the settings choose (the stronger one unless they
        // say otherwise); a changed password keeps the document's own unless the box is changed.
        compatible_ = new QCheckBox(localized(keys::compatibleFormat), this);
        compatible_->setChecked(changing ? !logic_.format.has_value() : !strongFormatForNewFiles());
        form_->addControl(compatible_);
        column = std::max(column, compatible_->sizeHint().width());
        layout->addWidget(compatible_, 0, Qt::AlignHCenter);
        notes.push_back(makeNote(localized(keys::compatibleFormatDetail)));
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
    if (strength_ != nullptr) {
        strength_->setFixedWidth(column);
        reserveStrengthRoom();
        connect(enterField(), &QLineEdit::textChanged, this, &PasswordViewDocument::showStrength);
        connect(compatible_, &QCheckBox::toggled, this, &PasswordViewDocument::showStrength);
    }
    messageLine()->setWordWrap(true);
    messageLine()->setFixedWidth(column);
    statusLine_->setFixedWidth(column);
    layout->addWidget(statusLine_, 0, Qt::AlignHCenter);
    connect(form_, &PasswordPresenter::messageChanged, this, &PasswordViewDocument::fitMessage);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton(), 0, Qt::AlignVCenter);
    buttons->addWidget(submitButton(), 0, Qt::AlignVCenter);
    layout->addLayout(buttons);
    // As wide as its title needs, so the window manager does not cut it (setDocumentName).
    titleRoom_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addItem(titleRoom_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(form_, &PasswordPresenter::submitRequested, this, &PasswordViewDocument::submit);
    connect(form_, &PasswordPresenter::cancelRequested, this, &PasswordViewDocument::cancelClicked);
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

// The format the password is to protect, as the box says: the original one, or the stronger one
// at the document's own cost (or Veilnote's, for a document that has none yet).
DocumentFormat PasswordViewDocument::chosenFormat() const {
    if (compatible_ != nullptr && compatible_->isChecked()) {
        return std::nullopt;
    }
    return logic_.format ? logic_.format : DocumentFormat(StrongFormat{});
}

// Estimated on every change: quick (a fraction of a millisecond, on the first 100 characters at
// most), and the estimator's copies of the password are wiped as it ends.
void PasswordViewDocument::showStrength() {
    const PasswordStrength strength =
        estimatePasswordStrength(enterField()->text(), chosenFormat());
    const QString said = wordPasswordStrength(strength);
    strength_->setText(said);
    // Weak: in the colour of the sheet's warnings. Never a refusal: the password is the user's.
    QPalette colors = strength_->palette();
    colors.setColor(QPalette::WindowText, strength.isWeak() && !said.isEmpty()
                                              ? QColor(Qt::red)
                                              : palette().color(QPalette::PlaceholderText));
    strength_->setPalette(colors);
    enterField()->setAccessibleDescription(said);
}

// Room for the longest line the estimate may say, so that the sheet keeps its size as the user
// types.
void PasswordViewDocument::reserveStrengthRoom() {
    int tallest = 0;
    for (const auto warning :
         {PasswordStrength::Warning::none, PasswordStrength::Warning::topTen,
          PasswordStrength::Warning::topHundred, PasswordStrength::Warning::commonPassword,
          PasswordStrength::Warning::keyboardPattern, PasswordStrength::Warning::repeats,
          PasswordStrength::Warning::sequence, PasswordStrength::Warning::dates}) {
        for (const double seconds : {0.5, 5e3, 3e7, 1e15}) {
            strength_->setText(wordPasswordStrength({1, seconds, warning}));
            tallest = std::max(tallest, strength_->heightForWidth(strength_->width()));
        }
    }
    strength_->clear();
    strength_->setMinimumHeight(tallest);
}

// The sheet takes its size from hints that know nothing of wrapping: a message of several
// lines is given their height here.
void PasswordViewDocument::fitMessage(const QString& text) {
    statusLine_->setMinimumHeight(
        text.isEmpty() ? 0 : messageLine()->heightForWidth(messageLine()->width()));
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

void PasswordViewDocument::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    enterField()->setFocus(Qt::OtherFocusReason);
}

void PasswordViewDocument::clearFields() {
    ++timesCleared_;
    stopWork();
    form_->clearFields();
}

// The keys the window system had queued for the sheet before the result came reach it now, and
// so are held: once the sheet is hidden, the toolkit drops what is still queued for it. Input
// only comes in here (and timers and queued calls); a lock or a close among it gives the attempt
// up, which is what this says by returning false.
bool PasswordViewDocument::takeQueuedKeys() {
    const int cleared = timesCleared_;
    const QPointer<PasswordViewDocument> self(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    if (self == nullptr) {
        return false;
    }
    if (timesCleared_ != cleared || !isVisible()) {
        typed_->stop();
        setBusy(false);
        return false;
    }
    return true;
}

void PasswordViewDocument::submit() {
    if (isBusy()) {
        return;
    }
    const auto before = form_->takeFields();
    if (compatible_ != nullptr && compatible_->isChecked()) {
        logic_.format.reset();
    } else if (compatible_ != nullptr && !logic_.format) {
        logic_.format = StrongFormat{}; // checked: the document's own cost, or the default
    }

    auto slowPart = logic_.begin();
    if (!slowPart) {
        form_->showOutcome(before);
        return;
    }
    setBusy(true);
    work_ = startWork(this, std::move(*slowPart), [this, before](PasswordAttempt attempt) {
        if (!takeQueuedKeys()) {
            return; // locked or closed meanwhile: the attempt is given up
        }
        // A text that opened is stored next, which takes a while for a long one: the sheet goes
        // first, so that keys typed meanwhile go to the window (where they are held), not to a
        // sheet that is no longer there.
        if (attempt.opened && !attempt.failure) {
            passKeyboardBack();
            hide();
            parentWidget()->window()->activateWindow();
        }
        setBusy(false);
        logic_.finish(std::move(attempt));
        if (isVisible()) {
            typed_->stop(); // a failure: they were no text of the document
            form_->showOutcome(before);
            return;
        }
        // Succeeded and gone: the fields have done their job (the password is the document's
        // now, and nowhere else). The keys typed meanwhile stay held for the window to hand to
        // its text once it is in; held by the sheet alone, they have nowhere to go.
        form_->clearFields();
        if (typed_->parent() == this) {
            typed_->stop();
        }
        emit opened();
    });
}

void PasswordViewDocument::setKeysHolder(KeysTypedMeanwhile* holder) {
    if (holder == typed_ || holder == nullptr || isBusy()) {
        return;
    }
    if (typed_->parent() == this) {
        typed_->deleteLater();
    } else {
        disconnect(typed_, nullptr, this, nullptr);
    }
    typed_ = holder;
    connect(typed_, &KeysTypedMeanwhile::escapePressed, this, &PasswordViewDocument::stopWork);
}

void PasswordViewDocument::setBusy(bool busy) {
    form_->setBusy(busy);
    if (busy) {
        typed_->start();
        showBusy_.start();
    } else {
        showBusy_.stop();
        statusLine_->setCurrentWidget(messageLine());
    }
}

void PasswordViewDocument::stopWork() {
    if (!isBusy()) {
        return;
    }
    work_.abandon();
    typed_->stop();
    setBusy(false);
    enterField()->setFocus(Qt::OtherFocusReason);
    enterField()->selectAll();
}

void PasswordViewDocument::cancelClicked() {
    if (isBusy()) {
        stopWork();
    } else {
        reject();
    }
}

// The window under the sheet takes the keyboard before the sheet goes: keys typed in between
// reach it instead of nobody.
void PasswordViewDocument::passKeyboardBack() {
    if (isVisible() && parentWidget() != nullptr) {
        giveKeyboardTo(parentWidget()->window());
    }
}

void PasswordViewDocument::done(int result) {
    // Closed whatever way while busy: the work's result is not wanted any more.
    stopWork();
    passKeyboardBack();
    QDialog::done(result);
}

} // namespace veilnote
