// The desktop history member: decoding a large member against a bare parse of the same bytes, and the
// validation of a maximal archive whose revisions repeat their versions against the same with one revision.
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Document/Mark.h"
#include "Document/Sticker.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStoreHistories.h"

#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// The error text handed to `parseMember` by the benchmarks that call it directly.
constexpr std::string_view reason = "malformed desktop history archive";

// Noise, so that the PNG stays about as large as its pixels.
QByteArray noisePng(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_ARGB32);
    // A fixed seed gives the same pixels in every run, so figures from different runs cover the
    // same bytes.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        // The alpha byte is forced to 255, which leaves 24 random bits, or 3 bytes, per pixel.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return SceneRenderer::encode(image);
}

// Puts `kind` in the first field and `n` in the last four bytes, high byte first, so ids of
// different kinds cannot collide: n = 258 ends in 00 00 01 02. Here 1 is used for actions, 2 for
// groups, 3 for versions and 9 for marks.
QUuid idOf(std::uint32_t kind, std::uint32_t n) {
    return QUuid(kind, 0, 0, 0, 0, 0, 0, static_cast<uchar>(n >> 24), static_cast<uchar>(n >> 16),
                 static_cast<uchar>(n >> 8), static_cast<uchar>(n));
}

// An action that creates one pen mark. The position repeats every 50 indexes (index 53 starts at x
// = 4, like index 3), but the mark's id comes from the full index and stays unique.
HistoryAction penAction(const QUuid& id, int index) {
    Mark mark(Tool::pen, {Point{1.0 + index % 50, 2}, Point{6.0 + index % 50, 9}}, QString(),
              InkStyle(InkColor(0, 0, 0, 1), 2, 16, false, QStringLiteral("Helvetica")), 1);
    // Set before the mutation is filled in, so that its object id and payload are both taken from
    // the mark with this id.
    mark.id = idOf(9, static_cast<std::uint32_t>(index));
    HistoryMutation mutation;
    mutation.kind = HistoryMutation::Kind::createMark;
    mutation.objectID = mark.id;
    mutation.payload = json::dumpBytes(mark.toJson());
    HistoryAction action;
    action.id = id;
    action.name = "Pen";
    action.date = Date{1000.0 + index};
    action.mutations.append(std::move(mutation));
    return action;
}

// Two displays whose initial scenes carry about 50 MB of sticker images as Base64, and one group.
const QByteArray& largeMember() {
    // Built on first use and shared by the three decoding benchmarks, which therefore work on
    // identical bytes.
    static const QByteArray member = [] {
        QList<DesktopHistoryDisplay> displays;
        for (DisplayID id = 1; id <= 2; ++id) {
            // The seeds 10, 11, 20 and 21 give four different images. Each has 1900 x 1600 pixels
            // of 3 random bytes, about 9.1 MB; four make 36.5 MB, and Base64 adds a third, for
            // nearly 49 MB.
            QList<Sticker> stickers;
            for (int i = 0; i < 2; ++i)
                stickers.append(
                    Sticker(noisePng(1900, 1600, id * 10 + i), {{0, 0}, {100, 80}}, 1, false, true, true));
            displays.append({id, "Display", {1600, 1000}, Scene({}, stickers), 2});
        }
        const QUuid action = idOf(1, 1);
        // The group names its action only by display and id; the action itself is passed to the
        // archive separately, so both must use the same id.
        DesktopHistoryGroup group{idOf(2, 1), "Pen", Date{10}, {{1, {action}}}};
        DesktopHistoryVersion version{idOf(3, 1), "Original", {group}, {}};
        const DesktopHistoryArchive archive(1, version.id, displays, {{1, penAction(action, 0)}}, {version});
        return ProjectStore::detail::encodeDesktopHistory(archive);
    }();
    return member;
}

// 32 displays, 100 groups each spanning all of them with one action per display: 3,200 actions.
DesktopHistoryArchive maximalArchive(int revisions) {
    QList<DesktopHistoryDisplay> displays;
    for (DisplayID id = 1; id <= 32; ++id)
        displays.append({id, "Display", {1600, 1000}, Scene(), 2});
    QList<DesktopHistoryActionEntry> actions;
    DesktopHistoryVersion version{idOf(3, 1), "Original", {}, {}};
    for (std::uint32_t g = 0; g < 100; ++g) {
        DesktopHistoryGroup group{idOf(2, g), "Pen", Date{10.0 + g}, {}};
        for (DisplayID d = 1; d <= 32; ++d) {
            // With d from 1 to 32 the numbers run on without gap or repeat: group 0 takes 1 to 32,
            // group 1 takes 33 to 64, and group 99 ends at 3,200.
            const QUuid id = idOf(1, g * 32 + d);
            actions.append({d, penAction(id, static_cast<int>(g * 32 + d))});
            group.members.append({d, {id}});
        }
        version.groups.append(std::move(group));
    }
    // All revisions are equal to this one, and the navigation stands on the last of them, at index
    // `revisions - 1`. `revisions` must be at least 1, or that index would be negative.
    const DesktopHistoryRevision own{{version}, version.id};
    DesktopHistoryNavigation navigation{QList<DesktopHistoryRevision>(revisions, own), revisions - 1,
                                        std::nullopt};
    return DesktopHistoryArchive(1, version.id, displays, actions, {version}, navigation);
}

void BM_BareParseOfLargeMember(benchmark::State& state) {
    const QByteArray& member = largeMember();
    for (auto _ : state) {
        // Built from pointer and length to force a deep copy; copying the QByteArray itself would
        // share its data with the static member. All three decoding benchmarks pay for this copy,
        // so it cancels out when they are compared.
        QByteArray copy(member.constData(), member.size());
        benchmark::DoNotOptimize(ProjectStore::detail::parseMember(std::move(copy), reason));
    }
    state.SetBytesProcessed(state.iterations() * member.size());
}
BENCHMARK(BM_BareParseOfLargeMember)->Unit(benchmark::kMillisecond);

// Parses just as the bare benchmark does and then builds the archive, so the difference between
// the two is the cost of `fromJson`.
void BM_DecodeLargeMember(benchmark::State& state) {
    const QByteArray& member = largeMember();
    for (auto _ : state) {
        QByteArray copy(member.constData(), member.size());
        const Json document = ProjectStore::detail::parseMember(std::move(copy), reason);
        benchmark::DoNotOptimize(DesktopHistoryArchive::fromJson(document));
    }
    state.SetBytesProcessed(state.iterations() * member.size());
}
BENCHMARK(BM_DecodeLargeMember)->Unit(benchmark::kMillisecond);

// Decoding as the store does it, checks included.
void BM_DecodeAndValidateLargeMember(benchmark::State& state) {
    const QByteArray& member = largeMember();
    for (auto _ : state) {
        // The parse happens inside `decodeDesktopHistory` here, so this figure too covers the
        // whole way from bytes to archive.
        QByteArray copy(member.constData(), member.size());
        benchmark::DoNotOptimize(ProjectStore::detail::decodeDesktopHistory(std::move(copy), {}));
    }
}
BENCHMARK(BM_DecodeAndValidateLargeMember)->Unit(benchmark::kMillisecond);

// The argument is the number of revisions, 1 or 101. Displays, groups and actions are the same in
// both cases, so any extra time comes from the repeated revisions.
void BM_ValidateMaximalArchive(benchmark::State& state) {
    const DesktopHistoryArchive archive = maximalArchive(static_cast<int>(state.range(0)));
    for (auto _ : state)
        archive.validate();
}
BENCHMARK(BM_ValidateMaximalArchive)->Arg(1)->Arg(101)->Unit(benchmark::kMillisecond);

} // namespace
