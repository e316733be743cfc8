/*
 * Asks the user for files to open, a place to save, what to do with unsaved changes, and reports
 * errors, using Qt's own dialogs. Each call runs a nested event loop and returns once the dialog
 * closes, so timers and other windows' events still run meanwhile; DocumentWindow holds a
 * BusyScope around its save and close questions for that reason. Nothing here reads or writes a
 * document.
 */
#include "veilnote/document/content_types.h"
#include "veilnote/document/strings.h"
#include "veilnote/ui/document_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace veilnote {
namespace {

QString documentFilter() {
    return localized(keys::documentFilter) + QStringLiteral(" (") + documentContentType().glob +
           QLatin1Char(')');
}

} // namespace

QStringList DialogPrompts::askOpenPaths(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(
        {documentFilter(), localized(keys::allFilesFilter) + QStringLiteral(" (*)")});
    // Cancelling gives an empty list, so callers need no separate flag.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList{};
}

std::optional<QString> DialogPrompts::askSavePath(QWidget* parent, const QString& suggestion) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(documentFilter());
    // Added only to a name typed without a suffix: "notes" comes back as "notes.vnote".
    dialog.setDefaultSuffix(QStringLiteral("vnote"));
    dialog.selectFile(suggestion);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
}

DocumentPrompts::CloseAnswer DialogPrompts::askSaveChanges(QWidget* parent,
                                                           const QString& documentName) {
    QMessageBox box(QMessageBox::Warning, documentName, localized(keys::saveChanges),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setWindowModality(Qt::WindowModal);
    switch (box.exec()) {
    case QMessageBox::Save:
        return CloseAnswer::save;
    case QMessageBox::Discard:
        return CloseAnswer::discard;
    // Escape and closing the box count as Cancel, so a dismissed question never discards edits.
    default:
        return CloseAnswer::cancel;
    }
}

void DialogPrompts::showError(QWidget* parent, const QString& message, const QString& detail) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    // Without a parent there is no window to block, so the whole application waits.
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

} // namespace veilnote
