/*
 * Builds a self-contained bar with a message, Reload and Keep Mine, and reports the click as a
 * signal. It starts hidden, present() shows it, and either button hides it again.
 */
#include "document_window/changed_on_disk_bar.h"

#include "common/window_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace veilnote {

ChangedOnDiskBar::ChangedOnDiskBar(QWidget* parent)
    : QFrame(parent), message_(new QLabel(this)),
      reload_(new QPushButton(localized(keys::reloadFromDisk), this)),
      keepMine_(new QPushButton(localized(keys::keepMine), this)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, colors.color(QPalette::ToolTipBase));
    colors.setColor(QPalette::WindowText, colors.color(QPalette::ToolTipText));
    setPalette(colors);
    message_->setWordWrap(true);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(message_, 1);
    row->addWidget(reload_);
    row->addWidget(keepMine_);
    for (QPushButton* button : {reload_, keepMine_}) {
        button->setAutoDefault(false);
    }
    connect(reload_, &QPushButton::clicked, this, [this] {
        // Hiding comes before the signal, so a slot that calls present() again, directly
        // connected, does not have its bar hidden afterwards.
        hide();
        emit reloadChosen();
    });
    connect(keepMine_, &QPushButton::clicked, this, [this] {
        hide();
        emit keepMineChosen();
    });
    // Without an explicit hide, a child widget would appear together with its parent.
    hide();
}

void ChangedOnDiskBar::present(const QString& documentName, bool gone) {
    message_->setText(
        localized(gone ? keys::goneFromDisk : keys::changedOnDiskBar).arg(documentName));
    reload_->setVisible(!gone);
    show();
}

void ChangedOnDiskBar::setReloadEnabled(bool enabled) {
    // Enabled state and visibility are separate: present() may hide or show Reload without
    // changing what was set here, and Keep Mine stays usable throughout.
    reload_->setEnabled(enabled);
}

} // namespace veilnote
