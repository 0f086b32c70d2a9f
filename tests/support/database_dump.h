// Every row of every table of a database, the change journal included, with
// each value's kind, read through a connection of its own: two databases that
// dump alike hold the same values to the byte, and a dump taken before and
// after a step shows whether the step changed anything.
#pragma once
#include <memory>
#include <string>
#include <variant>

#include "bbs/store/store.h"
#include "bbs/store/tables.h"

namespace bbs::testing {

inline std::string dumpDatabase(const std::string& target) {
    auto opened = store::Store::open(target);
    if (!opened) return "(cannot open: " + opened.message() + ")";
    const std::unique_ptr<store::Store> db = opened.take();
    std::string out;
    for (const store::SqlTable& t : store::bbsTables()) {
        out += std::string("[") + t.name + "]\n";
        const bbs::Result<std::vector<std::string>> columns = store::tableColumns(*db, t);
        if (!columns) {
            out += "(" + columns.message() + ")\n";
            continue;
        }
        const bbs::Status read = store::readTable(*db, t, *columns, [&](const store::TableRow& row) {
            for (const auto& v : row) {
                if (!v) out += "n:";
                else if (const auto* n = std::get_if<std::int64_t>(&*v)) out += "i:" + std::to_string(*n);
                else out += "t:" + std::get<std::string>(*v);
                out += '|';
            }
            out += '\n';
        });
        if (!read) out += "(" + read.message + ")\n";
    }
    return out;
}

}  // namespace bbs::testing
