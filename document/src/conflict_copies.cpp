#include "veilnote/document/conflict_copies.h"

#include "veilnote/document/document_file.h"
#include "veilnote/os/own_files.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace veilnote {
namespace {

// How one engine names a copy: what stands between NAME and EXT, with the groups of the year,
// month, day (then hour, minute, second where it gives them) and of whom it came from.
struct NamingForm {
    ConflictCopy::Engine engine;
    QRegularExpression between;
    int dateGroup;
    bool timeKnown;
    int fromGroup; // 0: none
};

// Digits are ASCII digits: \d would take any script's.
const std::array<NamingForm, 4>& namingForms() {
    static const auto compiled = [](const char* pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)));
    };
    static const std::array<NamingForm, 4> forms{{
        {ConflictCopy::Engine::syncthing,
         compiled(
             R"(\.sync-conflict-([0-9]{4})([0-9]{2})([0-9]{2})-([0-9]{2})([0-9]{2})([0-9]{2})-)"
             R"(([A-Z2-7]{7}))"),
         1, true, 7},
        {ConflictCopy::Engine::nextcloud,
         compiled(R"( \(conflicted copy ([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2})([0-9]{2}))"
                  R"(([0-9]{2})\))"),
         1, true, 0},
        {ConflictCopy::Engine::dropbox,
         compiled(R"( \((.+)'s conflicted copy ([0-9]{4})-([0-9]{2})-([0-9]{2})\))"), 2, false, 1},
        {ConflictCopy::Engine::seafile,
         compiled(R"( \(SFConflict (.+) ([0-9]{4})-([0-9]{2})-([0-9]{2})-([0-9]{2})-([0-9]{2}))"
                  R"(-([0-9]{2})\))"),
         2, true, 1},
    }};
    return forms;
}

// A document's name before its last extension, and that extension with its dot (none for a
// name without one, or a hidden file's name with no other dot).
struct SplitName {
    QString name;
    QString extension;
};
SplitName splitName(const QString& documentName) {
    const qsizetype dot = documentName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        return {documentName, {}};
    }
    return {documentName.left(dot), documentName.mid(dot)};
}

std::optional<ConflictCopy> copyOf(const SplitName& document, const QString& fileName) {
    const qsizetype besides = document.name.size() + document.extension.size();
    if (document.name.isEmpty() || fileName.size() <= besides ||
        !fileName.startsWith(document.name) || !fileName.endsWith(document.extension)) {
        return std::nullopt;
    }
    const QString between = fileName.mid(document.name.size(), fileName.size() - besides);
    for (const NamingForm& form : namingForms()) {
        const QRegularExpressionMatch match = form.between.match(between);
        if (!match.hasMatch()) {
            continue;
        }
        const auto number = [&match, &form](int index) {
            return match.captured(form.dateGroup + index).toInt();
        };
        const QDate day(number(0), number(1), number(2));
        const QTime time = form.timeKnown ? QTime(number(3), number(4), number(5)) : QTime(0, 0);
        if (!day.isValid() || !time.isValid()) {
            return std::nullopt; // month 13, hour 25: a name that only looks like a copy's
        }
        ConflictCopy copy;
        copy.engine = form.engine;
        copy.path = fileName;
        copy.made = QDateTime(day, time);
        copy.timeKnown = form.timeKnown;
        if (form.fromGroup != 0) {
            copy.from = match.captured(form.fromGroup);
        }
        return copy;
    }
    return std::nullopt;
}

// The user's own regular files of the folder, by name.
QStringList ownFileNames(const QString& folder) {
    std::vector<os::OwnFile> files;
    if (const os::FileFault fault =
            os::listOwnFiles(QFile::encodeName(folder).toStdString(), files)) {
        throw FileError(FileError::Access::reading, fault, folder);
    }
    QStringList names;
    names.reserve(static_cast<qsizetype>(files.size()));
    for (const os::OwnFile& file : files) {
        names.append(QFile::decodeName(file.name.c_str()));
    }
    names.sort();
    return names;
}

QString inFolder(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The copies of one document among the (sorted) names of its folder, oldest first; `prefix` is what
// goes before a name to make it a path.
QList<ConflictCopy> copiesAmong(const QString& documentName, const QStringList& names,
                                const QString& prefix) {
    const SplitName document = splitName(documentName);
    QList<ConflictCopy> copies;
    for (const QString& name : names) {
        if (auto copy = copyOf(document, name)) {
            copy->path = prefix + name;
            copies.append(*copy);
        }
    }
    // The names are sorted already: copies made in the same second stay in their order.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const ConflictCopy& a, const ConflictCopy& b) { return a.made < b.made; });
    return copies;
}

} // namespace

std::optional<ConflictCopy> conflictCopyOf(const QString& documentName, const QString& fileName) {
    return copyOf(splitName(documentName), fileName);
}

QList<ConflictCopy> conflictCopiesOf(const QString& documentPath) {
    const qsizetype slash = documentPath.lastIndexOf(QLatin1Char('/'));
    const QString name = documentPath.mid(slash + 1);
    if (name.isEmpty()) {
        return {};
    }
    const QString prefix = documentPath.left(slash + 1);
    const QString folder = slash < 0
                               ? QStringLiteral(".")
                               : (slash == 0 ? QStringLiteral("/") : documentPath.left(slash));
    return copiesAmong(name, ownFileNames(folder), prefix);
}

QList<DocumentCopies> conflictCopiesIn(const QString& folder, const QString& suffix) {
    const QStringList names = ownFileNames(folder);
    QStringList documents;
    for (const QString& name : names) {
        if (name.endsWith(suffix)) {
            documents.append(name);
        }
    }
    QList<DocumentCopies> found;
    for (const QString& document : documents) {
        const bool isCopy =
            std::any_of(documents.begin(), documents.end(), [&document](const QString& other) {
                return other != document && conflictCopyOf(other, document).has_value();
            });
        if (!isCopy) {
            found.append({inFolder(folder, document),
                          copiesAmong(document, names, inFolder(folder, QString()))});
        }
    }
    return found;
}

} // namespace veilnote
