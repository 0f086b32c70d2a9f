// The query engine: a table, a field list and a filter, as the plug-in's
// HostQuery hands them over, separated in the input by newlines (no newline
// after the fields: no filter). Every delivery is read to the end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/query/query.h"
#include "fuzz/scratch_db.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048) return -1;
    const std::string in(reinterpret_cast<const char*>(data), size);
    const auto a = in.find('\n');
    if (a == std::string::npos) return 0;
    const auto b = in.find('\n', a + 1);
    const std::string table = in.substr(0, a);
    const std::string fields = in.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    std::string filter;
    if (b != std::string::npos) filter = in.substr(b + 1);

    static auto store = fuzz::scratchStore();  // queries only read
    bbs::query::QueryEngine::Options options;
    options.maxDeliveryBytes = 256;  // several deliveries even from three rows
    bbs::query::QueryEngine engine(*store, options);
    auto run = engine.run(table, fields, b == std::string::npos ? nullptr : filter.c_str());
    bbs::query::Delivery d;
    int deliveries = 0;
    while (run.next(d)) {
        if (!run.bare() && d.bytes.size() < 4) __builtin_trap();
        if (++deliveries > 1000) __builtin_trap();  // a run must end
    }
    return 0;
}
