/*
 * Puts the hunks of a comparison into rows of words for a list view, reading them through a
 * borrowed pointer instead of copying them. The view calls rowCount() and data(), and rowText()
 * words a row at that moment, so a choice changed in the hunks shows after hunkChanged() makes the
 * view ask again. The owner of the hunks has to call forget() before it destroys them.
 */
#include "merge_window/hunk_list.h"

#include "common/window_texts.h"
#include "merge_window/merge_hunks.h"

namespace veilnote {

HunkList::HunkList(const MergeHunks* hunks, bool withChoice, QObject* parent)
    : QAbstractListModel(parent), hunks_(hunks), withChoice_(withChoice) {}

int HunkList::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a row, and a flat list has none.
    if (parent.isValid() || hunks_ == nullptr) {
        return 0;
    }
    return static_cast<int>(hunks_->count());
}

QVariant HunkList::data(const QModelIndex& index, int role) const {
    if (hunks_ == nullptr || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return rowText(index.row());
    }
    return {};
}

QString HunkList::rowText(qsizetype index) const {
    const MergeHunks::Hunk& hunk = hunks_->hunk(index);
    // Where it is in this document: its first line, or the line it goes before.
    const qsizetype line = hunks_->mineRange(index).start + 1;
    // Stays so without a common ancestor, when it cannot be told which side made the change.
    const char* where = keys::hunkDiffers;
    if (hunks_->hasAncestor()) {
        switch (hunk.kind) {
        case MergeHunks::Kind::mineOnly:
            where = keys::hunkChangedHere;
            break;
        case MergeHunks::Kind::theirsOnly:
            where = keys::hunkChangedThere;
            break;
        case MergeHunks::Kind::clash:
            where = keys::hunkClash;
            break;
        }
    }
    QString place = localized(where).arg(line);
    if (!withChoice_) {
        return place;
    }
    const char* choice = keys::choiceUndecided;
    switch (hunk.choice) {
    case MergeHunks::Choice::unresolved:
        break;
    case MergeHunks::Choice::mine:
        choice = keys::choiceMine;
        break;
    case MergeHunks::Choice::theirs:
        choice = keys::choiceTheirs;
        break;
    case MergeHunks::Choice::both:
        choice = keys::choiceBoth;
        break;
    case MergeHunks::Choice::edited:
        choice = keys::choiceEdited;
        break;
    }
    return localized(keys::hunkAndChoice).arg(place, localized(choice));
}

void HunkList::hunkChanged(qsizetype index) {
    const QModelIndex changed = this->index(static_cast<int>(index));
    emit dataChanged(changed, changed);
}

void HunkList::forget() {
    // The reset makes views drop the indexes they hold, so no row is asked for from hunks that are
    // gone.
    beginResetModel();
    hunks_ = nullptr;
    endResetModel();
}

} // namespace veilnote
