#pragma once

#include "db/connection.h"

#include <mutex>

namespace gx::db {

/// The one database connection of the process, behind the database lock.
/// Every user takes the lock for one statement or one short sequence of
/// statements, and never across a network call or any other wait.
class Db {
public:
    enum class Storage { File, Memory };

    Db(Connection connection, Storage storage) : connection_(std::move(connection)), storage_(storage) {}

    /// The connection with the database lock held; unlocks when it goes out of scope.
    class Locked {
    public:
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_; }

    private:
        friend class Db;
        Locked(std::mutex& mutex, Connection& connection) : lock_(mutex), connection_(&connection) {}
        std::unique_lock<std::mutex> lock_;
        Connection* connection_;
    };

    [[nodiscard]] Locked lock() { return Locked(mutex_, connection_); }
    /// True when the data folder's file could not be used and nothing is kept after exit.
    [[nodiscard]] bool in_memory() const { return storage_ == Storage::Memory; }

private:
    std::mutex mutex_;
    Connection connection_;
    Storage storage_;
};

} // namespace gx::db
