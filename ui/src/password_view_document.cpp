#include "veilnote/ui/password_view_document.h"

#include "password_field.h"
#include "veilnote/document/strings.h"
#include "veilnote/ui/clean_marker.h"
#include "veilnote/ui/editor_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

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
      enter_(makePasswordField(localized(keys::password), this)), message_(makeMessageLine(this)),
      cancel_(makeSheetButton(localized(keys::cancel), this)),
      submit_(makeSheetButton(localized(isNew ? keys::set : keys::decrypt), this)) {
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new FieldLabel(enter_, this), 0, Qt::AlignHCenter);
    layout->addWidget(enter_, 0, Qt::AlignHCenter);
    connect(enter_, &QLineEdit::returnPressed, this, &PasswordViewDocument::submit);
    if (isNew) {
        confirm_ = makePasswordField(localized(keys::repeat), this);
        layout->addWidget(new FieldLabel(confirm_, this), 0, Qt::AlignHCenter);
        layout->addWidget(confirm_, 0, Qt::AlignHCenter);
        connect(confirm_, &QLineEdit::returnPressed, this, &PasswordViewDocument::submit);
        // A new document starts in the format the settings choose; a changed password keeps
        // the document's own unless the box is changed.
        stronger_ = new QCheckBox(localized(keys::strongerProtection), this);
        stronger_->setChecked(purpose == Purpose::changePassword ? logic_.format.has_value()
                                                                 : strongFormatForNewFiles());
        layout->addWidget(stronger_, 0, Qt::AlignHCenter);
    }
    layout->addWidget(message_, 0, Qt::AlignHCenter);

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
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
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

void PasswordViewDocument::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    enter_->setFocus(Qt::OtherFocusReason);
}

void PasswordViewDocument::clearFields() {
    clearPasswordFields(enter_, confirm_, logic_);
}

void PasswordViewDocument::submit() {
    logic_.password = enter_->text();
    logic_.repeatedPassword = confirm_ != nullptr ? confirm_->text() : QString();
    const auto before = focusedFieldOf(enter_, confirm_);
    logic_.focusedField = before;
    if (stronger_ != nullptr && !stronger_->isChecked()) {
        logic_.format.reset();
    } else if (stronger_ != nullptr && !logic_.format) {
        logic_.format = StrongFormat{}; // checked: the document's own cost, or the default
    }

    {
        // Deriving a key of the stronger format takes about a second, on purpose.
        struct BusyCursor {
            BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyCursor() { QApplication::restoreOverrideCursor(); }
            BusyCursor(const BusyCursor&) = delete;
            BusyCursor& operator=(const BusyCursor&) = delete;
        } busy;
        logic_.submit();
    }
    if (!isVisible()) {
        return; // dismissed
    }

    message_->setText(logic_.message);
    moveFocus(before, logic_.focusedField, enter_, confirm_);
    selectFocusedField(enter_, confirm_);
}

} // namespace veilnote
