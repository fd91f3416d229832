/*
 * Keeps output settings in a defaults store and turns a save request into a destination path or
 * none. Settings are read from the store at each call, while a running save works from its own
 * snapshot, held in a shared Choice. destinationAsync reserves a sequence number, then goes either
 * to runSavePanel or to resolveFixed, which looks for a name on the image work queue and falls
 * back to askFolderFailure. Once a Choice exists, its outcome goes through finish, which frees the
 * number, advances the stored one on success and calls the completion. Dialogs and the clock are
 * reached through services_.
 */
#include "Output/OutputPreferences.h"

#include "Foundation/DefaultsStore.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageOutputError.h"
#include "Output/ImageWorkQueue.h"
#include "Preferences/SharedLocalizer.h"
#include "Preferences/UserDefaults.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include <limits>

namespace zavo {

namespace {

// Upper end of the sequence range. Code that steps a number compares with it first, because adding
// 1 to it would be signed overflow.
constexpr std::int64_t largestSequence = std::numeric_limits<std::int64_t>::max();

// The length is passed explicitly because a string_view need not end in a null character.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Each key is read as its own type; a value of any other type reads as the key's default.
bool readBool(const DefaultsStore& defaults, const char* key, bool fallback) {
    const auto value = defaults.object(QString::fromLatin1(key));
    if (!value)
        return fallback;
    if (const auto flag = value->boolean())
        return *flag;
    // Numbers written by other tools stand for Booleans, as the platform's number objects do.
    if (const auto number = value->integer())
        return *number != 0;
    return fallback;
}

// Integers are tried first, so large ones never pass through a double and lose digits. A real
// counts only when it is a whole number: 1920.0 reads as 1920, while 1920.5 gives the fallback.
std::int64_t readInteger(const DefaultsStore& defaults, const char* key, std::int64_t fallback) {
    const auto value = defaults.object(QString::fromLatin1(key));
    if (!value)
        return fallback;
    if (const auto number = value->integer())
        return *number;
    // The limit 9.0e18 lies below the largest 64-bit integer, about 9.22e18, so the cast stays in
    // range. Infinity and NaN are turned away before it.
    if (const auto real = value->real();
        real && std::isfinite(*real) && std::trunc(*real) == *real && std::fabs(*real) < 9.0e18)
        return static_cast<std::int64_t>(*real);
    return fallback;
}

// Accepts an integer as well as a real, so a quality stored as 1 reads as 1.0 and not as the
// fallback.
double readDouble(const DefaultsStore& defaults, const char* key, double fallback) {
    const auto value = defaults.object(QString::fromLatin1(key));
    if (!value)
        return fallback;
    if (const auto real = value->real())
        return *real;
    if (const auto number = value->integer())
        return static_cast<double>(*number);
    return fallback;
}

// Has no fallback parameter: an empty result lets the caller tell a missing string from a stored
// one and pick its own default.
std::optional<QString> readString(const DefaultsStore& defaults, const char* key) {
    const auto value = defaults.object(QString::fromLatin1(key));
    return value ? value->string() : std::nullopt;
}

std::optional<QByteArray> readData(const DefaultsStore& defaults, const char* key) {
    const auto value = defaults.object(QString::fromLatin1(key));
    return value ? value->data() : std::nullopt;
}

// Looks at both the program's own modal depth and Qt's active modal widget; either one alone is
// enough to count as modal.
bool anyModalWindow() {
    return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
}

// Fills in only the services that were left empty, so a caller can replace one dialog and keep the
// others. After this every member is callable, which is why the rest of the class calls them
// without checking.
OutputPreferences::Services withProgramDialogs(OutputPreferences::Services services) {
    if (!services.chooseFolderPanel)
        services.chooseFolderPanel = [](QWidget* sourceWindow,
                                        const QString& prompt) -> std::optional<QString> {
            QFileDialog panel(sourceWindow);
            panel.setFileMode(QFileDialog::Directory);
            panel.setOption(QFileDialog::ShowDirsOnly, true);
            panel.setLabelText(QFileDialog::Accept, prompt);
            // Anything but acceptance gives no folder, and so does an accepted panel without a
            // selection; constFirst below needs a non-empty list.
            if (ProductNativeModalPresentation::runProductSavePanel(&panel, sourceWindow) !=
                    QDialog::Accepted ||
                panel.selectedFiles().isEmpty())
                return std::nullopt;
            return panel.selectedFiles().constFirst();
        };
    if (!services.savePanel)
        services.savePanel = [](QWidget* sourceWindow, QWidget*, const QString& fileName,
                                ImageOutputFormat format) -> std::optional<QString> {
            QFileDialog panel(sourceWindow);
            panel.setAcceptMode(QFileDialog::AcceptSave);
            panel.setMimeTypeFilters({fromView(typeIdentifier(format))});
            // Qt appends this suffix when the user types a name that has none.
            panel.setDefaultSuffix(fromView(fileExtension(format)));
            panel.selectFile(fileName);
            if (ProductNativeModalPresentation::runProductSavePanel(&panel, sourceWindow) !=
                    QDialog::Accepted ||
                panel.selectedFiles().isEmpty())
                return std::nullopt;
            return panel.selectedFiles().constFirst();
        };
    if (!services.alert)
        services.alert = [](const QString& message, const QString& informative, const QStringList& buttons) {
            QMessageBox box(QMessageBox::Warning, message, message);
            box.setInformativeText(informative);
            QList<QAbstractButton*> made;
            // The first title gets the accept role and the later ones the reject role. The list
            // keeps the order of the titles, since the caller identifies an answer by its index.
            for (const QString& title : buttons)
                made.append(
                    box.addButton(title, made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
            // Without titles the box still gets an OK button, whose index is 0.
            if (made.isEmpty())
                made.append(box.addButton(QMessageBox::Ok));
            ProductNativeModalPresentation::withModal(&box, [&] { return box.exec(); });
            // indexOf gives -1 when no button in the list was clicked. Callers compare with
            // particular indexes, so -1 falls through to their cancel path.
            return static_cast<int>(made.indexOf(box.clickedButton()));
        };
    if (!services.modalRunning)
        services.modalRunning = anyModalWindow;
    if (!services.deferUntilFinished)
        services.deferUntilFinished = [](std::function<void()> action) {
            ProductNativeModalPresentation::deferUntilFinished(std::move(action));
        };
    if (!services.now)
        services.now = [] {
            return Date::now();
        };
    return services;
}

} // namespace

// State of one save between its request and its completion. It is shared because callbacks from
// the work queue and the folder picker outlive the call that made it. The widgets are held by
// QPointer, which becomes null if a window is destroyed in the meantime.
struct OutputPreferences::Choice {
    QString name;
    QPointer<QWidget> accessory;
    Snapshot snapshot;
    QPointer<QWidget> sourceWindow;
    std::shared_ptr<OperationCancellation> token;
    std::function<bool()> ownerValid;
    DestinationCompletion completion;
    std::int64_t sequence = 1;
    // Set by the first call of finish; later calls then do nothing.
    bool finished = false;
};

// The store is kept by reference and the localizer by pointer, so both must outlive this object.
OutputPreferences::OutputPreferences(DefaultsStore& defaults, const Localizer* localizer, Services services,
                                     QObject* parent)
    : QObject(parent), defaults_(defaults), localizer_(localizer),
      services_(withProgramDialogs(std::move(services))) {}

// Made on the first call and not deleted here, so the returned reference stays usable until the
// process ends.
OutputPreferences& OutputPreferences::shared() {
    static OutputPreferences* preferences =
        new OutputPreferences(UserDefaults::standard(), &sharedLocalizer());
    return *preferences;
}

// Without a localizer the English text itself is shown.
QString OutputPreferences::tr(const QString& english) const {
    return localizer_ ? localizer_->string(english) : english;
}

OutputPreferences& OutputPreferences::over(DefaultsStore& defaults, const Localizer* localizer,
                                           QObject* owner) {
    // A null owner also leads to the shared instance, since there would be no parent to hold a
    // separate one.
    if (&defaults == static_cast<DefaultsStore*>(&UserDefaults::standard()) || !owner)
        return shared();
    // Stores are matched by address among the owner's direct children. When one matches, it is
    // returned with the localizer it was made with, and the one passed now is not used.
    for (auto* preferences : owner->findChildren<OutputPreferences*>(QString(), Qt::FindDirectChildrenOnly))
        if (&preferences->defaults_ == &defaults)
            return *preferences;
    return *new OutputPreferences(defaults, localizer, {}, owner);
}

ImageOutputOptions OutputPreferences::options() const {
    return optionsIn(defaults_);
}

// Static, so `defaults_` here is the parameter and not the member. Each setting falls back by
// itself: an unknown format text gives PNG, for instance, without disturbing the stored quality or
// size.
ImageOutputOptions OutputPreferences::optionsIn(const DefaultsStore& defaults_) {
    ImageOutputOptions options;
    const auto format = readString(defaults_, formatKey);
    options.format =
        format ? enumFromString<ImageOutputFormat>(format->toStdString()).value_or(ImageOutputFormat::png)
               : ImageOutputFormat::png;
    options.quality = readDouble(defaults_, qualityKey, 0.92);
    options.transparent = readBool(defaults_, transparentKey, true);
    const auto scale = readString(defaults_, scaleKey);
    options.scale =
        scale ? enumFromString<ImageOutputScale>(scale->toStdString()).value_or(ImageOutputScale::native)
              : ImageOutputScale::native;
    options.customWidth = readInteger(defaults_, customWidthKey, 1920);
    options.customHeight = readInteger(defaults_, customHeightKey, 1080);
    options.aspectLocked = readBool(defaults_, aspectLockedKey, true);
    // Only the exact text "height" selects the height; a missing or different value means width.
    options.dimension = readString(defaults_, customDimensionKey) == QStringLiteral("height")
                            ? ImageOutputDimension::height
                            : ImageOutputDimension::width;
    return options;
}

// Compares with what the store yields now, defaults included. Assigning the default options to an
// empty store therefore writes no keys.
void OutputPreferences::setOptions(const ImageOutputOptions& value) {
    if (value == options())
        return;
    defaults_.set(QString::fromLatin1(formatKey), fromView(toString(value.format)));
    defaults_.set(QString::fromLatin1(qualityKey), value.quality);
    defaults_.set(QString::fromLatin1(transparentKey), value.transparent);
    defaults_.set(QString::fromLatin1(scaleKey), fromView(toString(value.scale)));
    // std::int64_t is long on some platforms and long long on others; the cast hands the store one
    // type everywhere.
    defaults_.set(QString::fromLatin1(customWidthKey), static_cast<long long>(value.customWidth));
    defaults_.set(QString::fromLatin1(customHeightKey), static_cast<long long>(value.customHeight));
    defaults_.set(QString::fromLatin1(aspectLockedKey), value.aspectLocked);
    defaults_.set(QString::fromLatin1(customDimensionKey), fromView(toString(value.dimension)));
}

OutputNamingPolicy OutputPreferences::naming() const {
    OutputNamingPolicy policy;
    policy.prefix = readString(defaults_, prefixKey).value_or(defaultPrefix);
    policy.includeDate = readBool(defaults_, includeDateKey, true);
    policy.includeTime = readBool(defaults_, includeTimeKey, true);
    policy.automaticSequence = readBool(defaults_, automaticSequenceKey, true);
    return policy;
}

// As with the options, an unchanged policy writes nothing, so keys that were never set stay unset.
void OutputPreferences::setNaming(const OutputNamingPolicy& value) {
    if (value == naming())
        return;
    defaults_.set(QString::fromLatin1(prefixKey), value.prefix);
    defaults_.set(QString::fromLatin1(includeDateKey), value.includeDate);
    defaults_.set(QString::fromLatin1(includeTimeKey), value.includeTime);
    defaults_.set(QString::fromLatin1(automaticSequenceKey), value.automaticSequence);
}

// A missing, zero or negative stored number reads as 1.
std::int64_t OutputPreferences::sequence() const {
    return std::max<std::int64_t>(1, readInteger(defaults_, sequenceKey, 0));
}

bool OutputPreferences::folderEnabled() const {
    return readBool(defaults_, folderEnabledKey, false);
}

// The bookmark and the display path stay stored, so switching the folder on again returns to the
// same one.
void OutputPreferences::setFolderEnabled(bool enabled) {
    defaults_.set(QString::fromLatin1(folderEnabledKey), enabled);
    lastFolderWarning_.reset();
}

QString OutputPreferences::folderDescription() const {
    return readString(defaults_, folderDisplayKey).value_or(tr(QStringLiteral("No folder selected")));
}

// Tells only that bookmark data is stored, not that the folder can still be reached.
bool OutputPreferences::hasRememberedFolder() const {
    return readData(defaults_, folderBookmarkKey).has_value();
}

// Uses the stored number without skipping those in flight, so a save begun while another is
// running can end up with a higher number than the preview shows.
QString OutputPreferences::filenamePreview(const QString& name, Date date) const {
    const ImageOutputFormat format = options().format;
    return naming().name(name, date, sequence()) + QLatin1Char('.') + fromView(fileExtension(format));
}

// Given options replace only the stored options; naming and folder settings still come from the
// store.
OutputPreferences::Snapshot OutputPreferences::snapshot(std::optional<ImageOutputOptions> given) const {
    return {given ? *given : options(), naming(), folderEnabled(), readData(defaults_, folderBookmarkKey),
            folderDescription()};
}

// Choosing a folder also switches the fixed folder on and drops the warning about the earlier one.
void OutputPreferences::storeFolder(const OutputFolderBookmark& bookmark) {
    defaults_.set(QString::fromLatin1(folderBookmarkKey), bookmark.toData());
    defaults_.set(QString::fromLatin1(folderDisplayKey), bookmark.path);
    defaults_.set(QString::fromLatin1(folderEnabledKey), true);
    lastFolderWarning_.reset();
}

// Translates the message but not the informative text, which callers must pass already translated.
void OutputPreferences::showAlert(const QString& message, const QString& informative) {
    services_.alert(tr(message), informative, {tr(QStringLiteral("OK"))});
}

// Makes the bookmark on the calling thread and returns once everything is settled. Cancelling the
// panel gives false without an alert; a ZavoError gives false after one.
bool OutputPreferences::chooseFolder(QWidget* sourceWindow) {
    const auto folder = services_.chooseFolderPanel(sourceWindow, tr(QStringLiteral("Choose folder")));
    if (!folder || folder->isEmpty())
        return false;
    try {
        storeFolder(OutputFolderBookmark::make(*folder));
        return true;
    } catch (const ZavoError& error) {
        showAlert(rememberFailed, tr(QString::fromStdString(error.message())));
        return false;
    }
}

// The panel runs on the calling thread and only the bookmark is made on the work queue. `token`
// and `ownerValid` are used unchecked, so neither may be empty. The completion receives true only
// after the new folder has been stored.
void OutputPreferences::chooseFolderAsync(QWidget* sourceWindow, std::shared_ptr<OperationCancellation> token,
                                          std::function<bool()> ownerValid,
                                          std::function<void(bool)> completion) {
    if (!ownerValid() || token->isCancelled()) {
        completion(false);
        return;
    }
    const auto folder = services_.chooseFolderPanel(sourceWindow, tr(QStringLiteral("Choose folder")));
    if (!folder || folder->isEmpty()) {
        completion(false);
        return;
    }
    // The result can arrive after this object is gone, so the callback tests this pointer before
    // touching any member.
    QPointer<OutputPreferences> self(this);
    const QString path = *folder;
    ImageWorkQueue::shared().perform<OutputFolderBookmark>(
        token, [path] { return OutputFolderBookmark::make(path); }, this,
        [self, token, ownerValid, completion](AsyncResult<OutputFolderBookmark> result) {
            if (result.hasValue()) {
                // The owner may have closed or the token been cancelled while the bookmark was
                // made. In that case the result is discarded and the stored folder stays as it
                // was.
                const bool current = self && ownerValid() && !token->isCancelled();
                if (current)
                    self->storeFolder(result.get());
                completion(current);
                return;
            }
            // The caller hears of the failure before any alert, so a waiting save ends without
            // depending on the user closing a dialog.
            completion(false);
            if (result.isCancelled() || !ownerValid())
                return;
            QString reason;
            // Rethrowing is the way to get at the type behind an exception pointer. Only a
            // ZavoError supplies a reason; after any other exception the text stays empty and the
            // alert still appears.
            try {
                std::rethrow_exception(result.error());
            } catch (const ZavoError& error) {
                reason = QString::fromStdString(error.message());
            } catch (...) {
            }
            // The alert waits for any dialog still up, and is dropped if the save has ended meanwhile.
            if (self)
                self->services_.deferUntilFinished([self, token, ownerValid, reason] {
                    if (self && ownerValid() && !token->isCancelled())
                        self->showAlert(rememberFailed, self->tr(reason));
                });
        });
}

// True when a save may not go on: its owner is gone, it was cancelled, or a dialog is already up
// that a further one would cover.
bool OutputPreferences::blocked(const std::function<bool()>& ownerValid,
                                const OperationCancellation& token) const {
    return !ownerValid() || token.isCancelled() || services_.modalRunning();
}

void OutputPreferences::advanceSequence(std::int64_t past) {
    const std::int64_t stored = readInteger(defaults_, sequenceKey, 0);
    // The largest number has no successor. The store wraps to 1 only if it still holds that
    // number; if it has moved on, it is left alone.
    if (past == largestSequence) {
        if (stored == largestSequence)
            defaults_.set(QString::fromLatin1(sequenceKey), 1LL);
        return;
    }
    // Saves can finish out of order. With 5 and 6 in flight, 6 finishing first stores 7, and 5
    // finishing later changes nothing because 5 is below 7. With nothing stored, using 1 stores 2.
    if (past >= std::max<std::int64_t>(stored, 1))
        defaults_.set(QString::fromLatin1(sequenceKey), static_cast<long long>(past + 1));
}

// Ends a choice; a null destination means nothing will be saved. In that case the stored sequence
// does not move, so the freed number can be proposed again.
void OutputPreferences::finish(const std::shared_ptr<Choice>& choice,
                               std::shared_ptr<OutputDestination> destination) {
    if (choice->finished)
        return;
    // The flag, the freed number and the advanced sequence are all in place before the completion
    // runs, because the completion may start another save at once and that save must see the new
    // state.
    choice->finished = true;
    inFlightSequences_.erase(choice->sequence);
    if (destination)
        advanceSequence(choice->sequence);
    // Moved out first, so the choice no longer holds the callback or what it captured while it
    // runs.
    auto completion = std::move(choice->completion);
    if (completion)
        completion(std::move(destination));
}

void OutputPreferences::destinationAsync(const QString& name, QWidget* accessory,
                                         std::optional<ImageOutputOptions> options,
                                         std::optional<Snapshot> snapshot, QWidget* sourceWindow,
                                         std::shared_ptr<OperationCancellation> token,
                                         std::function<bool()> ownerValid, DestinationCompletion completion) {
    if (!token)
        token = OperationCancellation::make();
    if (!ownerValid)
        ownerValid = [] {
            return true;
        };
    // No choice exists and no number is reserved yet, so the completion is called directly instead
    // of through finish.
    if (blocked(ownerValid, *token)) {
        completion(nullptr);
        return;
    }
    auto choice = std::make_shared<Choice>();
    choice->name = name;
    choice->accessory = accessory;
    // A caller's snapshot wins over the current settings, and explicit options win over those in
    // either snapshot. `this->` is needed because the parameter hides the method of the same name.
    choice->snapshot = snapshot ? *snapshot : this->snapshot();
    if (options)
        choice->snapshot.options = *options;
    choice->sourceWindow = sourceWindow;
    choice->token = token;
    choice->ownerValid = ownerValid;
    choice->completion = std::move(completion);

    // Two saves started before either has finished must not propose the same number.
    std::int64_t number = sequence();
    // With 5 stored and 5 and 6 in flight, this save gets 7. After the largest integer the search
    // goes on from 1.
    while (inFlightSequences_.count(number))
        number = number == largestSequence ? 1 : number + 1;
    choice->sequence = number;
    // From here on each ending has to go through finish, or the number stays reserved and later
    // saves skip it.
    inFlightSequences_.insert(number);

    const ImageOutputFormat format = choice->snapshot.options.format;
    if (!ImageOutputEncoder::isAvailable(format)) {
        showAlert(formatUnavailable,
                  tr(QString::fromStdString(ImageOutputError::unsupportedFormat(format).message())));
        finish(choice, nullptr);
        return;
    }
    if (!choice->snapshot.folderEnabled) {
        runSavePanel(choice);
        return;
    }
    QPointer<OutputPreferences> self(this);
    // This callback runs only when the folder gave no destination; a success has already finished
    // the choice inside resolveFixed.
    resolveFixed(choice, [self, choice](bool) {
        if (!self)
            return;
        if (self->blocked(choice->ownerValid, *choice->token)) {
            self->finish(choice, nullptr);
            return;
        }
        self->askFolderFailure(choice);
    });
}

// Resolves a name in the fixed folder; finishes the choice with it when there is one, otherwise hands
// over to `then`.
void OutputPreferences::resolveFixed(const std::shared_ptr<Choice>& choice, std::function<void(bool)> then) {
    QPointer<OutputPreferences> self(this);
    // The worker gets copies of these values rather than the choice, so it does not read state
    // that the main thread may change, such as the bookmark replaced after a new folder is picked.
    const QString name = choice->name;
    const OutputNamingPolicy naming = choice->snapshot.naming;
    const ImageOutputFormat format = choice->snapshot.options.format;
    const auto bookmark = choice->snapshot.folderBookmark;
    const std::int64_t sequence = choice->sequence;
    const Date date = services_.now();
    const auto token = choice->token;
    ImageWorkQueue::shared().perform<ResolvedOutputDestination>(
        token,
        [name, naming, format, bookmark, sequence, date, token] {
            return OutputFolderResolver::resolve(name, naming, format, bookmark, sequence, date, *token);
        },
        this,
        [self, choice, then](AsyncResult<ResolvedOutputDestination> result) {
            if (!self)
                return;
            std::shared_ptr<OutputDestination> destination;
            if (result.hasValue()) {
                destination = result.get().destination;
                const auto& warning = result.get().warning;
                // A result replaces the warning even when it carries none, so an old warning does
                // not outlast a later resolution without one. A cancelled run leaves it untouched.
                self->lastFolderWarning_ =
                    warning ? std::optional<QString>(self->tr(*warning)) : std::nullopt;
            } else if (!result.isCancelled()) {
                self->lastFolderWarning_ = self->tr(OutputFolderResolver::unavailableWarning);
            }
            // Checked before the result is used: a destination that was found is still dropped if
            // the owner went away, the token was cancelled or a dialog opened during the work.
            if (self->blocked(choice->ownerValid, *choice->token)) {
                self->finish(choice, nullptr);
                return;
            }
            if (destination) {
                self->finish(choice, std::move(destination));
                return;
            }
            then(false);
        });
}

// The order of the titles fixes the meaning of the answer: 0 picks a new folder, 1 goes over to
// the save panel, and anything else, -1 included, cancels.
void OutputPreferences::askFolderFailure(const std::shared_ptr<Choice>& choice) {
    const QString informative = lastFolderWarning_.value_or(tr(chooseAgain));
    const int answer = services_.alert(tr(folderUnavailable), informative,
                                       {tr(QStringLiteral("Choose folder")),
                                        tr(QStringLiteral("Ask each time")), tr(QStringLiteral("Cancel"))});
    if (answer == 0) {
        // The alert is modal and events run while it is up, so the owner and token are checked
        // again before the next dialog.
        if (!choice->ownerValid() || choice->token->isCancelled()) {
            finish(choice, nullptr);
            return;
        }
        QPointer<OutputPreferences> self(this);
        chooseFolderAsync(choice->sourceWindow, choice->token, choice->ownerValid,
                          [self, choice](bool chosen) {
                              if (!self)
                                  return;
                              if (!chosen || !choice->ownerValid() || choice->token->isCancelled()) {
                                  self->finish(choice, nullptr);
                                  return;
                              }
                              // chooseFolderAsync stored the new folder before reporting success.
                              // The snapshot was taken earlier and still names the failed folder,
                              // so without this the second attempt would use the old bookmark.
                              choice->snapshot.folderBookmark = readData(self->defaults_, folderBookmarkKey);
                              choice->snapshot.folderDisplay = self->folderDescription();
                              // The alert is not shown a second time: a second failure ends the choice.
                              self->resolveFixed(choice, [self, choice](bool) {
                                  if (self)
                                      self->finish(choice, nullptr);
                              });
                          });
        return;
    }
    if (answer == 1) {
        // This changes the stored setting, not just this save: later snapshots will have the fixed
        // folder off. The current save keeps its reserved number and continues in the panel.
        defaults_.set(QString::fromLatin1(folderEnabledKey), false);
        lastFolderWarning_.reset();
        runSavePanel(choice);
        return;
    }
    finish(choice, nullptr);
}

// Reached when the fixed folder is off or the user asked to be prompted. The proposed name
// combines the snapshot's naming policy, the current time and the reserved number.
void OutputPreferences::runSavePanel(const std::shared_ptr<Choice>& choice) {
    if (blocked(choice->ownerValid, *choice->token)) {
        finish(choice, nullptr);
        return;
    }
    const ImageOutputFormat format = choice->snapshot.options.format;
    const QString proposed = choice->snapshot.naming.name(choice->name, services_.now(), choice->sequence) +
                             QLatin1Char('.') + fromView(fileExtension(format));
    const auto path = services_.savePanel(choice->sourceWindow, choice->accessory, proposed, format);
    // The owner and token are tested again because either can change while the panel is open. An
    // empty path counts as cancelling.
    if (!path || path->isEmpty() || !choice->ownerValid() || choice->token->isCancelled()) {
        finish(choice, nullptr);
        return;
    }
    auto destination = std::make_shared<OutputDestination>();
    destination->path = *path;
    // The user confirmed this very path in the panel, so an existing file there may be replaced.
    destination->mustNotReplace = false;
    destination->folderIdentity = outputFolderIdentity(*path);
    finish(choice, std::move(destination));
}

} // namespace zavo
