#include "document_window/bars/changed_on_disk_bar.h"

#include "common/window_texts.h"

#include <QPushButton>

namespace veilnote {

ChangedOnDiskBar::ChangedOnDiskBar(QWidget* parent)
    : NoticeBar(parent),
      reload_(addChoice(localized(keys::reloadFromDisk), [this] { emit reloadChosen(); })),
      keepMine_(addChoice(localized(keys::keepMine), [this] { emit keepMineChosen(); })) {}

void ChangedOnDiskBar::present(const QString& documentName, bool gone) {
    setMessage(localized(gone ? keys::goneFromDisk : keys::changedOnDiskBar).arg(documentName));
    reload_->setVisible(!gone);
    show();
}

void ChangedOnDiskBar::setReloadEnabled(bool enabled) {
    reload_->setEnabled(enabled);
}

} // namespace veilnote
