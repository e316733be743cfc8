/*
 * Base for the notice bars: a wrapped message followed by buttons in one row. Subclasses add their
 * buttons with addChoice() while being constructed, and later set the message and show the bar
 * themselves.
 */
#include "document_window/bars/notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace veilnote {

NoticeBar::NoticeBar(QWidget* parent)
    : QFrame(parent), message_(new QLabel(this)), row_(new QHBoxLayout(this)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, colors.color(QPalette::ToolTipBase));
    colors.setColor(QPalette::WindowText, colors.color(QPalette::ToolTipText));
    setPalette(colors);
    message_->setWordWrap(true);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row_->setContentsMargins(8, 4, 8, 4);
    // The stretch of 1 gives the message the spare width, which keeps the buttons at the end.
    row_->addWidget(message_, 1);
    hide();
}

QPushButton* NoticeBar::addChoice(const QString& text, std::function<void()> chosen) {
    auto* button = new QPushButton(text, this);
    // Return in the text is the text's, never a press of a button up here.
    button->setAutoDefault(false);
    row_->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, chosen = std::move(chosen)] {
        // Hidden first, so that a bar shown again by `chosen` stays visible.
        hide();
        chosen();
    });
    return button;
}

void NoticeBar::setMessage(const QString& text) {
    message_->setText(text);
}

} // namespace veilnote
