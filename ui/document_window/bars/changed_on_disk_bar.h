// The bar above a document's text that says its file was changed (or removed) by another
// program: Reload takes in what is on disk now, Keep Mine keeps the window's text (a save then
// writes it over the file without asking again), Compare brings the two together in the merge
// window, so that both can be kept.
#pragma once

#include "document_window/bars/notice_bar.h"

namespace veilnote {

class ChangedOnDiskBar final : public NoticeBar {
    Q_OBJECT

public:
    explicit ChangedOnDiskBar(QWidget* parent = nullptr);

    // Shows the bar for the document of that name; `gone` when the file is no longer there
    // (nothing to reload then).
    void present(const QString& documentName, bool gone);
    // Reload and Compare need the document's text (and password): not while it is locked.
    void setReloadEnabled(bool enabled);

    QPushButton* reloadButton() const { return reload_; }
    QPushButton* keepMineButton() const { return keepMine_; }
    QPushButton* compareButton() const { return compare_; }

signals:
    void reloadChosen();
    void keepMineChosen();
    void compareChosen();

private:
    QPushButton* reload_;
    QPushButton* keepMine_;
    QPushButton* compare_;
};

} // namespace veilnote
