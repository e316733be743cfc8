// The bar above a document's text that says its file was changed (or removed) by another
// program, as the desktop's other editors do: Reload takes in what is on disk now, Keep Mine
// keeps the window's text (a save then writes it over the file without asking again).
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace veilnote {

class ChangedOnDiskBar final : public QFrame {
    Q_OBJECT

public:
    explicit ChangedOnDiskBar(QWidget* parent = nullptr);

    // Shows the bar for the document of that name; `gone` when the file is no longer there
    // (nothing to reload then).
    void present(const QString& documentName, bool gone);
    void setReloadEnabled(bool enabled);

    QPushButton* reloadButton() const { return reload_; }
    QPushButton* keepMineButton() const { return keepMine_; }
    QLabel* message() const { return message_; }

signals:
    void reloadChosen();
    void keepMineChosen();

private:
    QLabel* message_;
    QPushButton* reload_;
    QPushButton* keepMine_;
};

} // namespace veilnote
