#pragma once

#include "Document/Scene.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <string>

class QObject;
class QWidget;

namespace zavo {

struct ActionHistoryArchive;
class DesktopHistoryArchive;

// An image or project read from disk or pasteboard data, ready to become a document on the main thread.
struct LoadedDocument {
    QImage image;
    Scene scene;
    QString name;
    // Only for a project opened from its package (not for a recovered draft).
    std::optional<QString> projectURL;
    std::optional<std::string> sourceFingerprint;
    std::shared_ptr<const ActionHistoryArchive> history;
    std::shared_ptr<const DesktopHistoryArchive> desktopHistory;
    // A recovered draft's own key: the document goes on writing that draft instead of starting another.
    std::optional<QUuid> draftID;
};

// What the shell needs of an open image document. The document window lives in its own folder and is
// made through AppServices::makeDocument; the shell keeps the list, the menu and the quit review.
class OpenDocument {
public:
    virtual ~OpenDocument() = default;
    virtual std::optional<QString> projectURL() const = 0;
    virtual QString displayName() const = 0;
    // Brings the document's window to the front.
    virtual void show() = 0;
    // Whether it holds edits not yet saved anywhere.
    virtual bool isDirty() const = 0;
    // Its window; none before it is made.
    virtual QWidget* window() const = 0;
    // The canvas that editing commands act on; none before it is made.
    virtual QObject* canvas() const { return nullptr; }
    // The key of the draft it writes; none for a document that keeps no draft.
    virtual std::optional<QUuid> draftID() const { return std::nullopt; }
};

} // namespace zavo
