/*
 * Drives an AppUpdateController through checking, downloading, verifying and opening, with the
 * test supplying each reply instead of a network. A check needs two answers, the fetched release
 * body and the description of the installed copy, and keeps its checking state until both have
 * arrived. Downloads start with chooseDownload, show up in transport.downloads and are completed
 * with finishDownload. Because results arrive later, tests call settle or spinUntil before reading
 * the state. Switches and paths such as chosenPath, modal and unpackFails belong to the fixture
 * and must be set before the command that uses them.
 */
#include "UpdateTestSupport.h"

#include <QLabel>

namespace zavo::test {
namespace {

using Kind = AppUpdateController::Kind;

// One controller runs all the rows in turn, so each check also has to start correctly from
// whatever state the row before it left, including a failed one.
TEST_F(AppUpdateControllerTest, DecisionsAndFailuresLandInTheirStates) {
    // Given to the installed copy in the one row whose version and number equal the published
    // ones. That row still ends in identityUnavailable, so a fingerprint on this side alone does
    // not settle identity.
    const auto digest = std::string(64, 'c');
    struct Case {
        const char* name;
        QByteArray body;
        // Null means the fetch is answered with body; otherwise the fetch fails with this error
        // and body is not used.
        std::exception_ptr fetchError;
        AppInstalledRelease installed;
        bool preview;
        Kind expected;
        // Compared in every row, so an empty string requires the state to carry no message.
        QString message;
    };
    // Shared by a body that is not JSON and one that parses but holds the number -1: both must
    // read the same to the user, while the plain http address has its own message.
    const QString invalid =
        QStringLiteral("The website returned invalid update information. Try again later.");
    // Nothing published is an outcome, not a failure: AppUpdateError::unavailable() ends in the
    // same state as a preview release that the user excluded, whereas unexpectedHTTP(503) ends in
    // failed.
    const std::vector<Case> cases = {
        {"newer", releaseBody("2.0.0", 5), {}, {"1.0.0", 1, {}}, false, Kind::available, {}},
        {"older", releaseBody("0.9.0", 5), {}, {"1.0.0", 1, {}}, false, Kind::olderPublished, {}},
        {"same, no fingerprint",
         releaseBody("1.0.0", 1),
         {},
         {"1.0.0", 1, digest},
         false,
         Kind::identityUnavailable,
         {}},
        {"preview excluded",
         releaseBody("2.0.0", 5, "preview"),
         {},
         {"1.0.0", 1, {}},
         false,
         Kind::unavailable,
         {}},
        {"preview included",
         releaseBody("2.0.0", 5, "preview"),
         {},
         {"1.0.0", 1, {}},
         true,
         Kind::available,
         {}},
        {"nothing published",
         {},
         std::make_exception_ptr(AppUpdateError::unavailable()),
         {},
         false,
         Kind::unavailable,
         {}},
        {"not JSON", QByteArrayLiteral("<html>"), {}, {}, false, Kind::failed, invalid},
        {"breaks a rule", releaseBody("2.0.0", -1), {}, {}, false, Kind::failed, invalid},
        {"plain http package",
         releaseBody("2.0.0", 5, "stable", "http://updates.example/z.dmg"),
         {},
         {},
         false,
         Kind::failed,
         QStringLiteral("The update address must use HTTPS.")},
        {"no network",
         {},
         std::make_exception_ptr(AppUpdateConnectionError("refused")),
         {},
         false,
         Kind::failed,
         QStringLiteral("Could not connect to the update service. Check your connection and try again.")},
        {"server error",
         {},
         std::make_exception_ptr(AppUpdateError::unexpectedHTTP(503)),
         {},
         false,
         Kind::failed,
         QStringLiteral("The update service is unavailable. Try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcome depends on this value: the same preview body for 2.0.0 ends in unavailable
        // with false and in available with true.
        defaults.set(QStringLiteral("updatesIncludePreview"), DefaultsValue(c.preview));
        controller->check();
        ASSERT_EQ(controller->state().kind, Kind::checking);
        if (c.fetchError)
            failFetch(c.fetchError);
        else
            answerFetch(c.body);
        // Gives the fetch result time to arrive. Without it the next expectation would hold merely
        // because nothing had been processed yet.
        settle();
        // The outcome waits for the running copy's description.
        EXPECT_EQ(controller->state().kind, Kind::checking);
        // Rows with a fetch error need this as well, since even a failure is shown only once the
        // description is there.
        describe(c.installed);
        settle();
        EXPECT_EQ(controller->state().kind, c.expected);
        EXPECT_EQ(controller->state().message, c.message);
        // A failed check leaves no release behind.
        if (c.expected == Kind::failed) {
            EXPECT_FALSE(controller->release());
        }
    }
}

TEST_F(AppUpdateControllerTest, QueryCarriesExactlyOneChannelAfterTheOtherItems) {
    // The first showing starts a check by itself; no call to check() is needed.
    controller->show();
    ASSERT_EQ(transport.fetches.size(), 1);
    // The whole query is compared, so a second channel item, a lost lang item or a changed order
    // would each fail here.
    EXPECT_EQ(QUrlQuery(QUrl(transport.fetches[0].address)).query(),
              QStringLiteral("lang=en&channel=stable"));
    // An address without a query gets the channel as its only item.
    EXPECT_EQ(AppUpdateController::queryURL(QUrl(QStringLiteral("https://h/api/release")), true).query(),
              QStringLiteral("channel=preview"));
    // A second showing only brings the window forward, also out of the taskbar.
    controller->window().showMinimized();
    controller->show();
    EXPECT_EQ(transport.fetches.size(), 1);
    EXPECT_FALSE(controller->window().isMinimized());
    EXPECT_TRUE(controller->window().isVisible());
}

// Fetches and descriptions are numbered in the order the checks started: 0 is the cancelled check,
// 1 the second, also cancelled, and 2 the one whose result must stand.
TEST_F(AppUpdateControllerTest, LateResultsAfterCancelOrNewerCheckAreDropped) {
    controller->show();
    controller->cancel();
    EXPECT_EQ(controller->state().kind, Kind::cancelled);
    // Cancelling reaches the transport through the token, but an answer may already be on its way,
    // so the controller must also ignore what still arrives, as the next lines show.
    EXPECT_TRUE(transport.fetches[0].token->isCancelled());
    answerFetch(releaseBody("2.0.0", 5), 0);
    describeAt(0);
    settle();
    EXPECT_EQ(controller->state().kind, Kind::cancelled);
    EXPECT_FALSE(controller->release());

    // A newer check: the first one's answer, arriving last, changes nothing.
    controller->check();
    // Check 1 is cancelled while unanswered, which leaves its fetch open for the stale reply
    // further down.
    controller->cancel();
    controller->check();
    answerFetch(releaseBody("3.0.0", 5));
    describeAt(2);
    settle();
    ASSERT_EQ(controller->state().kind, Kind::available);
    EXPECT_EQ(controller->release()->version, "3.0.0");
    // If the order of arrival decided, 0.1.0 would now replace 3.0.0.
    answerFetch(releaseBody("0.1.0", 1), 1);
    describeAt(1);
    settle();
    EXPECT_EQ(controller->release()->version, "3.0.0");
}

// While a check runs, each command must leave no trace: no second fetch, no stored preference and
// no save dialog.
TEST_F(AppUpdateControllerTest, BusyControllerRefusesCommandsAndTheCheckbox) {
    controller->show();
    controller->check();
    EXPECT_EQ(transport.fetches.size(), 1);
    controller->setIncludePreview(true);
    EXPECT_FALSE(controller->includesPreview());
    // The checkbox must fall back to the stored value, or the window would show a channel that the
    // controller does not use.
    EXPECT_FALSE(controller->window().previewChecked());
    controller->chooseDownload(QStringLiteral("dmg"));
    // A proposed name is recorded when a save location is asked for, so an empty list means the
    // command stopped before that point.
    EXPECT_TRUE(proposedNames.isEmpty());
    answerFetch(releaseBody("2.0.0", 5));
    describe();
    settle();

    // Idle again: the checkbox stores its value and checks the chosen channel at once.
    controller->setIncludePreview(true);
    EXPECT_TRUE(controller->includesPreview());
    EXPECT_EQ(controller->state().kind, Kind::checking);
    EXPECT_EQ(QUrlQuery(QUrl(transport.fetches.last().address)).queryItemValue(QStringLiteral("channel")),
              QStringLiteral("preview"));
}

TEST_F(AppUpdateControllerTest, DownloadSavesVerifiesAndOpensAfterTheRehash) {
    checkAvailable();
    // Plays the user's answer to the save dialog, so it has to be set before chooseDownload asks
    // for it.
    chosenPath = folder.filePath(QStringLiteral("zavo.dmg"));
    controller->chooseDownload(QStringLiteral("dmg"));
    // The name is built from the release and the package kind: version 2.0.0, number 5 and dmg
    // give zavo-2.0.0-build5.dmg.
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("zavo-2.0.0-build5.dmg")});
    EXPECT_EQ(controller->state().kind, Kind::downloading);
    // The state says downloading before the request has reached the transport, so the test waits
    // for it before indexing the list.
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    EXPECT_EQ(transport.downloads[0].request.url,
              QUrl(QStringLiteral("https://updates.example/files/z.dmg")));

    // Progress moves only the bar, and only for the current download.
    transport.downloads[0].request.progress(0.5);
    settle();
    EXPECT_DOUBLE_EQ(controller->fraction(), 0.5);

    const QString temporary = downloadedFile();
    finishDownload(temporary);
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));
    EXPECT_EQ(controller->verifiedURL(), chosenPath);
    // The folder that held the temporary file must be gone too, not just the file.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temporary).absolutePath()));
    QFile saved(*chosenPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), packageBytes);
    // The mask selects the three execute bits and the read bit for others; none of them may be set
    // on the saved package.
    EXPECT_EQ(saved.permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther | QFile::ReadOther),
              0);

    controller->openVerified();
    // Read straight after the command: the file is hashed again first, so nothing can have been
    // opened yet.
    EXPECT_EQ(controller->state().kind, Kind::verifying);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{*chosenPath});
    EXPECT_TRUE(unpacked.isEmpty());
    // A successful opening returns to verified, which is what lets the same file be opened again
    // below.
    EXPECT_EQ(controller->state().kind, Kind::verified);

    // The desktop refuses: the file stays known.
    openSucceeds = false;
    controller->openVerified();
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::failed; }));
    EXPECT_EQ(controller->state().message, QString::fromLatin1(AppUpdateController::openFailedMessage));
    // Contrast with a checksum mismatch, which makes the controller forget the file: here its
    // content was confirmed and only the opening failed.
    EXPECT_TRUE(controller->verifiedURL());
}

// This desktop's package is the zip: opening it shows the folder it unpacks to, with the installer
// inside; the disk image of the other platform is handed over as it is.
TEST_F(AppUpdateControllerTest, OpensTheZipPackageAsTheFolderItUnpacksTo) {
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));

    controller->openVerified();
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(unpacked, QStringList{*chosenPath});
    // The suffix comes from the test's own unpacker, so it proves that the opener received the
    // path the unpacker returned and not the archive's.
    EXPECT_EQ(opened, QStringList{*chosenPath + QStringLiteral(" (unpacked)")});
    EXPECT_EQ(controller->state().kind, Kind::verified);

    // An archive that cannot be unpacked opens nothing and says so; the download stays offered.
    unpackFails = true;
    controller->openVerified();
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::failed; }));
    EXPECT_EQ(controller->state().message, QString::fromLatin1(AppUpdateController::openFailedMessage));
    // The one entry is from the first opening; the failed unpacking added none.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(controller->verifiedURL());
}

// A zip declaring far more than its download is refused with its own message, and nothing is opened.
TEST_F(AppUpdateControllerTest, RefusesAZipDeclaringFarMoreThanItsDownload) {
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));

    unpackTooLarge = true;
    controller->openVerified();
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::failed; }));
    EXPECT_EQ(controller->state().message,
              QStringLiteral("The ZIP package would unpack to far more than its download size, so it was not "
                             "unpacked."));
    EXPECT_TRUE(opened.isEmpty());
    // The limit handed to the unpacker. The test package is so small that its size-based limit
    // lies under the floor, so the floor applies.
    EXPECT_EQ(unpackLimits, QList<qint64>{AppUpdateController::smallestUnpackedLimit});
}

// Cancel reaches the unpacking itself: it ends, and the window stays cancelled with nothing opened.
TEST_F(AppUpdateControllerTest, CancelStopsTheUnpacking) {
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));

    // Makes the unpacker run until its cancellation is signalled, so it can end only if cancel
    // reaches it.
    unpackUntilCancelled = true;
    controller->openVerified();
    // Cancelling earlier could hit the rehash instead, and the unpacking would go untested.
    ASSERT_TRUE(spinUntil([&] { return unpackStarted.load(); }));
    controller->cancel();
    EXPECT_EQ(controller->state().kind, Kind::cancelled);
    // The state changes at once, but the work ends in its own time. Waiting for the end, then
    // settling, gives a late result the chance to overwrite cancelled, which it must not do.
    ASSERT_TRUE(spinUntil([&] { return unpackEnded.load(); }));
    settle();
    EXPECT_EQ(controller->state().kind, Kind::cancelled);
    EXPECT_TRUE(opened.isEmpty());
}

// The limit is twenty times the download, held between 64 MiB and 4 GiB. 3 MiB gives 60 and is
// raised to 64; 10 MiB gives 200; 150 MiB gives 3000; 300 MiB gives 6000 and is cut to 4096 MiB.
// The largest 64-bit size must also give the upper bound, although multiplying it by twenty would
// overflow.
TEST(AppUpdateControllerLimits, UnpackedSizeFollowsTheDownloadWithinFixedBounds) {
    constexpr qint64 mebibyte = qint64(1) << 20;
    const struct {
        std::int64_t packageBytes;
        qint64 limit;
    } cases[] = {
        {0, 64 * mebibyte},
        {3 * mebibyte, 64 * mebibyte},
        {10 * mebibyte, 200 * mebibyte},
        {150 * mebibyte, qint64(3000) * mebibyte},
        {300 * mebibyte, qint64(4) << 30},
        {std::numeric_limits<std::int64_t>::max(), qint64(4) << 30},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AppUpdateController::unpackedLimit(row.packageBytes), row.limit) << row.packageBytes;
}

TEST_F(AppUpdateControllerTest, PackageAlteredBeforeOpeningIsForgottenNotOpened) {
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));
    QFile saved(*chosenPath);
    // ReadWrite keeps the content, where WriteOnly would truncate it. Only the first byte changes,
    // so the size still matches and the checksum has to catch it.
    ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
    saved.write("X");
    // Closing flushes the changed byte to disk before the controller hashes the file again.
    saved.close();

    controller->openVerified();
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::failed; }));
    EXPECT_EQ(controller->state().message,
              QStringLiteral("The download checksum does not match. The file was not saved."));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(controller->verifiedURL());
    // The controller forgets the path but does not delete the file.
    EXPECT_TRUE(QFileInfo::exists(*chosenPath));
}

TEST_F(AppUpdateControllerTest, BadDownloadsEndInTheirMessagesLeavingNoFile) {
    struct Case {
        const char* name;
        // Prepares the destination before the download is requested. Empty in the rows whose
        // trouble starts later, which the loop stages by name.
        std::function<void(const QString& destination)> before;
        QByteArray bytes;
        QString message;
    };
    // The altered bytes have the length the release states, so they pass the size check and fail
    // on the checksum. The short ones would fail both, and their message shows that size is
    // checked first.
    const std::vector<Case> cases = {
        {"existing file",
         [](const QString& destination) {
             // A failed ASSERT here leaves only the lambda, not the test, so the row would still
             // go on.
             QFile file(destination);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("kept");
         },
         packageBytes, QStringLiteral("Choose a new file name. Existing files are kept.")},
        {"altered download",
         {},
         QByteArrayLiteral("the package's bytez"),
         QStringLiteral("The download checksum does not match. The file was not saved.")},
        {"short download",
         {},
         QByteArrayLiteral("short"),
         QStringLiteral("The download size does not match. Download again.")},
        {"folder replaced",
         {},
         packageBytes,
         QStringLiteral("The download folder changed. Choose the destination again.")},
        // Another program takes the chosen name while the package downloads: its file is kept.
        {"file appeared",
         {},
         packageBytes,
         QStringLiteral("Choose a new file name. Existing files are kept.")},
        // Nothing can be created in a removed folder: the save fails before it writes anything.
        {"folder removed",
         {},
         packageBytes,
         QStringLiteral("The download could not be saved. Choose another folder and try again.")},
    };
    // One check serves every row, because a failed download keeps the release and it can be
    // offered again.
    checkAvailable();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own folder, case1 to case6, so leftovers of one cannot hide or cause a
        // failure in another.
        const QString sub = folder.filePath(QStringLiteral("case%1").arg(++n));
        QDir().mkpath(sub);
        chosenPath = sub + QStringLiteral("/zavo.dmg");
        if (c.before)
            c.before(*chosenPath);
        // The transport's list grows across rows, so each row waits for one more entry than it
        // started with.
        const int before = transport.downloads.size();
        controller->chooseDownload(QStringLiteral("dmg"));
        if (std::string(c.name) == "existing file") {
            // The refusal comes without any download being completed by the test.
            ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::failed; }));
        } else {
            ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == before + 1; }));
            // Done while the download is running. The path exists again afterwards but names a
            // different directory, so comparing paths alone would not notice the change.
            if (std::string(c.name) == "folder replaced") {
                QDir(sub).rename(sub, sub + QStringLiteral("-moved"));
                QDir().mkpath(sub);
            }
            if (std::string(c.name) == "folder removed") {
                ASSERT_TRUE(QDir(sub).removeRecursively());
            }
            if (std::string(c.name) == "file appeared") {
                QFile theirs(*chosenPath);
                ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
                theirs.write("theirs");
            }
            const QString temporary = downloadedFile(c.bytes);
            finishDownload(temporary);
            ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::failed; }));
            // Every failure must also clean up the temporary download, folder included.
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(temporary).absolutePath()));
        }
        EXPECT_EQ(controller->state().message, c.message);
        EXPECT_TRUE(controller->release());
        if (std::string(c.name) == "folder removed") {
            // The failed save must not have created the folder again. The listings below would be
            // empty for a missing folder and prove nothing, so the row ends here.
            EXPECT_FALSE(QFileInfo::exists(sub));
            continue;
        }
        // Hidden entries are listed too, so a partial file with a leading dot would be noticed.
        const QStringList left = QDir(sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Only two rows may leave a file, and in both it is the one that somebody else put there.
        const bool kept = c.before || std::string(c.name) == "file appeared";
        EXPECT_EQ(left, kept ? QStringList{QStringLiteral("zavo.dmg")} : QStringList{})
            << left.join(',').toStdString();
        if (std::string(c.name) == "file appeared") {
            QFile theirs(*chosenPath);
            ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
            // The name alone would not show whether the package had overwritten the other
            // program's file.
            EXPECT_EQ(theirs.readAll(), QByteArrayLiteral("theirs"));
        }
        // Matters for the replaced folder, where a file might have been written into the directory
        // that was moved away. In the other rows this path does not exist and the list is empty.
        const QStringList moved = QDir(sub + QStringLiteral("-moved"))
                                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_TRUE(moved.isEmpty()) << moved.join(',').toStdString();
    }
}

TEST_F(AppUpdateControllerTest, CancelledDownloadDropsLateProgressAndResult) {
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.dmg"));
    controller->chooseDownload(QStringLiteral("dmg"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    // Closing the window counts as cancelling the download.
    controller->window().close();
    EXPECT_EQ(controller->state().kind, Kind::cancelled);
    EXPECT_TRUE(transport.downloads[0].request.cancellation->isCancelled());
    // Unlike a cancelled check, a cancelled download keeps the release that was found.
    EXPECT_TRUE(controller->release());
    transport.downloads[0].request.progress(0.7);
    const QString temporary = downloadedFile();
    finishDownload(temporary);
    settle();
    EXPECT_EQ(controller->state().kind, Kind::cancelled);
    EXPECT_DOUBLE_EQ(controller->fraction(), 0);
    EXPECT_FALSE(QFileInfo::exists(*chosenPath));
    // The late result is dropped, but its temporary folder must still be removed, or each
    // cancelled download would leave one behind.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temporary).absolutePath()));
    // Reopening shows the last result and checks nothing.
    controller->show();
    EXPECT_EQ(controller->state().kind, Kind::cancelled);
}

// Once the commit has begun, the save may no longer be interrupted, so cancel and a changed
// preference must both leave the running download alone.
TEST_F(AppUpdateControllerTest, CancelAfterTheCommitBeganChangesNothing) {
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.dmg"));
    controller->chooseDownload(QStringLiteral("dmg"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    auto token = transport.downloads[0].request.cancellation;
    // The test opens the commit itself to hold the download at exactly this point.
    ASSERT_TRUE(token->beginCommit());
    const QUuid epoch = controller->epoch();
    controller->cancel();
    // The preference restored elsewhere only forgets the release.
    defaults.set(QStringLiteral("updatesIncludePreview"), DefaultsValue(true));
    center.post(QString::fromLatin1(KitKeys::productPreferencesDidChange));
    EXPECT_EQ(controller->state().kind, Kind::downloading);
    // An unchanged epoch shows that the download is still the current operation, so its result
    // will be accepted.
    EXPECT_EQ(controller->epoch(), epoch);
    EXPECT_FALSE(token->isCancelled());
    EXPECT_FALSE(controller->release());
    // The commit is closed before the result is handed in. The download then still ends in
    // verified, although the release was forgotten meanwhile.
    token->endCommit(false);
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));
}

// The same notification as in the test above, but with no commit begun: here it does cancel the
// download, and the state becomes idle, not cancelled.
TEST_F(AppUpdateControllerTest, FactoryRestoreDuringDownloadCancelsAndReturnsToIdle) {
    // Starts from true, so that clearing the stored values really changes the preference.
    defaults.set(QStringLiteral("updatesIncludePreview"), DefaultsValue(true));
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.dmg"));
    controller->chooseDownload(QStringLiteral("dmg"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    defaults.values.clear();
    // The values were removed directly from the store; this notification is what tells the
    // controller to read them again.
    center.post(QString::fromLatin1(KitKeys::productPreferencesDidChange));
    EXPECT_EQ(controller->state().kind, Kind::idle);
    EXPECT_FALSE(controller->release());
    EXPECT_FALSE(controller->window().previewChecked());
    EXPECT_TRUE(transport.downloads[0].request.cancellation->isCancelled());
}

// Each attempt has a single obstacle: an older release, another open dialog, an unknown package
// kind, and a package that is not the published one. None may reach the save dialog or the
// transport.
TEST_F(AppUpdateControllerTest, DownloadIsOfferedOnlyWhenNothingStandsInTheWay) {
    controller->show();
    answerFetch(releaseBody("0.5.0", 5));
    describe();
    settle();
    ASSERT_EQ(controller->state().kind, Kind::olderPublished);
    chosenPath = folder.filePath(QStringLiteral("x.dmg"));
    controller->chooseDownload(QStringLiteral("dmg"));
    // Calling download directly skips the dialog, so it has to refuse an older release on its own.
    controller->download(controller->release()->packages[0], *chosenPath);
    controller->check();
    answerFetch(releaseBody("2.0.0", 5));
    describeAt(1);
    settle();
    modal = true;
    controller->chooseDownload(QStringLiteral("dmg"));
    // Cleared again so that the next refusal is due to the package kind alone.
    modal = false;
    controller->chooseDownload(QStringLiteral("pkg"));
    EXPECT_TRUE(proposedNames.isEmpty());
    AppUpdatePackage foreign = controller->release()->packages[0];
    // One byte of difference in the stated size is enough for the package no longer to match the
    // one in the release.
    foreign.bytes += 1;
    controller->download(foreign, *chosenPath);
    EXPECT_EQ(controller->state().kind, Kind::available);
    // A request reaches the transport with a delay, so an empty list means something only after
    // settling.
    settle();
    EXPECT_TRUE(transport.downloads.isEmpty());
}

// A separate fixture, because the controller here is built inside the test from services that name
// no endpoint.
class AppUpdateNoServiceTest : public KitTest {};

TEST_F(AppUpdateNoServiceTest, WithoutAnEndpointNothingIsContacted) {
    ensureApplication();
    HeldTransport transport;
    // Declared before the controller, which holds a pointer to it: locals are destroyed in reverse
    // order, so the controller goes first.
    AppUpdateController::Services services;
    services.transport = &transport;
    services.downloader = &transport;
    services.defaults = &defaults;
    services.localizer = &localizer();
    services.installedProvider = AppUpdateController::bundleProvider(std::nullopt);
    AppUpdateController controller(std::move(services));
    controller.check();
    // The test supplies no answer at all, so the failure has to come from the controller itself,
    // with the same message as a refused connection.
    ASSERT_TRUE(spinUntil([&] { return controller.state().kind == Kind::failed; }));
    EXPECT_TRUE(transport.fetches.isEmpty());
    EXPECT_EQ(
        controller.state().message,
        QStringLiteral("Could not connect to the update service. Check your connection and try again."));
}

} // namespace
} // namespace zavo::test
