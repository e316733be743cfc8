/*
 * Shows two versions of a text hunk by hunk and, when merging, lets the user settle the clashes
 * and edit the result. The constructor builds the pages and starts the comparison as background
 * work; takeIn() receives its MergeHunks, fills the list and selects a row, and from then on the
 * list's current row decides what showHunk() displays. Choices and typed edits go into the
 * MergeHunks, which alone holds the state of the merge, and updateState() then brings the status
 * line and the buttons into line with it. On closing, done() takes the merged text before
 * release() empties the fields and drops the hunks.
 */
#include "merge_window/merge_dialog.h"

#include "common/window_texts.h"
#include "merge_window/hunk_list.h"
#include "merge_window/merge_hunks.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace veilnote {
namespace {

// The most of a hunk's lines one field shows, or takes to edit: filling a text field takes time
// with its length, on the GUI thread, and a longer stretch is more than anyone reads here.
constexpr qsizetype shownAtMost = qsizetype{256} * 1024;
// Lines of context shown around a hunk, dimmed.
constexpr qsizetype contextLines = 2;
// The window's first size: room for two sides of lines and the result below them.
constexpr QSize firstSize(960, 640);

// Both the tool tips and the shortcuts are made from this list, so a key added here works and is
// named at once.
const QList<QKeySequence>& nextKeys() {
    static const QList<QKeySequence> keys{QKeySequence(Qt::Key_F8),
                                          QKeySequence(Qt::ALT | Qt::Key_Down)};
    return keys;
}

const QList<QKeySequence>& previousKeys() {
    static const QList<QKeySequence> keys{QKeySequence(Qt::SHIFT | Qt::Key_F8),
                                          QKeySequence(Qt::ALT | Qt::Key_Up)};
    return keys;
}

// A button's words without their mnemonic, with the keys that do the same.
QString tipWithKeys(const QString& text, const QList<QKeySequence>& keys) {
    QStringList named;
    for (const QKeySequence& key : keys) {
        named.append(key.toString(QKeySequence::NativeText));
    }
    QString plain = text;
    // Takes out an ampersand that no other follows: "&Next" becomes "Next", and in "A && B" the
    // first stays and the second goes, which leaves "A & B".
    plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return localized(keys::withShortcut).arg(plain, named.join(QStringLiteral(", ")));
}

// A text as the text field holds it: the field breaks lines at CR LF as at LF and keeps one
// character for the break, so offsets past a CR LF move back by one.
struct Shown {
    QString text;
    // Where `offset` of the original text is in the field.
    qsizetype at(qsizetype offset) const {
        // Counts the CRs dropped before the offset; the binary search needs crlfAt in ascending
        // order. In "a\r\nb\r\nc" the CRs are at 1 and 4, so the b at 3 has one before it and is
        // at 2 in the field, and the c at 6 is at 4. A CR and its LF both lead to the one break.
        const auto before = std::lower_bound(crlfAt.begin(), crlfAt.end(), offset);
        return offset - static_cast<qsizetype>(before - crlfAt.begin());
    }
    std::vector<qsizetype> crlfAt; // where each CR LF's CR was, in the original
};

// Drops the CR of each CR LF and notes where it was, in ascending order as it goes. A CR with no
// LF after it stays and counts as a character, as does one left at the end when the text was cut
// between the two.
Shown shownForm(QStringView text) {
    Shown shown;
    shown.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            shown.crlfAt.push_back(i);
            continue;
        }
        shown.text += text[i];
    }
    return shown;
}

// Takes offsets of the field's own text, as Shown::at() gives them. The cursor made here belongs
// to the selection, so the user's cursor in the field does not move.
QTextEdit::ExtraSelection selectionOf(QPlainTextEdit* field, qsizetype from, qsizetype to,
                                      const QTextCharFormat& format) {
    QTextCursor cursor(field->document());
    cursor.setPosition(static_cast<int>(from));
    cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
    return {cursor, format};
}

// Shows a side's lines of a hunk with their context, the characters changed marked. Beyond
// shownAtMost the lines are cut, and `cut` says so.
void showSide(QPlainTextEdit* field, QLabel* cut, QStringView before, QStringView lines,
              QStringView after, const MergeHunks::Marks& marks) {
    const bool whole = lines.size() <= shownAtMost;
    if (!whole) {
        lines = lines.left(shownAtMost);
        // The lines after the hunk would not follow on from a cut text, so they go too.
        after = {};
    }
    cut->setVisible(!whole);
    QString all;
    all.reserve(before.size() + lines.size() + after.size());
    all += before;
    all += lines;
    all += after;
    // Converted as one piece, so that the offsets below count through the context and the lines
    // together, and one list of dropped CRs serves them all.
    const Shown shown = shownForm(all);
    field->setPlainText(shown.text); // which drops the history of the hunk shown before

    QList<QTextEdit::ExtraSelection> selections;
    QTextCharFormat dim;
    dim.setForeground(field->palette().color(QPalette::PlaceholderText));
    const qsizetype linesEnd = before.size() + lines.size();
    if (!before.isEmpty()) {
        selections.append(selectionOf(field, 0, shown.at(before.size()), dim));
    }
    if (!after.isEmpty()) {
        selections.append(selectionOf(field, shown.at(linesEnd), shown.at(all.size()), dim));
    }
    QTextCharFormat changed;
    QColor mark = field->palette().color(QPalette::Highlight);
    mark.setAlpha(96);
    changed.setBackground(mark);
    // Marks count from the start of the hunk's lines, in the original text. With 40 characters of
    // context before, a mark from 5 to 9 covers 45 to 49 of `all`, from which at() takes off the
    // dropped CRs. Leaving the loop at the first mark past the cut relies on the marks being in
    // ascending order; one that reaches across the cut ends there.
    for (const compare::Range& range : marks) {
        if (range.start >= lines.size()) {
            break;
        }
        const qsizetype from = before.size() + range.start;
        const qsizetype to = before.size() + std::min(range.end(), lines.size());
        selections.append(selectionOf(field, shown.at(from), shown.at(to), changed));
    }
    field->setExtraSelections(selections);
}

QPlainTextEdit* makeSideView(const QString& title, QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setAccessibleName(title);
    view->setTabChangesFocus(true);
    return view;
}

QLabel* makeNotice(const char* key, QWidget* parent) {
    auto* notice = new QLabel(localized(key), parent);
    notice->setWordWrap(true);
    // Shown once a text turns out longer than shownAtMost.
    notice->hide();
    return notice;
}

} // namespace

// The titles move into members first and the texts go to the background work last, so the widgets
// built in between have to take their titles from mineTitle_ and theirTitle_. An empty title for
// this side gets a general wording; the other side's is used as given.
MergeDialog::MergeDialog(Version mine, Version theirs, std::optional<QString> ancestor, Mode mode,
                         QWidget* parent)
    : QDialog(parent), mode_(mode),
      mineTitle_(mine.title.isEmpty() ? localized(keys::thisDocument) : std::move(mine.title)),
      theirTitle_(std::move(theirs.title)), status_(new QLabel(this)),
      pages_(new QStackedWidget(this)), close_(new QPushButton(this)) {
    setWindowTitle(localized(mode == Mode::merge ? keys::mergeVersions : keys::compareVersions));
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* busy = new QWidget(pages_);
    busy->setObjectName(QStringLiteral("busy"));
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addStretch(1);
    auto* comparing = new QLabel(localized(keys::comparingVersions), busy);
    comparing->setAlignment(Qt::AlignHCenter);
    busyLayout->addWidget(comparing);
    auto* bar = new QProgressBar(busy);
    bar->setRange(0, 0); // how long it takes is not known: the bar only moves
    bar->setAccessibleName(localized(keys::comparingVersions));
    bar->setTextVisible(false);
    busyLayout->addWidget(bar);
    busyLayout->addStretch(1);
    // A stacked widget shows the first page added to it, so this one is up until takeIn() switches
    // to another.
    pages_->addWidget(busy);

    samePage_ = new QWidget(pages_);
    auto* sameLayout = new QVBoxLayout(samePage_);
    auto* same = new QLabel(localized(keys::sameText), samePage_);
    same->setObjectName(QStringLiteral("sameText"));
    same->setAlignment(Qt::AlignCenter);
    same->setWordWrap(true);
    sameLayout->addWidget(same);
    pages_->addWidget(samePage_);

    // Comes before the button row and the tab order, which use the widgets it makes.
    buildHunkPage();

    close_->setObjectName(QStringLiteral("close"));
    close_->setText(localized(mode == Mode::merge ? keys::cancelButton : keys::closeWindow));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    if (previous_ != nullptr) {
        buttons->addWidget(previous_);
        buttons->addWidget(next_);
    }
    buttons->addStretch(1);
    buttons->addWidget(close_);
    if (mode == Mode::merge) {
        accept_ = new QPushButton(localized(keys::mergeButton), this);
        accept_->setObjectName(QStringLiteral("accept"));
        // There is nothing to accept before the comparison is done; takeIn() and updateState()
        // enable it.
        accept_->setEnabled(false);
        accept_->setDefault(true);
        connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(accept_);
    } else {
        close_->setDefault(true);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(firstSize);
    // Tab goes as the eye reads: the list, the two sides, the result and its buttons, then the
    // window's own buttons.
    QList<QWidget*> order{hunkView_, mineView_, theirView_};
    if (result_ != nullptr) {
        order.append({result_, takeMine_, takeTheirs_, takeBoth_});
    }
    order.append({previous_, next_, close_});
    if (accept_ != nullptr) {
        order.append(accept_);
    }
    // setTabOrder() links one pair at a time, so the chain is laid from each widget to the next.
    // The result's widgets and the accept button join it just in a merge, as a comparison has
    // none.
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // The work owns its texts, moved in here, and touches nothing of the dialog, so it can go on
    // while the window is used or closed. A missing ancestor goes in as a null string. The second
    // function does use the dialog, which is why done() and the destructor abandon the ticket.
    ticket_ = startWork(
        this,
        [base = std::move(ancestor).value_or(QString()), mine = std::move(mine.text),
         theirs = std::move(theirs.text)]() mutable {
            return std::make_unique<MergeHunks>(std::move(base), std::move(mine),
                                                std::move(theirs));
        },
        [this](std::unique_ptr<MergeHunks> hunks) { takeIn(std::move(hunks)); });
}

// The dialog can be destroyed without done() having run, so the same clearing up happens here.
// After done() it finds little left to do, and doing it twice does no harm.
MergeDialog::~MergeDialog() {
    ticket_.abandon();
    release();
}

// Builds the page for going through the hunks, and the previous and next buttons, which the
// constructor places in the window's button row. The result field and its buttons are made for a
// merge alone, so code that serves both modes tests result_ for null.
void MergeDialog::buildHunkPage() {
    hunkPage_ = new QWidget(pages_);
    auto* across = new QSplitter(Qt::Horizontal, hunkPage_);
    across->setChildrenCollapsible(false);

    auto* listSide = new QWidget(across);
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* listLabel = new QLabel(localized(keys::differencesList), listSide);
    hunkView_ = new QListView(listSide);
    hunkView_->setObjectName(QStringLiteral("hunks"));
    hunkView_->setAccessibleName(QString(localized(keys::differencesList)).remove(u'&'));
    // The view takes the size of one row for all of them, and so need not have the whole list
    // worded to lay it out.
    hunkView_->setUniformItemSizes(true);
    hunkView_->setSelectionMode(QAbstractItemView::SingleSelection);
    hunkView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLabel->setBuddy(hunkView_);
    listLayout->addWidget(listLabel);
    listLayout->addWidget(hunkView_);

    auto* shownSide = new QSplitter(Qt::Vertical, across);
    shownSide->setChildrenCollapsible(false);
    auto* sides = new QSplitter(Qt::Horizontal, shownSide);
    sides->setChildrenCollapsible(false);
    const auto column = [sides](const QString& title, QPlainTextEdit*& view, QLabel*& cut,
                                const char* name) {
        auto* box = new QWidget(sides);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        auto* heading = new QLabel(title, box);
        heading->setWordWrap(true);
        // A title is shown letter for letter, even if it looks like markup.
        heading->setTextFormat(Qt::PlainText);
        view = makeSideView(title, box);
        view->setObjectName(QString::fromLatin1(name));
        cut = makeNotice(keys::linesShownInPart, box);
        boxLayout->addWidget(heading);
        boxLayout->addWidget(view, 1);
        boxLayout->addWidget(cut);
    };
    column(mineTitle_, mineView_, minePart_, "mine");
    column(theirTitle_, theirView_, theirPart_, "theirs");

    if (mode_ == Mode::merge) {
        auto* resultSide = new QWidget(shownSide);
        auto* resultLayout = new QVBoxLayout(resultSide);
        resultLayout->setContentsMargins(0, 0, 0, 0);
        auto* resultLabel = new QLabel(localized(keys::resultLabel), resultSide);
        result_ = new QPlainTextEdit(resultSide);
        result_->setObjectName(QStringLiteral("result"));
        result_->setAccessibleName(QString(localized(keys::resultLabel)).remove(u'&'));
        result_->setPlaceholderText(localized(keys::resultPlaceholder));
        result_->setLineWrapMode(QPlainTextEdit::NoWrap);
        // This field takes typing, so Tab would otherwise put a tab character into the merged text
        // instead of moving on.
        result_->setTabChangesFocus(true);
        resultLabel->setBuddy(result_);
        resultTooLong_ = makeNotice(keys::resultTooLong, resultSide);
        // The choice travels as an int, which choose() casts back to MergeHunks::Choice.
        const auto takeButton = [this, resultSide](const char* key, const char* name, int choice) {
            auto* button = new QPushButton(localized(key), resultSide);
            button->setObjectName(QString::fromLatin1(name));
            connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
            return button;
        };
        takeMine_ = takeButton(keys::takeMine, "takeMine", MergeHunks::Choice::mine);
        takeTheirs_ = takeButton(keys::takeTheirs, "takeTheirs", MergeHunks::Choice::theirs);
        takeBoth_ = takeButton(keys::takeBoth, "takeBoth", MergeHunks::Choice::both);
        auto* takeRow = new QHBoxLayout;
        takeRow->addWidget(takeMine_);
        takeRow->addWidget(takeTheirs_);
        takeRow->addWidget(takeBoth_);
        takeRow->addStretch(1);
        resultLayout->addWidget(resultLabel);
        resultLayout->addWidget(result_, 1);
        resultLayout->addWidget(resultTooLong_);
        resultLayout->addLayout(takeRow);
        connect(result_, &QPlainTextEdit::textChanged, this, &MergeDialog::resultEdited);
    }
    // Room in the list for a row's words ("Line 1234, changed on both sides — not decided yet"),
    // the rest for the lines; the two sides above the result, which is mostly a few lines.
    const int listWidth = hunkView_->fontMetrics().averageCharWidth() * 48;
    // With characters 8 pixels wide on average the list starts at 384 pixels and can shrink to
    // 192, and the lines start with the other 576 of 960.
    listSide->setMinimumWidth(listWidth / 2);
    across->setSizes({listWidth, firstSize.width() - listWidth});
    // The list has no stretch of its own, so width gained by enlarging the window goes to the
    // lines.
    across->setStretchFactor(1, 1);
    shownSide->setStretchFactor(0, 3);
    shownSide->setStretchFactor(1, 2);

    const bool merging = mode_ == Mode::merge;
    previous_ =
        new QPushButton(localized(merging ? keys::previousClash : keys::previousDifference), this);
    previous_->setObjectName(QStringLiteral("previous"));
    next_ = new QPushButton(localized(merging ? keys::nextClash : keys::nextDifference), this);
    next_->setObjectName(QStringLiteral("next"));
    previous_->setToolTip(tipWithKeys(previous_->text(), previousKeys()));
    next_->setToolTip(tipWithKeys(next_->text(), nextKeys()));
    for (QPushButton* button : {previous_, next_}) {
        button->setEnabled(false);
        button->hide(); // until there are hunks to go through
    }
    connect(previous_, &QPushButton::clicked, this, [this] { goToClash(false); });
    connect(next_, &QPushButton::clicked, this, [this] { goToClash(true); });
    // The keys click the button instead of calling goToClash(), and a disabled button ignores a
    // click, so updateState() governs keys and buttons alike.
    for (const QKeySequence& key : nextKeys()) {
        connect(new QShortcut(key, this), &QShortcut::activated, next_, &QPushButton::click);
    }
    for (const QKeySequence& key : previousKeys()) {
        connect(new QShortcut(key, this), &QShortcut::activated, previous_, &QPushButton::click);
    }

    auto* pageLayout = new QVBoxLayout(hunkPage_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(across);
    pages_->addWidget(hunkPage_);
}

// Takes over the finished comparison and switches from the busy page to the one that fits. hunks_
// is set first, since everything called from here reads it.
void MergeDialog::takeIn(std::unique_ptr<MergeHunks> hunks) {
    hunks_ = std::move(hunks);
    sameText_ = hunks_->sameText();
    // With equal texts there is nothing to go through: no list is made, the previous and next
    // buttons stay hidden, and a merge can be accepted at once. The button is enabled here because
    // updateState() leaves it alone in this case.
    if (sameText_) {
        pages_->setCurrentWidget(samePage_);
        close_->setText(localized(keys::closeWindow));
        if (accept_ != nullptr) {
            accept_->setText(localized(keys::removeTheCopy));
            accept_->setEnabled(true);
            accept_->setFocus(Qt::OtherFocusReason);
        } else {
            close_->setFocus(Qt::OtherFocusReason);
        }
        updateState();
        emit compared();
        return;
    }
    list_ = new HunkList(hunks_.get(), mode_ == Mode::merge, this);
    hunkView_->setModel(list_);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(hunkView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    showHunk(current.row());
                }
            });
    previous_->show();
    next_->show();
    pages_->setCurrentWidget(hunkPage_);
    // The first clash is what the user is asked about first; without one, the first hunk.
    const qsizetype first = mode_ == Mode::merge ? hunks_->nextClash(-1).value_or(0) : qsizetype{0};
    // Making the row current fires the connection above, which shows the hunk. If the first clash
    // is row 3, the list opens there and not at row 0.
    hunkView_->setCurrentIndex(list_->index(static_cast<int>(first)));
    hunkView_->setFocus(Qt::OtherFocusReason);
    updateState();
    emit compared();
}

// The row selected, or -1 when there is none, as before the comparison is done or when the texts
// are equal. As a position just before the first row, -1 also suits the callers that look for the
// next hunk.
qsizetype MergeDialog::currentHunk() const {
    if (list_ == nullptr || !hunkView_->currentIndex().isValid()) {
        return -1;
    }
    return hunkView_->currentIndex().row();
}

void MergeDialog::showHunk(qsizetype index) {
    showSide(mineView_, minePart_, hunks_->mineBefore(index, contextLines),
             hunks_->mineLines(index), hunks_->mineAfter(index, contextLines),
             hunks_->hunk(index).mineMarks);
    showSide(theirView_, theirPart_, hunks_->theirsBefore(index, contextLines),
             hunks_->theirLines(index), hunks_->theirsAfter(index, contextLines),
             hunks_->hunk(index).theirMarks);
    // A comparison has no result field.
    if (result_ != nullptr) {
        showResult(index);
    }
    updateState();
}

// Fills the field from the hunks. A result longer than shownAtMost is shown in part and cannot be
// edited, because resultEdited() hands over the field's whole content and would replace the full
// text with the part shown.
void MergeDialog::showResult(qsizetype index) {
    const QString text = hunks_->resultOf(index);
    const bool editable = text.size() <= shownAtMost;
    // setPlainText() emits textChanged like typing does; without the flag, merely showing a hunk
    // would record its result as edited by the user.
    showingResult_ = true;
    result_->setPlainText(shownForm(QStringView(text).left(shownAtMost)).text);
    showingResult_ = false;
    result_->setReadOnly(!editable);
    resultTooLong_->setVisible(!editable);
}

void MergeDialog::choose(int choice) {
    const qsizetype index = currentHunk();
    if (index < 0) {
        return;
    }
    // The hunk changes first, as both the result field and the row's words are read back from it.
    // Filling the field anew replaces what was typed there before, and its undo history.
    hunks_->choose(index, static_cast<MergeHunks::Choice>(choice));
    showResult(index);
    list_->hunkChanged(index);
    updateState();
}

// Runs on every change of the result field and passes on those the user made: changes made while
// showingResult_ is set, or in a field that is read-only, are left out.
void MergeDialog::resultEdited() {
    const qsizetype index = currentHunk();
    if (showingResult_ || index < 0 || result_->isReadOnly()) {
        return;
    }
    // The raw text keeps no-break spaces; each block ends in a paragraph separator, which is a
    // line break, written as this document mostly writes them.
    QString text = result_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // The field keeps one character for a break, so the document's own has to be put back: where
    // that is CR LF, "a\nb" is stored as "a\r\nb". A hunk that mixed both kinds has the one kind
    // after its first edit.
    if (hunks_->lineBreak() != u"\n") {
        text.replace(QLatin1Char('\n'), hunks_->lineBreak().toString());
    }
    // The field is not filled again from the hunk here, which would lose the cursor's place and
    // the undo history at each key typed.
    hunks_->edit(index, std::move(text));
    list_->hunkChanged(index);
    updateState();
}

void MergeDialog::goToClash(bool forward) {
    if (list_ == nullptr) {
        return;
    }
    const qsizetype current = currentHunk();
    std::optional<qsizetype> target;
    // A merge goes from clash to clash, a comparison from row to row. At an end there is no target
    // and the selection stays: with 5 hunks and row 4 current, 4 + 1 is not below 5.
    if (mode_ == Mode::merge) {
        target = forward ? hunks_->nextClash(current) : hunks_->previousClash(current);
    } else if (forward ? current + 1 < hunks_->count() : current > 0) {
        target = forward ? current + 1 : current - 1;
    }
    if (target) {
        hunkView_->setCurrentIndex(list_->index(static_cast<int>(*target)));
    }
}

// Works out the status line and the buttons anew from the hunks and the current row, so it has to
// be called after either changes. Before the comparison has come in it does nothing.
void MergeDialog::updateState() {
    if (hunks_ == nullptr) {
        return;
    }
    const qsizetype current = currentHunk();
    if (sameText_) {
        status_->hide(); // the page says it
    } else if (mode_ == Mode::compare) {
        status_->setText(localized(keys::differencesCount).arg(hunks_->count()));
        previous_->setEnabled(current > 0);
        next_->setEnabled(current + 1 < hunks_->count());
    } else {
        const QString taken = hunks_->hasAncestor() ? localized(keys::takenWithoutAsking)
                                                          .arg(hunks_->takenFromMine())
                                                          .arg(hunks_->takenFromTheirs())
                                                    : localized(keys::noCommonAncestor);
        QString left;
        // Tells apart a merge that had no clashes, one with some still open and one with all
        // decided. With 2 of 5 open the words get 2 and 5, in that order.
        if (hunks_->clashCount() == 0) {
            left = localized(keys::noClashes);
        } else if (hunks_->clashesLeft() > 0) {
            left =
                localized(keys::clashesLeft).arg(hunks_->clashesLeft()).arg(hunks_->clashCount());
        } else {
            left = localized(keys::clashesDecided);
        }
        status_->setText(taken + QLatin1Char(' ') + left);
        // A merge without clashes can be accepted right away; otherwise the button waits for the
        // last one to be decided.
        accept_->setEnabled(hunks_->clashesLeft() == 0);
        previous_->setEnabled(hunks_->previousClash(current).has_value());
        next_->setEnabled(hunks_->nextClash(current).has_value());
    }
}

// The order matters. Abandoning the ticket first keeps a late result from reaching takeIn() in a
// closed window, the merged text has to be read before release() drops the hunks, and
// QDialog::done() comes last because it emits the signals on which a caller may fetch that text.
// Accepting before the comparison is done leaves merged_ as it was.
void MergeDialog::done(int result) {
    ticket_.abandon();
    if (result == Accepted && hunks_ != nullptr) {
        merged_ = hunks_->mergedText();
    }
    release();
    QDialog::done(result);
}

void MergeDialog::release() {
    // The fields' texts go, and their undo histories with them (setPlainText drops those).
    for (QPlainTextEdit* field : {mineView_, theirView_, result_}) {
        if (field != nullptr) {
            // Emptying the result field must not count as an edit, or the current hunk would be
            // given an empty text.
            showingResult_ = true;
            field->setExtraSelections({});
            field->setPlainText(QString());
            showingResult_ = false;
        }
    }
    if (list_ != nullptr) {
        // The list holds a plain pointer to the hunks, so it has to let go before they are
        // destroyed below.
        list_->forget();
    }
    hunks_.reset();
}

} // namespace veilnote
