/*
 * Announces a conflict copy by name and date and turns the two button clicks into signals;
 * addChoice() hides the bar before either is emitted.
 */
#include "document_window/bars/conflict_bar.h"

#include "common/window_texts.h"

#include <QLocale>
#include <QPushButton>

namespace veilnote {

ConflictBar::ConflictBar(QWidget* parent)
    : NoticeBar(parent),
      merge_(addChoice(localized(keys::compareAndMerge), [this] { emit mergeChosen(); })),
      later_(addChoice(localized(keys::conflictLater), [this] { emit laterChosen(); })) {}

void ConflictBar::present(const QString& copyName, const QDateTime& made, bool timeKnown) {
    const QLocale locale;
    const QString when = timeKnown ? locale.toString(made, QLocale::ShortFormat)
                                   : locale.toString(made.date(), QLocale::ShortFormat);
    // Both values go in with one arg() call: chained calls would put the date into a copy name
    // that itself contains "%2".
    setMessage(localized(keys::conflictCopyBar).arg(copyName, when));
    show();
}

void ConflictBar::setMergeEnabled(bool enabled) {
    merge_->setEnabled(enabled);
}

} // namespace veilnote
