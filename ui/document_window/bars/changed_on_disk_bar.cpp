/*
 * Offers three choices when a document's file differs on disk. A click hides the bar through
 * addChoice() and then emits the matching signal; the work itself is left to whoever is connected.
 */
#include "document_window/bars/changed_on_disk_bar.h"

#include "common/window_texts.h"

#include <QPushButton>

namespace veilnote {

ChangedOnDiskBar::ChangedOnDiskBar(QWidget* parent)
    : NoticeBar(parent),
      reload_(addChoice(localized(keys::reloadFromDisk), [this] { emit reloadChosen(); })),
      keepMine_(addChoice(localized(keys::keepMine), [this] { emit keepMineChosen(); })),
      compare_(addChoice(localized(keys::compareWithDisk), [this] { emit compareChosen(); })) {}

void ChangedOnDiskBar::present(const QString& documentName, bool gone) {
    setMessage(localized(gone ? keys::goneFromDisk : keys::changedOnDiskBar).arg(documentName));
    // Set on every call, since an earlier one may have hidden them.
    reload_->setVisible(!gone);
    compare_->setVisible(!gone);
    show();
}

void ChangedOnDiskBar::setReloadEnabled(bool enabled) {
    reload_->setEnabled(enabled);
    compare_->setEnabled(enabled);
}

} // namespace veilnote
