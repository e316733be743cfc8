/*
 * Leads the bar through three states: the offer with its buttons, then two messages without them.
 * The owner calls each step; nothing here moves on by itself.
 */
#include "document_window/bars/upgrade_bar.h"

#include "common/window_texts.h"

#include <QPushButton>

namespace veilnote {

UpgradeBar::UpgradeBar(QWidget* parent)
    : NoticeBar(parent),
      upgrade_(addChoice(localized(keys::upgradeFormat), [this] { emit upgradeChosen(); })),
      notNow_(addChoice(localized(keys::notNow), [this] { emit notNowChosen(); })) {}

void UpgradeBar::offer() {
    setMessage(localized(keys::originalFormatDocument));
    showChoices(true);
    show();
}

void UpgradeBar::showUpgrading() {
    setMessage(localized(keys::upgradingFormat));
    showChoices(false);
    // Needed although the offer was visible: the click on Upgrade has already hidden the bar.
    show();
}

void UpgradeBar::showUpgraded() {
    setMessage(localized(keys::formatAtNextSave));
    showChoices(false);
    show();
}

void UpgradeBar::showChoices(bool shown) {
    upgrade_->setVisible(shown);
    notNow_->setVisible(shown);
}

} // namespace veilnote
