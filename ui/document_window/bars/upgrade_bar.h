// The bar above a document of the original format, whose key is quick to guess: Upgrade gives
// it the stronger format from its next save (as Change Password gives a new password), Not Now
// leaves it as it is. While the new key is derived the bar says so, and once it is there, that
// the next save writes the stronger format.
#pragma once

#include "document_window/bars/notice_bar.h"

#include <QPushButton>

namespace veilnote {

class UpgradeBar final : public NoticeBar {
    Q_OBJECT

public:
    explicit UpgradeBar(QWidget* parent = nullptr);

    void offer();
    void showUpgrading();
    void showUpgraded();
    bool isOffering() const { return isVisible() && upgrade_->isVisible(); }

    QPushButton* upgradeButton() const { return upgrade_; }
    QPushButton* notNowButton() const { return notNow_; }

signals:
    void upgradeChosen();
    void notNowChosen();

private:
    void showChoices(bool shown);

    QPushButton* upgrade_;
    QPushButton* notNow_;
};

} // namespace veilnote
