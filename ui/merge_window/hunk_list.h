// The merge window's list of hunks: a row for each, saying where in this document it is, which
// side changed it and, in a merge, what it becomes. Rows are worded only as they come into view,
// so a list of any length costs nothing to show.
#pragma once

#include <QAbstractListModel>

namespace veilnote {

class MergeHunks;

class HunkList : public QAbstractListModel {
    Q_OBJECT

public:
    // `withChoice`: each row says what its hunk becomes (the merge; not a comparison).
    HunkList(const MergeHunks* hunks, bool withChoice, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The hunk's choice changed: its row is worded anew.
    void hunkChanged(qsizetype index);
    // The hunks go (the window closes): no row is left.
    void forget();

private:
    QString rowText(qsizetype index) const;

    const MergeHunks* hunks_;
    bool withChoice_;
};

} // namespace veilnote
