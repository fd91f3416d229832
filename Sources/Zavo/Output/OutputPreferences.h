#pragma once

#include "Foundation/Date.h"
#include "Foundation/OperationCancellation.h"
#include "Output/ImageOutputOptions.h"
#include "Output/OutputDestination.h"
#include "Output/OutputNamingPolicy.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QWidget;

namespace zavo {

class DefaultsStore;
class Localizer;

// The user's output settings (format and size, file naming, the running sequence number and the optional
// fixed folder) and the answer to every save command's question: where does this image go? Either a
// name confirmed in a save panel, or a free name in the fixed folder, reserved until the file is
// written. Main thread only; folder work runs on the shared image work queue.
class OutputPreferences : public QObject {
    Q_OBJECT
public:
    static constexpr const char* formatKey = "outputFormat";
    static constexpr const char* qualityKey = "outputQuality";
    static constexpr const char* transparentKey = "outputTransparent";
    static constexpr const char* scaleKey = "outputScale";
    static constexpr const char* customWidthKey = "outputCustomWidth";
    static constexpr const char* customHeightKey = "outputCustomHeight";
    static constexpr const char* aspectLockedKey = "outputAspectLocked";
    static constexpr const char* customDimensionKey = "outputCustomDimension";
    static constexpr const char* prefixKey = "outputPrefix";
    static constexpr const char* includeDateKey = "outputIncludeDate";
    static constexpr const char* includeTimeKey = "outputIncludeTime";
    static constexpr const char* automaticSequenceKey = "outputAutomaticSequence";
    static constexpr const char* sequenceKey = "outputSequence";
    static constexpr const char* folderEnabledKey = "outputFolderEnabled";
    static constexpr const char* folderBookmarkKey = "outputFolderBookmark";
    static constexpr const char* folderDisplayKey = "outputFolderDisplay";

    static inline const QString defaultPrefix = QStringLiteral("Zavo");
    static inline const QString folderUnavailable = QStringLiteral("Output folder is unavailable");
    static inline const QString chooseAgain = QStringLiteral("Choose the output folder again.");
    static inline const QString formatUnavailable = QStringLiteral("Image format unavailable");
    static inline const QString rememberFailed = QStringLiteral("Could not remember the output folder");

    // What a task keeps of the settings from its start: later changes do not move its saves.
    struct Snapshot {
        ImageOutputOptions options;
        OutputNamingPolicy naming;
        bool folderEnabled = false;
        std::optional<QByteArray> folderBookmark;
        QString folderDisplay;
    };

    // The dialogs the preferences ask through; each left empty uses the program's own.
    struct Services {
        // A folder picker with the given prompt; the chosen folder or none.
        std::function<std::optional<QString>(QWidget* sourceWindow, const QString& prompt)> chooseFolderPanel;
        // A save panel proposing `fileName` for `format`; the confirmed path or none.
        std::function<std::optional<QString>(QWidget* sourceWindow, QWidget* accessory,
                                             const QString& fileName, ImageOutputFormat format)>
            savePanel;
        // A modal alert; the index of the pressed button, or -1.
        std::function<int(const QString& message, const QString& informative, const QStringList& buttons)>
            alert;
        // A dialog of the program or any modal window is up.
        std::function<bool()> modalRunning;
        // Runs `action` once no dialog is up any more.
        std::function<void(std::function<void()>)> deferUntilFinished;
        std::function<Date()> now;
    };

    using DestinationCompletion = std::function<void(std::shared_ptr<OutputDestination>)>;

    OutputPreferences(DefaultsStore& defaults, const Localizer* localizer, Services services = {},
                      QObject* parent = nullptr);

    // Over the standard user defaults and the program's localizer; made on first use.
    static OutputPreferences& shared();
    // The preferences over `defaults`: the shared ones for the standard defaults, otherwise one
    // instance per owner, made on first use and kept as the owner's child.
    static OutputPreferences& over(DefaultsStore& defaults, const Localizer* localizer, QObject* owner);

    ImageOutputOptions options() const;
    // The options the keys in `defaults` describe.
    static ImageOutputOptions optionsIn(const DefaultsStore& defaults);
    void setOptions(const ImageOutputOptions& options);
    OutputNamingPolicy naming() const;
    void setNaming(const OutputNamingPolicy& naming);
    // The stored next sequence number, at least 1.
    std::int64_t sequence() const;
    bool folderEnabled() const;
    // Switches the fixed folder on or off; the warning about the previous choice no longer applies.
    void setFolderEnabled(bool enabled);
    QString folderDescription() const;
    bool hasRememberedFolder() const;
    const std::optional<QString>& lastFolderWarning() const { return lastFolderWarning_; }
    const std::set<std::int64_t>& inFlightSequences() const { return inFlightSequences_; }

    QString filenamePreview(const QString& name, Date date) const;
    Snapshot snapshot(std::optional<ImageOutputOptions> options = std::nullopt) const;

    bool chooseFolder(QWidget* sourceWindow);
    void chooseFolderAsync(QWidget* sourceWindow, std::shared_ptr<OperationCancellation> cancellation,
                           std::function<bool()> ownerValid, std::function<void(bool)> completion);

    // Where to write one image; none means nothing is saved (the reason, where there is one to give,
    // has been shown). The completion runs on the main thread, possibly before this returns.
    void destinationAsync(const QString& name, QWidget* accessory, std::optional<ImageOutputOptions> options,
                          std::optional<Snapshot> snapshot, QWidget* sourceWindow,
                          std::shared_ptr<OperationCancellation> cancellation,
                          std::function<bool()> ownerValid, DestinationCompletion completion);

    // Moves the stored sequence past a number that was used; it never goes down, and wraps to 1 after
    // the largest integer.
    void advanceSequence(std::int64_t past);

private:
    struct Choice;
    QString tr(const QString& english) const;
    bool blocked(const std::function<bool()>& ownerValid, const OperationCancellation& token) const;
    void storeFolder(const OutputFolderBookmark& bookmark);
    void resolveFixed(const std::shared_ptr<Choice>& choice, std::function<void(bool)> then);
    void askFolderFailure(const std::shared_ptr<Choice>& choice);
    void runSavePanel(const std::shared_ptr<Choice>& choice);
    void finish(const std::shared_ptr<Choice>& choice, std::shared_ptr<OutputDestination> destination);
    void showAlert(const QString& message, const QString& informative);

    DefaultsStore& defaults_;
    const Localizer* localizer_;
    Services services_;
    std::set<std::int64_t> inFlightSequences_;
    std::optional<QString> lastFolderWarning_;
};

} // namespace zavo
