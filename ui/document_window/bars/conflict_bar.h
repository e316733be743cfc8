// The bar above a document's text that tells of a copy a sync engine left beside it, holding
// another machine's save of the same time: Compare and Merge brings the two together in the merge
// window, Later leaves the copy until the document is next opened.
#pragma once

#include "document_window/bars/notice_bar.h"

#include <QDateTime>

namespace veilnote {

class ConflictBar final : public NoticeBar {
    Q_OBJECT

public:
    explicit ConflictBar(QWidget* parent = nullptr);

    // Shows the bar for the copy of that file name, made when its name says (a day alone when
    // `timeKnown` is false).
    void present(const QString& copyName, const QDateTime& made, bool timeKnown);
    // The copy can be merged only while the document's text is there.
    void setMergeEnabled(bool enabled);

    QPushButton* mergeButton() const { return merge_; }
    QPushButton* laterButton() const { return later_; }

signals:
    void mergeChosen();
    void laterChosen();

private:
    QPushButton* merge_;
    QPushButton* later_;
};

} // namespace veilnote
