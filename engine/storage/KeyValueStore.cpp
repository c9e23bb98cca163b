// The key-value store on SQLite. Opening runs in a fixed order, each step
// deciding how a failure is treated:
//   1. the folder and file are checked for access before SQLite sees them, so
//      an inaccessible store is never touched; a missing store is then made
//      whole under a temporary name and renamed into place (SQLite never
//      creates it), after side files left without it are set aside;
//   2. a file shorter than one page with journals beside it is damaged before
//      SQLite sees it (SQLite would take it for empty and delete them); a
//      rollback journal is kept under a second name until the file is judged;
//   3. `PRAGMA integrity_check` reads the whole file (only reads): a file that
//      is not a database, is corrupt (indexes included: quick_check passes a
//      key index that no longer matches its rows, and every write then
//      fails), has a schema SQLite cannot read or a format it may only read
//      is damaged; a lock held by another process shows here in
//      rollback-journal mode;
//   4. `BEGIN IMMEDIATE` takes the write lock once, which is where another
//      process's write lock shows in WAL mode; the schema is checked to be
//      exactly ours (or created), and the statements prepared, inside that
//      transaction, so that a foreign file is found before anything is
//      written;
//   5. the write-ahead journal is switched on and every row is loaded.
// Until all of this succeeds, closing the connection does not checkpoint.
// A damaged file is closed and moved aside (with its -wal, -shm and -journal
// files, so that SQLite never replays an old journal onto the fresh file), then opening
// starts again on a new file. Locked or inaccessible stores give an empty
// in-memory store.
//
// WAL with synchronous=NORMAL makes each commit durable against a crash of the
// process (not of the machine), which is what the store promises.
#include "engine/storage/KeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/WriteFileAtomically.h"
#include "engine/time/Clock.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Start-up waits briefly for another instance's lock to clear; a write later
// waits a little longer before it counts as failed (and is retried).
constexpr int kOpenBusyTimeoutMs = 500;
constexpr int kWriteBusyTimeoutMs = 1000;

enum class OpenFailure { None, Damaged, Locked, Inaccessible };

OpenFailure Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return OpenFailure::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return OpenFailure::Locked;
        default:
            return OpenFailure::Inaccessible;
    }
}

// Reading the schema, as the integrity check does first, fails with a plain
// error when the file is a database this SQLite cannot read (a schema format
// from a newer SQLite, say), and runs out of memory when a damaged size field
// asks for gigabytes (the store itself is a few pages): such a file can never
// be our store, so it is damaged rather than a reason to run without saving,
// run after run.
OpenFailure ClassifyCheck(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_ERROR || primary == SQLITE_NOMEM ? OpenFailure::Damaged : Classify(rc);
}

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

std::string ErrorText(sqlite3* db, int rc) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    return message != nullptr ? message : sqlite3_errstr(rc);
}

class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Renames without ever replacing an existing file; returns 0 or an errno.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // The filesystem cannot refuse atomically; the folder is ours, so check first.
    if (Exists(to))
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The wall clock, not Clock: the name records when the file was moved on this
// machine, also in a simulated run.
std::string SetAsideStamp() {
    using namespace std::chrono;
    const DateTime now = DateTime::FromUnixMillis(
        floor<milliseconds>(system_clock::now().time_since_epoch()).count());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", now.Year(), now.Month(),
                  now.Day(), now.Hour(), now.Minute(), now.Second());
    return buffer;
}

// The files SQLite keeps beside a store: the write-ahead journal and its
// index, and the rollback journal another tool may have left.
constexpr std::string_view kSideSuffixes[] = {"-wal", "-shm", "-journal"};

// Moves `file` and its side files to `<file>.damaged-<stamp>[.n]` (side files
// keep their suffix after the new name). Returns the new name of the
// main file, or nullopt after logging an error when nothing could be moved.
std::optional<fs::path> SetAside(const fs::path& file, const std::string& reason) {
    const std::string stamp = SetAsideStamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string suffix = ".damaged-" + stamp;
        if (attempt > 0)
            suffix += "." + std::to_string(attempt);
        const fs::path target = WithSuffix(file, suffix);
        bool taken = Exists(target);
        for (std::string_view side : kSideSuffixes)
            taken = taken || Exists(WithSuffix(target, side));
        if (taken)
            continue;

        // Side files first: a journal left beside a fresh file would be
        // replayed onto it.
        std::vector<std::pair<fs::path, fs::path>> moved;
        int error = 0;
        for (std::string_view side : kSideSuffixes) {
            const fs::path from = WithSuffix(file, side);
            if (!Exists(from))
                continue;
            const fs::path to = WithSuffix(target, side);
            if ((error = RenameNoReplace(from, to)) != 0)
                break;
            moved.emplace_back(from, to);
        }
        // The main file is missing when only the side files of a lost store
        // were found.
        const bool withMain = Exists(file);
        if (error == 0 && withMain)
            error = RenameNoReplace(file, target);
        if (error == 0) {
            std::string text =
                "key-value store: " + Quoted(file) + " is damaged (" + reason + "); moved ";
            if (withMain)
                text += "it to " + Quoted(target);
            for (const auto& [from, to] : moved) {
                if (withMain || from != moved.front().first)
                    text += ", ";
                text += Quoted(from) + " to " + Quoted(to);
            }
            Log::Warning(text + "; starting a fresh store");
            return target;
        }
        for (const auto& [from, to] : moved)
            RenameNoReplace(to, from);
        if (error == EEXIST)
            continue;
        Log::Error("key-value store: " + Quoted(file) + " is damaged (" + reason +
                   ") and cannot be moved aside (" + std::strerror(error) +
                   "); progress will not be saved this run");
        return std::nullopt;
    }
    Log::Error("key-value store: " + Quoted(file) + " is damaged (" + reason +
               ") and no free name was found to move it aside; progress will not be saved "
               "this run");
    return std::nullopt;
}

// SQLite reads a file shorter than one page as an empty database, writes a
// fresh one over it and deletes the journals beside it. A store file is whole
// pages, and never empty once it has journals, so such a file with journals
// beside it means the main file was lost or cut, not its journals: it is
// damaged before SQLite may see it. (Alone, a short non-empty file cannot be
// a store either.)
std::optional<std::string> TooShortToOpen(const fs::path& file) {
    constexpr std::uintmax_t kSmallestPage = 512;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size >= kSmallestPage)
        return std::nullopt;
    for (std::string_view side : kSideSuffixes) {
        if (Exists(WithSuffix(file, side))) {
            return "the file holds " + std::to_string(size) + " bytes, too few for a store, and " +
                   Quoted(WithSuffix(file, side)) + " lies beside it";
        }
    }
    if (size > 0)
        return "the file holds " + std::to_string(size) + " bytes, too few for a store";
    return std::nullopt;
}

// A rollback journal found beside the store is played back (or, when it does
// not fit, deleted) by SQLite's first read, before the file can be judged.
// A copy keeps its bytes meanwhile: if the file turns out damaged the
// journal goes aside with it, otherwise the second name is dropped.
class JournalKeeper {
public:
    explicit JournalKeeper(const fs::path& file)
        : journal_(WithSuffix(file, "-journal")), kept_(WithSuffix(file, "-journal.kept")) {
        std::error_code ec;
        fs::remove(kept_, ec);  // left by a run that died here
        // A copy, not a second name: SQLite writes over a journal it does
        // not take for live, and a second name would share those writes.
        if (Exists(journal_))
            fs::copy_file(journal_, kept_, ec);
    }
    ~JournalKeeper() {
        std::error_code ec;
        fs::remove(kept_, ec);
    }
    JournalKeeper(const JournalKeeper&) = delete;
    JournalKeeper& operator=(const JournalKeeper&) = delete;

    // Puts the journal back as it was found, whether SQLite removed it or
    // wrote over it.
    void Restore() {
        std::error_code ec;
        if (Exists(kept_))
            fs::rename(kept_, journal_, ec);
    }

private:
    fs::path journal_;
    fs::path kept_;
};

// SQL as tokens (words lower-cased, each punctuation mark alone), so that two
// texts of one statement compare equal whatever their spacing and case.
std::vector<std::string> SqlTokens(std::string_view sql) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < sql.size();) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalnum(c) || c == '_') {
            std::string word;
            while (i < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i++])));
            }
            tokens.push_back(std::move(word));
        } else {
            tokens.emplace_back(1, sql[i++]);
        }
    }
    return tokens;
}

constexpr const char* kCreateTable = "CREATE TABLE kv(key TEXT PRIMARY KEY, value)";

// Closes the connection; declared before the statements so that it is
// destroyed after them.
struct Connection {
    sqlite3* handle = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(handle); }
};

// A new store is written whole under a temporary name beside its final one,
// synced, and renamed into place, so that a process killed while creating it
// leaves either no store or a complete one. (SQLite creating the file in
// place leaves an empty file beside its journal, which is what a store
// whose pages were lost looks like.) A temporary file never held progress:
// one left by a killed creation is removed at the next open.
constexpr std::string_view kCreatingInfix = ".new-";

void RemoveCreationLeftovers(const fs::path& file) {
    const std::string prefix = file.filename().string() + std::string(kCreatingInfix);
    std::vector<fs::path> leftovers;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code kind;
        if (it->path().filename().string().starts_with(prefix) && it->is_regular_file(kind))
            leftovers.push_back(it->path());
    }
    for (const fs::path& leftover : leftovers)
        fs::remove(leftover, ec);
}

// An empty store's bytes (the table and its key index), built in memory.
int EmptyStoreImage(std::string& image) {
    Connection memory;
    int rc = sqlite3_open_v2(":memory:", &memory.handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(memory.handle, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(memory.handle, "main", &size, 0);
    if (bytes == nullptr)
        return SQLITE_NOMEM;
    image.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
    return SQLITE_OK;
}

// Makes a rename in `folder` durable. Best effort: some filesystems cannot
// sync a folder, and the store works without it.
void SyncFolder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts an empty store at `file`, which must not exist. Returns why it could
// not, or nullopt (also when another process put one there first).
std::optional<std::string> CreateStore(const fs::path& file) {
    std::string image;
    if (const int rc = EmptyStoreImage(image); rc != SQLITE_OK)
        return std::string("cannot build an empty store: ") + sqlite3_errstr(rc);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(random()));
        const fs::path temporary = WithSuffix(file, std::string(kCreatingInfix) + name);
        // SQLite makes its files 0644.
        int error = WriteNewFile(temporary, image, 0644);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return "cannot write " + Quoted(temporary) + ": " + std::strerror(error);
        error = RenameNoReplace(temporary, file);
        // Gone: another process opening the folder took it for a leftover.
        if (error == ENOENT)
            continue;
        if (error != 0) {
            ::unlink(temporary.c_str());
            if (error == EEXIST)
                return std::nullopt;
            return "cannot rename " + Quoted(temporary) + ": " + std::strerror(error);
        }
        SyncFolder(file.parent_path());
        return std::nullopt;
    }
    return std::string("no temporary file could be put in place");
}

// The side files beside a store file that is missing: what was left of a
// lost store, never to be replayed onto a new one.
std::optional<std::string> SideFilesWithoutStore(const fs::path& file) {
    for (std::string_view side : kSideSuffixes) {
        if (Exists(WithSuffix(file, side)))
            return "the file is missing and " + Quoted(WithSuffix(file, side)) + " lies beside it";
    }
    return std::nullopt;
}

}  // namespace

struct KeyValueStore::Database {
    Connection connection;
    Statement upsert;
    Statement remove;
    Statement removeAll;
    std::string lastError;

    sqlite3* db() const { return connection.handle; }

    struct Opened {
        OpenFailure failure = OpenFailure::None;
        std::string reason;
        std::unique_ptr<Database> database;
        std::map<std::string, Value, std::less<>> values;
    };

    static Opened Open(const fs::path& file);

    // Runs a prepared write to completion, leaving the statement ready for
    // the next use. On failure keeps the reason in `lastError`.
    bool Run(sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        const bool ok = rc == SQLITE_DONE;
        if (!ok)
            lastError = ErrorText(db(), rc);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // A failed commit can leave the transaction open; it must not swallow
        // the next write.
        if (!ok && sqlite3_get_autocommit(db()) == 0)
            sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }

private:
    // Executes one statement, reading and ignoring any rows.
    int Exec(const char* sql) { return sqlite3_exec(db(), sql, nullptr, nullptr, nullptr); }

    // Steps a one-row pragma and returns its text.
    int PragmaText(const char* sql, std::string& out) {
        Statement s;
        int rc = s.Prepare(db(), sql);
        if (rc != SQLITE_OK)
            return rc;
        rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s.get(), 0);
            out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
        return rc;
    }

    // Creates the table in a file without one; in a file with a schema,
    // sets `foreign` to what differs from exactly ours (the table, its
    // primary-key index and nothing else: other column types, triggers or
    // views would change or drop values silently).
    int CheckLayout(std::string& foreign);

    // Reads every row into `values`, skipping (with a warning) rows this
    // store cannot have written.
    int Load(const fs::path& file, std::map<std::string, Value, std::less<>>& values);
};

KeyValueStore::Database::Opened KeyValueStore::Database::Open(const fs::path& file) {
    Opened out;
    auto d = std::make_unique<Database>();
    auto fail = [&](OpenFailure failure, std::string reason) {
        out.failure = failure;
        out.reason = std::move(reason);
        out.values.clear();
        return std::move(out);
    };

    if (std::optional<std::string> why = TooShortToOpen(file))
        return fail(OpenFailure::Damaged, *why);

    int rc = sqlite3_open_v2(file.c_str(), &d->connection.handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return fail(Classify(rc), ErrorText(d->db(), rc));
    // SQLite silently falls back to reading when the file is write-protected.
    if (sqlite3_db_readonly(d->db(), "main") == 1) {
        return fail(OpenFailure::Inaccessible, "the file is read-only");
    }
    sqlite3_busy_timeout(d->db(), kOpenBusyTimeoutMs);
    // Until the file is known to be sound, closing must neither checkpoint
    // into it nor delete its -wal file: a damaged store is kept as found.
    sqlite3_db_config(d->db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    {
        Statement check;
        rc = check.Prepare(d->db(), "PRAGMA integrity_check");
        if (rc != SQLITE_OK)
            return fail(ClassifyCheck(rc), ErrorText(d->db(), rc));
        std::string first;
        int rows = 0;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            if (rows++ == 0) {
                const unsigned char* text = sqlite3_column_text(check.get(), 0);
                first = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            }
        }
        if (rc != SQLITE_DONE)
            return fail(ClassifyCheck(rc), ErrorText(d->db(), rc));
        if (rows != 1 || first != "ok") {
            return fail(OpenFailure::Damaged, "integrity check failed: " + first);
        }
        // The file was writable above; read-only now means its header asks
        // for a newer SQLite to write it.
        if (sqlite3_db_readonly(d->db(), "main") == 1)
            return fail(OpenFailure::Damaged, "the file's format is newer than this SQLite writes");
    }

    // The write lock, the table and the statements in one transaction: a
    // foreign file is rolled back untouched when its `kv` does not fit.
    rc = d->Exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return fail(Classify(rc), ErrorText(d->db(), rc));
    const std::pair<Statement*, const char*> statements[] = {
        {&d->upsert,
         "INSERT INTO kv(key, value) VALUES(?1, ?2) "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&d->remove, "DELETE FROM kv WHERE key = ?1"},
        {&d->removeAll, "DELETE FROM kv"},
    };
    std::string foreign;
    rc = d->CheckLayout(foreign);
    if (rc == SQLITE_OK && !foreign.empty()) {
        d->Exec("ROLLBACK");
        return fail(OpenFailure::Damaged, "unexpected layout: " + foreign);
    }
    for (const auto& [statement, sql] : statements) {
        if (rc == SQLITE_OK)
            rc = statement->Prepare(d->db(), sql);
    }
    if (rc == SQLITE_OK)
        rc = d->Exec("COMMIT");
    if (rc != SQLITE_OK) {
        std::string reason = ErrorText(d->db(), rc);
        d->Exec("ROLLBACK");
        return fail(Classify(rc), std::move(reason));
    }

    std::string mode;
    rc = d->PragmaText("PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK)
        return fail(Classify(rc), ErrorText(d->db(), rc));
    if (mode != "wal") {
        return fail(OpenFailure::Inaccessible, "cannot use a write-ahead journal");
    }
    rc = d->Exec("PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK)
        return fail(Classify(rc), ErrorText(d->db(), rc));

    rc = d->Load(file, out.values);
    if (rc != SQLITE_OK)
        return fail(Classify(rc), ErrorText(d->db(), rc));

    sqlite3_db_config(d->db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(d->db(), kWriteBusyTimeoutMs);
    out.database = std::move(d);
    return out;
}

int KeyValueStore::Database::CheckLayout(std::string& foreign) {
    Statement schema;
    int rc = schema.Prepare(db(), "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    if (rc != SQLITE_OK)
        return rc;
    int objects = 0;
    auto column = [&](int i) {
        const unsigned char* text = sqlite3_column_text(schema.get(), i);
        return std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    };
    while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
        ++objects;
        const std::string type = column(0), name = column(1), table = column(2);
        const bool ours =
            (type == "table" && name == "kv" && SqlTokens(column(3)) == SqlTokens(kCreateTable)) ||
            (type == "index" && name == "sqlite_autoindex_kv_1" && table == "kv");
        if (!ours && foreign.empty())
            foreign = "the " + type + " \"" + name + "\" is not the store's";
    }
    if (rc != SQLITE_DONE)
        return rc;
    if (objects == 0)
        return Exec(kCreateTable);
    if (foreign.empty() && objects != 2)
        foreign = "the table \"kv\" without its key index";
    return SQLITE_OK;
}

int KeyValueStore::Database::Load(const fs::path& file,
                                  std::map<std::string, Value, std::less<>>& values) {
    Statement select;
    int rc = select.Prepare(db(), "SELECT key, value FROM kv");
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_stmt* s = select.get();
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        auto skip = [&](const std::string& key, const char* why) {
            Log::Warning("key-value store: skipped the saved key \"" + key + "\" in " +
                         Quoted(file) + ": " + why);
        };
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
            skip("", "the key is not text");
            continue;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(s, 1);
                if (v < std::numeric_limits<std::int32_t>::min() ||
                    v > std::numeric_limits<std::int32_t>::max()) {
                    skip(key, "the integer is out of range");
                    continue;
                }
                values.insert_or_assign(std::move(key), static_cast<std::int32_t>(v));
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(s, 1);
                if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
                    skip(key, "the number is out of range");
                    continue;
                }
                values.insert_or_assign(std::move(key), static_cast<float>(v));
                break;
            }
            case SQLITE_TEXT: {
                std::string v(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                              static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
                values.insert_or_assign(std::move(key), std::move(v));
                break;
            }
            default:
                skip(key, "the value is neither integer, real nor text");
                break;
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

KeyValueStore::KeyValueStore() = default;

KeyValueStore::~KeyValueStore() {
    if (database_ != nullptr && (pendingDeleteAll_ || !pendingKeys_.empty())) {
        WritePending();
        if (pendingDeleteAll_ || !pendingKeys_.empty()) {
            Log::Error("key-value store: " +
                       std::to_string(pendingKeys_.size() + (pendingDeleteAll_ ? 1 : 0)) +
                       " changes could not be written to " + Quoted(path_) + " and are lost");
        }
    }
}

std::unique_ptr<KeyValueStore> KeyValueStore::InMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore());
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenFolder(const fs::path& folder) {
    const fs::path file = folder / kFileName;
    auto unusable = [&](const std::string& why) {
        Log::Error("key-value store: cannot use " + Quoted(file) + " (" + why +
                   "); progress will not be saved this run");
        return InMemory();
    };

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return unusable("cannot create the folder: " + ec.message());
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::none)
        return unusable(ec.message());
    const bool exists = status.type() != fs::file_type::not_found;
    if (exists && status.type() != fs::file_type::regular)
        return unusable("not a regular file");
    // The folder must take the -wal and -shm files beside the store.
    if (::access(folder.c_str(), W_OK | X_OK) != 0 ||
        (exists && ::access(file.c_str(), R_OK | W_OK) != 0)) {
        return unusable(std::strerror(errno));
    }

    RemoveCreationLeftovers(file);
    if (!exists) {
        if (std::optional<std::string> why = SideFilesWithoutStore(file)) {
            if (!SetAside(file, *why))
                return InMemory();
        }
        if (std::optional<std::string> why = CreateStore(file))
            return unusable(*why);
    }

    JournalKeeper journal(file);
    Database::Opened opened = Database::Open(file);
    if (opened.failure == OpenFailure::Damaged) {
        opened.database.reset();
        journal.Restore();
        if (!SetAside(file, opened.reason))
            return InMemory();
        std::optional<std::string> why = CreateStore(file);
        if (!why) {
            opened = Database::Open(file);
            if (opened.failure != OpenFailure::None)
                why = opened.reason;
        }
        if (why)
            return unusable("cannot start a fresh store: " + *why);
    }
    switch (opened.failure) {
        case OpenFailure::None:
            break;
        case OpenFailure::Locked:
            Log::Error("key-value store: " + Quoted(file) +
                       " is locked by another process; progress will not be saved this run");
            return InMemory();
        case OpenFailure::Damaged:
        case OpenFailure::Inaccessible:
            return unusable(opened.reason);
    }

    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->values_ = std::move(opened.values);
    store->database_ = std::move(opened.database);
    store->path_ = file;
    return store;
}

namespace {

std::unique_ptr<KeyValueStore>& MainSlot() {
    static std::unique_ptr<KeyValueStore> slot;
    return slot;
}

}  // namespace

KeyValueStore& KeyValueStore::Main() {
    std::unique_ptr<KeyValueStore>& slot = MainSlot();
    if (slot == nullptr)
        slot = InMemory();
    return *slot;
}

void KeyValueStore::SetMain(std::unique_ptr<KeyValueStore> store) {
    if (store == nullptr)
        store = InMemory();
    // The old store closes after the new one is in place.
    std::unique_ptr<KeyValueStore> previous = std::exchange(MainSlot(), std::move(store));
}

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return def;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v != nullptr ? *v : def;
}

float KeyValueStore::GetFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return def;
    const auto* v = std::get_if<float>(&it->second);
    return v != nullptr ? *v : def;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::string(def);
    const auto* v = std::get_if<std::string>(&it->second);
    return v != nullptr ? *v : std::string(def);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
    Set(key, value);
}

std::int32_t KeyValueStore::IncrementInt(std::string_view key) {
    const std::int32_t current = GetInt(key, 0);
    if (current == std::numeric_limits<std::int32_t>::max()) {
        if (saturatedKeys_.emplace(key).second) {
            Log::Warning("key-value store: the counter \"" + std::string(key) +
                         "\" has reached its largest value and stays there");
        }
        return current;
    }
    SetInt(key, current + 1);
    return current + 1;
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
    // SQLite turns NaN into NULL, which would read back as a missing key.
    if (std::isnan(value)) {
        Log::Warning("key-value store: cannot save NaN under the key \"" + std::string(key) +
                     "\"; the key is left unchanged");
        return;
    }
    Set(key, value);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void KeyValueStore::Set(std::string_view key, Value value) {
    std::string name(key);
    values_.insert_or_assign(name, std::move(value));
    pendingKeys_.insert(std::move(name));
    WritePending();
}

void KeyValueStore::DeleteKey(std::string_view key) {
    // Written even when absent here: another instance may have saved it.
    if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    pendingKeys_.emplace(key);
    WritePending();
}

void KeyValueStore::DeleteAll() {
    values_.clear();
    pendingKeys_.clear();
    pendingDeleteAll_ = true;
    WritePending();
}

void KeyValueStore::WritePending() {
    if (database_ == nullptr) {
        pendingDeleteAll_ = false;
        pendingKeys_.clear();
        return;
    }
    bool ok = true;
    if (pendingDeleteAll_) {
        ok = database_->Run(database_->removeAll.get());
        if (ok)
            pendingDeleteAll_ = false;
    }
    while (ok && !pendingKeys_.empty()) {
        ok = WriteKey(*pendingKeys_.begin());
        if (ok)
            pendingKeys_.erase(pendingKeys_.begin());
    }
    if (!ok) {
        if (!writeFailing_) {
            Log::Error("key-value store: cannot write to " + Quoted(path_) + " (" +
                       database_->lastError +
                       "); changes are kept in memory and written with the next change");
        }
        writeFailing_ = true;
        return;
    }
    if (writeFailing_) {
        writeFailing_ = false;
        Log::Info("key-value store: pending changes written to " + Quoted(path_));
    }
}

bool KeyValueStore::WriteKey(const std::string& key) {
    Database& d = *database_;
    auto it = values_.find(key);
    sqlite3_stmt* s = it == values_.end() ? d.remove.get() : d.upsert.get();
    int rc = sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK && it != values_.end()) {
        const Value& value = it->second;
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            rc = sqlite3_bind_int64(s, 2, *i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            rc = sqlite3_bind_double(s, 2, *f);
        } else {
            const std::string& text = std::get<std::string>(value);
            rc = sqlite3_bind_text64(s, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
    }
    if (rc != SQLITE_OK) {
        // Only an oversized key or value is refused here; retrying it would
        // hold back every later change, so it stays in memory only.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        Log::Error("key-value store: the value of the key \"" + key +
                   "\" is too large to save; it is kept for this run only");
        return true;
    }
    return d.Run(s);
}

}  // namespace engine
