// A password asked outside a document's own sheet (the file on disk's, a recovery copy's): the
// same field as the sheets (the eye, no copying, named above it), a question that wraps, Cancel
// and a button that answers. Return answers, Escape cancels.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace veilnote {

// Nothing when cancelled or answered empty. The field is emptied, its undo history with it,
// before this returns.
std::optional<QString> askPasswordInSheet(QWidget* parent, const QString& title,
                                          const QString& question);

} // namespace veilnote
