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

    // Seals the document and asks for its password again (ContentView::lock); the edited mark
    // stays, and comes back as it was when the window is unlocked. A window in the middle of
    // saving or of asking about unsaved changes locks as soon as that is over.
    void lock();
    bool isLocked() const;

    void clearEditedState() override;

signals:
    void newDocumentRequested();
    void openRequested();
    void quitRequested();
    void lockRequested();
    void filePathChanged(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Marks a stretch during which the window must not lock (a save, a question); a lock asked
    // for meanwhile happens when the last one ends.
    class BusyScope {
    public:
        explicit BusyScope(DocumentWindow& window);
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        ~BusyScope();

    private:
        DocumentWindow& window_;
    };

    bool writeTo(const QString& path);
    void presentFirstSheet();
    void updateTitle();
    void buildMenus();

    DocumentPrompts& prompts_;
    QString path_;
    QString untitledName_;
    DocumentModel* model_;
    ContentView* content_;
    QAction* encryptFile_ = nullptr;
    QAction* decryptFile_ = nullptr;
    QAction* unlock_ = nullptr;
    bool shown_ = false;
    int busy_ = 0;
    bool lockPending_ = false;
    bool editedWhenLocked_ = false;
};

} // namespace veilnote
