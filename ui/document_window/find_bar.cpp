/*
 * Searches and edits the document of a text editor it holds by reference, keeping no list of
 * matches: the editor's own cursor is the search position and its selection is the current match.
 * Buttons and the Enter key lead to find() or to the replace methods, which announce the search
 * first, read the fields and option boxes afresh, then move the cursor and report the outcome by
 * signal. The layout half measures the widgets and moves the options between rows as the width,
 * font or style changes.
 */
#include "document_window/find_bar.h"

#include "common/window_texts.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace veilnote {

// The editor is neither owned nor copied, so it has to outlive the bar. The bar ends up hidden,
// and showFind() or showReplace() brings it up.
FindBar::FindBar(QPlainTextEdit& text, QWidget* parent)
    : QWidget(parent), text_(text), find_(new QLineEdit(this)), replace_(new QLineEdit(this)),
      matchCase_(new QCheckBox(localized(keys::matchCase), this)),
      wholeWords_(new QCheckBox(localized(keys::wholeWords), this)), replaceRow_(new QWidget(this)),
      options_(new QWidget(this)) {
    find_->setPlaceholderText(localized(keys::findPlaceholder));
    find_->setAccessibleName(localized(keys::findPlaceholder));
    find_->setClearButtonEnabled(true);
    replace_->setPlaceholderText(localized(keys::replaceWith));
    replace_->setAccessibleName(localized(keys::replaceWith));

    // Arrows, as in the desktop's other find bars: room for the field in any language.
    const auto arrowButton = [this](Qt::ArrowType arrow, const char* key) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setToolTip(localized(key));
        button->setAccessibleName(localized(key));
        button->setAutoRaise(true);
        return button;
    };
    QToolButton* previous = arrowButton(Qt::UpArrow, keys::findPrevious);
    QToolButton* next = arrowButton(Qt::DownArrow, keys::findNext);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setToolTip(localized(keys::closeFindBar));
    close->setAccessibleName(localized(keys::closeFindBar));
    close->setAutoRaise(true);

    // Room for a few words in either field, whatever the width.
    const int fieldWidth = find_->fontMetrics().averageCharWidth() * 14;
    find_->setMinimumWidth(fieldWidth);
    replace_->setMinimumWidth(fieldWidth);

    optionsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, options_);
    optionsLayout_->setContentsMargins(0, 0, 0, 0);
    optionsLayout_->addWidget(matchCase_);
    optionsLayout_->addWidget(wholeWords_);
    optionsLayout_->addStretch(1);

    findRow_ = new QHBoxLayout;
    findRow_->addWidget(find_, 1);
    findRow_->addWidget(previous);
    findRow_->addWidget(next);
    findRow_->addWidget(options_);
    findRow_->addWidget(close);
    // Kept for findRowWidth(), which adds up these widths. The order in the row matters too:
    // arrange() puts the options back at index 3, between next and close.
    findRowButtons_ = {previous, next, close};

    auto* replaceOne = new QPushButton(localized(keys::replaceOnce), replaceRow_);
    auto* replaceEvery = new QPushButton(localized(keys::replaceAll), replaceRow_);
    auto* replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->addWidget(replace_, 1);
    replaceRow->addWidget(replaceOne);
    replaceRow->addWidget(replaceEvery);

    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(6, 4, 6, 4);
    rows_->addLayout(findRow_);
    rows_->addWidget(replaceRow_);
    // Measures the field, the options and the replacement row, so it has to come after they are
    // all built and laid out.
    updateMinimumWidth();

    for (QPushButton* button : {replaceOne, replaceEvery}) {
        // In a dialog an auto-default button can be pressed by Enter typed in a field, which here
        // already means find or replace.
        button->setAutoDefault(false);
    }
    connect(find_, &QLineEdit::returnPressed, this, [this] {
        // returnPressed does not say which modifiers were held, so the keyboard state is asked:
        // Shift+Enter searches backwards.
        if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
            findPrevious();
        } else {
            findNext();
        }
    });
    // The not-found colour speaks of the pattern last searched for, so it goes as soon as the user
    // types. textEdited is not sent for setText(), which is why forget() resets the colour itself.
    connect(find_, &QLineEdit::textEdited, this, [this] { markNotFound(false); });
    connect(replace_, &QLineEdit::returnPressed, this, &FindBar::replaceCurrent);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(replaceOne, &QPushButton::clicked, this, &FindBar::replaceCurrent);
    connect(replaceEvery, &QPushButton::clicked, this, &FindBar::replaceAll);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        text_.setFocus(Qt::OtherFocusReason);
    });
    hide();
}

void FindBar::showFind() {
    show(false);
}

void FindBar::showReplace() {
    show(true);
}

void FindBar::show(bool withReplace) {
    // A selection within one line is what the user wants to find.
    const QTextCursor cursor = text_.textCursor();
    // A selection that takes in the line break ends in the next block: in "abc" followed by a new
    // line, positions 0 to 4 span two blocks, and the field keeps its earlier text. A match never
    // crosses blocks, so such a selection could not be found anyway.
    if (cursor.hasSelection() && cursor.document()->findBlock(cursor.selectionStart()) ==
                                     cursor.document()->findBlock(cursor.selectionEnd())) {
        find_->setText(cursor.selectedText());
    }
    replaceRow_->setVisible(withReplace);
    // Qualified because show(bool) hides the base class's show() by name.
    QWidget::show();
    find_->setFocus(Qt::ShortcutFocusReason);
    find_->selectAll();
}

QTextDocument::FindFlags FindBar::flags(bool backward) const {
    QTextDocument::FindFlags flags;
    if (matchCase_->isChecked()) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    if (wholeWords_->isChecked()) {
        flags |= QTextDocument::FindWholeWords;
    }
    if (backward) {
        flags |= QTextDocument::FindBackward;
    }
    return flags;
}

bool FindBar::findNext() {
    return find(false);
}

bool FindBar::findPrevious() {
    return find(true);
}

// Starts past the current selection in the direction of the search, so repeated calls step from
// match to match. On failure the editor's cursor stays where it was.
bool FindBar::find(bool backward) {
    emit aboutToSearch();
    const QString pattern = find_->text();
    if (pattern.isEmpty()) {
        return false;
    }
    QTextDocument* document = text_.document();
    QTextCursor found = document->find(pattern, text_.textCursor(), flags(backward));
    if (found.isNull()) {
        // Round the end (or the start) and on from the other side.
        QTextCursor from(document);
        from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        // This second search covers the whole document, the starting point included: a sole match
        // that is already selected is found again and reported as wrapped.
        found = document->find(pattern, from, flags(backward));
        if (!found.isNull()) {
            emit report(localized(keys::searchWrapped));
        }
    } else {
        // An empty message replaces an earlier "wrapped" or "not found" once a match is found
        // without wrapping.
        emit report(QString());
    }
    markNotFound(found.isNull());
    if (found.isNull()) {
        emit report(localized(keys::notFound));
        return false;
    }
    text_.setTextCursor(found);
    text_.ensureCursorVisible();
    return true;
}

bool FindBar::selectionMatches() const {
    const QTextCursor cursor = text_.textCursor();
    if (!cursor.hasSelection()) {
        return false;
    }
    // The selection is a match if searching from just before it finds exactly it.
    QTextCursor before(text_.document());
    // A cursor without a selection searches from its position. With "cat" sought in "cat concat"
    // and "con" selected (4 to 7), the match found is 7 to 10, so the answer is false. The option
    // boxes count as well, since the same flags are used.
    before.setPosition(cursor.selectionStart());
    const QTextCursor found = text_.document()->find(find_->text(), before, flags(false));
    return !found.isNull() && found.selectionStart() == cursor.selectionStart() &&
           found.selectionEnd() == cursor.selectionEnd();
}

bool FindBar::replaceCurrent() {
    emit aboutToSearch();
    if (find_->text().isEmpty()) {
        return false;
    }
    // Tested before the text changes: when the selection is no match, nothing is replaced and the
    // call only moves on to the next match.
    const bool replaced = selectionMatches();
    if (replaced) {
        text_.textCursor().insertText(replace_->text());
    }
    // After the insertion the cursor stands behind the new text, so the search goes on from there
    // and not inside the replacement.
    findNext();
    return replaced;
}

int FindBar::replaceAll() {
    emit aboutToSearch();
    const QString pattern = find_->text();
    if (pattern.isEmpty()) {
        return 0;
    }
    QTextDocument* document = text_.document();
    QTextCursor edit(document);
    // Edit blocks belong to the document, so the insertions made through the other cursor fall
    // into this one, although this cursor changes nothing itself.
    edit.beginEditBlock();
    int count = 0;
    QTextCursor found = document->find(pattern, 0, flags(false));
    while (!found.isNull()) {
        found.insertText(replace_->text());
        ++count;
        // Goes on behind the inserted text and never wraps, so a replacement containing the
        // pattern cannot loop: "a" to "aa" turns "banana" into "baanaanaa" with a count of 3.
        found = document->find(pattern, found, flags(false));
    }
    edit.endEditBlock();
    markNotFound(count == 0);
    emit report(count == 0 ? localized(keys::notFound) : localized(keys::replacedCount).arg(count));
    return count;
}

void FindBar::forget() {
    // setText, not clear(): clear() keeps what it removed in the field's undo history.
    find_->setText(QString());
    replace_->setText(QString());
    markNotFound(false);
    hide();
}

void FindBar::markNotFound(bool notFound) {
    QPalette palette = find_->palette();
    // Background and text colour change together: a dark theme's light text would be unreadable on
    // the pale red.
    palette.setColor(QPalette::Base,
                     notFound ? QColor(0xff, 0xd8, 0xd8) : QPalette().base().color());
    palette.setColor(QPalette::Text, notFound ? QColor(Qt::black) : QPalette().text().color());
    find_->setPalette(palette);
}

// The search row's width with its field as narrow as it gets, without the options.
int FindBar::findRowWidth() const {
    // A layout's spacing can be -1 when the style gives no single value, hence the floor of 0.
    // With a field of 120, three buttons of 24 and a spacing of 6, the result is 120 + 3 × 30 =
    // 210.
    const int spacing = std::max(0, findRow_->spacing());
    int width = find_->minimumWidth();
    for (QWidget* button : findRowButtons_) {
        width += spacing + button->sizeHint().width();
    }
    return width;
}

void FindBar::updateMinimumWidth() {
    // What the bar needs with its options on rows of their own: the window is never made
    // wider for the bar, whatever the language and the scale.
    const QMargins margins = rows_->contentsMargins();
    const int widest =
        std::max({findRowWidth(), matchCase_->sizeHint().width(), wholeWords_->sizeHint().width(),
                  replaceRow_->minimumSizeHint().width()});
    setMinimumWidth(widest + margins.left() + margins.right());
}

void FindBar::arrange(int width) {
    const QMargins margins = rows_->contentsMargins();
    const int room = width - margins.left() - margins.right();
    const int spacing = std::max(0, findRow_->spacing());
    // With a search row of 210, spacing 6 and options needing 256 side by side, a room of 472 or
    // more keeps one row, 256 to 471 gives the options their own row, and less stacks them.
    const int optionsInRow =
        matchCase_->sizeHint().width() + spacing + wholeWords_->sizeHint().width();
    const bool inFindRow = room >= findRowWidth() + spacing + optionsInRow;
    optionsLayout_->setDirection(inFindRow || room >= optionsInRow ? QBoxLayout::LeftToRight
                                                                   : QBoxLayout::TopToBottom);
    // The direction is set before this return because it can change while the options stay on
    // their own row. The flag starts true, matching where the constructor puts them.
    if (inFindRow == optionsInFindRow_) {
        return;
    }
    optionsInFindRow_ = inFindRow;
    if (inFindRow) {
        rows_->removeWidget(options_);
        findRow_->insertWidget(3, options_);
    } else {
        findRow_->removeWidget(options_);
        // Index 1 lies between the search row and the replacement row.
        rows_->insertWidget(1, options_);
    }
}

void FindBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void FindBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateMinimumWidth();
        // A new font or style can change the size hints without a resize event, so the rows are
        // arranged again at the present width.
        arrange(width());
    }
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    // The fields leave Escape unhandled, so it arrives here from them. Returning without the base
    // class keeps it from going on to the parent.
    if (event->key() == Qt::Key_Escape) {
        hide();
        text_.setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veilnote
