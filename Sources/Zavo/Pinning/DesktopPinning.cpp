/*
 * Adds an encoded image as a sticker in three stages. Checks on the calling thread build the new
 * scene, a worker validates copies of that scene and of the histories, and the callback commits
 * the scene if the desktop has not changed meanwhile. A shared Prepared object carries the values
 * from the first stage to the last. Refusals complete with false, and exceptions from the
 * validation or the commit complete as failures.
 */
#include "Pinning/DesktopPinning.h"

#include "Document/ProjectValidation.h"
#include "Output/ImageWorkQueue.h"
#include "Pinning/StickerPlacement.h"

#include <algorithm>
#include <cmath>

namespace zavo::desktopPinning {
namespace {

// What the commit needs after the validation. It holds the session by shared ownership, so the
// session lives at least until the callback is done. The revisions cover every display, so a
// change on another display also stops the commit.
struct Prepared {
    std::shared_ptr<DesktopPinningSession> session;
    Request request;
    Hooks hooks;
    Scene scene;
    QUuid stickerID;
    const void* model = nullptr;
    std::map<std::uint32_t, QUuid> revisions;
};

// An empty hook means that no region capture is pinning, so there is nothing that could have
// expired.
bool regionCurrent(const Hooks& hooks) {
    return !hooks.regionCaptureCurrent || hooks.regionCaptureCurrent();
}

// Always returns false, so a caller can show the reason and return the result in one statement.
bool refuse(const Hooks& hooks, const QString& key) {
    if (hooks.toast)
        hooks.toast(key);
    return false;
}

// The last step, inside the token's commit: nothing may have changed since the validation.
bool commitStep(Prepared& p) {
    DesktopPinningSession& session = *p.session;
    const std::uint32_t display = p.request.target.display.number;
    if (!regionCurrent(p.hooks) || session.revisions() != p.revisions)
        return refuse(p.hooks, desktopChanged);
    // Showing may start or resume the session, so the display, model and revision are compared
    // again after it and not just before.
    if (!session.show(p.request.regionCaptureID))
        return refuse(p.hooks, desktopChanged);
    const std::optional<DesktopDisplay> current = session.current();
    if (!current || current->number != display || session.model(display) != p.model ||
        session.revision(display) != p.request.target.revision)
        return refuse(p.hooks, desktopChanged);
    // No toast of its own here: the session itself refused the scene.
    if (!session.commit(display, p.scene))
        return false;
    const Scene committed = session.scene(display);
    // An accepted commit is not taken as proof; the sticker must be found in the session's scene
    // before it is selected.
    const bool inserted = std::any_of(committed.stickers().begin(), committed.stickers().end(),
                                      [&](const Sticker& sticker) { return sticker.id == p.stickerID; });
    if (!inserted)
        return false;
    if (!p.request.regionCaptureID)
        session.chooseSelect();
    session.select(display, p.stickerID);
    return true;
}

} // namespace

void pinEncodedImage(std::shared_ptr<DesktopPinningSession> session, Request request, Hooks hooks,
                     QObject* context, Completion<bool> completion) {
    // Captures by reference and so serves only the checks made before this function returns; the
    // later callback calls the completion itself.
    auto finish = [&](bool value) {
        completion(AsyncResult<bool>::success(value));
    };
    if (!regionCurrent(hooks) || !hooks.targetCurrent || !hooks.targetCurrent())
        return finish(refuse(hooks, desktopChanged));
    const Size size = request.size;
    // Exactly 67,108,864 bytes still pass. Sizes that are zero, negative, infinite or NaN are
    // refused before any placement is computed from them.
    if (request.png.size() > maximumBytes || !std::isfinite(size.width) || !std::isfinite(size.height) ||
        !(size.width > 0) || !(size.height > 0))
        return finish(refuse(hooks, undecodable));
    const DesktopDisplay display = request.target.display;
    const void* model = session->model(display.number);
    if (!model)
        return finish(refuse(hooks, undecodable));
    if (session->isEditingHistoryAction(display.number))
        return finish(refuse(hooks, historyEdit));

    Sticker sticker(request.png, stickerPlacement::frame(display.frame.size, size), 1, false, true, true);
    auto prepared = std::make_shared<Prepared>();
    // The identifier is how the commit finds this sticker again, both to confirm it and to select
    // it.
    prepared->stickerID = sticker.id;
    // The sticker is appended to a copy of the scene, so a refusal further down leaves the desktop
    // as it was.
    prepared->scene = session->scene(display.number);
    prepared->scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
    if (!prepared->scene.isWithinEditingBudget())
        return finish(refuse(hooks, budgetReached));
    std::optional<DesktopPinningSession::Histories> histories = session->histories(display.number);
    if (!histories)
        return finish(refuse(hooks, undecodable));
    prepared->session = session;
    prepared->model = model;
    prepared->revisions = session->revisions();
    const std::shared_ptr<OperationCancellation> token = request.cancellation;
    prepared->request = std::move(request);
    // The request and the hooks are moved from here on, so every refusal that uses them, and the
    // copy of the token, must come earlier.
    prepared->hooks = std::move(hooks);

    // The validation works on copies of the scene and of every history it goes into; the session is
    // untouched until the commit.
    const Scene copy = prepared->scene;
    const Size displaySize = display.frame.size;
    auto copies = std::make_shared<DesktopPinningSession::Histories>(std::move(*histories));
    ImageWorkQueue::shared().perform<bool>(
        token,
        [copy, displaySize, copies, number = display.number] {
            // The results stay in the copies and are dropped; what counts is whether a step
            // throws, which reaches the callback as an error.
            ProjectStore::validateScene(copy, displaySize, true);
            const CanvasHistoryPersistence appended =
                copies->display.appending(copy, addStickerAction, std::nullopt, displaySize);
            // Only this display's journal is replaced; the session history is then tried with the
            // journals of all displays together.
            copies->journals.insert_or_assign(number, appended.journal);
            copies->session.commitJournals(copies->journals);
            return true;
        },
        context,
        [prepared, token, completion](AsyncResult<bool> result) {
            if (!result.hasValue())
                return completion(AsyncResult<bool>::failure(result.error()));
            Prepared& p = *prepared;
            if (p.hooks.afterValidation)
                p.hooks.afterValidation();
            // Back from the worker, the desktop may have changed during the validation or in the
            // hook just above. The target hook needs no test for being empty, as that was refused
            // at the start.
            if (!regionCurrent(p.hooks) || p.session->revisions() != p.revisions || !p.hooks.targetCurrent())
                return completion(AsyncResult<bool>::success(refuse(p.hooks, desktopChanged)));
            try {
                // The final checks and the change run together inside the token's commit. An
                // exception from there becomes a failed result.
                const bool inserted = token->commit([&] { return commitStep(p); });
                completion(AsyncResult<bool>::success(inserted));
            } catch (...) {
                completion(AsyncResult<bool>::failure(std::current_exception()));
            }
        });
}

} // namespace zavo::desktopPinning
