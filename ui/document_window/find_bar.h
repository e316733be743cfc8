// The find and replace bar under a document's text. Find shows the search row, Replace also the
// replacement row. Searches go from the cursor and wrap around the document; Escape closes the
// bar and gives the keyboard back to the text. Where the window is too narrow for the search
// row (long labels, a large scale), its options move to a row of their own, and one above the
// other if need be: the bar never makes the window wider.
#pragma once

#include <QTextDocument>
#include <QWidget>

class QCheckBox;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace veilnote {

class FindBar : public QWidget {
    Q_OBJECT

public:
    FindBar(QPlainTextEdit& text, QWidget* parent = nullptr);

    // Shows the bar with the search field focused, filled from a selection within one line.
    void showFind();
    void showReplace();

    // Select the next (previous) match after (before) the cursor; false when there is none.
    bool findNext();
    bool findPrevious();
    // Replaces the selected match, then finds the next; false when nothing was replaced.
    bool replaceCurrent();
    // Replaces every match in one step that one undo takes back; the number replaced.
    int replaceAll();
    // Empties both fields, their undo history included, and hides the bar: on Lock and when the
    // window closes, since what was searched for is words of the document.
    void forget();

    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }
    QCheckBox* matchCase() const { return matchCase_; }
    QCheckBox* wholeWords() const { return wholeWords_; }

signals:
    // What the window's status bar says: not found, wrapped around, how many replaced.
    void report(const QString& message);
    // A search or a replacement is about to read the text: all of it must be there.
    void aboutToSearch();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool find(bool backward);
    bool selectionMatches() const;
    QTextDocument::FindFlags flags(bool backward) const;
    void show(bool withReplace);
    void markNotFound(bool notFound);
    // The options in the search row when `width` holds them all, else on a row below it.
    void arrange(int width);
    void updateMinimumWidth();
    int findRowWidth() const;

    QPlainTextEdit& text_;
    QLineEdit* find_;
    QLineEdit* replace_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWords_;
    QWidget* replaceRow_;
    QWidget* options_;
    QList<QWidget*> findRowButtons_;
    QHBoxLayout* findRow_ = nullptr;
    QBoxLayout* optionsLayout_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    bool optionsInFindRow_ = true;
};

} // namespace veilnote
