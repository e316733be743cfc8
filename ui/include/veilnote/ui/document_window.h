// One top-level window per document: the editor view, the File, Edit and Tools menus, the
// typing toolbar, saving and the question before an edited window closes.
#pragma once

#include "veilnote/document/veilnote_document.h"
#include "veilnote/ui/clean_marker.h"

#include <QMainWindow>

namespace veilnote {

class ContentView;
class DocumentModel;
class DocumentPrompts;

class DocumentWindow : public QMainWindow, public DocumentWindowHost {
    Q_OBJECT

public:
    // path is empty for a document never saved; untitledName names it until it is.
    DocumentWindow(VeilnoteDocument document, QString path, QString untitledName,
                   DocumentPrompts& prompts, QWidget* parent = nullptr);

    const QString& filePath() const { return path_; }
    QString displayName() const;
    DocumentModel& model() const { return *model_; }
    ContentView* contentView() const { return content_; }
    QAction* encryptFileAction() const { return encryptFile_; }
    QAction* decryptFileAction() const { return decryptFile_; }

    // Both return false when the document was not written (cancelled or failed, after telling
    // the user); the window, its text and its edited mark are then as they were.
    bool save();
    bool saveAs();

    void clearEditedState() override;

signals:
    void newDocumentRequested();
    void openRequested();
    void quitRequested();
    void filePathChanged(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool writeTo(const QString& path);
    void updateTitle();
    void buildMenus();

    DocumentPrompts& prompts_;
    QString path_;
    QString untitledName_;
    DocumentModel* model_;
    ContentView* content_;
    QAction* encryptFile_ = nullptr;
    QAction* decryptFile_ = nullptr;
    bool shown_ = false;
};

} // namespace veilnote
