// The PostgreSQL client library is loaded when a PostgreSQL database is
// first opened, not when the program starts: linked, it brings its TLS,
// Kerberos and LDAP libraries along, about 5 MB resident in every bbshost,
// although most BBSes keep their data in SQLite.
//
// The libpq functions the program calls are defined here with libpq's own
// signatures; each finds its function in the library on its first call.
// Callers make sure of the library first with loadLibpq() (openPostgres
// does), so a machine without it gets a message and not a crash. A libpq
// function called anywhere without a line below fails to link: add it here.
#include <dlfcn.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "bbs/store/postgres.h"

namespace bbs::store {
namespace {

constexpr const char* kLibpq = "libpq.so.5";

struct Library {
    void* handle = nullptr;
    std::string error;
};

const Library& library() {
    static const Library lib = [] {
        Library l;
        l.handle = dlopen(kLibpq, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char* why = dlerror();
            l.error = std::string("the PostgreSQL client library cannot be loaded (") + (why ? why : kLibpq) +
                      "); install libpq5";
        }
        return l;
    }();
    return lib;
}

void* symbol(const char* name) {
    const Library& lib = library();
    void* f = lib.handle ? dlsym(lib.handle, name) : nullptr;
    if (!f) {
        // Only reached when a caller skipped loadLibpq(), or the library lacks the function.
        std::fprintf(stderr, "bbshost: %s: %s\n", name, lib.handle ? "not in libpq.so.5" : lib.error.c_str());
        std::abort();
    }
    return f;
}

}  // namespace

Status loadLibpq() {
    if (library().handle) return Status::success();
    return Status::failure(Code::Internal, library().error);
}

}  // namespace bbs::store

// Each forwarder resolves its function once; the function-local static makes that thread-safe.
#define PQ_FORWARD(name, ...)                                                                  \
    static const auto f = reinterpret_cast<decltype(&name)>(bbs::store::symbol(#name)); \
    return f(__VA_ARGS__)

extern "C" {

PGconn* PQconnectdb(const char* conninfo) { PQ_FORWARD(PQconnectdb, conninfo); }
void PQfinish(PGconn* conn) { PQ_FORWARD(PQfinish, conn); }
void PQreset(PGconn* conn) { PQ_FORWARD(PQreset, conn); }
ConnStatusType PQstatus(const PGconn* conn) { PQ_FORWARD(PQstatus, conn); }
char* PQerrorMessage(const PGconn* conn) { PQ_FORWARD(PQerrorMessage, conn); }
const char* PQparameterStatus(const PGconn* conn, const char* paramName) {
    PQ_FORWARD(PQparameterStatus, conn, paramName);
}
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
    PQ_FORWARD(PQsetNoticeProcessor, conn, proc, arg);
}
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
    PQ_FORWARD(PQconninfoParse, conninfo, errmsg);
}
void PQconninfoFree(PQconninfoOption* connOptions) { PQ_FORWARD(PQconninfoFree, connOptions); }
void PQfreemem(void* ptr) { PQ_FORWARD(PQfreemem, ptr); }

PGresult* PQexec(PGconn* conn, const char* query) { PQ_FORWARD(PQexec, conn, query); }
PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat) {
    PQ_FORWARD(PQexecParams, conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
               resultFormat);
}
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes) {
    PQ_FORWARD(PQprepare, conn, stmtName, query, nParams, paramTypes);
}
PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                         const int* paramLengths, const int* paramFormats, int resultFormat) {
    PQ_FORWARD(PQexecPrepared, conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
PGresult* PQdescribePrepared(PGconn* conn, const char* stmt) { PQ_FORWARD(PQdescribePrepared, conn, stmt); }
int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat) {
    PQ_FORWARD(PQsendQueryPrepared, conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
int PQsetSingleRowMode(PGconn* conn) { PQ_FORWARD(PQsetSingleRowMode, conn); }
PGresult* PQgetResult(PGconn* conn) { PQ_FORWARD(PQgetResult, conn); }
int PQputCopyData(PGconn* conn, const char* buffer, int nbytes) { PQ_FORWARD(PQputCopyData, conn, buffer, nbytes); }
int PQputCopyEnd(PGconn* conn, const char* errormsg) { PQ_FORWARD(PQputCopyEnd, conn, errormsg); }

ExecStatusType PQresultStatus(const PGresult* res) { PQ_FORWARD(PQresultStatus, res); }
char* PQresultErrorMessage(const PGresult* res) { PQ_FORWARD(PQresultErrorMessage, res); }
char* PQresultErrorField(const PGresult* res, int fieldcode) { PQ_FORWARD(PQresultErrorField, res, fieldcode); }
char* PQcmdStatus(PGresult* res) { PQ_FORWARD(PQcmdStatus, res); }
char* PQcmdTuples(PGresult* res) { PQ_FORWARD(PQcmdTuples, res); }
int PQntuples(const PGresult* res) { PQ_FORWARD(PQntuples, res); }
int PQnfields(const PGresult* res) { PQ_FORWARD(PQnfields, res); }
char* PQfname(const PGresult* res, int field_num) { PQ_FORWARD(PQfname, res, field_num); }
Oid PQftype(const PGresult* res, int field_num) { PQ_FORWARD(PQftype, res, field_num); }
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) { PQ_FORWARD(PQgetvalue, res, tup_num, field_num); }
int PQgetlength(const PGresult* res, int tup_num, int field_num) { PQ_FORWARD(PQgetlength, res, tup_num, field_num); }
int PQgetisnull(const PGresult* res, int tup_num, int field_num) { PQ_FORWARD(PQgetisnull, res, tup_num, field_num); }
void PQclear(PGresult* res) { PQ_FORWARD(PQclear, res); }

}  // extern "C"
