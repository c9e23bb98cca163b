// The engine's persistent key-value store: int, float and string values by
// key, as the game and the SDK save their progress.
//
// Reads come from memory: everything is loaded when the store opens. Every
// change is written at once in its own committed transaction to
// `prefs.sqlite` in the data folder (table `kv(key TEXT PRIMARY KEY, value)`,
// each value in SQLite's own INTEGER, REAL or TEXT type, write-ahead journal),
// so it survives a crash of the process and the standard `sqlite3` tool reads
// it. A store that cannot be used as a file (locked by another process, not
// accessible) runs in memory after an error; a damaged file is moved aside,
// reported and replaced by a fresh one; a change that cannot be written stays
// in memory and is written with the next change. A new store appears whole:
// it is written as `prefs.sqlite.new-XXXXXXXX` first, and such a file left by
// a killed start is removed at the next.
//
// Two stores on one file each keep the values they loaded and the last writer
// wins per key; the game keeps a second run off its data folder altogether
// (DataFolderLock), since two runs counting games would lose one. A store is
// used from one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class KeyValueStore {
public:
    // The name of the store file inside a data folder.
    static constexpr std::string_view kFileName = "prefs.sqlite";

    // Opens (creating when needed) the store file in `folder`. Always returns
    // a usable store: when the file cannot be used it reports why and returns
    // an in-memory store.
    static std::unique_ptr<KeyValueStore> OpenFolder(const std::filesystem::path& folder);
    static std::unique_ptr<KeyValueStore> InMemory();

    // The process-wide store the game code uses: an in-memory one until
    // SetMain installs another. SetMain closes the store it replaces (any
    // reference to it dies with it); a null store installs an in-memory one.
    static KeyValueStore& Main();
    static void SetMain(std::unique_ptr<KeyValueStore> store);

    // Closes the file, after a last try at writing changes still pending.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A get of a missing key, or of a key holding another type, returns `def`.
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;

    void SetInt(std::string_view key, std::int32_t value);
    // Adds one to the int under `key` (missing or of another type: 0) and
    // returns the value saved. At the largest int the counter stays there,
    // with one warning per key.
    std::int32_t IncrementInt(std::string_view key);
    // NaN cannot be stored as a number; such a set is refused with a warning.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    bool IsPersistent() const { return database_ != nullptr; }
    // The store file; empty for an in-memory store.
    std::filesystem::path FilePath() const { return path_; }

private:
    using Value = std::variant<std::int32_t, float, std::string>;
    struct Database;

    KeyValueStore();

    void Set(std::string_view key, Value value);
    // Writes the pending changes, oldest state first; stops at the first
    // failure, leaving the rest pending.
    void WritePending();
    bool WriteKey(const std::string& key);

    std::map<std::string, Value, std::less<>> values_;
    std::unique_ptr<Database> database_;
    std::filesystem::path path_;

    // Changes kept in memory that the file does not hold yet: a DeleteAll
    // (written first), then each key's current state (a value or absence).
    bool pendingDeleteAll_ = false;
    std::set<std::string, std::less<>> pendingKeys_;
    // Set after a failed write until a write succeeds, so that a run of
    // failures logs a single error.
    bool writeFailing_ = false;
    // Counters that reached the largest int and have been warned about.
    std::set<std::string, std::less<>> saturatedKeys_;
};

}  // namespace engine
