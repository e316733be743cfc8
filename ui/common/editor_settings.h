// The editor's settings, kept with QSettings: how text is shown (word wrap, zoom, font), the
// recent files (unless the user keeps no list), the idle lock time and the window geometry.
// One object for the application; windows follow its changes.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QSettings>

#include <QStringList>
#include <functional>

#include <memory>

namespace veilnote {

class EditorSettings : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumRecentFiles = 10;

    // The application's own settings (organization and application name).
    explicit EditorSettings(QObject* parent = nullptr);
    // Settings kept elsewhere, for tests.
    // The settings file is readable by its owner alone (it lists documents): made so before
    // anything is written, and kept so, since each write keeps the file's permissions.
    explicit EditorSettings(std::unique_ptr<QSettings> settings, QObject* parent = nullptr);

    bool wordWrap() const;
    void setWordWrap(bool wrap);
    // Steps of one point from the font's own size.
    int zoom() const;
    void setZoom(int steps);
    // The chosen font; the application's font until one is chosen.
    QFont font() const;
    void setFont(const QFont& font);
    // The font at the current zoom.
    QFont zoomedFont() const;

    bool keepsRecentFiles() const;
    void setKeepsRecentFiles(bool keep); // turning it off forgets the list
    QStringList recentFiles() const;     // most recent first
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);
    void clearRecentFiles();

    // Where each kind of file dialog last chose a file, while the list is kept (turning it off
    // forgets them too); empty when unknown.
    enum class DialogKind { documents, toolInputs };
    QString dialogFolder(DialogKind kind) const;
    void rememberDialogChoice(DialogKind kind, const QString& chosenFile);

    // The format of new documents and of containers the Tools menu writes: [security]
    // newDocumentFormat, 6 (the stronger one, also for anything else) or 5 (the original, whose
    // key is quick to guess: for readers that need it).
    int newDocumentFormat() const;
    void setNewDocumentFormat(int format);

    // A document of the original format whose user said Not Now to its upgrade is not asked
    // again. Documents are known by a digest of their path: the list names none.
    bool upgradeDeclined(const QString& documentPath) const;
    void declineUpgrade(const QString& documentPath);

    // How much of each document's history of saved versions is kept: [history] versions, the
    // newest that many (0 keeps none), and days, none kept longer.
    struct HistoryLimits {
        int versions = 20;
        int days = 90;
    };
    HistoryLimits historyLimits() const;

    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);

    QSettings& store() { return *settings_; }

signals:
    void viewChanged();
    void recentFilesChanged();

private:
    void setRecentFiles(const QStringList& files);

    std::unique_ptr<QSettings> settings_;
};

// Qt's file dialogs keep the folders visited and their history in QtProject.conf. With "Keep a
// List" off, none of that stays: called after each file dialog, and when the list is turned off.
void forgetFileDialogHistoryUnlessKept();
// The settings the file dialogs follow: whose "Keep a List" decides (none: kept, as Qt does),
// and where they start.
void setFileDialogSettings(EditorSettings* settings);
// Where a file dialog of that kind starts (empty: where Qt starts it), and noting where the user
// chose a file in it.
QString fileDialogFolder(EditorSettings::DialogKind kind);
void rememberFileDialogChoice(EditorSettings::DialogKind kind, const QString& chosenFile);
// Whether new documents and containers are of the stronger format, as those settings say
// (without settings: they are).
bool strongFormatForNewFiles();

} // namespace veilnote
