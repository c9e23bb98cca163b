// The key-value store's behaviour as the game sees it: typed gets and sets,
// deletes, counters, the values' types in the file, rows it cannot read,
// sharing a file between two stores, the data folder's lock, and the
// process-wide main store.
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/storage/DataFolderLock.h"
#include "tests/engine/storage/StoreTestSupport.h"

namespace engine {
namespace {

using test::RawSql;
using test::TempFolder;

// Each behaviour holds in memory and, for a file store, again after reopening.
class KeyValueStoreKinds : public testing::TestWithParam<bool> {
protected:
    // GetParam() is the flag from the suite's Values list: false runs a test against memory, true
    // against a file in folder_.
    bool Persistent() const { return GetParam(); }

    void SetUp() override {
        store_ =
            Persistent() ? KeyValueStore::OpenFolder(folder_.Path()) : KeyValueStore::InMemory();
        // A fatal failure in SetUp keeps the test body from running, so the file variant can't
        // quietly pass on a store that isn't backed by a file.
        ASSERT_EQ(store_->IsPersistent(), Persistent());
    }

    // Reopens a file store, so the checks that follow read what was written.
    void Reopen() {
        // A memory store has nowhere to reload from. Its tests carry on with the same object, so
        // the checks after Reopen() apply to both kinds.
        if (!Persistent())
            return;
        // The old store must go first. Assignment alone would open the new one while the old was
        // still open, and the test would then cover sharing instead of a close and reload.
        store_.reset();
        store_ = KeyValueStore::OpenFolder(folder_.Path());
        ASSERT_TRUE(store_->IsPersistent());
    }

    // Declared before store_ so that it is destroyed after it: the store closes its file before
    // the folder is removed.
    TempFolder folder_;
    std::unique_ptr<KeyValueStore> store_;
};

// The generator makes the variants readable in test names, ending in /Memory or /File instead of
// an index.
INSTANTIATE_TEST_SUITE_P(, KeyValueStoreKinds, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "File" : "Memory";
                         });

TEST_P(KeyValueStoreKinds, GetOfAnotherTypeOrMissingKeyReturnsTheDefault) {
    store_->SetInt("int", 7);
    store_->SetFloat("float", 2.5f);
    store_->SetString("string", "text");
    store_->SetString("replaced", "first a string");
    // A set with another type replaces the whole entry. Afterwards "replaced" answers GetInt with
    // 3, and GetString gives the default, not the earlier text.
    store_->SetInt("replaced", 3);
    Reopen();

    // One key with the result expected from each typed getter. At most one column differs from the
    // defaults passed in the loop (-1, -1.f, "def"), because getters don't convert: "float" holds
    // 2.5, yet GetInt gives -1, not 2.
    struct Case {
        const char* key;
        std::int32_t asInt;
        float asFloat;
        const char* asString;
    };
    const Case cases[] = {
        {"int", 7, -1.f, "def"},      {"float", -1, 2.5f, "def"},   {"string", -1, -1.f, "text"},
        {"replaced", 3, -1.f, "def"}, {"missing", -1, -1.f, "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store_->GetInt(c.key, -1), c.asInt);
        EXPECT_EQ(store_->GetFloat(c.key, -1.f), c.asFloat);
        EXPECT_EQ(store_->GetString(c.key, "def"), c.asString);
    }
    // With no default argument a missing key reads as the type's zero value, which is why the loop
    // above uses -1 to tell "absent" from a stored zero.
    EXPECT_EQ(store_->GetInt("missing"), 0);
    EXPECT_EQ(store_->GetFloat("missing"), 0.f);
    EXPECT_EQ(store_->GetString("missing"), "");
}

TEST_P(KeyValueStoreKinds, HasKeyDeleteKeyAndDeleteAll) {
    store_->SetInt("a", 1);
    store_->SetString("b", "");
    store_->SetFloat("c", 0.f);
    store_->DeleteKey("a");
    // Deleting a key that was never set is harmless and doesn't create it.
    store_->DeleteKey("never set");
    Reopen();
    EXPECT_FALSE(store_->HasKey("a"));
    EXPECT_TRUE(store_->HasKey("b"));
    // Presence doesn't depend on the value: a stored 0.f equals GetFloat's own default but still
    // counts as a key.
    EXPECT_TRUE(store_->HasKey("c"));
    EXPECT_FALSE(store_->HasKey("never set"));

    store_->DeleteAll();
    // Written after DeleteAll to show that the store stays usable and that the clearing doesn't
    // swallow later writes.
    store_->SetInt("after", 5);
    Reopen();
    EXPECT_FALSE(store_->HasKey("b"));
    EXPECT_FALSE(store_->HasKey("c"));
    EXPECT_EQ(store_->GetInt("after"), 5);
}

TEST_P(KeyValueStoreKinds, NaNIsRefusedAndTheOldValueKept) {
    store_->SetFloat("f", 1.5f);
    LogCapture log;
    store_->SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"f\""), 1u);
    // The refusal must hold in the file too, so 1.5 is read back after reopening and not just from
    // the live store.
    Reopen();
    EXPECT_EQ(store_->GetFloat("f"), 1.5f);
}

TEST_P(KeyValueStoreKinds, CountersStopAtTheLargestIntWithOneWarning) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    store_->SetString("text", "not a number");
    // One below the limit: the first increment reaches 2147483647 normally without a warning, and
    // the next two stay there instead of wrapping to a negative number.
    store_->SetInt("near", kMax - 1);
    EXPECT_EQ(store_->IncrementInt("missing"), 1);
    // A value of another type counts as 0, so the text is replaced by the integer 1, just as for a
    // missing key.
    EXPECT_EQ(store_->IncrementInt("text"), 1);

    LogCapture log;
    EXPECT_EQ(store_->IncrementInt("near"), kMax);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(store_->IncrementInt("near"), kMax);
    EXPECT_EQ(store_->IncrementInt("near"), kMax);
    // Two increments were held at the limit, but only one warning is expected for both.
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"near\""), 1u);
    Reopen();
    EXPECT_EQ(store_->GetInt("near"), kMax);
    EXPECT_EQ(store_->GetInt("missing"), 1);
    EXPECT_EQ(store_->GetInt("text"), 1);
}

TEST(DataFolderLock, IsHeldByOneHolderAtATimeAndFreedWithIt) {
    TempFolder folder;
    std::string error;
    std::unique_ptr<DataFolderLock> first, second;
    ASSERT_EQ(DataFolderLock::Acquire(folder.Path(), first, error), DataFolderLock::Result::Locked);
    // The second attempt comes from the same process, so the lock must exclude other holders there
    // too. A held lock is reported apart from Failed, and the output pointer stays null.
    EXPECT_EQ(DataFolderLock::Acquire(folder.Path(), second, error),
              DataFolderLock::Result::HeldElsewhere);
    EXPECT_EQ(second, nullptr);
    // Destroying the holder is what releases the lock.
    first.reset();
    EXPECT_EQ(DataFolderLock::Acquire(folder.Path(), second, error),
              DataFolderLock::Result::Locked);

    std::unique_ptr<DataFolderLock> none;
    // Acquire doesn't create the folder: a path that doesn't exist is a failure with an error
    // text, not a held lock.
    EXPECT_EQ(DataFolderLock::Acquire(folder.Path() / "missing", none, error),
              DataFolderLock::Result::Failed);
    EXPECT_FALSE(error.empty());
}

class KeyValueStoreFile : public testing::Test {
protected:
    // Stores are locals in the test bodies, so they close before this member removes the folder.
    TempFolder folder_;
};

TEST_F(KeyValueStoreFile, ValuesKeepTheirSqliteTypesAndExactValues) {
    // The length is passed explicitly because construction from a plain C string would stop at the
    // embedded NUL, after three characters.
    const std::string binaryish("nul\0inside \xc3\xa9t\xc3\xa9", 15);
    {
        auto store = KeyValueStore::OpenFolder(folder_.Path());
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->FilePath(), folder_.File());
        store->SetInt("i_max", std::numeric_limits<std::int32_t>::max());
        store->SetInt("i_min", std::numeric_limits<std::int32_t>::min());
        // 0.1f has no exact binary form. Widening a float to SQLite's double and narrowing it
        // again loses nothing, so exact equality is fair below.
        store->SetFloat("f_tenth", 0.1f);
        store->SetFloat("f_max", std::numeric_limits<float>::max());
        // Infinity is accepted and stored as a real, unlike NaN.
        store->SetFloat("f_inf", -std::numeric_limits<float>::infinity());
        store->SetString("s", binaryish);
        store->SetString("s_number", "12");
        // Keys are data, never SQL.
        store->SetInt("k'); DROP TABLE kv; --", 1);
    }
    // The scope above has closed the store, so this reads the finished file. Rows come back in
    // byte order of the key, and a new key must be added to the expected list at its sorted place.
    EXPECT_EQ(RawSql(folder_.File(), "SELECT key, typeof(value) FROM kv ORDER BY key"),
              (std::vector<std::string>{"f_inf|real", "f_max|real", "f_tenth|real", "i_max|integer",
                                        "i_min|integer", "k'); DROP TABLE kv; --|integer", "s|text",
                                        "s_number|text"}));
    EXPECT_EQ(RawSql(folder_.File(), "SELECT value FROM kv WHERE key = 'i_min'"),
              std::vector<std::string>{"-2147483648"});

    auto store = KeyValueStore::OpenFolder(folder_.Path());
    EXPECT_EQ(store->GetInt("i_max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store->GetInt("i_min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->GetFloat("f_tenth"), 0.1f);
    EXPECT_EQ(store->GetFloat("f_max"), std::numeric_limits<float>::max());
    EXPECT_EQ(store->GetFloat("f_inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetString("s"), binaryish);
    EXPECT_EQ(store->GetString("s_number"), "12");
    EXPECT_EQ(store->GetInt("s_number", -1), -1);
    EXPECT_EQ(store->GetInt("k'); DROP TABLE kv; --"), 1);
}

TEST_F(KeyValueStoreFile, RowsItCannotHoldAreSkippedWithAWarningAndLeftInTheFile) {
    // The value column has no declared type, so SQLite keeps each literal's own type. 8589934592
    // is 2^33, too wide for a 32-bit int, and 1e300 exceeds the float range. SQLite allows a NULL
    // in this primary key, and x'6b' is a blob key holding the byte of "k".
    RawSql(folder_.File(),
           "CREATE TABLE kv(key TEXT PRIMARY KEY, value);"
           "INSERT INTO kv VALUES('good', 5), ('blob', x'00ff'), ('null', NULL),"
           " ('wide', 8589934592), ('huge', 1e300), (NULL, 1), (x'6b', 2);");
    // Capture starts before OpenFolder because rows are read, and skipped, while the store loads.
    LogCapture log;
    auto store = KeyValueStore::OpenFolder(folder_.Path());
    ASSERT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("good"), 5);
    for (const char* key : {"blob", "null", "wide", "huge", "k"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store->HasKey(key));
    }
    // Seven rows less "good" leaves six. The count also covers the row with the NULL key, which
    // HasKey can't ask about.
    EXPECT_EQ(log.Count(LogLevel::Warning, "skipped"), 6u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    store.reset();
    EXPECT_EQ(RawSql(folder_.File(), "SELECT count(*) FROM kv"), std::vector<std::string>{"7"});
}

TEST_F(KeyValueStoreFile, TwoStoresShareTheFileAndTheLastWriterWins) {
    auto first = KeyValueStore::OpenFolder(folder_.Path());
    // Opened before either store writes, so neither sees the other's later changes.
    auto second = KeyValueStore::OpenFolder(folder_.Path());
    ASSERT_TRUE(first->IsPersistent());
    ASSERT_TRUE(second->IsPersistent());
    first->SetInt("shared", 1);
    first->SetString("mine", "first");
    second->SetInt("shared", 2);
    second->SetInt("theirs", 3);
    // Each keeps what it loaded or wrote itself.
    EXPECT_EQ(first->GetInt("shared"), 1);
    EXPECT_FALSE(first->HasKey("theirs"));
    first.reset();
    second.reset();

    auto reopened = KeyValueStore::OpenFolder(folder_.Path());
    EXPECT_EQ(reopened->GetInt("shared"), 2);
    // The second store never loaded "mine", yet its writes and closing left the row alone: a store
    // touches the keys it changes, not the whole table.
    EXPECT_EQ(reopened->GetString("mine"), "first");
    EXPECT_EQ(reopened->GetInt("theirs"), 3);
}

TEST_F(KeyValueStoreFile, MainIsReplacedAndThePreviousStoreClosed) {
    KeyValueStore::SetMain(KeyValueStore::OpenFolder(folder_.Path()));
    ASSERT_TRUE(KeyValueStore::Main().IsPersistent());
    KeyValueStore::Main().SetInt("progress", 12);
    // The write-ahead log exists while the connection is open, which makes its disappearance below
    // evidence that SetMain closed the old store.
    EXPECT_TRUE(std::filesystem::exists(folder_.File().string() + "-wal"));

    KeyValueStore::SetMain(KeyValueStore::InMemory());
    // Closing the last connection folds the journal back into the file.
    EXPECT_FALSE(std::filesystem::exists(folder_.File().string() + "-wal"));
    EXPECT_FALSE(KeyValueStore::Main().IsPersistent());
    EXPECT_FALSE(KeyValueStore::Main().HasKey("progress"));
    EXPECT_EQ(KeyValueStore::OpenFolder(folder_.Path())->GetInt("progress"), 12);

    // Null is a valid argument: Main() still returns a working store afterwards.
    KeyValueStore::SetMain(nullptr);
    KeyValueStore::Main().SetInt("usable", 1);
    EXPECT_EQ(KeyValueStore::Main().GetInt("usable"), 1);
    // Main is shared by the whole process, so the test drops its own store instead of leaving it
    // to later tests.
    KeyValueStore::SetMain(nullptr);
}

}  // namespace
}  // namespace engine
