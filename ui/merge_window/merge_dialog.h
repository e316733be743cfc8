// The merge window: two versions of a document's text compared, window-modal over the document
// window that opens it. The comparison runs on a worker while the window says it is comparing;
// Cancel or Escape stops it and closes the window with nothing applied. Then the window lists
// the stretches where the two differ (hunks), and shows the chosen one: this document's lines
// and the other version's, the characters changed within them marked, and, in a merge, what the
// stretch becomes, which the user can take from either side or both, or write.
//
// With a common ancestor, what only one side changed is taken from it without asking (still
// changeable), and only the clashes are asked about; without one, every difference is a clash.
// Merge is enabled once every clash is decided. Two versions with the same text are said to be
// so instead, and the window's accept becomes Remove the Copy (sameText() tells the caller).
// The compare mode shows the same hunks, read-only, with a Close button only.
//
// The texts are the document's plaintext: they live only in the window's widgets and in the
// worker's copies, and go when the window closes, rejected (by the lock too) or accepted; after
// an accept only mergedText() is kept, for the caller to take.
#pragma once

#include "common/background_work.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStringView;
class QWidget;

namespace veilnote {

class HunkList;
class MergeHunks;

class MergeDialog : public QDialog {
    Q_OBJECT

public:
    struct Version {
        QString title; // as the column shows it; empty for this document's own title
        QString text;
    };
    enum class Mode { merge, compare };

    // `mine` is this document's text, `theirs` the other version's, `ancestor` the text both
    // came from, when it is known. Open it with open(); its result comes with finished().
    MergeDialog(Version mine, Version theirs, std::optional<QString> ancestor, Mode mode,
                QWidget* parent = nullptr);
    ~MergeDialog() override;

    Mode mode() const { return mode_; }
    // The comparison has not come in yet.
    bool isComparing() const { return ticket_.isRunning(); }
    // The two versions hold the same text (known once compared): accepting then means removing
    // the other version, which is the caller's to do.
    bool sameText() const { return sameText_; }
    // The merged text, after an accept: every clash as decided, the rest as taken.
    QString mergedText() const { return merged_; }

    void done(int result) override;

signals:
    // The comparison came in and is shown.
    void compared();

private:
    void buildHunkPage();
    void takeIn(std::unique_ptr<MergeHunks> hunks);
    void showHunk(qsizetype index);
    void showResult(qsizetype index);
    void choose(int choice);
    void resultEdited();
    void goToClash(bool forward);
    void updateState();
    void release();
    qsizetype currentHunk() const;

    const Mode mode_;
    QString mineTitle_;
    QString theirTitle_;
    std::unique_ptr<MergeHunks> hunks_;
    HunkList* list_ = nullptr;
    WorkTicket ticket_;
    bool sameText_ = false;
    bool showingResult_ = false; // the result field is being filled, not edited
    QString merged_;

    QLabel* status_;
    QStackedWidget* pages_;
    QWidget* hunkPage_ = nullptr;
    QWidget* samePage_ = nullptr;
    QListView* hunkView_ = nullptr;
    QPlainTextEdit* mineView_ = nullptr;
    QPlainTextEdit* theirView_ = nullptr;
    QLabel* minePart_ = nullptr;
    QLabel* theirPart_ = nullptr;
    QPlainTextEdit* result_ = nullptr;
    QLabel* resultTooLong_ = nullptr;
    QPushButton* takeMine_ = nullptr;
    QPushButton* takeTheirs_ = nullptr;
    QPushButton* takeBoth_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* close_;
    QPushButton* accept_ = nullptr;
};

} // namespace veilnote
