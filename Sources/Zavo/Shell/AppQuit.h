#pragma once

#include "Shell/Peer.h"
#include "Shell/QuitReview.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace zavo {

class AppCapture;
class AppHost;
class AppLaunch;
class AppPresentation;
struct AppSessions;
class CaptureResults;
class DocumentRegistry;
class DraftsAndHistory;
class Localizer;
class SessionRegistry;
class UserDefaults;

// Every quit request (the menu, termination signals, the session manager) and the review that decides
// whether the program may end. Owned by the application object.
class AppQuit {
public:
    struct Peers {
        // The application object: the delayed steps end with it.
        QObject& context;
        AppHost& host;
        DocumentRegistry& documents;
        AppSessions& sessions;
        SessionRegistry& sessionRegistry;
        UserDefaults& defaults;
        const Localizer& localizer;
        Peer<AppPresentation> presentation;
        Peer<AppLaunch> launch;
        Peer<AppCapture> capture;
        Peer<DraftsAndHistory> drafts;
        Peer<CaptureResults> results;
    };
    AppQuit(const Peers& peers, std::function<void()> terminate);
    ~AppQuit();
    AppQuit(const AppQuit&) = delete;
    AppQuit& operator=(const AppQuit&) = delete;

    // The review before the program may end: true means terminate now.
    bool applicationShouldTerminate();
    // Reviews, then ends the program when the review allows it.
    void requestQuit();
    // A termination signal. Its sender cannot try again in a moment, as the review's refusal asks while
    // the clipboard history updates: the request waits for the update to end, then goes to the review.
    void requestTermination();
    bool isReviewingTermination() const { return review_ && review_->isReviewingTermination(); }
    // Set once the review has let the program end: nothing new starts from then on.
    bool quitting() const { return quitting_; }
    void setQuitting(bool quitting) { quitting_ = quitting; }
    // Answers the review's questions in place of the alert (tests); returns the chosen button.
    std::function<QuitHost::Answer(const QString& message, const QString& informative)> quitQuestion;

private:
    QuitReview& review();
    // Closes every modal window that is up, each as its cancel button would.
    static void dismissDialogs();
    // The termination once the dismissed dialogs have gone: the work they held up (the files after one
    // that could not be opened) goes on then, and the review waits for it until `deadline` (ms since the
    // epoch) rather than refuse over it.
    void requestTerminationAfterDialogs(qint64 deadline);

    Peers peers_;
    std::function<void()> terminate_;
    std::unique_ptr<QuitHost> host_;
    std::unique_ptr<QuitReview> review_;
    bool quitting_ = false;
    bool terminationWaiting_ = false;
};

} // namespace zavo
