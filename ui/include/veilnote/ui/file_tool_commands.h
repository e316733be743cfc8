// The Tools menu commands: choose a file, then ask for the password in the modal window.
#pragma once

#include <QString>

#include <optional>

namespace veilnote {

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

// Each returns when the panel was cancelled or the password window has closed.
void encryptFile(FileChooser& chooser);
void decryptFile(FileChooser& chooser);
void showPasswordWindow(bool actionEncrypt, const QString& path);

} // namespace veilnote
