// Answers the document machinery's questions from a script and records what was asked.
#pragma once

#include "veilnote/ui/document_prompts.h"

#include <QStringList>

#include <functional>

namespace veilnote::test {

class ScriptedPrompts final : public DocumentPrompts {
public:
    QStringList openPaths;
    std::optional<QString> savePath;
    CloseAnswer closeAnswer = CloseAnswer::cancel;

    int closeQuestions = 0;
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
    void showError(QWidget*, const QString& message, const QString& detail) override {
        errors.append(message + QStringLiteral(": ") + detail);
    }
};

} // namespace veilnote::test
