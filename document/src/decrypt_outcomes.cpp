#include "veilnote/document/decrypt_outcomes.h"

#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"
#include "veilnote/document/strings.h"

#include <array>

namespace veilnote {
namespace {

struct OutcomeRow {
    Outcome::Kind kind;
    std::optional<std::int32_t> status; // nothing: no decrypt ends this way
    std::optional<VeilnoteError::Case> errorCase;
    DecryptFailureMessage message;
    ExitCode exitCode;
};

constexpr DecryptFailureMessage noMessage{nullptr, false};

constexpr std::array<OutcomeRow, 16> rows{{
    {Outcome::written, statusOk, std::nullopt, noMessage, exitOk},
    {Outcome::wrongPassword,
     statusMismatch,
     VeilnoteError::wrongPassword,
     {keys::wrongPasswordOrCorrupted, true},
     exitWrongPassword},
    {Outcome::versionTooOld,
     statusTooOld,
     VeilnoteError::preV4,
     {keys::versionTooOld, false},
     exitTooOld},
    {Outcome::versionTooNew,
     statusTooNew,
     VeilnoteError::postV5,
     {keys::versionTooNew, false},
     exitTooNew},
    // Also stands for anything the table does not name: a refusal nobody expected is shown as
    // the catch-all, never as a success or as a more specific reason. It reads as status 1
    // does: the container cannot tell a wrong password from damage, so neither may the words.
    {Outcome::damaged,
     statusError,
     VeilnoteError::unknown,
     {keys::wrongPasswordOrCorrupted, true},
     exitWrongPassword},
    // Version 6 tells: its header verified, so the password is right and must not be doubted.
    {Outcome::dataDamaged,
     statusDamaged,
     VeilnoteError::dataDamaged,
     {keys::dataDamaged, false},
     exitDataDamaged},
    // The password was right: what it opened is no text, or too much to keep.
    {Outcome::notText, std::nullopt, VeilnoteError::notText, {keys::notText, false}, exitNotText},
    {Outcome::outOfMemory,
     std::nullopt,
     VeilnoteError::outOfMemory,
     {keys::outOfMemory, false},
     exitIoError},
    {Outcome::encryptionFailed, std::nullopt, std::nullopt, noMessage, exitIoError},
    {Outcome::inputUnreadable, std::nullopt, std::nullopt, noMessage, exitNoInput},
    {Outcome::inputChanged, std::nullopt, std::nullopt, noMessage, exitIoError},
    {Outcome::outputUnwritable, std::nullopt, std::nullopt, noMessage, exitCannotCreate},
    {Outcome::outputExists, std::nullopt, std::nullopt, noMessage, exitCannotCreate},
    {Outcome::outputIsInput, std::nullopt, std::nullopt, noMessage, exitCannotCreate},
    {Outcome::costlyKey, std::nullopt, std::nullopt, noMessage, exitCostlyKey},
    {Outcome::cancelled, std::nullopt, std::nullopt, noMessage, exitIoError},
}};

constexpr bool everyKindInItsPlace() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].kind) != i) {
            return false;
        }
    }
    return rows.size() == Outcome::cancelled + 1;
}
static_assert(everyKindInItsPlace(), "one row per Outcome kind, in the enum's order");

constexpr const OutcomeRow& catchAll = rows[Outcome::damaged];

template <class Matches> const OutcomeRow& rowWhere(Matches matches) {
    for (const OutcomeRow& row : rows) {
        if (matches(row)) {
            return row;
        }
    }
    return catchAll;
}

} // namespace

VeilnoteError::Case errorCaseForStatus(std::int32_t decryptStatus) {
    const OutcomeRow& row = rowWhere(
        [=](const OutcomeRow& r) { return r.status == decryptStatus && r.errorCase.has_value(); });
    return *row.errorCase;
}

std::optional<VeilnoteError::Case> refusalForVersion(unsigned version) {
    if (version < oldestReadableVersion) {
        return VeilnoteError::preV4;
    }
    if (version > newestReadableVersion) {
        return VeilnoteError::postV5;
    }
    return std::nullopt;
}

Outcome::Kind outcomeForStatus(std::int32_t decryptStatus) {
    return rowWhere([=](const OutcomeRow& r) { return r.status == decryptStatus; }).kind;
}

Outcome::Kind outcomeForErrorCase(VeilnoteError::Case errorCase) {
    return rowWhere([=](const OutcomeRow& r) { return r.errorCase == errorCase; }).kind;
}

std::optional<VeilnoteError::Case> errorCaseForOutcome(Outcome::Kind kind) {
    return rowWhere([=](const OutcomeRow& r) { return r.kind == kind; }).errorCase;
}

DecryptFailureMessage decryptFailureMessage(VeilnoteError::Case errorCase) {
    return rowWhere([=](const OutcomeRow& r) { return r.errorCase == errorCase; }).message;
}

QString wordRefusal(VeilnoteError::Case errorCase, std::uint64_t intactBytes) {
    QString text = localized(decryptFailureMessage(errorCase).key);
    if (errorCase == VeilnoteError::dataDamaged) {
        text = text.arg(intactBytes / 1024);
    }
    return text;
}

ExitCode exitCodeFor(Outcome::Kind kind) {
    return rowWhere([=](const OutcomeRow& r) { return r.kind == kind; }).exitCode;
}

} // namespace veilnote
