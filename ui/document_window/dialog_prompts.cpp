#include "common/editor_settings.h"
#include "common/window_texts.h"
#include "document_window/document_prompts.h"
#include "password/password_question.h"
#include "veilnote/document/content_types.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace veilnote {
namespace {

QString documentFilter() {
    return localized(keys::documentFilter) + QStringLiteral(" (") + documentContentType().glob +
           QLatin1Char(')');
}

} // namespace

QStringList DialogPrompts::askOpenPaths(QWidget* parent) {
    QStringList paths;
    {
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(
            {documentFilter(), localized(keys::allFilesFilter) + QStringLiteral(" (*)")});
        const QString folder = fileDialogFolder(EditorSettings::DialogKind::documents);
        if (!folder.isEmpty()) {
            dialog.setDirectory(folder);
        }
        if (dialog.exec() == QDialog::Accepted) {
            paths = dialog.selectedFiles();
            rememberFileDialogChoice(EditorSettings::DialogKind::documents, paths.value(0));
        }
    } // the dialog writes its history as it goes
    forgetFileDialogHistoryUnlessKept();
    return paths;
}

std::optional<QString> DialogPrompts::askSavePath(QWidget* parent, const QString& suggestion) {
    std::optional<QString> path;
    {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(documentFilter());
        dialog.setDefaultSuffix(QStringLiteral("vnote"));
        // A document never saved goes where the last one was opened or saved.
        const QString folder = fileDialogFolder(EditorSettings::DialogKind::documents);
        const bool bareName = QFileInfo(suggestion).isRelative();
        dialog.selectFile(bareName && !folder.isEmpty() ? QDir(folder).filePath(suggestion)
                                                        : suggestion);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().front();
            rememberFileDialogChoice(EditorSettings::DialogKind::documents, *path);
        }
    } // the dialog writes its history as it goes
    forgetFileDialogHistoryUnlessKept();
    return path;
}

DocumentPrompts::CloseAnswer DialogPrompts::askSaveChanges(QWidget* parent,
                                                           const QString& documentName) {
    QMessageBox box(QMessageBox::Warning, documentName, localized(keys::saveChanges),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    // Each answer has its key (Alt with the underlined letter), in every language.
    box.button(QMessageBox::Save)->setText(localized(keys::saveButton));
    box.button(QMessageBox::Discard)->setText(localized(keys::discardButton));
    box.button(QMessageBox::Cancel)->setText(localized(keys::cancelButton));
    box.setWindowModality(Qt::WindowModal);
    switch (box.exec()) {
    case QMessageBox::Save:
        return CloseAnswer::save;
    case QMessageBox::Discard:
        return CloseAnswer::discard;
    default:
        return CloseAnswer::cancel;
    }
}

DocumentPrompts::ChangedAnswer DialogPrompts::askChangedOnDisk(QWidget* parent,
                                                               const QString& documentName,
                                                               PasswordOnDisk password) {
    const bool same = password == PasswordOnDisk::same;
    const char* what = keys::changedOnDisk;
    switch (password) {
    case PasswordOnDisk::same:
        break;
    case PasswordOnDisk::other:
        what = keys::passwordChangedOnDisk;
        break;
    case PasswordOnDisk::locked:
        what = keys::passwordMaybeChangedOnDisk;
        break;
    case PasswordOnDisk::uncheckable:
        what = keys::fileNotCheckedOnDisk;
        break;
    }
    QMessageBox box(QMessageBox::Warning, documentName, localized(what), QMessageBox::NoButton,
                    parent);
    box.setInformativeText(
        localized(same ? keys::changedOnDiskDetail : keys::passwordChangedOnDiskDetail));
    // Saving over it never brings back a password that was retired, unless the user says so.
    QPushButton* overwrite = nullptr;
    QPushButton* useIts = nullptr;
    QPushButton* keepMine = nullptr;
    if (same) {
        overwrite = box.addButton(localized(keys::overwrite), QMessageBox::DestructiveRole);
    } else {
        if (password == PasswordOnDisk::other) {
            useIts = box.addButton(localized(keys::useItsPassword), QMessageBox::AcceptRole);
        }
        keepMine = box.addButton(localized(keys::keepMyPassword), QMessageBox::DestructiveRole);
    }
    QPushButton* elsewhere = box.addButton(localized(keys::saveElsewhere), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(useIts != nullptr ? useIts : elsewhere);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr) {
        return ChangedAnswer::cancel;
    }
    if (clicked == overwrite) {
        return ChangedAnswer::overwrite;
    }
    if (clicked == useIts) {
        return ChangedAnswer::useItsPassword;
    }
    if (clicked == keepMine) {
        return ChangedAnswer::keepMyPassword;
    }
    return clicked == elsewhere ? ChangedAnswer::saveElsewhere : ChangedAnswer::cancel;
}

std::optional<QString> DialogPrompts::askPasswordOnDisk(QWidget* parent,
                                                        const QString& documentName) {
    return askPasswordInSheet(parent, documentName, localized(keys::passwordOnDisk));
}

std::optional<QString> DialogPrompts::askCopyPassword(QWidget* parent, const QString& documentName,
                                                      const QString& copyName) {
    return askPasswordInSheet(parent, documentName, localized(keys::copyPassword).arg(copyName));
}

bool DialogPrompts::confirmReplace(QWidget* parent, const QString& path) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    localized(keys::replaceExisting).arg(QFileInfo(path).fileName()),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QFileInfo(path).absoluteFilePath());
    QPushButton* replace =
        box.addButton(localized(keys::replaceFile), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == replace;
}

std::optional<int> DialogPrompts::askLineNumber(QWidget* parent, int current, int last) {
    bool ok = false;
    const int line =
        QInputDialog::getInt(parent, localized(keys::goToLineTitle),
                             localized(keys::lineNumber).arg(last), current, 1, last, 1, &ok);
    return ok ? std::optional(line) : std::nullopt;
}

DocumentPrompts::RecoveryAnswer DialogPrompts::askRestore(QWidget* parent,
                                                          const QString& documentName,
                                                          const QDateTime& writtenAt) {
    QMessageBox box(QMessageBox::Question, documentName,
                    localized(keys::unsavedChangesFound)
                        .arg(QLocale().toString(writtenAt, QLocale::ShortFormat)),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(localized(keys::unsavedChangesDetail).arg(documentName));
    QPushButton* restore = box.addButton(localized(keys::restoreChanges), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(localized(keys::discardChanges), QMessageBox::DestructiveRole);
    box.setDefaultButton(restore);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    // Closed without a choice (Escape, the window manager, a lock): nothing is thrown away.
    const QAbstractButton* clicked = box.clickedButton();
    return clicked == restore   ? RecoveryAnswer::restore
           : clicked == discard ? RecoveryAnswer::discard
                                : RecoveryAnswer::later;
}

std::optional<QString> DialogPrompts::askRecoveryPassword(QWidget* parent,
                                                          const QString& documentName,
                                                          const QDateTime& writtenAt) {
    return askPasswordInSheet(parent, documentName,
                              localized(keys::unsavedChangesOtherPassword)
                                  .arg(QLocale().toString(writtenAt, QLocale::ShortFormat)));
}

bool DialogPrompts::allowCostlyKey(QWidget* parent, const QString& documentName,
                                   const KeyCost& cost) {
    QMessageBox box(
        QMessageBox::Warning, documentName,
        localized(keys::costlyKey)
            .arg(QLocale().toString(static_cast<double>(cost.memoryKiB) / 1048576.0, 'g', 3))
            .arg(cost.seconds),
        QMessageBox::NoButton, parent);
    box.setInformativeText(localized(keys::costlyKeyDetail));
    QPushButton* open = box.addButton(localized(keys::openAnyway), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == open;
}

bool DialogPrompts::confirmReload(QWidget* parent, const QString& documentName) {
    QMessageBox box(QMessageBox::Warning, documentName,
                    localized(keys::reloadDiscards).arg(documentName), QMessageBox::NoButton,
                    parent);
    box.setInformativeText(localized(keys::reloadDiscardsDetail));
    QPushButton* reload = box.addButton(localized(keys::reload), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return box.clickedButton() == reload;
}

void DialogPrompts::showError(QWidget* parent, const QString& message, const QString& detail) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

} // namespace veilnote
