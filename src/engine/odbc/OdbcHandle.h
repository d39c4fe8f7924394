#pragma once

#include "odbc/OdbcLibrary.h"

#include <utility>

namespace engine {

// Owns one ODBC handle (an environment, a connection or a statement) and frees it once.
// A connection handle is disconnected by its owner before it is freed.
class OdbcHandle {
public:
    OdbcHandle() = default;
    ~OdbcHandle() { Reset(); }

    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    OdbcHandle(OdbcHandle&& other) noexcept
        : odbc_(other.odbc_), type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}
    OdbcHandle& operator=(OdbcHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            odbc_ = other.odbc_;
            type_ = other.type_;
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }

    // A new handle of `type` under `parent` (SQL_NULL_HANDLE for an environment); the
    // driver manager's code, and on success the handle is held.
    SQLRETURN Allocate(const OdbcLibrary& odbc, SQLSMALLINT type, SQLHANDLE parent) {
        Reset();
        odbc_ = &odbc;
        type_ = type;
        SQLHANDLE made = nullptr;
        const SQLRETURN returned = odbc.alloc_handle(type, parent, &made);
        if (SQL_SUCCEEDED(returned)) {
            handle_ = made;
        }
        return returned;
    }

    SQLHANDLE Get() const { return handle_; }
    SQLSMALLINT Type() const { return type_; }
    explicit operator bool() const { return handle_ != nullptr; }

    void Reset() {
        if (handle_ != nullptr) {
            odbc_->free_handle(type_, std::exchange(handle_, nullptr));
        }
    }

private:
    const OdbcLibrary* odbc_ = nullptr;
    SQLSMALLINT type_ = SQL_HANDLE_ENV;
    SQLHANDLE handle_ = nullptr;
};

} // namespace engine
