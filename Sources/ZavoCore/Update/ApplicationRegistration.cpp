/*
 * Picks the registered copies to drop and drives the tool runs that do it. `maintain` turns each
 * snapshot into a `Plan` through `plan`, which either refuses outright or lists duplicates, and it
 * checks that list again before every tool run. The plans rest on `Version`, whose texts become
 * number lists in `numbers` and are compared by `lessComponents`. No state outlives a call, and a
 * single deadline taken at the start of `maintain` bounds all its steps.
 */
#include "Update/ApplicationRegistration.h"

#include "Update/AppBundleInfo.h"

#include <algorithm>

namespace zavo::registration {

namespace {

// Missing components count as 0, so {1, 2} and {1, 2, 0} come out equal, while {1, 9} is less than
// {1, 10} because 9 < 10 as numbers. `equal` is set on every return, which lets the caller tell
// "greater" from "equal" when the result is false.
bool lessComponents(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b, bool& equal) {
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t x = i < a.size() ? a[i] : 0;
        const std::uint64_t y = i < b.size() ? b[i] : 0;
        if (x != y) {
            equal = false;
            return x < y;
        }
    }
    equal = true;
    return false;
}

} // namespace

std::optional<std::vector<std::uint64_t>> Version::numbers(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    // The limit counts UTF-8 bytes, not characters. Bytes of non-ASCII characters then fail the
    // digit test below, so digits of other scripts are refused.
    const QByteArray bytes = text->toUtf8();
    if (bytes.size() > 80)
        return std::nullopt;
    const QList<QByteArray> pieces = bytes.split('.');
    if (pieces.size() > 8)
        return std::nullopt;
    std::vector<std::uint64_t> components;
    for (const QByteArray& piece : pieces) {
        // Splitting "1..2" or "1." leaves an empty piece, which refuses the whole text.
        if (piece.isEmpty())
            return std::nullopt;
        std::uint64_t value = 0;
        for (const char digit : piece) {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            const auto d = static_cast<std::uint64_t>(digit - '0');
            // Tested before multiplying, since unsigned overflow would wrap silently. With `value`
            // 1844674407370955161, a next digit 5 still passes and gives exactly UINT64_MAX, while
            // 6 is refused.
            if (value > (UINT64_MAX - d) / 10)
                return std::nullopt;
            value = value * 10 + d;
        }
        components.push_back(value);
    }
    // The defaulted `operator==` compares the lists element by element, so "1.2.0" must be stored
    // as {1, 2} to equal "1.2". One component is kept, so "0.0" becomes {0} and not an empty list.
    while (components.size() > 1 && components.back() == 0)
        components.pop_back();
    return components;
}

std::optional<Version> Version::of(const std::optional<QString>& release,
                                   const std::optional<QString>& build) {
    auto r = numbers(release);
    auto b = numbers(build);
    if (!r || !b)
        return std::nullopt;
    return Version{std::move(*r), std::move(*b)};
}

bool Version::operator<(const Version& other) const {
    bool equal = false;
    const bool less = lessComponents(release, other.release, equal);
    if (!equal)
        return less;
    // The build decides only between equal releases; the `equal` it reports is not needed any
    // more.
    return lessComponents(build, other.build, equal);
}

std::optional<Plan> plan(const Snapshot& snapshot) {
    const Application& current = snapshot.current;
    const QString identifier = QString::fromLatin1(AppBundleInfo::applicationIdentifier);
    if (current.identifier != identifier || current.hasStoreReceipt)
        return std::nullopt;
    if (!snapshot.permittedLocations.contains(current.path))
        return std::nullopt;
    // The copy at the current path must still carry the launched version. If the bundle was
    // replaced meanwhile, or its version is absent, no plan is made.
    if (!current.version || !(*current.version == snapshot.launchedVersion))
        return std::nullopt;
    if (snapshot.registered.size() > maximumCopies)
        return std::nullopt;
    QStringList duplicates;
    for (const Application& copy : snapshot.registered) {
        if (copy.identifier != identifier)
            continue;
        // One registered copy newer than the current one, wherever it lies, cancels the whole plan
        // and not just that entry.
        if (copy.version && *current.version < *copy.version)
            return std::nullopt;
        // A copy of equal version at another path counts as a duplicate too. Running copies and
        // those without a version stay registered.
        if (copy.path != current.path && !snapshot.runningLocations.count(copy.path) && copy.version)
            duplicates.append(copy.path);
    }
    duplicates.removeDuplicates();
    std::sort(duplicates.begin(), duplicates.end());
    return Plan{current.path, duplicates};
}

void maintain(const std::function<std::optional<Snapshot>(double)>& snapshot,
              const std::function<bool(const QStringList&, double)>& run,
              const std::function<double()>& now) {
    const double deadline = now() + budgetSeconds;
    // Taking the look uses up time itself, so the deadline is tested both before it and after it.
    const auto fresh = [&]() -> std::optional<Plan> {
        const double left = deadline - now();
        if (left <= stepReserveSeconds)
            return std::nullopt;
        const auto look = snapshot(left);
        if (!look || now() >= deadline)
            return std::nullopt;
        return plan(*look);
    };
    // With 5 s left this gives the full 1.0 s, with 0.9 s left only 0.6 s. Callers first check
    // that more than `stepReserveSeconds` remains, which keeps the result above zero.
    const auto toolTimeout = [&] {
        return std::min(deadline - now() - toolGraceSeconds, toolTimeoutSeconds);
    };

    const auto first = fresh();
    if (!first)
        return;
    const QStringList duplicates = first->duplicates.mid(0, static_cast<qsizetype>(maximumCopies));
    for (const QString& duplicate : duplicates) {
        const auto step = fresh();
        // The first plan fixes the list of steps and later looks can only shorten it. A changed
        // current path or a failed look ends the run, without the final registration.
        if (!step || step->current != first->current)
            return;
        // This copy stopped being a duplicate since the first look, for example because it was
        // started, so only its step is skipped.
        if (!step->duplicates.contains(duplicate))
            continue;
        if (deadline - now() <= stepReserveSeconds)
            return;
        if (!run({QStringLiteral("-u"), duplicate}, toolTimeout()))
            return;
    }
    // Also reached when there were no duplicates, so the current copy is registered again in that
    // case as well.
    const auto last = fresh();
    if (last && last->current == first->current && deadline - now() > stepReserveSeconds)
        run({QStringLiteral("-f"), last->current}, toolTimeout());
}

} // namespace zavo::registration
