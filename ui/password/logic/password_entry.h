// What both password windows' logic shares: the fields as the user filled them in, and what the
// logic decides the window shows after a submit (its message, and which field has the focus).
// The window copies its fields in before a submit and shows the rest afterwards.
#pragma once

#include <QString>

#include <optional>

namespace veilnote {

enum class FocusedField { enter, confirm };

struct PasswordEntry {
    QString password;
    QString repeatedPassword; // empty where the window asks once
    QString message;          // under the fields; stays until a later submit replaces it
    std::optional<FocusedField> focusedField;
};

} // namespace veilnote
