// Answers the document machinery's questions from a script and records what was asked.
#pragma once

#include "veilnote/ui/document_prompts.h"

#include <QStringList>

namespace veilnote::test {

class ScriptedPrompts final : public DocumentPrompts {
public:
    QStringList openPaths;
    std::optional<QString> savePath;
    CloseAnswer closeAnswer = CloseAnswer::cancel;

    int closeQuestions = 0;
    QStringList errors;

    QStringList askOpenPaths(QWidget*) override { return openPaths; }
    std::optional<QString> askSavePath(QWidget*, const QString&) override { return savePath; }
    CloseAnswer askSaveChanges(QWidget*, const QString&) override {
        ++closeQuestions;
        return closeAnswer;
    }
    void showError(QWidget*, const QString& message, const QString& detail) override {
        errors.append(message + QStringLiteral(": ") + detail);
    }
};

} // namespace veilnote::test
