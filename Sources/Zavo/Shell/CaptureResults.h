#pragma once

#include "Shell/Peer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace zavo {

class DraftsAndHistory;
class CaptureResultEditingView;
class CaptureResultHost;
struct CaptureResult;

// The floating panel that shows a finished capture, at most one at a time. Owned by the application
// object.
class CaptureResults : public QObject {
    Q_OBJECT
public:
    CaptureResults(Peer<DraftsAndHistory> drafts, CaptureResultHost& host);
    ~CaptureResults() override;

    // Shows a finished capture in a new floating result panel, replacing the current one, and records
    // it in the screenshot history.
    void presentResult(const CaptureResult& result);
    // Closes `panel`; when it is the current result panel, forgets it and its result.
    void dismissResult(QWidget* panel);
    QWidget* resultPanel() const { return resultPanel_; }
    const CaptureResult* captureResult() const { return captureResult_.get(); }
    // The content of the current result panel, if any.
    CaptureResultEditingView* resultView() const;

signals:
    // A result panel was put away (closed, or replaced by a newer capture's).
    void resultDismissed();

private:
    Peer<DraftsAndHistory> drafts_;
    CaptureResultHost& host_;
    QPointer<QWidget> resultPanel_;
    std::shared_ptr<const CaptureResult> captureResult_;
};

} // namespace zavo
