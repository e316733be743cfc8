// The questions the document machinery asks the user, behind an interface so that tests can
// answer them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace veilnote {

class DocumentPrompts {
public:
    enum class CloseAnswer { save, discard, cancel };

    virtual ~DocumentPrompts() = default;

    // Files to open; empty when the user cancels.
    virtual QStringList askOpenPaths(QWidget* parent) = 0;
    // Where to save a document; nothing when the user cancels.
    virtual std::optional<QString> askSavePath(QWidget* parent, const QString& suggestion) = 0;
    // Whether to save an edited document before its window closes.
    virtual CloseAnswer askSaveChanges(QWidget* parent, const QString& documentName) = 0;
    virtual void showError(QWidget* parent, const QString& message, const QString& detail) = 0;
};

// File dialogs and message boxes.
class DialogPrompts final : public DocumentPrompts {
public:
    QStringList askOpenPaths(QWidget* parent) override;
    std::optional<QString> askSavePath(QWidget* parent, const QString& suggestion) override;
    CloseAnswer askSaveChanges(QWidget* parent, const QString& documentName) override;
    void showError(QWidget* parent, const QString& message, const QString& detail) override;
};

} // namespace veilnote
