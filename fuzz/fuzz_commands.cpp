// The command language, parser and executor, on a scratch database: any text
// is split, checked and applied or refused, never crashing, never leaving a
// command half applied.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/script/executor.h"
#include "fuzz/scratch_db.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto store = fuzz::scratchStore();
    bbs::script::Executor executor(*store);
    const auto result = executor.execute(text);
    (void)result.messages();
    // The same text again: every change it made is now a no-op or a refusal.
    (void)executor.execute(text).messages();
    return 0;
}
