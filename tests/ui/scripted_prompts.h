// Answers the document machinery's questions from a script and records what was asked.
#pragma once

#include "document_window/document_prompts.h"

#include <QStringList>

#include <functional>

namespace veilnote::test {

class ScriptedPrompts final : public DocumentPrompts {
public:
    QStringList openPaths;
    std::optional<QString> savePath;
    CloseAnswer closeAnswer = CloseAnswer::cancel;
    ChangedAnswer changedAnswer = ChangedAnswer::cancel;
    std::optional<QString> passwordOnDisk; // what the user gives when asked for it
    QList<PasswordOnDisk> passwordsOnDisk; // what each changed-on-disk question was told
    std::optional<QString> copyPassword;   // what the user gives for a conflict copy
    QStringList copyPasswordQuestions;     // the copies asked about
    bool replaceAnswer = false;
    std::optional<int> lineNumber;
    RecoveryAnswer recoveryAnswer = RecoveryAnswer::discard;
    QStringList restoreQuestions;            // the documents asked about
    std::optional<QString> recoveryPassword; // what the user gives for changes kept under another
    int recoveryPasswordQuestions = 0;
    bool costlyKeyAnswer = false;
    QList<KeyCost> costQuestions;
    bool reloadAnswer = true;
    QStringList reloadQuestions; // the documents asked about

    int closeQuestions = 0;
    int changedQuestions = 0;
    QStringList replaceQuestions;
    QStringList errors;
    // Runs while a question is open, as the user's other windows and the desktop go on meanwhile.
    std::function<void()> whileAsking;

    QStringList askOpenPaths(QWidget*) override { return openPaths; }
    std::optional<QString> askSavePath(QWidget*, const QString&) override {
        if (whileAsking) {
            whileAsking();
        }
        return savePath;
    }
    CloseAnswer askSaveChanges(QWidget*, const QString&) override {
        ++closeQuestions;
        if (whileAsking) {
            whileAsking();
        }
        return closeAnswer;
    }
    ChangedAnswer askChangedOnDisk(QWidget*, const QString&, PasswordOnDisk password) override {
        ++changedQuestions;
        passwordsOnDisk.append(password);
        return changedAnswer;
    }
    std::optional<QString> askPasswordOnDisk(QWidget*, const QString&) override {
        return passwordOnDisk;
    }
    std::optional<QString> askCopyPassword(QWidget*, const QString&, const QString& copy) override {
        copyPasswordQuestions.append(copy);
        return copyPassword;
    }
    bool confirmReplace(QWidget*, const QString& path) override {
        replaceQuestions.append(path);
        return replaceAnswer;
    }
    std::optional<int> askLineNumber(QWidget*, int, int) override { return lineNumber; }
    RecoveryAnswer askRestore(QWidget*, const QString& documentName, const QDateTime&) override {
        restoreQuestions.append(documentName);
        return recoveryAnswer;
    }
    std::optional<QString> askRecoveryPassword(QWidget*, const QString&,
                                               const QDateTime&) override {
        ++recoveryPasswordQuestions;
        return recoveryPassword;
    }
    bool allowCostlyKey(QWidget*, const QString&, const KeyCost& cost) override {
        costQuestions.append(cost);
        if (whileAsking) {
            whileAsking();
        }
        return costlyKeyAnswer;
    }
    bool confirmReload(QWidget*, const QString& documentName) override {
        reloadQuestions.append(documentName);
        if (whileAsking) {
            whileAsking();
        }
        return reloadAnswer;
    }
    void showError(QWidget*, const QString& message, const QString& detail) override {
        errors.append(message + QStringLiteral(": ") + detail);
    }
};

} // namespace veilnote::test
