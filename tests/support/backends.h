// The database engine a test runs on. ctest runs every data-side,
// integration and reliability test twice: as it is on SQLite, and with
// VELLORAN_TEST_BACKEND=postgresql on the throwaway cluster that the test
// fixture started (scripts/pg-cluster). A test asks for a fresh database with
// freshTarget and gets an SQLite path or a new PostgreSQL database, which is
// dropped when the test program ends.
#pragma once
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace bbs::testing {

inline bool onPostgres() {
    const char* b = std::getenv("VELLORAN_TEST_BACKEND");
    return b && std::string(b) == "postgresql";
}

inline const char* backendName() { return onPostgres() ? "postgresql" : "sqlite"; }

// The folder of the test cluster: its Unix socket is there.
inline std::string clusterDir() {
    if (const char* d = std::getenv("VELLORAN_TEST_PG_DIR")) return d;
#ifdef VELLORAN_TEST_PG_DIR
    return VELLORAN_TEST_PG_DIR;
#else
    return "";
#endif
}

// A connection string for a database of the cluster, in the URI form (no
// blanks, no shell characters, so it can stand in a command line).
inline std::string clusterTarget(const std::string& database, const std::string& user = "velloran",
                                 const std::string& password = "") {
    std::string host;
    for (char c : clusterDir()) host += c == '/' ? std::string("%2F") : std::string(1, c);
    return "postgresql://" + user + (password.empty() ? "" : ":" + password) + "@" + host + "/" + database;
}

// Runs one statement as the cluster's superuser, on its maintenance
// database unless another is named; empty, or the server's words.
inline std::string clusterCommand(const std::string& sql, const std::string& database = "postgres") {
    PGconn* c = PQconnectdb(clusterTarget(database).c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    return error;
}

// The first column of every row a query of the cluster answers, in order;
// empty when it failed, error then saying why.
inline std::vector<std::string> clusterValues(const std::string& sql, const std::string& database,
                                              std::string& error) {
    PGconn* c = PQconnectdb(clusterTarget(database).c_str());
    std::vector<std::string> out;
    error.clear();
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) error = PQresultErrorMessage(r);
        else
            for (int i = 0; i < PQntuples(r); ++i) out.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
    }
    PQfinish(c);
    return out;
}

// The database a target of the cluster names (the last part of its URI).
inline std::string databaseOf(const std::string& target) { return target.substr(target.rfind('/') + 1); }

// The tables, indexes and functions a database of the cluster holds.
inline std::vector<std::string> schemaObjects(const std::string& database, std::string& error) {
    return clusterValues("SELECT relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "WHERE nspname = 'public' UNION ALL SELECT proname FROM pg_proc p JOIN pg_namespace n "
                         "ON n.oid = p.pronamespace WHERE nspname = 'public' ORDER BY 1",
                         database, error);
}

struct CreatedDatabases {
    std::mutex lock;
    std::vector<std::string> names;
    ~CreatedDatabases() {
        for (const std::string& n : names) clusterCommand("DROP DATABASE IF EXISTS " + n + " WITH (FORCE)");
    }
};
inline CreatedDatabases& createdDatabases() {
    static CreatedDatabases created;
    return created;
}

// A new, empty PostgreSQL database made as the README says a BBS's is.
// Empty when it could not be made; error says why.
inline std::string newPostgresDatabase(std::string& error) {
    static int counter = 0;
    CreatedDatabases& created = createdDatabases();
    std::lock_guard<std::mutex> hold(created.lock);
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    error = clusterCommand("CREATE DATABASE " + name +
                           " ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    if (!error.empty()) {
        error = "the test cluster in '" + clusterDir() + "' cannot make a database: " + error;
        return "";
    }
    created.names.push_back(name);
    // A server's database has no folder for its card key beside it: the
    // key file is named, one for every database of this test program (and
    // the bbshost programs it starts).
    setenv("VELLORAN_KEY_FILE", (clusterDir() + "/card-" + std::to_string(getpid()) + ".key").c_str(), 0);
    return clusterTarget(name);
}

// A fresh database on the engine under test: the SQLite path as given, or a
// new PostgreSQL database.
inline std::string freshTarget(const std::string& sqlitePath, std::string& error) {
    if (!onPostgres()) return sqlitePath;
    return newPostgresDatabase(error);
}

}  // namespace bbs::testing
