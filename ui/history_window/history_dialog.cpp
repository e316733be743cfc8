/*
 * Lists a document's versions and opens the current one on a worker, showing the outcome on one of
 * two stacked pages, message or text. A row becoming current leads through versionChosen() to
 * openRow(); the result comes back to takeIn(), which may lead on to askItsPassword() and
 * openRow() again. The counter opening_ ties the steps of one attempt together, so that a result
 * or a question carrying an older number is dropped. Closing runs through done(), which must save
 * the restored text before release() empties the rest.
 */
#include "history_window/history_dialog.h"

#include "common/window_texts.h"
#include "history_window/version_opening.h"
#include "merge_window/merge_dialog.h"
#include "password/password_question.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/error_words.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace veilnote {
namespace {

// The most of a version's text the window shows: filling a text field takes time with its
// length, on the GUI thread. Restore and Compare take the whole text.
constexpr qsizetype shownAtMost = qsizetype{256} * 1024;

// The ampersand marks a label's shortcut key; a screen reader's name for the list should not
// contain it.
QString withoutMnemonic(const char* key) {
    return localized(key).remove(QLatin1Char('&'));
}

} // namespace

// Builds the widgets, connects them and starts the listing, so it returns before any version is
// known; takeInVersions() carries on from there. The current text is kept as a function and not as
// a string, because it can change before the user compares.
HistoryDialog::HistoryDialog(QString documentPath, QString documentName, QString password,
                             std::function<QString()> currentText, VersionHistory history,
                             QWidget* parent)
    : QDialog(parent), documentPath_(std::move(documentPath)),
      documentName_(std::move(documentName)), password_(std::move(password)),
      currentText_(std::move(currentText)), history_(std::move(history)), ask_(&askPasswordInSheet),
      list_(new QListWidget(this)), pages_(new QStackedWidget(this)), message_(new QLabel(this)),
      busy_(new QProgressBar(this)),
      enterPassword_(new QPushButton(localized(keys::enterItsPassword), this)),
      openAnyway_(new QPushButton(localized(keys::openAnyway), this)),
      text_(new QPlainTextEdit(this)),
      textCut_(new QLabel(localized(keys::versionShownInPart), this)),
      compare_(new QPushButton(localized(keys::compareWithCurrent), this)),
      close_(new QPushButton(localized(keys::closeWindow), this)),
      restore_(new QPushButton(localized(keys::restoreVersion), this)) {
    setWindowTitle(localized(keys::versionsOf).arg(documentName_));
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);

    auto* across = new QSplitter(Qt::Horizontal, this);
    across->setChildrenCollapsible(false);
    auto* listSide = new QWidget(across);
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* listLabel = new QLabel(localized(keys::savedVersions), listSide);
    // The label's shortcut key moves the focus to its buddy, the list.
    listLabel->setBuddy(list_);
    list_->setObjectName(QStringLiteral("versions"));
    list_->setAccessibleName(withoutMnemonic(keys::savedVersions));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setParent(listSide);
    listLayout->addWidget(listLabel);
    listLayout->addWidget(list_, 1);

    auto* messagePage = new QWidget(pages_);
    auto* messageLayout = new QVBoxLayout(messagePage);
    message_->setObjectName(QStringLiteral("message"));
    message_->setParent(messagePage);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    // Messages include worded errors and names, which must appear as they are and not be read as
    // markup.
    message_->setTextFormat(Qt::PlainText);
    busy_->setParent(messagePage);
    busy_->setRange(0, 0); // how long it takes is not known: the bar only moves
    busy_->setTextVisible(false);
    busy_->setAccessibleName(localized(keys::openingVersion));
    auto* messageButtons = new QHBoxLayout;
    messageButtons->addStretch(1);
    for (QPushButton* button : {enterPassword_, openAnyway_}) {
        button->setParent(messagePage);
        button->hide();
        messageButtons->addWidget(button);
    }
    enterPassword_->setObjectName(QStringLiteral("enterPassword"));
    openAnyway_->setObjectName(QStringLiteral("openAnyway"));
    messageButtons->addStretch(1);
    messageLayout->addStretch(1);
    messageLayout->addWidget(message_);
    messageLayout->addWidget(busy_);
    messageLayout->addLayout(messageButtons);
    messageLayout->addStretch(1);
    // This page has to be added first: showMessage() selects it as index 0, and showText() selects
    // the text page as index 1.
    pages_->addWidget(messagePage);

    auto* textPage = new QWidget(pages_);
    auto* textLayout = new QVBoxLayout(textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    text_->setObjectName(QStringLiteral("versionText"));
    text_->setParent(textPage);
    text_->setReadOnly(true);
    text_->setAccessibleName(localized(keys::versionText));
    // Tab moves on to the next control, so the keyboard does not get stuck in the text.
    text_->setTabChangesFocus(true);
    textCut_->setParent(textPage);
    textCut_->setWordWrap(true);
    textCut_->hide();
    textLayout->addWidget(text_, 1);
    textLayout->addWidget(textCut_);
    pages_->addWidget(textPage);
    // The splitter takes in a child widget when it becomes its parent, so the list side is number
    // 0 and the pages number 1. The stretch factors below rely on that order: of extra width, one
    // part goes to the list and three to the pages.
    pages_->setParent(across);
    across->setStretchFactor(0, 1);
    across->setStretchFactor(1, 3);

    compare_->setObjectName(QStringLiteral("compare"));
    close_->setObjectName(QStringLiteral("close"));
    restore_->setObjectName(QStringLiteral("restore"));
    restore_->setDefault(true);
    // Both buttons need an opened version; takeIn() enables them and openRow() disables them
    // again.
    compare_->setEnabled(false);
    restore_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compare_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addWidget(restore_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(across, 1);
    layout->addLayout(buttons);
    resize(800, 560);
    setTabOrder(list_, text_);
    setTabOrder(text_, enterPassword_);
    setTabOrder(enterPassword_, openAnyway_);
    setTabOrder(openAnyway_, compare_);
    setTabOrder(compare_, close_);
    setTabOrder(close_, restore_);

    // Connected before the listing starts, since takeInVersions() relies on this signal to open
    // the first row.
    connect(list_, &QListWidget::currentRowChanged, this, &HistoryDialog::versionChosen);
    connect(enterPassword_, &QPushButton::clicked, this,
            [this] { askItsPassword(list_->currentRow()); });
    // Repeats the attempt for the same row, this time with the user's consent to a costly key.
    connect(openAnyway_, &QPushButton::clicked, this,
            [this] { openRow(list_->currentRow(), knownPasswords(), Attempt::chosen, true); });
    connect(compare_, &QPushButton::clicked, this, &HistoryDialog::compareWithCurrent);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(restore_, &QPushButton::clicked, this, &QDialog::accept);

    // The history's folder can sit on a slow disk: it is listed on a worker too.
    showMessage(localized(keys::lookingForVersions), true);
    list_->setEnabled(false);
    ticket_ = startWork(
        this,
        [history = history_, path = documentPath_] {
            // The worker uses its own copies of the history and the path, not the dialog's
            // members. A listing that throws ends as an empty list, which takeInVersions() shows
            // as having no versions.
            try {
                return history.versions(path);
            } catch (const std::exception&) {
                return QList<VersionHistory::Version>();
            }
        },
        [this](QList<VersionHistory::Version> versions) { takeInVersions(std::move(versions)); });
}

// Covers a dialog deleted without being closed; after done() there is nothing left to clear. The
// child widgets still exist here, as the base class deletes them later, so release() can use
// text_.
HistoryDialog::~HistoryDialog() {
    ticket_.abandon();
    release();
}

void HistoryDialog::takeInVersions(QList<VersionHistory::Version> versions) {
    versions_ = std::move(versions);
    if (versions_.isEmpty()) {
        showMessage(localized(keys::noVersions));
        // Restore stays disabled without a version, so Enter is given to Close instead.
        close_->setDefault(true);
        close_->setFocus(Qt::OtherFocusReason);
        emit listed();
        return;
    }
    const QLocale locale;
    // Rows are added in the order of versions_, and the other methods use a row number directly as
    // an index into it; sorting the list alone would open the wrong version.
    for (int row = 0; row < versions_.size(); ++row) {
        list_->addItem(localized(keys::versionRow)
                           .arg(keptText(row), locale.formattedDataSize(versions_[row].size)));
    }
    // The newest comes in view at once (the list, given the focus, would choose it anyway); one
    // under another password waits for the user to give it rather than asking before anything
    // was chosen.
    firstShown_ = true;
    // Enabled before it is given the focus, because a disabled widget cannot take it.
    list_->setEnabled(true);
    list_->setFocus(Qt::OtherFocusReason);
    list_->setCurrentRow(0);
    // The signal is delivered directly, so versionChosen() has already read the flag by now. Left
    // set, it would keep later choices from asking for their password.
    firstShown_ = false;
    emit listed();
}

QString HistoryDialog::keptText(int row) const {
    return QLocale().toString(versions_[row].kept.toLocalTime(), QLocale::ShortFormat);
}

void HistoryDialog::versionChosen(int row) {
    // The list reports row -1 when it has no current item.
    if (row < 0 || row >= versions_.size()) {
        return;
    }
    openRow(row, knownPasswords(), firstShown_ ? Attempt::shown : Attempt::chosen, false);
}

// With document password A, and versions opened by B and later by C, the order tried is A, C, B.
QStringList HistoryDialog::knownPasswords() const {
    QStringList passwords = otherPasswords_;
    passwords.prepend(password_);
    return passwords;
}

void HistoryDialog::openRow(int row, const QStringList& passwords, Attempt attempt,
                            bool costlyAllowed) {
    if (row < 0 || row >= versions_.size()) {
        return;
    }
    // Everything from the previous version is dropped before the new attempt starts, so Restore
    // and Compare cannot act on a text that no longer matches the chosen row.
    ticket_.abandon();
    const int opening = ++opening_;
    openedRow_ = -1;
    opened_ = QString();
    compare_->setEnabled(false);
    restore_->setEnabled(false);
    showMessage(localized(keys::openingVersion), true);
    ticket_ = startWork(
        this,
        [history = history_, version = versions_[row], passwords, costlyAllowed] {
            return openVersion(history, version, passwords,
                               costlyAllowed ? CostlyKeys::allowed : CostlyKeys::refused);
        },
        [this, row, opening, passwords, attempt, costlyAllowed](OpenedVersion opened) {
            // If row 0 is opening as number 1 and the user picks row 2, opening_ becomes 2, and
            // the late result for row 0 no longer matches.
            if (opening == opening_) {
                takeIn(row, std::move(opened), passwords, attempt, costlyAllowed);
            }
        });
}

void HistoryDialog::takeIn(int row, OpenedVersion opened, const QStringList& passwords,
                           Attempt attempt, bool costlyAllowed) {
    switch (opened.kind) {
    case OpenedVersion::opened: {
        // The index refers to the list this attempt was made with, not to knownPasswords(), which
        // may differ: after an answered question the list holds just the answer.
        const QString& used = passwords[opened.password];
        if (used != password_ && !otherPasswords_.contains(used)) {
            otherPasswords_.prepend(used); // older versions are likely to share it
        }
        openedRow_ = row;
        opened_ = std::move(opened.text);
        showText(opened_);
        compare_->setEnabled(true);
        restore_->setEnabled(true);
        break;
    }
    case OpenedVersion::unreadable:
        showMessage(localized(keys::versionNotOpened)
                        .arg(opened.error ? wordFileError(*opened.error)
                                          : wordRefusal(VeilnoteError::unknown)));
        break;
    case OpenedVersion::costlyKey:
        // The memory is given in KiB and shown in GiB to three significant digits: 1572864 /
        // 1048576 gives 1.5.
        showMessage(localized(keys::costlyKey)
                        .arg(QLocale().toString(
                            static_cast<double>(opened.cost.memoryKiB) / 1048576.0, 'g', 3))
                        .arg(opened.cost.seconds) +
                    QStringLiteral("\n\n") + localized(keys::costlyKeyDetail));
        // Shown after showMessage(), which hides both buttons.
        openAnyway_->show();
        break;
    case OpenedVersion::refused:
        // Another password would not help against such a refusal, so none is asked for, and the
        // message can include how much of the data is intact.
        if (!mayBeWrongPassword(opened.refusal)) {
            showMessage(localized(keys::versionNotOpened)
                            .arg(wordRefusal(opened.refusal, opened.intactBytes)));
            break;
        }
        // A wrong answer is reported without asking again by itself; the button stays for another
        // try.
        if (attempt == Attempt::answered) {
            showMessage(localized(keys::versionNotOpened).arg(wordRefusal(opened.refusal)));
        } else {
            showMessage(localized(keys::versionNeedsItsPassword));
        }
        // Remembered for askItsPassword(), so that consent given through Open Anyway still holds
        // when the version's password is tried.
        costlyAllowed_ = costlyAllowed;
        enterPassword_->show();
        if (attempt == Attempt::chosen) {
            // Asked once the delivery is over: the question waits in a loop of its own.
            const int opening = opening_;
            QMetaObject::invokeMethod(
                this,
                [this, row, opening] {
                    // By the time this runs, another version may have been chosen or the window
                    // closed.
                    if (opening == opening_ && isVisible()) {
                        askItsPassword(row);
                    }
                },
                Qt::QueuedConnection);
        }
        break;
    }
    // Reached from every case above, and before a queued question opens, since that waits for the
    // event loop.
    emit versionShown();
}

void HistoryDialog::askItsPassword(int row) {
    if (row < 0 || row >= versions_.size() || !ask_) {
        return;
    }
    // Both values are read before the question, because the members may change while it waits.
    const bool costlyAllowed = costlyAllowed_;
    const int asking = opening_;
    // Becomes null if the dialog is deleted during the question, so it has to be tested before any
    // member is touched.
    const QPointer<HistoryDialog> self(this);
    std::optional<QString> answer =
        ask_(this, localized(keys::versionPasswordTitle),
             localized(keys::versionOtherPassword).arg(documentName_, keptText(row)));
    // The question waited in a loop of its own: the lock, say, may have closed this window, or
    // the user may have chosen another version, meanwhile.
    if (self == nullptr || asking != opening_ || !isVisible() || !answer) {
        return;
    }
    // Just the answer is tried, as each password tried can cost a key derivation. If it opens the
    // version, takeIn() adds it to the known ones.
    openRow(row, {*answer}, Attempt::answered, costlyAllowed);
}

// Resets the message page as a whole: callers that offer a button must show it afterwards. The
// text field is emptied too, so the previous version's text does not stay in the hidden page.
void HistoryDialog::showMessage(const QString& text, bool busy) {
    message_->setText(text);
    busy_->setVisible(busy);
    enterPassword_->hide();
    openAnyway_->hide();
    pages_->setCurrentIndex(0);
    text_->setPlainText(QString());
}

// Cuts just what is displayed; opened_ keeps the whole text. Of 300000 UTF-16 units the first
// 262144 appear along with the notice, while a text of exactly 262144 appears without it.
void HistoryDialog::showText(const QString& text) {
    text_->setPlainText(text.left(shownAtMost));
    textCut_->setVisible(text.size() > shownAtMost);
    pages_->setCurrentIndex(1);
}

void HistoryDialog::compareWithCurrent() {
    if (openedRow_ < 0 || !currentText_) {
        return;
    }
    auto* compare =
        new MergeDialog({localized(keys::currentText), currentText_()},
                        {localized(keys::versionSavedAt).arg(keptText(openedRow_)), opened_},
                        std::nullopt, MergeDialog::Mode::compare, this);
    // open() returns at once, so the merge window has to delete itself when it is closed.
    compare->setAttribute(Qt::WA_DeleteOnClose);
    compare->open();
}

// Accepting and rejecting both end here. The text is copied to restored_ before release() clears
// opened_, and the base class is called last, so whoever it notifies finds the text ready and the
// passwords gone.
void HistoryDialog::done(int result) {
    ticket_.abandon();
    ++opening_; // a question or an answer still to come is for a window that has closed
    if (result == Accepted) {
        restored_ = opened_;
    }
    release();
    QDialog::done(result);
}

void HistoryDialog::release() {
    opened_ = QString();
    // With no opened row, compareWithCurrent() does nothing.
    openedRow_ = -1;
    password_ = QString();
    otherPasswords_.clear();
    text_->setPlainText(QString()); // its undo history goes too
}

} // namespace veilnote
