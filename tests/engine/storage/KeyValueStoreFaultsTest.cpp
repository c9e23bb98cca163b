// The key-value store when things go wrong: the writing process killed at a
// random moment, damaged files, a file locked by another process, a store it
// may not use, and writes refused by a full disk.
//
// The crash and lock tests fork. The parent holds no SQLite connection while
// forking, and children leave through _exit so that nothing of the test
// runner runs twice.
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "tests/engine/storage/StoreTestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::RawSql;
using test::ReadBytes;
using test::SetAsideFiles;
using test::TempFolder;
using test::WriteBytes;

// Log messages put paths in double quotes; matching the quotes as well keeps a longer path with
// the same beginning from passing.
std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// --- Crash ---------------------------------------------------------------

// What the writer stores for index i, one type in turn.
void WriteIndex(KeyValueStore& store, std::int32_t i) {
    const std::string key = "key" + std::to_string(i);
    switch (i % 3) {
        case 0:
            store.SetInt(key, i);
            break;
        case 1:
            store.SetFloat(key, static_cast<float>(i) + 0.5f);
            break;
        default:
            store.SetString(key, "value " + std::to_string(i));
            break;
    }
    // Stored after the key itself, so a file that holds "last" = i should hold key i as well.
    store.SetInt("last", i);
}

void ExpectIndex(const KeyValueStore& store, std::int32_t i) {
    const std::string key = "key" + std::to_string(i);
    switch (i % 3) {
        case 0:
            // The fallbacks cannot be mistaken for stored values: i is never negative, and no
            // stored string is empty.
            EXPECT_EQ(store.GetInt(key, -1), i) << key;
            break;
        case 1:
            // Exact comparison is right here, since the same expression gave the stored value.
            EXPECT_EQ(store.GetFloat(key, -1.f), static_cast<float>(i) + 0.5f) << key;
            break;
        default:
            EXPECT_EQ(store.GetString(key), "value " + std::to_string(i)) << key;
            break;
    }
}

TEST(KeyValueStoreCrash, EveryAcknowledgedWriteSurvivesSigkill) {
    std::random_device device;
    // The seed goes into the trace, so the delays of a failing run can be repeated, though not the
    // exact moment at which the kill hits.
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfterMs(5, 150);

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A new folder for each round, so no round finds keys written by an earlier one.
        TempFolder folder;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With this copy closed the parent holds the only read end, so if the parent goes away
            // the next write fails and ends the child.
            close(pipeFds[0]);
            auto store = KeyValueStore::OpenFolder(folder.Path());
            // An in-memory store would acknowledge writes that no file holds; the exit code 2 then
            // shows in the status check.
            if (!store->IsPersistent())
                _exit(2);
            // Far more writes than fit before the kill, so the loop does not normally come to its
            // end.
            for (std::int32_t i = 0; i < 100'000'000; ++i) {
                WriteIndex(*store, i);
                // Sent only after WriteIndex has returned, so a number in the pipe stands for a
                // finished write. Four bytes go into a pipe whole or not at all.
                if (write(pipeFds[1], &i, sizeof i) != sizeof i)
                    _exit(3);
            }
            _exit(0);
        }
        // As long as the parent held a write end, read would never report the end of the pipe and
        // the draining loop after the kill would not finish.
        close(pipeFds[1]);

        // Acknowledgements are read all along, so the writer never waits on
        // a full pipe; the kill comes a random time after the first one.
        std::int32_t acknowledged = -1;
        // Holds the bytes of a number cut by the end of a read until the rest arrives.
        std::string partial;
        // Returns false only at the end of the pipe or on a read error. A timeout returns true,
        // since silence does not mean that the writer is gone.
        auto readAcks = [&](int timeoutMs) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return true;
            char buffer[4096];
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                return false;
            partial.append(buffer, static_cast<std::size_t>(n));
            // Only the latest number matters, as they come in rising order. With 10 bytes at hand,
            // two numbers are taken and 2 bytes stay for the next read.
            while (partial.size() >= sizeof(std::int32_t)) {
                std::memcpy(&acknowledged, partial.data(), sizeof acknowledged);
                partial.erase(0, sizeof acknowledged);
            }
            return true;
        };
        // Waits for the first acknowledgement, so that the random delay does not include the time
        // the child needs to start and open its store.
        while (acknowledged < 0 && readAcks(10'000)) {
        }
        ASSERT_GE(acknowledged, 0) << "the writer never acknowledged a write";
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs(random));
        while (std::chrono::steady_clock::now() < deadline)
            readAcks(1);
        ASSERT_EQ(kill(child, SIGKILL), 0);
        // Numbers still in the pipe at the kill were acknowledged too, so they are read to the end
        // before the bound is used.
        while (readAcks(1000)) {
        }
        close(pipeFds[0]);
        int status = 0;
        // Once the child is reaped its file locks are gone, and only then is the store opened
        // again.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that left by itself, for example with code 2 or 3, was not killed in the middle
        // of its work, and the round would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        LogCapture log;
        auto store = KeyValueStore::OpenFolder(folder.Path());
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
        // May be greater: the kill can fall between a finished write and its acknowledgement.
        EXPECT_GE(store->GetInt("last", -1), acknowledged);
        for (std::int32_t i = 0; i <= acknowledged; ++i)
            ExpectIndex(*store, i);
    }
}

// The files a sound store leaves in its folder once closed.
bool OnlyStoreFilesIn(const fs::path& folder) {
    // The two side files belong to SQLite's WAL mode and may or may not be there; anything else is
    // a leftover, and the first one found is reported.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "prefs.sqlite" && name != "prefs.sqlite-wal" && name != "prefs.sqlite-shm") {
            ADD_FAILURE() << "left in the folder: " << name;
            return false;
        }
    }
    return true;
}

// A kill anywhere in a brand-new store's first open leaves either no store
// or a complete one: the next start opens a sound store without a word and
// sets nothing aside.
TEST(KeyValueStoreCrash, KillDuringTheFirstOpenLeavesNoStoreOrASoundOne) {
    using std::chrono::microseconds;
    // Kills are spread over a little more than a first open takes here.
    microseconds openTime{};
    {
        TempFolder probe;
        const auto start = std::chrono::steady_clock::now();
        // The returned store is destroyed at the end of this statement, so the measured time
        // covers closing as well as opening.
        KeyValueStore::OpenFolder(probe.Path());
        openTime =
            std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    }
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", first open " +
                 std::to_string(openTime.count()) + " us");
    std::mt19937 random(seed);
    // Up to one and a half times the measured time: with 4000 us the delay lies between 0 and 6000
    // us, so some kills come after the open is done.
    std::uniform_int_distribution<long> killAfterUs(0, openTime.count() * 3 / 2);

    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder folder;
        // The child waits for a byte from this pipe, so the delay runs from about the start of the
        // open and not from the fork.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char unused;
            if (read(go[0], &unused, 1) != 1)
                _exit(3);
            KeyValueStore::OpenFolder(folder.Path());
            _exit(0);
        }
        ASSERT_EQ(write(go[1], "x", 1), 1);
        std::this_thread::sleep_for(microseconds(killAfterUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        // The status is not looked at, because the child may have finished before the signal;
        // either ending is a valid case. Waiting makes sure that it no longer touches the folder.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(go[0]);
        close(go[1]);

        LogCapture log;
        {
            auto store = KeyValueStore::OpenFolder(folder.Path());
            ASSERT_TRUE(store->IsPersistent());
            // The child stores nothing, so a key here could not have come from this round.
            EXPECT_FALSE(store->HasKey("runs"));
            store->SetInt("runs", 1);
        }
        // The block above closed the store, so this value is read back from the file.
        EXPECT_EQ(KeyValueStore::OpenFolder(folder.Path())->GetInt("runs"), 1);
        // Not even an information line is allowed, and each entry is shown with its text to make a
        // failure readable.
        for (const LogEntry& entry : log.Entries())
            ADD_FAILURE() << "logged: " << entry.text;
        EXPECT_TRUE(OnlyStoreFilesIn(folder.Path()));
    }
}

// What a killed creation leaves never held progress: it goes without a word,
// whether or not a store was made since.
TEST(KeyValueStoreCrash, LeftoverOfAKilledCreationIsRemovedSilently) {
    for (const bool storeExists : {false, true}) {
        SCOPED_TRACE(storeExists ? "beside a store" : "alone");
        TempFolder folder;
        // The temporary store is closed at the end of the statement, before the leftover is put
        // beside it.
        if (storeExists)
            KeyValueStore::OpenFolder(folder.Path())->SetInt("saved", 1);
        // The name is the store's own with ".new-" and a suffix, and the content is just the
        // beginning of a file, as a creation cut short might leave it.
        WriteBytes(folder.Path() / "prefs.sqlite.new-k1lled", "SQLite format 3");

        LogCapture log;
        auto store = KeyValueStore::OpenFolder(folder.Path());
        ASSERT_TRUE(store->IsPersistent());
        // 0 is also what GetInt gives for a key that is not there, so the case without a store
        // expects it.
        EXPECT_EQ(store->GetInt("saved"), storeExists ? 1 : 0);
        // Closed first, so that the folder is looked at in the state a finished run leaves.
        store.reset();
        EXPECT_EQ(log.Entries().size(), 0u);
        EXPECT_TRUE(OnlyStoreFilesIn(folder.Path()));
    }
}

// --- Damaged files -------------------------------------------------------

enum class Damage {
    // Each value is a kind of file that must be set aside and not used. Some SQLite itself
    // refuses; others it would open, and only a look at their layout or content gives them away.
    Truncated,
    Garbage,
    NewerSchemaFormat,
    NewerWriteFormat,
    BrokenKeyIndex,
    SchemaAsksForTooMuchMemory,
    ForeignTable,
    ForeignColumnType,
    ForeignTrigger,
    // For the last two kinds the content alone says little; it is the journals the test puts
    // beside them that make them remains of a lost store.
    EmptyBesideItsJournal,
    ShortBesideItsJournal,
};

std::string RandomBytes(std::size_t size, unsigned seed) {
    // The same seed gives the same bytes on each run, and different seeds let a test tell the side
    // files apart.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The bytes of a damaged store file of the given kind.
std::string DamagedBytes(Damage damage) {
    TempFolder scratch;
    switch (damage) {
        case Damage::Truncated: {
            {
                auto store = KeyValueStore::OpenFolder(scratch.Path());
                // 300 values of 100 characters are at least 30,000 bytes, well over the 8192 asked
                // for below, so the cut takes away real pages.
                for (int i = 0; i < 300; ++i) {
                    store->SetString("key" + std::to_string(i), std::string(100, 'x'));
                }
            }
            // The store was closed by the end of the block above, which moves the content of the
            // WAL into the main file; read earlier, the file could lack most rows.
            const std::string whole = ReadBytes(scratch.File());
            EXPECT_GT(whole.size(), 8192u);
            // The extra 123 bytes put the cut inside a page: half of a whole number of pages is a
            // multiple of 2048, so the sum never falls on a page boundary.
            return whole.substr(0, whole.size() / 2 + 123);
        }
        case Damage::Garbage:
            return RandomBytes(10'000, 7);
        case Damage::NewerSchemaFormat: {
            // A schema format number beyond what this SQLite reads.
            RawSql(scratch.File(),
                   "CREATE TABLE kv(key TEXT PRIMARY KEY, value);"
                   "INSERT INTO kv VALUES('key0', 1);");
            std::string bytes = ReadBytes(scratch.File());
            // The number is stored in four bytes with the highest first, so changing the last of
            // them makes it 9.
            bytes[47] = 9;
            return bytes;
        }
        case Damage::NewerWriteFormat: {
            // A write version that lets this SQLite read the file but not write it.
            RawSql(scratch.File(),
                   "CREATE TABLE kv(key TEXT PRIMARY KEY, value);"
                   "INSERT INTO kv VALUES('key0', 1);");
            std::string bytes = ReadBytes(scratch.File());
            // Only the write version is changed; the read version in the byte after it stays,
            // which is why the file can still be read.
            bytes[18] = 3;
            return bytes;
        }
        case Damage::BrokenKeyIndex: {
            // A row its key index does not list (the index page of an empty
            // table copied over): every page is sound, so quick_check passes,
            // but a set of that key adds a second row and a delete misses it.
            const char* schema = "CREATE TABLE kv(key TEXT PRIMARY KEY, value);";
            // Built from the same schema, so its pages have the same roles at the same places and
            // can be exchanged one for one.
            const fs::path empty = scratch.Path() / "empty.sqlite";
            RawSql(empty, schema);
            RawSql(scratch.File(),
                   (std::string(schema) + "INSERT INTO kv VALUES('key0', 1);").c_str());
            std::string bytes = ReadBytes(scratch.File());
            // Pages count from 1: the schema is on page 1, the table on page 2 and the key's index
            // on page 3, so the index starts at byte 2 * 4096 = 8192.
            constexpr std::size_t kPage = 4096, kIndexRoot = 3;
            // Three pages, 12288 bytes in all. Another size would mean another page layout, and
            // the replacement below would hit the wrong place.
            EXPECT_EQ(bytes.size(), kIndexRoot * kPage);
            bytes.replace((kIndexRoot - 1) * kPage, kPage,
                          ReadBytes(empty).substr((kIndexRoot - 1) * kPage, kPage));
            return bytes;
        }
        case Damage::SchemaAsksForTooMuchMemory:
            // Found by fuzzing: reading its schema runs out of memory.
            return ReadBytes(fs::path(GETAWAY_STORE_FIXTURES) /
                             "schema-asks-for-too-much-memory.sqlite");
        case Damage::ForeignTable:
            // The table has the expected name but other columns, so finding a table called kv is
            // not enough to accept a file.
            RawSql(scratch.File(), "CREATE TABLE kv(a, b); INSERT INTO kv VALUES(1, 2);");
            return ReadBytes(scratch.File());
        // Layouts that would open and then change values or drop rows.
        case Damage::ForeignColumnType:
            // A TEXT column turns the number 5 into the text "5" on insert, so a stored integer
            // would not keep its type.
            RawSql(scratch.File(),
                   "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);"
                   "INSERT INTO kv VALUES('key0', 5);");
            return ReadBytes(scratch.File());
        case Damage::ForeignTrigger:
            // The trigger empties the table after each insert, so a write would succeed and still
            // leave nothing behind.
            RawSql(scratch.File(),
                   "CREATE TABLE kv(key TEXT PRIMARY KEY, value);"
                   "CREATE TRIGGER drop_all AFTER INSERT ON kv BEGIN DELETE FROM kv; END;");
            return ReadBytes(scratch.File());
        case Damage::EmptyBesideItsJournal:
            return {};
        case Damage::ShortBesideItsJournal:
            return "x";
    }
    return {};
}

class KeyValueStoreDamaged : public testing::TestWithParam<Damage> {};

// The prefix is left empty, so the tests are named by suite and damage kind alone.
INSTANTIATE_TEST_SUITE_P(, KeyValueStoreDamaged,
                         testing::Values(Damage::Truncated, Damage::Garbage,
                                         Damage::NewerSchemaFormat, Damage::NewerWriteFormat,
                                         Damage::BrokenKeyIndex, Damage::SchemaAsksForTooMuchMemory,
                                         Damage::ForeignTable, Damage::ForeignColumnType,
                                         Damage::ForeignTrigger, Damage::EmptyBesideItsJournal,
                                         Damage::ShortBesideItsJournal),
                         [](const testing::TestParamInfo<Damage>& info) {
                             switch (info.param) {
                                 case Damage::Truncated:
                                     return "Truncated";
                                 case Damage::Garbage:
                                     return "Garbage";
                                 case Damage::NewerSchemaFormat:
                                     return "NewerSchemaFormat";
                                 case Damage::NewerWriteFormat:
                                     return "NewerWriteFormat";
                                 case Damage::BrokenKeyIndex:
                                     return "BrokenKeyIndex";
                                 case Damage::SchemaAsksForTooMuchMemory:
                                     return "SchemaAsksForTooMuchMemory";
                                 case Damage::ForeignTable:
                                     return "ForeignTable";
                                 case Damage::ForeignColumnType:
                                     return "ForeignColumnType";
                                 case Damage::ForeignTrigger:
                                     return "ForeignTrigger";
                                 case Damage::EmptyBesideItsJournal:
                                     return "EmptyBesideItsJournal";
                                 case Damage::ShortBesideItsJournal:
                                     return "ShortBesideItsJournal";
                             }
                             return "Unknown";
                         });

// Twice in a row, so the second file set aside must not replace the first
// (both usually get the same timestamp).
TEST_P(KeyValueStoreDamaged, IsSetAsideWithItsSideFilesAndReplacedByAFreshStore) {
    TempFolder folder;
    const fs::path file = folder.File();
    const std::string damaged = DamagedBytes(GetParam());
    std::vector<fs::path> earlier;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The seed changes with the round, so the bytes also show that the second set was not
        // mixed up with the first.
        const std::string wal = RandomBytes(5000, 100 + round);
        // In the second round this overwrites the sound store that the first round made, so the
        // same path is damaged twice.
        WriteBytes(file, damaged);
        WriteBytes(file.string() + "-wal", wal);
        WriteBytes(file.string() + "-shm", RandomBytes(32768, 200 + round));
        const std::string journal = RandomBytes(3000, 300 + round);
        WriteBytes(file.string() + "-journal", journal);

        LogCapture log;
        auto store = KeyValueStore::OpenFolder(folder.Path());
        ASSERT_TRUE(store->IsPersistent());
        // Several of the damaged files do hold key0, so finding it would mean that the old file
        // was still in use.
        EXPECT_FALSE(store->HasKey("key0"));
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);

        std::vector<fs::path> now = SetAsideFiles(folder.Path());
        std::vector<fs::path> added;
        // Takes out the files set aside in the earlier round. set_difference needs both lists
        // sorted, and the indices used below rely on that order too.
        std::set_difference(now.begin(), now.end(), earlier.begin(), earlier.end(),
                            std::back_inserter(added));
        // The store file and its three side files, each exactly once.
        ASSERT_EQ(added.size(), 4u);
        const fs::path aside = added[0];  // sorts before its side files
        EXPECT_EQ(added[1], aside.string() + "-journal");
        EXPECT_EQ(added[2], aside.string() + "-shm");
        EXPECT_EQ(added[3], aside.string() + "-wal");
        // The file must be kept byte for byte, so that nothing which might still be recovered from
        // it is changed. The shared-memory file is only checked by name.
        EXPECT_EQ(ReadBytes(aside), damaged);
        EXPECT_EQ(ReadBytes(added[1]), journal);
        EXPECT_EQ(ReadBytes(added[3]), wal);
        // One warning for all four files, which names both the damaged file and the place it was
        // moved to.
        ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, Quoted(file) + " is damaged"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, Quoted(aside)));
        for (const fs::path& old : earlier)
            EXPECT_TRUE(fs::exists(old)) << old;
        earlier = now;

        store->SetInt("fresh", round);
        // Closed before the next open, so the value must come from the file and the quiet second
        // start is a real one.
        store.reset();
        LogCapture quiet;
        // The fallback -1 keeps round 0 honest: a lost value would otherwise read 0 and pass.
        EXPECT_EQ(KeyValueStore::OpenFolder(folder.Path())->GetInt("fresh", -1), round);
        EXPECT_EQ(quiet.Entries().size(), 0u);
    }
}

// Found by fuzzing: judging this file's layout makes SQLite write its
// rollback journal, and a journal it does not take for live (first byte
// zero) is written over; the one set aside must still be the one found.
TEST(KeyValueStoreDamagedJournal, IsSetAsideAsFoundEvenWhenSqliteWritesOverIt) {
    TempFolder folder;
    WriteBytes(folder.File(), ReadBytes(fs::path(GETAWAY_STORE_FIXTURES) /
                                        "foreign-layout-journaled-while-checked.sqlite"));
    std::string journal = RandomBytes(2048, 5);
    // Makes SQLite take the journal for a finished one, which it may overwrite; left to chance,
    // the first random byte would rarely be zero.
    journal[0] = 0;
    WriteBytes(folder.File().string() + "-journal", journal);

    LogCapture log;
    // The store is closed again at the end of this statement, so the journal is compared after
    // both opening and closing had their chance to write to it.
    ASSERT_TRUE(KeyValueStore::OpenFolder(folder.Path())->IsPersistent());
    std::vector<fs::path> aside = SetAsideFiles(folder.Path());
    auto it = std::find_if(aside.begin(), aside.end(),
                           [](const fs::path& p) { return p.string().ends_with("-journal"); });
    ASSERT_NE(it, aside.end());
    // Equal bytes show that the journal was saved before SQLite wrote its own under the same name.
    EXPECT_EQ(ReadBytes(*it), journal);
}

// Journals found without their store are what is left of a lost one: set
// aside as found, never replayed onto the new store.
TEST(KeyValueStoreLostFile, ItsJournalsAreSetAsideAsFound) {
    TempFolder folder;
    const std::string wal = RandomBytes(5000, 11), journal = RandomBytes(3000, 12);
    WriteBytes(folder.File().string() + "-wal", wal);
    WriteBytes(folder.File().string() + "-journal", journal);

    LogCapture log;
    auto store = KeyValueStore::OpenFolder(folder.Path());
    ASSERT_TRUE(store->IsPersistent());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // The same message as for a damaged file, though there is no store file here: the journals
    // alone are enough to bring it up.
    EXPECT_EQ(log.Count(LogLevel::Warning, Quoted(folder.File()) + " is damaged"), 1u);
    const std::vector<fs::path> aside = SetAsideFiles(folder.Path());
    // Only what was found is set aside, and "-journal" sorts before "-wal", which fixes the two
    // indices.
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(ReadBytes(aside[0]), journal);
    EXPECT_EQ(ReadBytes(aside[1]), wal);

    store->SetInt("fresh", 1);
    store.reset();
    LogCapture quiet;
    EXPECT_EQ(KeyValueStore::OpenFolder(folder.Path())->GetInt("fresh"), 1);
    EXPECT_EQ(quiet.Entries().size(), 0u);
}

// --- Locked by another process -------------------------------------------

// A child process holding an exclusive transaction on a file until released.
class LockHolder {
public:
    // Returns only after the child has reported, so from the next statement on the lock is held or
    // a failure has been recorded.
    explicit LockHolder(const fs::path& file) {
        // One pipe for each direction: the child reports through the first, and the second tells
        // it when to let go.
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child must drop its copy of this end; otherwise its read below would never see
            // the pipe close and it would wait forever.
            close(release[1]);
            sqlite3* db = nullptr;
            char ok = 0;
            // Names the plain unix VFS, so the child's lock does not depend on which VFS is the
            // default. The insert makes it a transaction with a pending change, later rolled back.
            if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO kv VALUES('intruder', 1);", nullptr,
                             nullptr, nullptr) == SQLITE_OK) {
                ok = 1;
            }
            // The result is sent in either case, so the parent need not wait for a child that got
            // no lock.
            if (write(ready[1], &ok, 1) != 1)
                _exit(3);
            char unused;
            (void)!read(release[0], &unused, 1);
            // Undoes the insert, which is what lets the test compare the file byte for byte with
            // its earlier state.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(ok ? 0 : 2);
        }
        // With this copy closed, a child that dies before reporting ends the read below with 0
        // bytes and does not leave the parent hanging.
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char ok = 0;
        if (read(ready[0], &ok, 1) != 1 || ok != 1)
            ADD_FAILURE() << "the child took no lock";
        close(ready[0]);
    }
    ~LockHolder() {
        // Closing the pipe is the signal to let go; no byte is ever sent.
        close(releaseFd_);
        int status = 0;
        // Waits for the child, so the lock is gone by the time the holder is, and the next open in
        // the test can succeed.
        if (pid_ > 0)
            waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
};

// The WAL file is how the store leaves it; a rollback-journal file is how
// another tool might; the lock shows at different steps of opening.
class KeyValueStoreLocked : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(, KeyValueStoreLocked, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WalJournal" : "RollbackJournal";
                         });

TEST_P(KeyValueStoreLocked, IsReportedAndLeftUntouchedWhileTheGameRunsInMemory) {
    const bool wal = GetParam();
    TempFolder folder;
    const fs::path file = folder.File();
    if (wal) {
        // The store is closed at once, so its file is complete and no connection is open when
        // LockHolder forks.
        KeyValueStore::OpenFolder(folder.Path())->SetInt("saved", 1);
    } else {
        RawSql(file,
               "CREATE TABLE kv(key TEXT PRIMARY KEY, value); INSERT INTO kv VALUES('saved', 1);");
    }
    const std::string before = ReadBytes(file);
    // The default-constructed iterator is the end, so this counts the entries of the folder; side
    // files left behind would change the number.
    const auto filesBefore = std::distance(fs::directory_iterator(folder.Path()), {});
    {
        LockHolder holder(file);
        LogCapture log;
        auto store = KeyValueStore::OpenFolder(folder.Path());
        // A locked file is sound and belongs to someone, so unlike a damaged one it is not set
        // aside; the game goes on with a store in memory.
        EXPECT_FALSE(store->IsPersistent());
        EXPECT_TRUE(store->FilePath().empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, Quoted(file) + " is locked by another process"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        store->SetInt("runs", 1);
        EXPECT_EQ(store->GetInt("runs"), 1);
        // Closed while the lock is still held, so the checks below also cover what closing might
        // write.
        store.reset();
        EXPECT_EQ(ReadBytes(file), before);
        EXPECT_TRUE(SetAsideFiles(folder.Path()).empty());
    }
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), filesBefore);
    auto store = KeyValueStore::OpenFolder(folder.Path());
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("saved"), 1);
    // What was set in memory during the locked run is not carried over into the file afterwards.
    EXPECT_FALSE(store->HasKey("runs"));
}

// --- Not usable as a file ------------------------------------------------

TEST(KeyValueStoreUnusable, FolderOrFileOfTheWrongKindGivesAnInMemoryStore) {
    TempFolder folder;
    const fs::path notAFolder = folder.Path() / "file";
    WriteBytes(notAFolder, "player notes");
    // A folder takes the place of the store file, so the path exists but cannot be opened as a
    // database.
    fs::create_directory(folder.File());
    // First a data folder that is really a file, then a real folder whose store file is a folder.
    for (const fs::path& dataFolder : {notAFolder, folder.Path()}) {
        SCOPED_TRACE(dataFolder);
        LogCapture log;
        auto store = KeyValueStore::OpenFolder(dataFolder);
        EXPECT_FALSE(store->IsPersistent());
        // One error for each open, and the store still answers from memory afterwards.
        EXPECT_EQ(log.Count(LogLevel::Error, "cannot use"), 1u);
        store->SetString("k", "v");
        EXPECT_EQ(store->GetString("k"), "v");
    }
    EXPECT_EQ(ReadBytes(notAFolder), "player notes");
    EXPECT_TRUE(fs::is_directory(folder.File()));
    EXPECT_TRUE(SetAsideFiles(folder.Path()).empty());
}

TEST(KeyValueStoreUnusable, FileWithoutPermissionIsReportedAndLeftUntouched) {
    // For root every open would succeed, and the test would fail without telling anything about
    // the store.
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores file permissions";
    TempFolder folder;
    KeyValueStore::OpenFolder(folder.Path())->SetInt("saved", 1);
    const std::string before = ReadBytes(folder.File());
    // Read-only first, then no access at all: a store that could be read but not written must not
    // be taken as usable either.
    for (fs::perms perms : {fs::perms::owner_read, fs::perms::none}) {
        fs::permissions(folder.File(), perms);
        LogCapture log;
        auto store = KeyValueStore::OpenFolder(folder.Path());
        EXPECT_FALSE(store->IsPersistent());
        EXPECT_EQ(log.Count(LogLevel::Error, Quoted(folder.File())), 1u);
        // Goes to memory only; the file must still say 1 at the end.
        store->SetInt("saved", 2);
    }
    // Access is given back first, since the test itself has to read the file now.
    fs::permissions(folder.File(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(folder.File()), before);
    EXPECT_TRUE(SetAsideFiles(folder.Path()).empty());
    EXPECT_EQ(KeyValueStore::OpenFolder(folder.Path())->GetInt("saved"), 1);
}

// --- Writes that fail ----------------------------------------------------

// The default VFS while alive: SQLite's unix VFS, except that while
// `failWrites` is set every write answers as a full disk does.
class FullDiskVfs {
public:
    // Static because SQLite calls plain functions that have no object to ask, and atomic so that
    // it may be set while another thread writes.
    static inline std::atomic<bool> failWrites{false};

    FullDiskVfs() {
        real_ = sqlite3_vfs_find("unix");
        // Starts as a full copy of the unix VFS, so that only the name, the file size, the list
        // link and xOpen have to differ.
        vfs_ = *real_;
        vfs_.zName = "getaway-full-disk";
        // SQLite allocates this many bytes for each open file: the wrapper comes first and the
        // unix VFS's own file object directly behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pNext = nullptr;
        vfs_.xOpen = &Open;
        // The 1 makes it the default, so the store uses it without being told.
        EXPECT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
    }
    ~FullDiskVfs() {
        sqlite3_vfs_unregister(&vfs_);
        // The flag is static and would otherwise stay set for the tests that follow.
        failWrites = false;
    }

private:
    struct File {
        // Must be the first member: SQLite hands back a pointer to the sqlite3_file, and the casts
        // to File work only if both start at the same address.
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
        File* f = reinterpret_cast<File*>(file);
        // The real file lives in the same block, just past the wrapper, in the space that szOsFile
        // asked for.
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        const int rc = real_->xOpen(real_, name, f->real, flags, out);
        // SQLite closes a file whenever its method table is set, even after a failed open, so the
        // table is set only where the real file has one to forward to.
        f->base.pMethods = f->real->pMethods != nullptr ? &kMethods : nullptr;
        return rc;
    }

    static int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
        // Answers before the real file is touched, so a refused write leaves no part of its data
        // behind.
        if (failWrites)
            return SQLITE_FULL;
        return Real(f)->pMethods->xWrite(Real(f), data, n, offset);
    }

    // Everything else goes straight to the real file.
    static constexpr sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
        [](sqlite3_file* f, void* d, int n, sqlite3_int64 o) {
            return Real(f)->pMethods->xRead(Real(f), d, n, o);
        },
        &Write,
        [](sqlite3_file* f, sqlite3_int64 size) {
            return Real(f)->pMethods->xTruncate(Real(f), size);
        },
        [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) {
            return Real(f)->pMethods->xFileSize(Real(f), size);
        },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); },
        [](sqlite3_file* f, int* out) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
            return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        },
        [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
        [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            // The shared-memory calls have to be passed on as well, since a database in WAL mode
            // cannot be used without them.
            return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
        [](sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
            return Real(f)->pMethods->xFetch(Real(f), o, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) {
            return Real(f)->pMethods->xUnfetch(Real(f), o, p);
        },
    };

    // Static for the same reason as the flag: Open is a plain function and needs the real VFS to
    // pass the call to.
    static inline sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

std::vector<std::string> SavedKeys(const fs::path& file) {
    // Reads the file over a connection of its own, so it shows what was really saved and not what
    // the store holds in memory. Sorted, so the lists can be compared directly.
    return RawSql(file, "SELECT key FROM kv ORDER BY key");
}

TEST(KeyValueStoreFullDisk, FailedChangesStayInMemoryAndAreWrittenWithTheNextChange) {
    TempFolder folder;
    // Declared before the store, so it is destroyed after it; the store's files must not outlive
    // the VFS that serves them.
    FullDiskVfs vfs;
    auto store = KeyValueStore::OpenFolder(folder.Path());
    ASSERT_TRUE(store->IsPersistent());
    // These two are saved while writing works and give the state the file must keep during the
    // failures.
    store->SetInt("kept", 1);
    store->SetInt("deleted later", 1);

    LogCapture log;
    FullDiskVfs::failWrites = true;
    // Four changes in a row fail, a deletion among them, and they are reported with a single
    // error.
    store->SetInt("a", 10);
    store->SetString("b", "two");
    store->DeleteKey("deleted later");
    store->SetFloat("c", 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, Quoted(folder.File())));
    // Reads must show the changed state at once, the deletion included, although nothing has
    // reached the file.
    EXPECT_EQ(store->GetInt("a"), 10);
    EXPECT_EQ(store->GetString("b"), "two");
    EXPECT_FALSE(store->HasKey("deleted later"));
    // Reading still works, as only writes are refused. The file holds the old state, with the key
    // that memory has already deleted.
    EXPECT_EQ(SavedKeys(folder.File()), (std::vector<std::string>{"deleted later", "kept"}));

    FullDiskVfs::failWrites = false;
    // This one change takes the pending ones with it: a, b and c appear beside d, and the deleted
    // key goes.
    store->SetInt("d", 4);
    EXPECT_EQ(SavedKeys(folder.File()), (std::vector<std::string>{"a", "b", "c", "d", "kept"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);

    // A new run of failures is reported again; what is still pending at
    // close gets a last try.
    FullDiskVfs::failWrites = true;
    // Put before another change, to see that the order is kept: everything goes first, and only
    // "after" is left once the pending changes are written.
    store->DeleteAll();
    store->SetInt("after", 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    FullDiskVfs::failWrites = false;
    // No further change comes, so closing is the only chance left to write what is pending.
    store.reset();
    EXPECT_EQ(SavedKeys(folder.File()), std::vector<std::string>{"after"});

    // When the last try fails too, the loss is reported.
    store = KeyValueStore::OpenFolder(folder.Path());
    FullDiskVfs::failWrites = true;
    store->SetInt("lost", 1);
    // The disk is still full at this point, so the last try must fail and the value is gone with
    // the store.
    store.reset();
    EXPECT_EQ(log.Count(LogLevel::Error, "lost"), 1u);
    FullDiskVfs::failWrites = false;
    // The failed last try left the earlier content as it was.
    EXPECT_EQ(SavedKeys(folder.File()), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace engine
