/*
 * Pairs each refusal of the history with a kind that code can test and the English sentence the
 * user sees. Apart from invalidOperation, the texts are fixed, so two errors of the same kind
 * compare equal.
 */
#include "History/ActionHistoryError.h"

namespace zavo {

ActionHistoryError ActionHistoryError::invalidOperation(std::string message) {
    return {Kind::invalidOperation, std::move(message)};
}

ActionHistoryError ActionHistoryError::limit() {
    return {Kind::limit,
            "History is full. Existing records were preserved. Save this project and start a new document."};
}

ActionHistoryError ActionHistoryError::versionLimit() {
    return {Kind::versionLimit, "History version limit reached. Existing versions were preserved. Save this "
                                "project and start a new document."};
}

ActionHistoryError ActionHistoryError::numberConflict() {
    return {Kind::numberConflict,
            "This change would duplicate an arrow number. Renumber this version first."};
}

} // namespace zavo
