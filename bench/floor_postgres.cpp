// The floor on PostgreSQL: libpq on a connection set up as the host sets up
// its own, statements prepared once by name, values sent as text and rows
// read in text one at a time (single-row mode), as the host reads them, so
// neither side ever holds a whole result.
#include <cstdlib>
#include <map>

#include "bench/floor.h"
#include "bench/libpq.h"

namespace bench {
namespace {

// "?1" becomes "$1"; the benchmark's SQL has no '?' in a quoted name or text.
std::string dollarParameters(const std::string& sql) {
    std::string out = sql;
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '?' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '$';
    return out;
}

class PostgresFloor final : public Floor {
public:
    static std::unique_ptr<Floor> open(const std::string& conninfo, std::string& error) {
        std::unique_ptr<PostgresFloor> db(new PostgresFloor());
        db->conn_.reset(PQconnectdb(conninfo.c_str()));
        if (PQstatus(db->conn_.get()) != CONNECTION_OK) {
            error = bbs::store::describeTarget(conninfo) + ": " + oneLine(PQerrorMessage(db->conn_.get()));
            return nullptr;
        }
        // The host's session settings (bbs/store/postgres.cpp); notices are not for the table either.
        PQsetNoticeProcessor(db->conn_.get(), [](void*, const char*) {}, nullptr);
        PgResult r(PQexec(db->conn_.get(), "SET client_encoding = 'SQL_ASCII'; SET lock_timeout = 5000"));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            error = bbs::store::describeTarget(conninfo) + ": " + oneLine(PQresultErrorMessage(r.get()));
            return nullptr;
        }
        return db;
    }

    bool run(const std::string& sql, const Values& values) override {
        return readAll(sql, values, {}, nullptr) >= 0;
    }

    std::int64_t number(const std::string& sql, const Values& values, std::int64_t fallback) override {
        std::int64_t v = fallback;
        bool first = true;
        const bool ok = each(sql, values, [&](const PGresult* row) {
            if (first && PQnfields(row) > 0 && !PQgetisnull(row, 0, 0))
                v = std::strtoll(PQgetvalue(row, 0, 0), nullptr, 10);
            first = false;
        });
        return ok ? v : fallback;
    }

protected:
    std::int64_t readAll(const std::string& sql, const Values& values, const std::vector<bool>& numeric,
                         const LastText* last) override {
        std::int64_t rows = 0;
        std::uint64_t touched = 0;
        const int n = static_cast<int>(numeric.size());
        const bool ok = each(sql, values, [&](const PGresult* row) {
            for (int c = 0; c < n; ++c) {
                if (numeric[static_cast<std::size_t>(c)]) {
                    touched += static_cast<std::uint64_t>(std::strtoll(PQgetvalue(row, 0, c), nullptr, 10));
                } else {
                    const char* t = PQgetvalue(row, 0, c);
                    const int bytes = PQgetlength(row, 0, c);
                    touched += static_cast<std::uint64_t>(bytes) + static_cast<unsigned char>(t[0]);
                    if (last && c == n - 1) last->use(last->context, t, static_cast<std::size_t>(bytes));
                }
            }
            ++rows;
        });
        touchedSink_ += touched;
        return ok ? rows : -1;
    }

    const char* beginWrite() const override { return "BEGIN"; }

private:
    PostgresFloor() = default;

    // Runs the kept statement of sql with values, handing each row to onRow
    // as it arrives. False with the message in error_.
    template <class OnRow>
    bool each(const std::string& sql, const Values& values, OnRow&& onRow) {
        const std::string* name = prepared(sql, values.size());
        if (!name) return false;
        std::vector<std::string> texts;
        std::vector<const char*> params;
        texts.reserve(values.size());
        for (const bbs::store::FieldValue& v : values) {
            const auto* n = std::get_if<std::int64_t>(&v);
            texts.push_back(n ? std::to_string(*n) : std::get<std::string>(v));
        }
        for (const std::string& t : texts) params.push_back(t.c_str());
        if (!PQsendQueryPrepared(conn_.get(), name->c_str(), static_cast<int>(params.size()), params.data(), nullptr,
                                 nullptr, 0)) {
            error_ = oneLine(PQerrorMessage(conn_.get()));
            return false;
        }
        PQsetSingleRowMode(conn_.get());
        bool ok = true;
        while (PgResult r{PQgetResult(conn_.get())}) {
            switch (PQresultStatus(r.get())) {
            case PGRES_SINGLE_TUPLE: onRow(r.get()); break;
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK: break;
            default:
                if (ok) error_ = sql + ": " + oneLine(PQresultErrorMessage(r.get()));
                ok = false;
            }
        }
        return ok;
    }

    // The name of sql's statement, prepared on first use.
    const std::string* prepared(const std::string& sql, std::size_t parameters) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return &it->second;
        const std::string name = "f" + std::to_string(statements_.size() + 1);
        PgResult r(PQprepare(conn_.get(), name.c_str(), dollarParameters(sql).c_str(), static_cast<int>(parameters),
                             nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            error_ = sql + ": " + oneLine(PQresultErrorMessage(r.get()));
            return nullptr;
        }
        return &statements_.emplace(sql, name).first->second;
    }

    PgConn conn_;
    std::map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<Floor> openPostgresFloor(const std::string& conninfo, std::string& error) {
    return PostgresFloor::open(conninfo, error);
}

}  // namespace bench
