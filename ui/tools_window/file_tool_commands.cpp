#include "tools_window/file_tool_commands.h"

#include "common/background_work.h"
#include "common/editor_settings.h"
#include "common/window_texts.h"
#include "document_window/document_prompts.h"
#include "password/password_view_modal.h"
#include "veilnote/document/content_types.h"
#include "veilnote/document/key_cost.h"
#include "veilnote/document/regular_file.h"
#include "veilnote/file_tool/file_tool.h"
#include "veilnote/os/system_memory.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace veilnote {

std::optional<QString> DialogFileChooser::chooseFile(bool actionEncrypt) {
    std::optional<QString> chosen;
    {
        QFileDialog panel(QApplication::activeWindow());
        // Says what it is for: no plain "Open".
        panel.setWindowTitle(
            localized(actionEncrypt ? keys::chooseFileToEncrypt : keys::chooseFileToDecrypt));
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        panel.setLabelText(QFileDialog::Accept,
                           localized(actionEncrypt ? keys::encrypt : keys::decrypt));
        if (!actionEncrypt) {
            panel.setNameFilter(localized(keys::encryptedFilesFilter) + QStringLiteral(" (") +
                                containerContentType().glob + QLatin1Char(')'));
        }
        const QString folder = fileDialogFolder(EditorSettings::DialogKind::toolInputs);
        if (!folder.isEmpty()) {
            panel.setDirectory(folder);
        }
        if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty()) {
            chosen = panel.selectedFiles().front();
            rememberFileDialogChoice(EditorSettings::DialogKind::toolInputs, *chosen);
        }
    } // the panel writes its history as it goes
    forgetFileDialogHistoryUnlessKept();
    return chosen;
}

namespace {

// What the container at `path` asks for its key, when that needs consent; read on a worker, as
// every file another program may have swapped for something slow is.
std::optional<KeyCost> costOfKey(const QString& path) {
    std::optional<KeyCost> asked;
    WorkTicket reading = startWork(
        qApp,
        [path] {
            QFile file(path);
            if (openRegularFile(file, QIODevice::ReadOnly)) {
                return std::optional<KeyCost>(); // said when the job opens it
            }
            const QByteArray head = file.read(static_cast<qint64>(containerHeaderBytes));
            return costNeedingConsent(reinterpret_cast<const unsigned char*>(head.constData()),
                                      static_cast<std::size_t>(head.size()),
                                      os::availableMemoryKiB());
        },
        [&asked](std::optional<KeyCost> cost) { asked = cost; });
    reading.wait();
    return asked;
}

} // namespace

std::optional<QString> showPasswordWindow(bool actionEncrypt, const QString& path,
                                          DocumentPrompts* prompts, QWidget* over) {
    // Whether an existing output may be replaced is asked once, before the password: nothing is
    // replaced unasked, and a file that appears after the answer is kept.
    std::optional<os::ExistingOutput> existing;
    if (prompts != nullptr) {
        const std::optional<QString> output =
            actionEncrypt ? std::optional(encryptedPathFor(path)) : decryptedPathFor(path);
        const QFileInfo info(output.value_or(QString()));
        if (output && info.exists() && (info.isFile() || info.isSymLink())) {
            if (!prompts->confirmReplace(over, *output)) {
                return std::nullopt;
            }
            existing = os::ExistingOutput::replace;
        } else {
            existing = os::ExistingOutput::keep;
        }
    }
    // A container whose key would cost far more than Veilnote's own is decrypted only if the
    // user says so, as the editor asks before opening such a document. Without anyone to ask,
    // such a key is refused (the window says so when the job ends).
    CostlyKeys costly = CostlyKeys::refused;
    if (!actionEncrypt && prompts != nullptr) {
        const std::optional<KeyCost> cost = costOfKey(path);
        if (cost) {
            if (!prompts->allowCostlyKey(over, QFileInfo(path).fileName(), *cost)) {
                return std::nullopt;
            }
            costly = CostlyKeys::allowed;
        }
    }
    PasswordViewModal window(actionEncrypt, path, over);
    window.setCostlyKeys(costly);
    if (existing) {
        window.setExistingOutput(*existing);
    }
    if (actionEncrypt && strongFormatForNewFiles()) {
        window.setFormat(StrongFormat{});
    }
    window.exec();
    return window.writtenTo().isEmpty() ? std::nullopt : std::optional(window.writtenTo());
}

std::optional<QString> encryptFile(FileChooser& chooser, DocumentPrompts* prompts, QWidget* over) {
    if (const auto path = chooser.chooseFile(true)) {
        return showPasswordWindow(true, *path, prompts, over);
    }
    return std::nullopt;
}

std::optional<QString> decryptFile(FileChooser& chooser, DocumentPrompts* prompts, QWidget* over) {
    if (const auto path = chooser.chooseFile(false)) {
        return showPasswordWindow(false, *path, prompts, over);
    }
    return std::nullopt;
}

} // namespace veilnote
