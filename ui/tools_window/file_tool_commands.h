// The Tools menu commands: choose a file, then ask for the password in the modal window.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace veilnote {

class DocumentPrompts;

// The open panel, behind an interface so that tests can choose the file.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // One existing file (never a folder); any file to encrypt, containers only to decrypt.
    virtual std::optional<QString> chooseFile(bool actionEncrypt) = 0;
};

class DialogFileChooser final : public FileChooser {
public:
    std::optional<QString> chooseFile(bool actionEncrypt) override;
};

// Each returns when the panel was cancelled or the password window has closed, with the path
// of the file written, if one was. With prompts, an existing output is replaced only when the
// user says so; `over` is the editor window the password window opens over.
std::optional<QString> encryptFile(FileChooser& chooser, DocumentPrompts* prompts = nullptr,
                                   QWidget* over = nullptr);
std::optional<QString> decryptFile(FileChooser& chooser, DocumentPrompts* prompts = nullptr,
                                   QWidget* over = nullptr);
std::optional<QString> showPasswordWindow(bool actionEncrypt, const QString& path,
                                          DocumentPrompts* prompts = nullptr,
                                          QWidget* over = nullptr);

} // namespace veilnote
