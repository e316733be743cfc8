/*
 * Runs the encrypt and decrypt commands: a FileChooser gives one path, and the password window for
 * that path then runs modally. A chooser that gives nothing ends the command with no window shown.
 * The same bool goes to both steps, so each command must pass it alike to both.
 */
#include "veilnote/ui/file_tool_commands.h"

#include "veilnote/document/content_types.h"
#include "veilnote/document/strings.h"
#include "veilnote/ui/password_view_modal.h"

#include <QApplication>
#include <QFileDialog>

namespace veilnote {

std::optional<QString> DialogFileChooser::chooseFile(bool actionEncrypt) {
    QFileDialog panel(QApplication::activeWindow());
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept,
                       localized(actionEncrypt ? keys::encrypt : keys::decrypt));
    if (!actionEncrypt) {
        panel.setNameFilter(localized(keys::encryptedFilesFilter) + QStringLiteral(" (") +
                            containerContentType().glob + QLatin1Char(')'));
    }
    // An accepted dialog with nothing selected counts as cancelled, so front() below has a path to
    // return.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return panel.selectedFiles().front();
}

void showPasswordWindow(bool actionEncrypt, const QString& path) {
    PasswordViewModal window(actionEncrypt, path);
    window.exec();
}

void encryptFile(FileChooser& chooser) {
    if (const auto path = chooser.chooseFile(true)) {
        showPasswordWindow(true, *path);
    }
}

void decryptFile(FileChooser& chooser) {
    if (const auto path = chooser.chooseFile(false)) {
        showPasswordWindow(false, *path);
    }
}

} // namespace veilnote
