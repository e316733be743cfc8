#include "document_window/content_view.h"

#include "common/clean_marker.h"
#include "common/palette_icon.h"
#include "common/window_texts.h"
#include "document_window/document_model.h"
#include "document_window/secret_text_edit.h"
#include "password/password_view_document.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veilnote {

namespace {
constexpr float textAreaOpacity = 0.8f;
constexpr double pictureWidthShare = 0.8;
} // namespace

ContentView::ContentView(DocumentModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      state_(model.binding(), {[this] { markDocumentClean(window()); },
                               [this](bool aborted) {
                                   textArea_->setEnabled(!aborted);
                               }}),
      textArea_(new SecretTextEdit(this)), picture_(QStringLiteral(":/Veilnote.png")) {
    textArea_->setDocument(model.textDocument());
    textArea_->setFrameShape(QFrame::NoFrame);
    // The whole area, its own background included, is drawn at reduced opacity, so the
    // picture behind shows through. Translucent colours rather than a graphics effect: Qt then
    // paints the picture under the area and typing stays as fast as in any text field.
    QPalette palette = textArea_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::Base, QPalette::Text, QPalette::Highlight,
                                QPalette::HighlightedText, QPalette::PlaceholderText}) {
            QColor color = palette.color(group, role);
            color.setAlphaF(color.alphaF() * textAreaOpacity);
            palette.setColor(group, role, color);
        }
    }
    textArea_->setPalette(palette);

    connect(static_cast<SecretTextEdit*>(textArea_), &SecretTextEdit::zoomRequested, this,
            &ContentView::zoomRequested);
    // Editable at once while the rest of a long text comes in at its end; what needs all of it
    // (select all, the end of the text) takes in the rest first (eventFilter).
    textArea_->installEventFilter(this);
    textArea_->viewport()->installEventFilter(this);
    // A text that comes in is read from its start: the cursor there, the view at the top. (The
    // text store would leave the cursor after what it replaced: at the end.)
    connect(&model, &DocumentModel::textReplaced, textArea_, [this] {
        textArea_->moveCursor(QTextCursor::Start);
        textArea_->ensureCursorVisible();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textArea_);

    typeActions_ = {
        makeTypeAction("TypeIcon", keys::typeToApp, TypeAction::toPreviousApp),
        makeTypeAction("TypeTabIcon", keys::typePlusTab, TypeAction::toBrowserWithTab),
        makeTypeAction("TypeReturnIcon", keys::typePlusReturn, TypeAction::toBrowserWithReturn),
    };
}

QAction* ContentView::makeTypeAction(const char* icon, const char* tooltip, TypeAction action) {
    auto* typeAction = new QAction(
        paletteIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))), QString(), this);
    typeAction->setToolTip(localized(tooltip));
    typeAction->setObjectName(QLatin1String(icon));
    connect(typeAction, &QAction::triggered, this, [this, action] { emit typeRequested(action); });
    return typeAction;
}

PasswordViewDocument* ContentView::makeSheet(Binding<bool> unlocked, bool isNew,
                                             PasswordViewDocument::Purpose purpose) {
    auto* sheet = new PasswordViewDocument(model_.binding(), std::move(unlocked), isNew, window(),
                                           {}, purpose);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setDocumentName(documentName_);
    // What is typed while the password is checked is meant for the text: held by the window.
    if (typed_ == nullptr) {
        typed_ = new KeysTypedMeanwhile(window());
        typed_->setParent(this);
    }
    typed_->stop(); // what an earlier sheet left on its way has arrived by now
    sheet->setKeysHolder(typed_);
    connect(sheet, &QObject::destroyed, this, [this, sheet] {
        if (sheet_ == sheet) {
            sheet_ = nullptr;
        }
    });
    return sheet;
}

void ContentView::presentPasswordSheet() {
    if (sheet_ != nullptr || !state_.needsPassword()) {
        return;
    }
    const bool relocked = state_.relocked();
    changingPassword_ = false;
    sheet_ = makeSheet(state_.unlockedBinding(), state_.isNew(),
                       relocked ? PasswordViewDocument::Purpose::unlockAgain
                                : PasswordViewDocument::Purpose::open);
    connect(sheet_, &QDialog::finished, this, [this, relocked] {
        state_.sheetDisappeared();
        if (state_.unlocked()) {
            textArea_->setEnabled(true);
            textArea_->setPlaceholderText(QString());
        }
        if (relocked && state_.unlocked()) {
            returnTo(lockedAt_);
            emit unlockedAgain();
        }
        if (state_.needsPassword()) {
            return; // still locked: nothing to write in
        }
        // Straight back to writing: the window and its text area take the keyboard again.
        window()->activateWindow();
        textArea_->setFocus(Qt::OtherFocusReason);
    });
    connect(sheet_, &QDialog::finished, this, &ContentView::sheetClosed);
    connect(sheet_, &PasswordViewDocument::opened, this, [this, relocked] {
        if (relocked) {
            typeIn(); // the window is back as it was when locked, edited mark included
        } else {
            emit documentOpened();
        }
    });
    sheet_->open();
}

void ContentView::typeIn() {
    typed_->handTo(textArea_);
}

void ContentView::presentChangePassword() {
    if (sheet_ != nullptr || !state_.unlocked() || state_.needsPassword()) {
        return;
    }
    // Its own unlocked flag: changing the password is no step of the window's states.
    auto changed = std::make_shared<bool>(false);
    changingPassword_ = true;
    sheet_ =
        makeSheet(Binding<bool>::to(*changed), true, PasswordViewDocument::Purpose::changePassword);
    connect(sheet_, &QDialog::finished, this, [this, changed] {
        if (state_.needsPassword()) {
            return; // locked meanwhile
        }
        window()->activateWindow();
        textArea_->setFocus(Qt::OtherFocusReason);
    });
    connect(sheet_, &QDialog::finished, this, &ContentView::sheetClosed);
    connect(sheet_, &PasswordViewDocument::opened, this, &ContentView::typeIn);
    sheet_->open();
}

void ContentView::setDocumentName(const QString& name) {
    documentName_ = name;
    if (sheet_ != nullptr) {
        sheet_->setDocumentName(name);
    }
}

bool ContentView::lock() {
    if (typed_ != nullptr) {
        typed_->stop(); // keys on their way to the text go with it
    }
    if (sheet_ != nullptr) {
        sheet_->clearFields();
        if (changingPassword_) {
            std::exchange(sheet_, nullptr)->reject();
        }
    }
    if (!state_.unlocked() || state_.needsPassword()) {
        return false;
    }
    const Place at = place();
    if (!model_.lock()) {
        return false;
    }
    lockedAt_ = at;
    state_.lock();
    showLocked();
    presentPasswordSheet();
    return true;
}

void ContentView::showLocked() {
    textArea_->setEnabled(false);
    textArea_->setPlaceholderText(localized(keys::documentLocked));
}

ContentView::Place ContentView::place() const {
    const QTextCursor cursor = textArea_->textCursor();
    return {cursor.anchor(), cursor.position(), textArea_->horizontalScrollBar()->value(),
            textArea_->verticalScrollBar()->value()};
}

void ContentView::returnTo(const Place& at) {
    const QTextDocument* text = textArea_->document();
    // A long text comes in piece by piece: the place must have come in first.
    if (model_.isLoading() && (std::max(at.anchor, at.position) >= text->characterCount() ||
                               at.vertical >= text->blockCount())) {
        model_.finishLoading();
    }
    const int last = text->characterCount() - 1;
    QTextCursor cursor(textArea_->document());
    cursor.setPosition(std::clamp(at.anchor, 0, last));
    cursor.setPosition(std::clamp(at.position, 0, last), QTextCursor::KeepAnchor);
    textArea_->setTextCursor(cursor);
    textArea_->horizontalScrollBar()->setValue(at.horizontal);
    textArea_->verticalScrollBar()->setValue(at.vertical);
}

TextSelection ContentView::selection() const {
    const QTextCursor cursor = textArea_->textCursor();
    if (!cursor.hasSelection()) {
        return {};
    }
    return {TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()}};
}

QString ContentView::plain() const {
    return model_.plain();
}

QRect ContentView::pictureRect() const {
    if (picture_.isNull() || picture_.width() == 0) {
        return {};
    }
    const double width = pictureWidthShare * this->width();
    const double height = width * picture_.height() / picture_.width();
    QRectF rect(0, 0, width, height);
    rect.moveCenter(QRectF(this->rect()).center());
    return rect.toRect();
}

// Local files dragged from a file manager: the window opens or encrypts them; their names are
// never dropped into the text.
QStringList ContentView::droppedFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        paths.append(url.toLocalFile());
    }
    return paths;
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = droppedFiles(drop->mimeData());
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            if (type == QEvent::Drop) {
                emit filesDropped(paths);
            }
            return true;
        }
    }
    if (model_.isLoading() && needsWholeText(*event)) {
        model_.finishLoading();
    }
    return QWidget::eventFilter(watched, event);
}

bool ContentView::needsWholeText(const QEvent& event) {
    if (event.type() != QEvent::ShortcutOverride && event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    for (const auto wanting :
         {QKeySequence::SelectAll, QKeySequence::MoveToEndOfDocument,
          QKeySequence::SelectEndOfDocument, QKeySequence::Find, QKeySequence::Replace}) {
        if (key.matches(wanting)) {
            return true;
        }
    }
    return false;
}

void ContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), picture_);
}

bool ContentView::offerNewPassword() {
    if (sheet_ != nullptr || !state_.offerNewPassword()) {
        return false;
    }
    presentPasswordSheet();
    return true;
}

void ContentView::takeBackCopies() {
    static_cast<SecretTextEdit*>(textArea_)->takeBackCopies();
}

} // namespace veilnote
