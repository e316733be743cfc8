// A selection within a text: ranges of it in UTF-16 code units.
#pragma once

#include <QList>
#include <QString>

namespace veilnote {

struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

using TextSelection = QList<TextRange>;

} // namespace veilnote
