/*
 * Keeps the editor's preferences in a QSettings store and holds no copy of them: getters read the
 * store and supply a default where it has nothing usable, setters write to it and, for the view
 * and the recent files, emit a signal so that windows can read again. The free functions reach one
 * registered EditorSettings through a shared pointer, null until setFileDialogSettings is called.
 * The keep-recent switch decides over the recent files, the dialog folders and the history of Qt's
 * own dialogs alike.
 */
#include "common/editor_settings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace veilnote {
namespace {

// These strings are the names in the stored file: once one is renamed, a value saved under the old
// name is no longer found and the default applies.
constexpr const char* wordWrapKey = "view/wordWrap";
constexpr const char* zoomKey = "view/zoom";
constexpr const char* fontKey = "view/font";
constexpr const char* keepRecentKey = "recent/keepList";
constexpr const char* recentFilesKey = "recent/files";
constexpr const char* geometryKey = "window/geometry";
constexpr const char* newDocumentFormatKey = "security/newDocumentFormat";
constexpr const char* upgradeDeclinedKey = "security/upgradeDeclined";
constexpr const char* historyVersionsKey = "history/versions";
constexpr const char* historyDaysKey = "history/days";
// Indexed by the value of DialogKind, documents 0 and toolInputs 1: a new kind needs its key at
// the same place.
constexpr const char* dialogFolderKeys[] = {"dialogs/documentsFolder", "dialogs/toolInputsFolder"};

// A document as the settings know it: a digest of its whole path, so that what is kept names no
// document.
QString documentDigest(const QString& documentPath) {
    // The path is made absolute, but links are not resolved: a document moved, renamed or reached
    // through a link has another digest.
    return QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(documentPath).absoluteFilePath().toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

const char* dialogFolderKey(EditorSettings::DialogKind kind) {
    return dialogFolderKeys[static_cast<int>(kind)];
}

constexpr int smallestPointSize = 4;
constexpr int largestPointSize = 96;

} // namespace

// The default QSettings takes its file from the organization and application names, which must be
// set before this runs.
EditorSettings::EditorSettings(QObject* parent)
    : EditorSettings(std::make_unique<QSettings>(), parent) {}

EditorSettings::EditorSettings(std::unique_ptr<QSettings> settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    const QString file = settings_->fileName();
    if (file.isEmpty()) {
        return;
    }
    // open() below creates the file, but not the folders above it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray path = QFile::encodeName(file);
    // Without O_TRUNC an existing file keeps its content. With O_NOFOLLOW a symbolic link as the
    // last part of the path makes open() fail, and the permissions then stay as they are.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The mode given to open() counts only for a file it creates; fchmod sets it on one that was
    // already there.
    if (fd >= 0) {
        (void)::fchmod(fd, 0600);
        ::close(fd);
    }
}

namespace {
// Not owned: the registered object must outlive its use here, or be replaced with nullptr first.
EditorSettings*& fileDialogSettings() {
    static EditorSettings* settings = nullptr;
    return settings;
}
} // namespace

void setFileDialogSettings(EditorSettings* settings) {
    fileDialogSettings() = settings;
}

void forgetFileDialogHistoryUnlessKept() {
    if (fileDialogSettings() == nullptr || fileDialogSettings()->keepsRecentFiles()) {
        return;
    }
    // Open for this call only: the destructor writes the removals out.
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    for (const char* key : {"FileDialog/history", "FileDialog/lastVisited"}) {
        qt.remove(QLatin1String(key));
    }
}

QString fileDialogFolder(EditorSettings::DialogKind kind) {
    return fileDialogSettings() != nullptr ? fileDialogSettings()->dialogFolder(kind) : QString();
}

void rememberFileDialogChoice(EditorSettings::DialogKind kind, const QString& chosenFile) {
    if (fileDialogSettings() != nullptr) {
        fileDialogSettings()->rememberDialogChoice(kind, chosenFile);
    }
}

bool strongFormatForNewFiles() {
    return fileDialogSettings() == nullptr || fileDialogSettings()->newDocumentFormat() == 6;
}

// Only a stored 5 gives 5: no entry, a 7 or a word that is no number gives 6.
int EditorSettings::newDocumentFormat() const {
    return settings_->value(QLatin1String(newDocumentFormatKey), 6).toInt() == 5 ? 5 : 6;
}

void EditorSettings::setNewDocumentFormat(int format) {
    settings_->setValue(QLatin1String(newDocumentFormatKey), format == 5 ? 5 : 6);
}

bool EditorSettings::upgradeDeclined(const QString& documentPath) const {
    return settings_->value(QLatin1String(upgradeDeclinedKey))
        .toStringList()
        .contains(documentDigest(documentPath));
}

void EditorSettings::declineUpgrade(const QString& documentPath) {
    QStringList declined = settings_->value(QLatin1String(upgradeDeclinedKey)).toStringList();
    const QString digest = documentDigest(documentPath);
    if (!declined.contains(digest)) {
        declined.append(digest);
        settings_->setValue(QLatin1String(upgradeDeclinedKey), declined);
    }
}

// An entry that is absent or no number leaves the default. Versions may be 0, days may not:
// versions 0 and days 0 give 0 and 90, versions 50000 gives 10000.
EditorSettings::HistoryLimits EditorSettings::historyLimits() const {
    HistoryLimits limits;
    bool ok = false;
    const int versions = settings_->value(QLatin1String(historyVersionsKey)).toInt(&ok);
    if (ok && versions >= 0) {
        limits.versions = std::min(versions, 10000);
    }
    const int days = settings_->value(QLatin1String(historyDaysKey)).toInt(&ok);
    if (ok && days > 0) {
        limits.days = std::min(days, 36500);
    }
    return limits;
}

QString EditorSettings::dialogFolder(DialogKind kind) const {
    const QString folder = settings_->value(QLatin1String(dialogFolderKey(kind))).toString();
    // A folder since removed: where Qt starts.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void EditorSettings::rememberDialogChoice(DialogKind kind, const QString& chosenFile) {
    // An empty name, as from a cancelled dialog, keeps the folder remembered before.
    if (keepsRecentFiles() && !chosenFile.isEmpty()) {
        settings_->setValue(QLatin1String(dialogFolderKey(kind)),
                            QFileInfo(chosenFile).absolutePath());
    }
}

bool EditorSettings::wordWrap() const {
    return settings_->value(QLatin1String(wordWrapKey), true).toBool();
}

void EditorSettings::setWordWrap(bool wrap) {
    settings_->setValue(QLatin1String(wordWrapKey), wrap);
    emit viewChanged();
}

int EditorSettings::zoom() const {
    return settings_->value(QLatin1String(zoomKey), 0).toInt();
}

void EditorSettings::setZoom(int steps) {
    // Never smaller or larger than readable: the steps stop where the size would.
    const int base = font().pointSize() > 0 ? font().pointSize() : 10;
    // With a 10 point font the steps run from -6 to 86, which is 4 to 96 points.
    steps = std::clamp(steps, smallestPointSize - base, largestPointSize - base);
    settings_->setValue(QLatin1String(zoomKey), steps);
    emit viewChanged();
}

QFont EditorSettings::font() const {
    // Fixed width unless the user chose otherwise: passwords and keys read more easily where
    // l, 1, I, 0 and O differ.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString stored = settings_->value(QLatin1String(fontKey)).toString();
    if (!stored.isEmpty()) {
        font.fromString(stored);
    }
    return font;
}

// The zoom steps are left alone and count from the new font's size.
void EditorSettings::setFont(const QFont& font) {
    settings_->setValue(QLatin1String(fontKey), font.toString());
    emit viewChanged();
}

QFont EditorSettings::zoomedFont() const {
    QFont zoomed = font();
    // A font sized in pixels reports -1 points, hence the two branches. The sum is clamped again
    // because the font may have changed since the zoom was stored: 80 steps on a 40 point font
    // give 96, not 120.
    if (zoomed.pointSize() > 0) {
        zoomed.setPointSize(
            std::clamp(zoomed.pointSize() + zoom(), smallestPointSize, largestPointSize));
    } else if (zoomed.pixelSize() > 0) {
        zoomed.setPixelSize(
            std::clamp(zoomed.pixelSize() + zoom(), smallestPointSize, largestPointSize));
    }
    return zoomed;
}

bool EditorSettings::keepsRecentFiles() const {
    return settings_->value(QLatin1String(keepRecentKey), true).toBool();
}

void EditorSettings::setKeepsRecentFiles(bool keep) {
    // Stored before the clean-up: forgetFileDialogHistoryUnlessKept reads the switch back and
    // would return early while it was still on.
    settings_->setValue(QLatin1String(keepRecentKey), keep);
    if (!keep) {
        setRecentFiles({});
        for (const char* key : dialogFolderKeys) {
            settings_->remove(QLatin1String(key));
        }
        forgetFileDialogHistoryUnlessKept();
    }
    emit recentFilesChanged();
}

QStringList EditorSettings::recentFiles() const {
    return settings_->value(QLatin1String(recentFilesKey)).toStringList();
}

void EditorSettings::addRecentFile(const QString& path) {
    if (!keepsRecentFiles()) {
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    // Taken out before it is put in front, so a path is listed once. An eleventh path pushes out
    // the oldest.
    files.removeAll(absolute);
    files.prepend(absolute);
    setRecentFiles(files.mid(0, maximumRecentFiles));
}

void EditorSettings::removeRecentFile(const QString& path) {
    QStringList files = recentFiles();
    // Paths are stored absolute, so the comparison needs the same form; the list is written and
    // signalled only if something went.
    if (files.removeAll(QFileInfo(path).absoluteFilePath()) > 0) {
        setRecentFiles(files);
    }
}

void EditorSettings::clearRecentFiles() {
    setRecentFiles({});
}

void EditorSettings::setRecentFiles(const QStringList& files) {
    if (files.isEmpty()) {
        settings_->remove(QLatin1String(recentFilesKey));
    } else {
        settings_->setValue(QLatin1String(recentFilesKey), files);
    }
    emit recentFilesChanged();
}

QByteArray EditorSettings::windowGeometry() const {
    return settings_->value(QLatin1String(geometryKey)).toByteArray();
}

void EditorSettings::setWindowGeometry(const QByteArray& geometry) {
    settings_->setValue(QLatin1String(geometryKey), geometry);
}

} // namespace veilnote
