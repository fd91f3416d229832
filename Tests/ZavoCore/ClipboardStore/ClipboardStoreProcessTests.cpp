/*
 * Runs a helper process on the fixture's folder beside an in-process store, to check that commits
 * from two processes neither overwrite one another nor damage the index. Each test launches
 * helpers with start, which puts the folder ahead of the caller's arguments, and hands each
 * pointer to finish, which waits, checks the exit and frees it. The outcome is then read through a
 * store or compared through snapshots.
 */
#include "ClipboardStoreTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <set>

namespace zavo::test {
namespace {

class ClipboardStoreProcessTest : public ClipboardStoreFixture {
public:
    QProcess* start(const QStringList& arguments) {
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(ZAVO_CLIPBOARD_STORE_PROCESS,
                       QStringList{QString::fromStdString(folder.string())} + arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    void finish(QProcess* process) {
        EXPECT_TRUE(process->waitForFinished(120'000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        delete process;
    }
};

TEST_F(ClipboardStoreProcessTest, ACommitByAnotherProcessBetweenLoadAndCommitIsRefused) {
    auto store = makeStore();
    store->load();
    store->addText("mine", "");
    finish(start({"add", "theirs"}));
    const auto disk = snapshot();
    // The store still holds the state from before the other commit, so it has to refuse and leave
    // the bytes alone. The load that follows brings in both records and allows the retry.
    EXPECT_EQ(outcomeOf([&] { store->addText("mine again", ""); }), "changedOnDisk");
    EXPECT_EQ(snapshot(), disk);
    EXPECT_EQ(store->load().size(), 2u);
    store->addText("mine again", "");
    EXPECT_EQ(store->entries(false).size(), 3u);
}

TEST_F(ClipboardStoreProcessTest, InterleavedCommitsNeitherTearNorLoseTheIndex) {
    constexpr int count = 40;
    QProcess* first = start({"add-many", "first ", QString::number(count)});
    QProcess* second = start({"add-many", "second ", QString::number(count)});
    finish(first);
    finish(second);
    auto store = makeStore();
    std::set<std::string> texts;
    for (const auto& entry : store->load())
        texts.insert(*entry.text);
    // A set drops repeats, so 80 distinct texts mean that neither process lost one of its 40.
    EXPECT_EQ(texts.size(), 2u * count);
    EXPECT_TRUE(texts.contains("first 0") && texts.contains("second " + std::to_string(count - 1)));
    // Only the index, the lock file and nothing half-written are left.
    EXPECT_EQ(snapshot().size(), 2u);
}

} // namespace
} // namespace zavo::test
